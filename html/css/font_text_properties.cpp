// The font, text and text-selection properties: they write the inherited
// character part of the style and, for text-align and text-indent, the
// paragraph part.
#include <cmath>
#include "gool/application.h"
#include "html/css/font_values.h"
#include "html/css/property_apply.h"
#include "html/css/property_patterns.h"
#include "html/css/shadow_def.h"
#include "html/css/shadow_effect.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"
#include "tool/wildcard.h"

namespace html {

namespace {

// The ids that set_font_text_property switches on. The gaps (1 to 5, and 18) have no case there,
// so they reach the default branch and answer false.
enum font_text_id : unsigned {
    DIRECTION = 0,
    COLOR = 6,
    FONT = 7,
    FONT_FAMILY = 8,
    FONT_SIZE = 9,
    FONT_STYLE = 10,
    FONT_VARIANT = 11,
    FONT_VARIANT_LIGATURES = 12,
    FONT_VARIANT_CAPS = 13,
    FONT_WEIGHT = 14,
    FONT_RENDERING_MODE = 15,
    LETTER_SPACING = 16,
    LINE_HEIGHT = 17,
    TEXT_ALIGN = 19,
    TEXT_DECORATION = 20,
    TEXT_DECORATION_STYLE = 21,
    TEXT_DECORATION_LINE = 22,
    TEXT_DECORATION_COLOR = 23,
    TEXT_DECORATION_THICKNESS = 24,
    TEXT_INDENT = 25,
    TEXT_OVERFLOW = 26,
    TEXT_SHADOW = 27,
    TEXT_TRANSFORM = 28,
    WHITE_SPACE = 29,
    TEXT_WRAP = 30,
    WORD_WRAP = 31,
    WORD_BREAK = 32,
    TAB_SIZE = 33,
    TEXT_SELECTION_COLOR = 34,
    TEXT_SELECTION_BACKGROUND_COLOR = 35,
    TEXT_SELECTION_CARET_COLOR = 36,
    TEXT_SELECTION = 37,
    CONTENT_ISOLATE = 38,
};

// Both markers lie at the very bottom of the int range, so weights, flag sets and keyword codes
// can share one int with "not set" and "inherit". font_values.cpp defines the same two numbers;
// the two pairs have to stay equal, because this file tests codes that the readers there have
// written.
constexpr int UNDEFINED_CODE = INT32_MIN;
constexpr int INHERIT_CODE = INT32_MIN + 1;
constexpr unsigned CURRENT_COLOR_ID = 3;

// Appends a name to a comma-separated family list: "a" + "b" is "a,b".
void append_family(tool::ustring& list, tool::wchars name) {
    // The comma is added only between names: nothing goes before the first one, and a list already
    // ending in a comma gets no second one, so "a," + "b" is "a,b" too.
    if (list.length() && list.chars().last() != u',') list += u",";
    list += name;
}

// "font-family": every value's text, arrays flattened.
void append_families(tool::ustring& list, tool::slice<tool::value> values) {
    // Arrays are walked depth first, so the names keep their written order whatever the nesting. A
    // value that is not a string contributes its printed text instead of being dropped.
    for (const tool::value& v : values) {
        if (v.is_array())
            append_families(list, v.get_array()->items.items());
        else
            append_family(list, v.is_string() ? v.get_chars() : v.get().chars());
    }
}

// The platform's user-interface font; false without an application.
bool system_font(tool::ustring& family, int& px, unsigned& weight, bool& italic) {
    // Without an application the four outputs keep what the caller put in them, so callers set
    // them to zero first and test the result before using them.
    gool::application* app = gool::app();
    if (!app) return false;
    app->get_system_font(family, px, weight, italic);
    return true;
}

// Lengths are held in thousandths of their unit: 16 becomes 16000.
size_v dip_size(int px) { return size_v(int32_t(px) * 1000, size_v::DIP); }

// Replaces `name` by the system font's family and, unless `keep_metrics`,
// gives the style the font's size, weight, style and rendering mode.
void take_system_font(style& st, tool::ustring& name, bool keep_metrics) {
    // The family is replaced even when keep_metrics is true, because system_font runs first in the
    // condition below and writes straight into the name. Without an application both the name and
    // the style stay as they were.
    int px = 0;
    unsigned weight = 0;
    bool italic = false;
    if (!system_font(name, px, weight, italic) || keep_metrics) return;
    st.font_size = dip_size(px);
    st.font_weight = code_v(int(weight));
    st.font_style = code_v(italic ? 1 : 0);
    st.font_rendering_mode = code_v(1);
}

// "normal" is the font's own line height: kept as the auto length, which is
// set (a child does not take its parent's fixed height) and which layout
// reads as the font's ascent plus descent.
void line_height_into(size_v& lh, const tool::value& v) {
    if (v.is_symbol() && v.get_chars() == tool::wchars(u"normal"))
        lh = size_v(tool::value::AUTO, size_v::KEYWORD);
    else
        lh.set(v, size_v::AS_FRACTION);
}

// The "font" shorthand, one value at a time.
class font_shorthand {
public:
    // Keeps a reference to the style and writes into it while reading, so the style must outlive
    // the reader. The weight, style and size must be undefined beforehand, since read uses "still
    // undefined" to decide what a value can mean.
    font_shorthand(style& st) : st(st) {}

    // False once a value ended the shorthand (inherit).
    bool read(const tool::value& v) {
        // Inherit covers family, size, line height, weight and style together. The false answer
        // passes up through nested lists and ends the loop in apply_font, so values after it are
        // not read.
        if (is_inherit_value(v)) {
            st.font_family = tool::ustring(u"inherit");
            st.font_size = size_v(tool::value::INHERIT, size_v::KEYWORD);
            st.line_height = size_v(tool::value::INHERIT, size_v::KEYWORD);
            st.font_weight = code_v(INHERIT_CODE);
            st.font_style = code_v(INHERIT_CODE);
            return false;
        }
        // Lists arrive in two forms. Units 3 marks a size and line-height pair: in "12px/20px"
        // item 0 is the size and item 1 the line height. In other lists each item is read as if it
        // stood in the shorthand itself.
        if (v.is_array()) {
            tool::slice<tool::value> items = v.get_array()->items.items();
            if (v.units() == 3) {
                // size/line-height
                if (items.length > 0) st.font_size.set(items[0], size_v::AS_DIP);
                if (items.length > 1) line_height_into(st.line_height, items[1]);
                return true;
            }
            for (const tool::value& item : items)
                if (!read(item)) return false;
            return true;
        }
        // Only the first length is the size. A later one finds the size already defined and goes
        // on to the tests below.
        if (v.is_length() && st.font_size.is_undefined()) {
            st.font_size.set(v, size_v::AS_DIP);
            return true;
        }
        // Weight is tried before style, and each only until it is set. Family names have to come
        // last, since any string is accepted as a name: tried earlier, "bold" would end up in the
        // family list instead of giving 700.
        if (st.font_weight.raw() == UNDEFINED_CODE && font_weight(st.font_weight, v)) return true;
        if (st.font_style.raw() == UNDEFINED_CODE && font_style_from_value(st.font_style, v))
            return true;
        if (v.is_string()) {
            tool::wchars text = v.get_chars();
            // A negative match result means the text does not start with "system"; such a name is
            // kept as written.
            if (tool::wildcard_match(text, u"system*") < 0) {
                append_family(families, text);
                return true;
            }
            // The platform's real family goes into the list in place of the "system" name, and its
            // size, weight, style and rendering mode go into the style at once.
            tool::ustring name(text);
            take_system_font(st, name, false);
            append_family(families, name.chars());
        }
        // A value that nothing above took is passed over, and reading continues with the next one.
        return true;
    }

    style& st;
    // Names gathered over all values and nested lists. They stay here until apply_font interns the
    // finished list in one go.
    tool::ustring families;
};

// Applies the "font" shorthand in three steps: clear the fields, read the values, then fill a
// missing family or size from the system font. For "bold 12px" the weight 700 and the size 12px
// stay and only the family is filled in; for a family name alone only the size is.
void apply_font(const element_context& ctx, style& st, tool::slice<tool::value> values) {
    // Cleared first because the reader takes a size, weight or style only while that field is
    // undefined. Values left from an earlier declaration would otherwise block the new ones.
    st.font_family = tool::ustring();
    st.font_size.clear();
    st.font_weight = code_v();
    st.font_style = code_v();
    font_shorthand reader(st);
    for (const tool::value& v : values)
        if (!reader.read(v)) break;
    if (reader.families.length()) st.font_family = intern_family(ctx, reader.families);
    if (st.font_family.length() && st.font_size.is_defined()) return;
    // What the declaration leaves out comes from the system font.
    tool::ustring family = reader.families;
    // The weight and italic flag are fetched only because system_font returns them together with
    // the rest; they are not stored, so the style keeps what the declaration gave.
    int px = 0;
    unsigned weight = 0;
    bool italic = false;
    if (!system_font(family, px, weight, italic)) return;
    if (!st.font_family.length()) st.font_family = intern_family(ctx, family);
    if (st.font_size.is_undefined()) st.font_size = dip_size(px);
}

// Flag accumulation over all values ("none underline" is underline).
template <typename FLAGS>
void accumulate_all(FLAGS& field, keyword_reader parse, tool::slice<tool::value> values) {
    // accumulate_flags works on a code_v, so the typed field is copied out, changed and written
    // back once. A value the parser refuses leaves the copy alone and the loop goes on.
    code_v code = field;
    for (const tool::value& v : values)
        accumulate_flags(code, parse, v);
    field = code;
}

} // namespace

// Reads a font list given as one comma-separated string. Anything but a string is refused with the
// style untouched; a string is always accepted and replaces the family.
bool try_font_list(document* d, style& st, const tool::value& v, bool keep_metrics) {
    if (!v.is_string()) return false;
    tool::ustring list;
    tool::wchars rest = v.get_chars();
    while (rest.length) {
        // Splits at the first comma. In "Arial,serif" the comma is at 5, so the name is the first
        // 5 characters and the rest starts at 6 with length 11 - 5 - 1 = 5. Without a comma the
        // rest becomes empty, which ends the loop.
        int comma = rest.index_of(u',');
        tool::wchars name = comma < 0 ? rest : tool::wchars(rest.start, size_t(comma));
        rest = comma < 0 ? tool::wchars() : tool::wchars(rest.start + comma + 1, rest.length - comma - 1);
        // The system font is looked up only while the list is still empty. A "system" name further
        // back is appended as plain text, so it cannot overwrite metrics in favour of a fallback
        // font.
        if (list.length() == 0 && tool::wildcard_match(name, u"system*") >= 0) {
            tool::ustring family(name);
            take_system_font(st, family, keep_metrics);
            list = family;
        } else {
            append_family(list, name);
        }
    }
    // With a document the list is interned in that document's family pool; without one the plain
    // string is stored.
    st.font_family = d ? intern_family(d->family_pool, list) : list;
    return true;
}

// Writes one property into the style. The values must not be empty, since the first is read before
// the switch. True means that the id is handled here, not that the value was readable: only
// direction passes on its reader's answer. text-wrap and unknown ids give false.
bool set_font_text_property(const element_context& ctx, style& st, unsigned id,
                            tool::slice<tool::value> v, style_bag* bag) {
    const tool::value& first = v[0];
    switch (id) {
    case DIRECTION:
        return direction_from_value(st.direction, first);
    case COLOR:
        read_color(st.color, first);
        // The current colour is the inherited one: leave the field unset.
        if (st.color.system_id() == CURRENT_COLOR_ID) st.color = gool::color_v();
        return true;
    case FONT:
        apply_font(ctx, st, v);
        return true;
    case FONT_FAMILY:
        // Inherit is recognised only as the first value and is stored as the plain word, outside
        // the intern pool.
        if (is_inherit_value(first)) {
            st.font_family = tool::ustring(u"inherit");
        } else {
            tool::ustring list;
            append_families(list, v);
            st.font_family = intern_family(ctx, list);
        }
        return true;
    case FONT_SIZE:
        st.font_size.set(first, size_v::AS_DIP);
        return true;
    case FONT_STYLE:
        keyword_into(st.font_style, font_style_from_value, first);
        return true;
    case FONT_VARIANT:
        font_variant_value(st, v);
        return true;
    case FONT_VARIANT_LIGATURES:
        accumulate_all(st.font_variant_ligatures, font_variant_ligatures_from_value, v);
        return true;
    case FONT_VARIANT_CAPS:
        font_variant_caps_from_value(st.font_variant_caps, first);
        return true;
    case FONT_WEIGHT:
        font_weight(st.font_weight, first);
        return true;
    case FONT_RENDERING_MODE:
        keyword_into(st.font_rendering_mode, font_rendering_mode_from_value, first);
        return true;
    case LETTER_SPACING:
        // "normal" is stored as a zero length, not left unset, so the field counts as given.
        if (first.is_symbol() && first.get_chars() == tool::wchars(u"normal"))
            st.letter_spacing = size_v(0, size_v::PPX);
        else
            st.letter_spacing.set(first, size_v::AS_DIP);
        return true;
    case LINE_HEIGHT:
        line_height_into(st.line_height, first);
        return true;
    case TEXT_ALIGN:
        keyword_into(st.text_align, text_align_from_value, first);
        return true;
    case TEXT_DECORATION:
        // The shorthand clears all four fields before it reads, so it replaces longhands applied
        // earlier. If a value is refused, the parts read before it stay in the style.
        text_decoration(st.text_decoration_line, st.text_decoration_style, st.text_decoration_color,
                        st.text_decoration_thickness, v);
        return true;
    case TEXT_DECORATION_STYLE: {
        // Only the first value counts here and it replaces the field, whereas the shorthand
        // combines several style keywords. The local code is needed because the reader fills a
        // code_v and the field has its own flag type.
        code_v code;
        text_decoration_style_from_value(code, first);
        st.text_decoration_style = code;
        return true;
    }
    case TEXT_DECORATION_LINE:
        // Takes all the values, so that "underline overline" ends with both flags set.
        accumulate_all(st.text_decoration_line, text_decoration_from_value, v);
        return true;
    case TEXT_DECORATION_COLOR:
        read_color(st.text_decoration_color, first);
        return true;
    case TEXT_DECORATION_THICKNESS:
        st.text_decoration_thickness.set(first, size_v::AS_DIP);
        return true;
    case TEXT_INDENT:
        length_into(st.text_indent, first, size_v::AS_NUMBER);
        return true;
    case TEXT_OVERFLOW:
        keyword_into(st.text_overflow, text_overflow_from_value, first);
        return true;
    case TEXT_SHADOW:
        shadow_property(st.text_shadow, v);
        return true;
    case TEXT_TRANSFORM:
        keyword_into(st.text_transform, text_transform_from_value, first);
        return true;
    case WHITE_SPACE:
        keyword_into(st.white_space, white_space_from_value, first);
        return true;
    case TEXT_WRAP:
        return false; // never applied: an @supports test of it is false
    case WORD_WRAP:
        keyword_into(st.word_wrap, word_wrap_from_value, first);
        return true;
    case WORD_BREAK:
        keyword_into(st.word_break, word_break_from_value, first);
        return true;
    case TAB_SIZE:
        // Stored without a range check; 0 is the fallback handed to the integer reader.
        st.tab_size = code_v(first.get_int(0));
        return true;
    case TEXT_SELECTION_COLOR:
        read_color(st.text_selection_color, first);
        return true;
    case TEXT_SELECTION_BACKGROUND_COLOR:
        read_color(st.text_selection_background_color, first);
        return true;
    case TEXT_SELECTION_CARET_COLOR:
        read_color(st.text_selection_caret_color, first);
        return true;
    case TEXT_SELECTION:
        // The first colour is for the text and the second for the background. With one value the
        // background keeps what it had.
        read_color(st.text_selection_color, first);
        if (v.length > 1) read_color(st.text_selection_background_color, v[1]);
        return true;
    case CONTENT_ISOLATE:
        keyword_into(st.content_isolate, content_isolate_from_value, first);
        return true;
    default:
        return false;
    }
}

} // namespace html
