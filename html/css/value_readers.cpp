/*
 * Turns parsed style values into compact forms (floats, colours, small codes, a packed mapping
 * word) and prints some of those codes back as text. The tests at the top tell the none, auto and
 * inherit markers apart, and many of the readers below are built on them. A reader compares the
 * value with the forms it knows, writes the matching code and answers true. The printers go the
 * other way from the same codes, so a table or code changed for a reader has to be changed for its
 * printer too.
 */
#include "html/css/value_readers.h"
#include "html/css/element_context.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "tool/eval/conduit.h"
#include "tool/function_value.h"
#include "tool/printf.h"
#include "tool/value_number.h"

namespace html {

using V = tool::value;

namespace {

// The markers share one type, T_NULL; the units alone say which one it is, so both must match.
bool is_null(const V& v, unsigned units) { return v.type() == V::T_NULL && v.units() == units; }
bool is_keyword_length(const V& v, int code) {
    return v.type() == V::T_LENGTH && v.units() == size_v::KEYWORD && int(v.raw()) == code;
}
// Compares in exact case: "Auto" is not "auto" here, while is_keyword below accepts both.
bool is_text(const V& v, const char16_t* text) {
    return v.is_string() && v.get_chars() == tool::wchars(text);
}
bool is_keyword(const V& v, const char16_t* text) {
    return v.is_string() && tool::equal_ignore_case(v.get_chars(), tool::wchars(text));
}

} // namespace

bool is_none_value(const V& v) { return is_null(v, V::NULL_NONE); }
bool is_auto_value(const V& v) { return is_null(v, V::NULL_AUTO) || is_keyword_length(v, V::AUTO); }
bool is_inherit_value(const V& v) {
    return is_null(v, V::NULL_INHERIT) || is_keyword_length(v, V::INHERIT);
}

bool percent_or_number(const V& v) {
    return v.type() == V::T_INT || v.type() == V::T_FLOAT || v.type() == V::T_BIG_INT ||
           (v.type() == V::T_LENGTH && v.units() == size_v::PR);
}
bool only_angle(const V& v) { return v.type() == V::T_ANGLE; }
bool only_length(const V& v) { return v.is_length(); }

// A percentage is refused here although percent_or_number accepts it. Large integers lose digits
// in the float: 16777217 becomes 16777216.
bool number_value(float& out, const V& v) {
    if (v.type() != V::T_INT && v.type() != V::T_FLOAT && v.type() != V::T_BIG_INT) return false;
    out = float(v.get_double());
    return true;
}

bool angle_value(float& out, const V& v) {
    out = value_to_radians(v, 0);
    return true;
}

bool string_value(tool::string& out, const V& v) {
    if (!v.is_string()) return false;
    out = tool::string(v.get_chars());
    return true;
}

// The target is reset first, so a value that matches no branch leaves it undefined; color_value
// relies on that to tell failure.
void read_color(gool::color_v& out, const V& v) {
    out = gool::color_v();
    if (is_null(v, V::NULL_INHERIT))
        out = gool::color_v::inherit();
    else if (is_null(v, V::NULL_NONE))
        out = gool::color_v(0xFFFFFFFF);
    else if (is_color_value(v))
        gool::color_v::from_value(v, out);
}

bool color_value(gool::color_v& out, const V& v, const style*) {
    gool::color_v c;
    read_color(c, v);
    if (c.is_undefined()) return false;
    out = c;
    return true;
}

V color_value(const gool::color_v& c) {
    return c.is_undefined() ? V() : V::make_color_word(c.word);
}

// The tests run from the most specific to the least. A name such as "--red" is settled before
// lengths and colours are tried, and a plain word ends up as an identifier only after both have
// refused it.
V parse_value(const tool::ustring& text) {
    tool::wchars t = text.chars();
    if (t.length >= 2 && t.starts_with(tool::wchars(u"--"))) return V(t, V::STRING_SYMBOL);
    if (t == tool::wchars(u"none")) return V::make_null(V::NULL_NONE);
    size_v length;
    from_string(length, t, SFS_PPX);
    if (length.units() == size_v::EXPR) return V(static_cast<tool::object*>(length.expression()));
    if (length.is_defined()) return length.to_value();
    gool::color_v c;
    from_string(c, t);
    if (!c.is_undefined()) return V::make_color_word(c.word);
    return V(t, V::STRING_SYMBOL);
}

// The words are compared in exact case; an unknown one leaves the target unwritten. The code for
// copy-move is the sum of the other two, 1 + 2.
bool draggable_value(code_v& out, const V& v) {
    if (is_text(v, u"copy-move"))
        out = 3;
    else if (is_text(v, u"only-copy"))
        out = 1;
    else if (is_text(v, u"only-move"))
        out = 2;
    else if (is_none_value(v))
        out = 0;
    else if (is_inherit_value(v))
        out = code_v(code_v::inherit_code);
    else
        return false;
    return true;
}

tool::ustring draggable_value_string(code_v code) {
    // An undefined code gives empty text and must be told from 0, which prints as "none" through
    // the default case.
    if (code.raw() == code_v::undefined_code) return tool::ustring();
    switch (code.val()) {
    case 1:
        return u"only-copy";
    case 2:
        return u"only-move";
    case 3:
        return u"copy-move";
    default:
        return u"none";
    }
}

// A word's index is its drop code, so the order is fixed. The reader and the printer both use the
// literal 5 as the table's length; a new word needs both raised.
static const char16_t* const drop_words[] = {u"insert", u"recycle", u"append", u"prepend",
                                             u"replace"};

bool drop_value(code_v& out, const V& v) {
    for (int i = 0; i < 5; ++i)
        if (is_text(v, drop_words[i])) {
            out = i;
            return true;
        }
    if (!v.is_string() && is_inherit_value(v)) {
        out = code_v(code_v::inherit_code);
        return true;
    }
    return false;
}

tool::ustring drop_value_string(code_v code) {
    if (code.raw() == code_v::undefined_code) return tool::ustring();
    int c = code.val();
    return c >= 0 && c < 5 ? tool::ustring(drop_words[c]) : tool::ustring();
}

bool page_break_style(code_v& out, const V& v) {
    size_v s;
    // number() counts thousandths of a percent here: 45.5% is 45500 and gives 45, the fraction
    // dropped. Negative values give 0 and anything over 100% gives 100, so a percentage can never
    // reach 255, the code of auto.
    if (s.set(v, size_v::AS_DIP) && s.is_percent()) {
        int64_t thousandths = s.number();
        out = thousandths < 1 ? 0 : thousandths > 100000 ? 100 : int(thousandths / 1000);
        return true;
    }
    if (is_text(v, u"auto"))
        out = 255;
    else if (is_text(v, u"always"))
        out = 0;
    else if (is_text(v, u"avoid"))
        out = 100;
    else
        return false;
    return true;
}

// The one failure is an identifier other than left and right, compared in exact case; a number or
// a call goes through unchanged to the caller.
bool float_value(V& out, const V& v) {
    if (is_inherit_value(v))
        out = V::make_null(V::NULL_INHERIT);
    else if (is_none_value(v))
        out = float_to_value(0);
    else if (v.is_symbol()) {
        if (v.get_chars() == tool::wchars(u"left"))
            out = float_to_value(1);
        else if (v.get_chars() == tool::wchars(u"right"))
            out = float_to_value(2);
        else
            return false;
    } else
        out = v;
    return true;
}

bool scroll_manner_value(V& out, const V& v) {
    bool manner = v.is_function() && v.get_function()->name == tool::wchars(u"scroll-manner");
    if (!manner && !is_none_value(v) && !is_null(v, V::NULL_INHERIT)) return false;
    out = v;
    return true;
}

bool overflow_value(tool::enumv<overflow_e>& out, V& manner, tool::slice<V> values) {
    if (values.length == 0) return false;
    code_v code = out;
    if (!overflow_from_value(code, values[0])) return false;
    out = tool::enumv<overflow_e>(code);
    if (values.length > 1) return scroll_manner_value(manner, values[1]);
    return true;
}

namespace {

const char16_t* const mapping_codes[] = {u"inherit", u"none", u"left-to-right",
                                         u"top-to-right"}; // codes 1 to 4
constexpr uint32_t mapping_fields = (1u << 30) - 1;

// Repeats one code in all ten fields: code 2 gives octal 2222222222.
uint32_t mapping_all(unsigned code) {
    uint32_t w = 0;
    for (int i = 0; i < 10; ++i)
        w |= code << (3 * i);
    return w;
}

// The field bits a target name stands for; 0 for no target.
uint32_t mapping_target(tool::wchars name) {
    // background and foreground are shorthands covering two fields each: 3 << 3 sets bits 3 and 4,
    // position and image.
    static const struct {
        const char16_t* name;
        unsigned fields; // bit i: field i
    } targets[] = {
        {u"margin", 1 << 0},
        {u"padding", 1 << 1},
        {u"border", 1 << 2},
        {u"background", 3 << 3},
        {u"background-position", 1 << 3},
        {u"background-image", 1 << 4},
        {u"foreground", 3 << 5},
        {u"foreground-position", 1 << 5},
        {u"foreground-image", 1 << 6},
        {u"list-style-image", 1 << 7},
        {u"layout", 1 << 8},
        {u"alignment", 1 << 9},
    };
    for (const auto& t : targets)
        if (name == tool::wchars(t.name)) return t.fields;
    return 0;
}

bool mapping_of(uint32_t& word, const V& v) {
    uint32_t kept = word & ~mapping_fields;
    if (is_none_value(v))
        word = kept | mapping_all(2);
    else if (is_null(v, V::NULL_INHERIT))
        word = kept | mapping_all(1);
    else if (is_text(v, u"left-to-right"))
        word = kept | mapping_all(3);
    else if (is_text(v, u"top-to-right"))
        word = kept | mapping_all(4);
    else if (v.is_function()) {
        const tool::function_value* f = v.get_function();
        unsigned code = 0;
        for (unsigned c = 1; c <= 4; ++c)
            if (f->name == tool::wchars(mapping_codes[c - 1])) code = c;
        if (!code) return false;
        uint32_t w = 0;
        for (int i = 0; i < f->params.size(); ++i) {
            uint32_t fields = mapping_target(f->params.value(i).get_chars());
            if (!fields) return false;
            // A field is emptied before the code goes in, since OR alone would mix two codes.
            // left-to-right(margin, border) puts code 3 into fields 0 and 2: 3 | 3 << 6 = 195.
            for (int b = 0; b < 10; ++b)
                if (fields & (1u << b)) w = (w & ~(7u << (3 * b))) | code << (3 * b);
        }
        word = w;
    } else
        return false;
    return true;
}

} // namespace

bool mapping(mapping_v& out, tool::slice<V> values) {
    // Works on a copy, so that one refused value leaves the whole target unchanged. With no values
    // at all the word is kept and the answer is true.
    uint32_t w = out.word;
    for (const V& v : values)
        if (!mapping_of(w, v)) return false;
    out.word = w;
    return true;
}

tool::ustring mapping_string(mapping_v m) {
    const uint32_t word = m.word;
    // The rows stand in printing order, not in bit order, which is why each carries its field
    // number.
    static const struct {
        const char16_t* name;
        int field;
    } printed[] = {
        {u"margin", 0},
        {u"padding", 1},
        {u"border", 2},
        {u"background-image", 4},
        {u"background-position", 3},
        {u"foreground-image", 6},
        {u"foreground-position", 5},
        {u"layout", 8},
        {u"list-style-image", 7},
        {u"alignment", 9},
    };
    tool::ustring out;
    // Gathers the names by code, so that fields with the same code share one call: 195 lists
    // margin and border under left-to-right. Fields at 0 are not printed.
    for (unsigned code = 1; code <= 4; ++code) {
        tool::ustring names;
        for (const auto& p : printed)
            if (((word >> (3 * p.field)) & 7) == code) {
                if (!names.is_empty()) names += u',';
                names += tool::wchars(p.name);
            }
        if (names.is_empty()) continue;
        if (!out.is_empty()) out += u' ';
        out += tool::wchars(mapping_codes[code - 1]);
        out += u'(';
        out += names;
        out += tool::wchars(u") ");
    }
    return out;
}

namespace {

// A popup-position word: inherit or a row of the table, any case; the point
// stays undefined for an unknown word.
bool popup_word(code_v& point, const V& v) {
    point = code_v();
    if (is_keyword(v, u"inherit")) {
        point = code_v(code_v::inherit_code);
        return true;
    }
    for (const edef_item& row : popup_pos_edef)
        if (is_keyword(v, row.keyword)) {
            point = int(row.code);
            return true;
        }
    return false;
}

tool::ustring popup_text(code_v p) {
    if (p.raw() == code_v::undefined_code) return tool::ustring();
    if (p.is_inherit()) return u"inherit";
    for (const edef_item& row : popup_pos_edef)
        if (int(row.code) == p.raw()) return row.keyword;
    return u"{unknown}";
}

} // namespace

bool popup_position(code_v& first, code_v& second, tool::slice<V> values) {
    if (values.length == 2) {
        bool a = popup_word(first, values[0]);
        bool b = popup_word(second, values[1]);
        return a && b;
    }
    if (values.length != 1) return false;
    const V& v = values[0];
    if (is_none_value(v)) {
        first = second = 0;
        return true;
    }
    if (is_inherit_value(v)) {
        first = second = code_v(code_v::inherit_code);
        return true;
    }
    // A single position word belongs to the second point; the first is cleared so that no older
    // value survives.
    first = code_v();
    return popup_word(second, v);
}

tool::ustring popup_position_string(code_v first, code_v second) {
    // inherit and 0 count as default as well, so a pair made of these two prints the one word
    // "default".
    auto is_default = [](code_v p) {
        return p.raw() == code_v::undefined_code || p.is_inherit() || p.raw() == 0;
    };
    // This test has to come first: is_default counts undefined codes too, so two unset points
    // would print as "default".
    if (first.raw() == code_v::undefined_code && second.raw() == code_v::undefined_code)
        return tool::ustring();
    if (is_default(first) && is_default(second)) return u"default";
    tool::ustring out = popup_text(first);
    out += u' ';
    out += popup_text(second);
    return out;
}

} // namespace html
