/*
 * Turns parsed style values into the codes for font variants, weights and text decoration, and
 * prints a weight back as text. Keywords that can be combined go through accumulate_flags, which
 * merges one value at a time into a code where two numbers at the bottom of the int range mean
 * "not set" and "inherit". The shorthand readers offer each value to one reader after another
 * until one takes it, so the order of those attempts decides what a value means.
 */
#include "html/css/font_values.h"
#include <cstdio>
#include "html/css/element_context.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"

namespace html {

namespace {

constexpr int UNDEFINED_CODE = INT32_MIN;
constexpr int INHERIT_CODE = INT32_MIN + 1;

// Current colour: system colour 3.
constexpr int CURRENT_COLOR_ID = 3;

} // namespace

bool accumulate_flags(code_v& field, bool (*parse)(code_v&, const tool::value&),
                      const tool::value& v) {
    // Parsed into a local first, so a refused value leaves the field as it was.
    code_v code;
    if (!parse(code, v)) return false;
    int c = code.raw();
    if (c == UNDEFINED_CODE) return true;
    // Inherit, none and a first value replace the field; only real flags are combined, so 1 and
    // then 2 gives 3. The markers must not be or-ed: INT32_MIN | 2 is negative and equals neither
    // marker, so later tests would take it for a flag set.
    if (c == INHERIT_CODE)
        field = code;
    else if (c == 0)
        field = code_v(0);
    else if (field.raw() == UNDEFINED_CODE || field.raw() == INHERIT_CODE)
        field = code_v(c);
    else
        field = code_v(field.raw() | c);
    return true;
}

bool font_variant_value(style& st, tool::slice<tool::value> values) {
    bool any = false;
    for (const tool::value& v : values) {
        // Works on a code_v copy, as accumulate_flags needs one, and writes it back only when the
        // value was a ligature keyword. Only a refused value is offered to the caps reader.
        code_v ligatures = st.font_variant_ligatures;
        if (accumulate_flags(ligatures, font_variant_ligatures_from_value, v)) {
            st.font_variant_ligatures = ligatures;
            any = true;
        } else if (font_variant_caps_from_value(st.font_variant_caps, v)) {
            any = true;
        }
    }
    return any;
}

bool font_variant(small_caps_v& out, const tool::value& v) {
    if (!v.is_string()) return false;
    tool::ustring text(v.get_chars());
    text.to_lower();
    if (text == u"small-caps")
        out = small_caps_v(1u);
    else if (text == u"normal")
        out = small_caps_v(0u);
    else
        return false;
    return true;
}

bool font_weight(code_v& out, const tool::value& v) {
    if (is_inherit_value(v)) {
        out = code_v(INHERIT_CODE);
        return true;
    }
    if (v.type() == tool::value::T_INT && v.units() == 0) {
        out = code_v(v.get_int());
        return true;
    }
    if (!v.is_string()) return false;
    tool::wchars text = v.get_chars();
    static const struct {
        const char16_t* name;
        int weight;
    } named[] = {{u"bold", 700}, {u"normal", 400}, {u"bolder", 900}, {u"lighter", 200}};
    for (const auto& n : named)
        if (text == tool::wchars(n.name)) {
            out = code_v(n.weight);
            return true;
        }
    // A signed decimal number, the whole text.
    size_t i = text.length && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    // Refuses empty text and a sign with no digits after it.
    if (i == text.length) return false;
    int64_t weight = 0;
    for (; i < text.length; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        weight = weight * 10 + (text[i] - u'0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is,
        // and the result fits an int. "+650" gives 650, "650px" is refused at the "p".
        if (weight > INT32_MAX) return false;
    }
    out = code_v(int(text[0] == u'-' ? -weight : weight));
    return true;
}

tool::ustring font_weight_to_string(code_v weight) {
    if (weight.raw() == UNDEFINED_CODE) return tool::ustring();
    // An inherited weight prints its keyword, never the number of its marker.
    if (weight.raw() == INHERIT_CODE) return tool::ustring(u"inherit");
    // The longest int, "-2147483648", takes 11 characters and the terminator, so 16 is enough.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", weight.raw());
    return tool::ustring(tool::string(buf));
}

bool text_decoration(tool::flagsv<text_decoration_e>& line,
                     tool::flagsv<text_decoration_style_e>& style, gool::color_v& color,
                     size_v& thickness, tool::slice<tool::value> values) {
    code_v line_code, style_code;
    line = line_code;
    style = style_code;
    color = gool::color_v();
    thickness.clear();
    for (const tool::value& v : values) {
        // The first reader to accept a value ends the chain. Line and style keywords come first
        // because the colour reader refuses any string but "currentcolor".
        bool taken = accumulate_flags(line_code, text_decoration_from_value, v) ||
                     accumulate_flags(style_code, text_decoration_style_from_value, v) ||
                     text_decoration_color(color, v) || thickness.set(v, size_v::AS_DIP);
        // Copied out before the test below, so the flags gathered so far reach the caller even
        // when this value fails the list.
        line = line_code;
        style = style_code;
        if (!taken) return false;
    }
    // "dotted" alone gives a dotted underline. A line of "none" is code 0, which is set, so "none
    // dotted" stays without a line.
    if (style.raw() != UNDEFINED_CODE && line.raw() == UNDEFINED_CODE)
        line = TEXT_DECORATION_UNDERLINE;
    return true;
}

bool text_decoration_color(gool::color_v& out, const tool::value& v) {
    if (v.is_string()) {
        if (!(v.get_chars() == tool::wchars(u"currentcolor"))) return false;
        out = gool::color_v::system(CURRENT_COLOR_ID);
        return true;
    }
    if (!is_color_value(v)) return false;
    read_color(out, v);
    return true;
}

} // namespace html
