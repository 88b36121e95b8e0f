// Flow and image-repeat values, and the text forms of scalar style fields.
#include "html/css/flow_values.h"
#include <cmath>
#include "tool/function_value.h"
#include "html/dom/types.h"
#include "tool/text.h"

namespace html {

namespace {

using V = tool::value;

bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

// [+|-]digits at the slice's start, the slice advanced past them; false
// (slice unchanged) without a digit or when the number leaves 32 bits.
bool read_int(tool::wchars& s, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.length && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t first = i;
    int64_t n = 0;
    for (; i < s.length && is_digit(s[i]); ++i) {
        n = n * 10 + (s[i] - '0');
        // The bound is one above INT32_MAX so that -2147483648 can pass. Testing it at each digit
        // also keeps a long run of digits from overflowing the 64-bit sum. The test after the loop
        // then refuses +2147483648.
        if (n > int64_t(INT32_MAX) + 1) return false;
    }
    if (i == first) return false;
    if (negative) n = -n;
    if (n > INT32_MAX || n < INT32_MIN) return false;
    out = int(n);
    s.prune(i);
    return true;
}

// A grid template row: the words of a quoted string, numbers as integers.
V template_row(const V& v) {
    V row = V::make_array();
    // A symbol, or a value that is no string, gives an empty row.
    if (v.type() != V::T_STRING || v.units() == V::STRING_SYMBOL) return row;
    tool::wchars s = v.get_chars();
    while (!s.is_empty()) {
        int space = s.index_of(u' ');
        tool::wchars word = space < 0 ? s : s.sub(0, size_t(space));
        // Cuts off the word and the one space after it; further spaces yield empty words, which
        // are skipped. The text "1 head 2" becomes the integer 1, the word head and the integer 2.
        s.prune(space < 0 ? s.length : size_t(space) + 1);
        if (word.is_empty()) continue;
        tool::wchars digits = word;
        // Only a word that starts with a digit is tried as a number, so -1 stays a word, and so
        // does a number too large for 32 bits.
        int n = 0;
        if (is_digit(word[0]) && read_int(digits, n))
            row.push(V(n));
        else
            row.push(V(word));
    }
    return row;
}

// The order matters to repeat_words, which reads the first five entries by index and prints their
// words. stretch-center comes sixth, so it is accepted on reading but printed as stretch-middle.
const struct {
    const char16_t* word;
    uint32_t flag;
} expand_words[] = {
    {u"stretch-top", image_repeat_ev::STRETCH_TOP},
    {u"stretch-bottom", image_repeat_ev::STRETCH_BOTTOM},
    {u"stretch-left", image_repeat_ev::STRETCH_LEFT},
    {u"stretch-right", image_repeat_ev::STRETCH_RIGHT},
    {u"stretch-middle", image_repeat_ev::STRETCH_MIDDLE},
    {u"stretch-center", image_repeat_ev::STRETCH_MIDDLE},
};

const struct {
    const char16_t* word;
    uint32_t mode;
} mode_words[] = {
    {u"repeat", image_repeat_ev::REPEAT},     {u"repeat-x", image_repeat_ev::REPEAT_X},
    {u"repeat-y", image_repeat_ev::REPEAT_Y}, {u"no-repeat", image_repeat_ev::NO_REPEAT},
    {u"expand", image_repeat_ev::EXPAND},     {u"stretch", image_repeat_ev::STRETCH},
};

bool is_word(tool::wchars text, const char16_t* word) {
    return tool::equal_ignore_case(text, word);
}

uint32_t expand_flag(tool::wchars text) {
    for (const auto& w : expand_words)
        if (is_word(text, w.word)) return w.flag;
    return 0;
}

// The flag a word adds to the mode; 0 when it does not fit.
uint32_t flag_for(uint32_t mode, tool::wchars text) {
    if (mode == image_repeat_ev::NO_REPEAT || mode == image_repeat_ev::STRETCH)
        return is_word(text, u"keep-ratio") ? uint32_t(image_repeat_ev::KEEP_RATIO) : 0;
    if (mode == image_repeat_ev::EXPAND) {
        uint32_t f = expand_flag(text);
        // The result also tells whether the word fits, so 0 is kept for no match. Adding EXPAND
        // again changes nothing for the callers, which start from the mode.
        return f ? f | image_repeat_ev::EXPAND : 0;
    }
    return 0;
}

// The words of a repeat word in printing order.
int repeat_words(uint32_t word, const char16_t* out[8]) {
    int n = 0;
    switch (word & image_repeat_ev::MODE_MASK) {
    case image_repeat_ev::NO_REPEAT:
        out[n++] = u"no-repeat";
        break;
    case image_repeat_ev::REPEAT:
        out[n++] = u"repeat";
        break;
    case image_repeat_ev::REPEAT_X:
        out[n++] = u"repeat-x";
        break;
    case image_repeat_ev::REPEAT_Y:
        out[n++] = u"repeat-y";
        break;
    case image_repeat_ev::STRETCH:
        out[n++] = u"stretch";
        break;
    case image_repeat_ev::EXPAND:
        out[n++] = u"expand";
        break;
    default:
        return 0;
    }
    uint32_t mode = word & image_repeat_ev::MODE_MASK;
    if ((mode == image_repeat_ev::NO_REPEAT || mode == image_repeat_ev::STRETCH) &&
        (word & image_repeat_ev::KEEP_RATIO))
        out[n++] = u"keep-ratio";
    if (mode == image_repeat_ev::EXPAND)
        // The middle flag prints last, so that every stored flag reads back.
        for (int i = 0; i < 5; ++i)
            if (word & expand_words[i].flag) out[n++] = expand_words[i].word;
    return n;
}

} // namespace

// An array is unwrapped and handed to the slice form, which sends a single item back here. A
// function selects the layout code by its exact name and is kept in tmpl; a function with another
// name fails and changes nothing. Any other value is read by flow_from_value.
bool flow_v::set(const tool::value& v) {
    if (v.is_array()) {
        const tool::array_value* a = v.get_array();
        return set(a ? a->items.items() : tool::slice<V>());
    }
    if (v.is_function()) {
        tool::function_value* f = v.get_function();
        if (!f) return false;
        if (f->name == u"columns")
            code = code_v(13);
        else if (f->name == u"grid" || f->name == u"row")
            code = code_v(5);
        else
            return false;
        tmpl = f;
        return true;
    }
    return flow_from_value(code, v);
}

bool flow_v::set(tool::slice<tool::value> values) {
    if (values.length == 0) return set(V());
    if (values.length == 1) return set(values[0]);
    // Two or more values are taken as the rows of a grid: the strings "1 2" and "3 3" build a
    // grid() call with the rows 1, 2 and 3, 3, stored with the code that a written grid() gets.
    V grid = V::make_function(tool::ustring(u"grid"));
    tool::function_value* f = grid.get_function();
    for (const V& v : values)
        f->push(template_row(v));
    code = code_v(5);
    tmpl = f;
    return true;
}

// Reads one repeat value from the front of the list and removes what it used, so that the caller
// can go on with the rest. On failure the list is untouched and the word becomes UNDEFINED.
bool image_repeat_ev::set(tool::slice<tool::value>& values) {
    V v = values.is_empty() ? V() : values[0];
    if (v.is_function()) {
        const tool::function_value* f = v.get_function();
        uint32_t mode = 0;
        if (f->name == u"expand")
            mode = EXPAND;
        else if (f->name == u"stretch")
            mode = STRETCH;
        else if (f->name == u"no-repeat")
            mode = NO_REPEAT;
        else {
            word = UNDEFINED;
            return false;
        }
        uint32_t w = mode;
        for (int i = 0; i < f->params.size(); ++i) {
            // A parameter counts by its value's text, or by its name.
            uint32_t flag = flag_for(mode, f->params.value(i).get(u""));
            if (!flag) flag = flag_for(mode, f->params.key(i).get(u""));
            // A parameter that does not fit the mode adds 0 and is passed over, unlike in the word
            // form below, where it ends the reading.
            w |= flag;
        }
        word = w;
        values.prune(1);
        return true;
    }
    if (v.is_string()) {
        tool::wchars text = v.get_chars();
        uint32_t mode = UNDEFINED;
        for (const auto& m : mode_words)
            if (is_word(text, m.word)) mode = m.mode;
        if (mode == UNDEFINED) {
            word = UNDEFINED;
            return false;
        }
        values.prune(1);
        uint32_t w = mode;
        // The first word that does not fit stays in the list: no-repeat keep-ratio center uses up
        // two words and leaves center to the caller.
        while (!values.is_empty() && values[0].is_string()) {
            uint32_t flag = flag_for(mode, values[0].get_chars());
            if (!flag) break;
            w |= flag;
            values.prune(1);
        }
        word = w;
        return true;
    }
    word = UNDEFINED;
    return false;
}

tool::ustring image_repeat_ev::to_string() const {
    if (!is_defined()) return tool::ustring();
    const char16_t* words[8];
    int n = repeat_words(word, words);
    tool::ustring s;
    for (int i = 0; i < n; ++i) {
        if (i) s += u' ';
        s += words[i];
    }
    return s;
}

// One word gives a single symbol and several give an array of symbols, so stretch keep-ratio
// becomes an array of two.
tool::value image_repeat_ev::to_value() const {
    if (!is_defined()) return V();
    const char16_t* words[8];
    int n = repeat_words(word, words);
    if (n == 0) return V();
    if (n == 1) return V(tool::wchars(words[0]), V::STRING_SYMBOL);
    V list = V::make_array();
    for (int i = 0; i < n; ++i)
        list.push(V(tool::wchars(words[i]), V::STRING_SYMBOL));
    return list;
}

tool::ustring to_string(tool::t_value<int, 0, -32768, -32768> v) {
    tool::ustring s;
    // -32768 is this type's mark for unset and prints as empty text.
    if (v.raw() != -32768) s.format(u"%d", v.raw());
    return s;
}

tool::ustring to_string(tool::t_value<int> v) {
    tool::ustring s;
    if (v.raw() != UNDEFINED_INT) s.format(u"%d", v.raw());
    return s;
}

tool::ustring to_string(double v) {
    tool::ustring s;
    s.format(u"%g", v);
    return s;
}

void from_string(tool::t_value<int, 0, -32768, -32768>& out, tool::wchars text) {
    out = tool::t_value<int, 0, -32768, -32768>();
    int n = 0;
    // read_int moves text past the number, so the second test demands that nothing follows: 12 is
    // taken, while 12px leaves out unset.
    if (read_int(text, n) && text.is_empty()) out = n;
}

void from_string(tool::t_value<int>& out, tool::wchars text) {
    out = tool::t_value<int>();
    int n = 0;
    if (read_int(text, n) && text.is_empty()) out = n;
}

// Percentages and plain numbers share one integer: 50 is stored as 50 and 50% as -50. Unlike in
// the two functions above, the text after the number need not be empty.
void from_string(tool::t_value<int, 0, 2147483647, 2147483647>& out, tool::wchars text) {
    out = tool::t_value<int, 0, 2147483647, 2147483647>();
    int n = 0;
    if (!read_int(text, n)) return;
    if (!text.is_empty() && text[0] == '%') {
        if (n == INT32_MIN) return; // no negation in 32 bits
        n = -n;                     // a percentage is kept as its negation
    }
    out = n;
}

void from_string(tool::float_v& out, tool::wchars text) {
    out = tool::float_v();
    // NaN stands for unreadable text and is the one value that fails d == d; out then keeps the
    // default set above.
    double d = tool::to_double(text, std::nan(""));
    if (d == d) out = tool::float_v(float(d));
}

} // namespace html
