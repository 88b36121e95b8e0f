/*
 * Turns extended JSON text into values and values back into text. For reading, parse() sets a
 * scanner on the text and a recursive reader pulls tokens from it; the scanner has one text buffer
 * and one pushed-back token, so a token's text must be used before the next is fetched. Syntax
 * errors travel as parse_error exceptions up to parse(). For writing, emit() lets a writer recurse
 * through the value into one output array, with a path of open containers that stops cycles and is
 * shared with writers started inside function calls.
 */
#include "tool/xjson.h"
#include <cmath>
#include "tool/date_time.h"
#include "tool/function_value.h"
#include "tool/text.h"
#include "tool/unicode.h"
#include "tool/value_number.h"

namespace tool::xjson {

using value_number::is_digit;
using value_number::is_space;
using value_number::trim;

namespace {

// Nesting beyond this is refused by the reader and cut by the writer, so that
// hostile or cyclic data cannot exhaust the stack.
constexpr int MAX_DEPTH = 1000;

// One bit for each Unicode general category that counts as a letter: upper, lower and title case,
// modifier and other.
constexpr unsigned LETTER_PROPS =
    (1u << UC_LU) | (1u << UC_LL) | (1u << UC_LT) | (1u << UC_LM) | (1u << UC_LO);

// Judges a single UTF-16 unit; plain ASCII is settled without the Unicode tables.
bool is_letter(char16_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return ucisprop(c, LETTER_PROPS, 0);
}


// The characters that may continue a date once its start is recognised. A '.' is not among them,
// so it ends the date token.
bool is_date_char(char16_t c) { return is_digit(c) || wchars(u"-+TZtz:").index_of(c) >= 0; }

// "####-##-##" at p.
bool looks_like_date(const char16_t* p, const char16_t* end) {
    // Only the first ten characters are compared; scan_number then takes whatever date characters
    // follow, such as "T10:30". The length test must come first, as the loop reads all ten.
    static const char pattern[] = "####-##-##";
    if (end - p < 10) return false;
    for (int i = 0; i < 10; ++i)
        if (pattern[i] == '#' ? !is_digit(p[i]) : p[i] != pattern[i]) return false;
    return true;
}

} // namespace

// --- scanner ---------------------------------------------------------------

void scanner::fail() const {
    // Lines are counted again from the start of the text, because `line` follows only the newlines
    // get_token skips between tokens, not those in comments or strings. Both numbers in the
    // message count from 0, and the position is where scanning stopped, usually just past the
    // offending token.
    int line_no = 0;
    const char16_t* line_start = begin;
    for (const char16_t* p = begin; p < cur; ++p)
        if (*p == '\n') {
            ++line_no;
            line_start = p + 1;
        }
    ustring message;
    message.format(u"JSON parsing error in line %d at %d position", line_no, int(cur - line_start));
    throw parse_error(message);
}

void scanner::skip_comment(bool line_comment) {
    if (line_comment) {
        while (cur < end && *cur++ != '\n') {}
        return;
    }
    for (; cur < end; ++cur)
        if (*cur == '*' && cur + 1 < end && cur[1] == '/') {
            cur += 2;
            return;
        }
}

// Expects `cur` just after the backslash. A backslash that ends the text adds nothing, and a
// character without a special meaning, such as a quote or another backslash, stands for itself.
void scanner::escape() {
    if (cur >= end) return;
    char16_t c = *cur++;
    switch (c) {
    case 'b': text.push(8); return;
    case 'f': text.push(12); return;
    case 'n': text.push(10); return;
    case 'r': text.push(13); return;
    case 't': text.push(9); return;
    case 'u': {
        // Four hex digits count only with more text after them; else the
        // character after the u stands for itself.
        if (end - cur > 4) {
            int code = 0;
            bool ok = true;
            for (int i = 0; i < 4 && ok; ++i) {
                int d = hex_digit_value(cur[i]);
                ok = d >= 0;
                code = code * 16 + d;
            }
            if (ok) {
                cur += 4;
                // One escape gives one UTF-16 unit, so a character beyond U+FFFF takes two of
                // them, one for each surrogate.
                text.push(char16_t(code));
                return;
            }
        }
        if (cur < end) text.push(*cur++);
        return;
    }
    default: text.push(c); return;
    }
}

// The opening quote is consumed already. The other kind of quote and raw newlines are ordinary
// text, and the end of the input closes the string without an error.
void scanner::scan_quoted(char16_t quote) {
    while (cur < end) {
        char16_t c = *cur++;
        if (c == quote) return;
        if (c == '\\') escape();
        else text.push(c);
    }
}

int scanner::scan_raw_text() {
    while (cur < end && is_space(*cur)) ++cur;
    if (cur >= end) return TOKEN_END;
    // Inner parentheses are kept and counted, so "(a (b) c)" gives "a (b) c". Escaped ones go
    // through escape() and leave the count alone.
    int nested = 0;
    while (cur < end) {
        char16_t c = *cur++;
        if (c == ')') {
            if (nested == 0) break;
            --nested;
        } else if (c == '(') {
            ++nested;
        } else if (c == '\\') {
            escape();
            continue;
        }
        text.push(c);
    }
    while (!text.is_empty() && is_space(text.last())) text.size(text.size() - 1);
    return TOKEN_STRING;
}

// The order of the tests matters: hexadecimal and date forms also begin with digits, so they must
// be tried before the ordinary number takes those digits.
int scanner::scan_number() {
    auto digits = [this] {
        while (cur < end && is_digit(*cur)) text.push(*cur++);
    };
    char16_t c = *cur;
    // Zero stands for "past the end"; it fits none of the tests below, so a short text falls
    // through to the plain number.
    char16_t next = cur + 1 < end ? cur[1] : 0;
    char16_t third = cur + 2 < end ? cur[2] : 0;
    // Without a hex digit in third place "0x" is read as 0 followed by letters. The prefix goes
    // into the token text, since parse_number recognises the base by it.
    if (c == '0' && (next == 'x' || next == 'X') && hex_digit_value(third) >= 0) {
        text.push(cur, 2);
        cur += 2;
        while (cur < end && hex_digit_value(*cur) >= 0) text.push(*cur++);
        return TOKEN_NUMBER;
    }
    // A "0d" prefix marks a date and is left out of the token text. An unprefixed date is
    // recognised only by its full shape and only when its first digit is not 0.
    bool prefixed = !plain_marks && c == '0' && (next == 'd' || next == 'D') && is_digit(third);
    if (prefixed || (c != '0' && looks_like_date(cur, end))) {
        if (prefixed) cur += 2;
        while (cur < end && is_date_char(*cur)) text.push(*cur++);
        return TOKEN_DATE;
    }
    if (c == '+' || c == '-') text.push(*cur++);
    digits();
    if (cur < end && *cur == '.') {
        text.push(*cur++);
        digits();
    }
    // The "e" may open an exponent or a unit. In "2em" it is stored here, no digits follow, and
    // the letter loop below adds the "m", so the token is still "2em" with units.
    if (cur < end && (*cur == 'e' || *cur == 'E')) {
        text.push(*cur++);
        // A sign belongs to the exponent only when a digit follows it; otherwise it is left for
        // the next token.
        if (cur + 1 < end && (*cur == '+' || *cur == '-') && is_digit(cur[1])) text.push(*cur++);
        digits();
    }
    if (cur < end && is_letter(*cur)) {
        while (cur < end && is_letter(*cur)) text.push(*cur++);
        return TOKEN_NUMBER_UNITS;
    }
    return TOKEN_NUMBER;
}

int scanner::get_token() {
    // Returns before the buffer is emptied, so the pushed-back token still has its text. This
    // holds as long as no other token is fetched in between.
    if (pushed_back) {
        int t = pushed_back;
        pushed_back = 0;
        return t;
    }
    text.size(0);
    for (;;) {
        while (cur < end && is_space(*cur))
            if (*cur++ == '\n') ++line;
        if (cur >= end) return TOKEN_END;
        char16_t c = *cur;
        char16_t next = cur + 1 < end ? cur[1] : 0;
        switch (c) {
        case '"':
        case '\'':
            ++cur;
            scan_quoted(c);
            return TOKEN_STRING;
        case '#':
            ++cur;
            // With plain marks "#" and "(" are tokens by themselves; otherwise they open a color
            // and a raw text. The digit count of a color is left to parse_color.
            if (plain_marks) return '#';
            while (cur < end && hex_digit_value(*cur) >= 0) text.push(*cur++);
            return TOKEN_COLOR;
        case '(':
            ++cur;
            return plain_marks ? '(' : scan_raw_text();
        case '/':
            if (next == '*' || next == '/') {
                cur += 2;
                skip_comment(next == '/');
                // Back to the top of the loop, as more white space or another comment may follow.
                continue;
            }
            ++cur;
            return '/';
        case '+':
        case '-':
            // A sign opens a number only directly before a digit; elsewhere it is a token of its
            // own.
            if (is_digit(next)) return scan_number();
            ++cur;
            return c;
        default:
            if (is_digit(c)) return scan_number();
            if (is_letter(c) || c == '_') {
                // Digits and "-" may continue a name but not begin one, so "a-1" is a single name.
                while (cur < end && (is_letter(*cur) || is_digit(*cur) || *cur == '_' || *cur == '-'))
                    text.push(*cur++);
                return TOKEN_NAME;
            }
            // Any other character is its own token, which is how brackets, colons and separators
            // reach the reader.
            ++cur;
            return c;
        }
    }
}

// Reads one step of a path such as a.b["c"][0]: the bare name first, then keys by dot or quoted
// text, then an index. Other tokens are passed through. `step` points into the token buffer, so it
// lasts only until the next token is read.
int scanner::get_index_token(wchars& step) {
    int t = get_token();
    if (t == TOKEN_NAME) {
        step = token_text();
        return TOKEN_NAME;
    }
    if (t == '.') {
        if (get_token() != TOKEN_NAME) return TOKEN_BAD_STEP;
        step = token_text();
        return TOKEN_KEY;
    }
    if (t == '[') {
        int inner = get_token();
        if (inner != TOKEN_STRING && inner != TOKEN_NUMBER) return TOKEN_BAD_STEP;
        // The step's text stays in the token buffer: the ']' carries no text.
        const char16_t* at = cur;
        // Fetching the "]" empties the buffer, so the step's text is set aside and put back
        // afterwards.
        array<char16_t> saved(text);
        if (get_token() != ']') {
            // Scanning resumes right after the inner token, with the unexpected one unread.
            cur = at;
            return TOKEN_BAD_STEP;
        }
        text = std::move(saved);
        step = token_text();
        return inner == TOKEN_STRING ? TOKEN_KEY : TOKEN_INDEX;
    }
    return t;
}

// --- value readers ---------------------------------------------------------

value parse_number(scanner& s) {
    wchars t = trim(s.token_text());
    if (t.length > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        // The digits are summed as an integer and as a double side by side, so a number too big
        // for the integer types still has a value, though a rounded one.
        uint64_t n = 0;
        double big = 0;
        bool overflow = false;
        for (char16_t c : t.sub(2)) {
            int d = hex_digit_value(c);
            if (d < 0) break;
            big = big * 16 + d;
            // A bit in the top four means the multiplication by 16 would push it out.
            if (n >> 60) overflow = true;
            n = n * 16 + unsigned(d);
        }
        value v;
        // 0x10 becomes the 32-bit 16 and 0xFFFFFFFF needs the 64-bit type. Sixteen F digits fit
        // `n` but not a signed 64-bit number, so they give a double.
        if (!overflow && value_number::integer_value(false, n, v)) return v;
        return value(big);
    }
    wchars r = t;
    bool negative, overflow;
    uint64_t n;
    if (!value_number::read_integer(r, negative, n, overflow)) return value();
    value v;
    // Only a text that is an integer to its end stops here; "1.5" leaves ".5" and is read again as
    // a double.
    if (r.is_empty() && !overflow && value_number::integer_value(negative, n, v)) return v;
    r = t;
    return value(to_double(r, 0.0));
}

value parse_number_units(scanner& s) {
    // A number with an unknown unit, such as "5foo", is not a syntax error: the value is simply
    // undefined.
    wchars t = trim(s.token_text());
    return value::scan_number_units(t, true);
}

value parse_date(scanner& s) {
    unsigned parts = 0;
    date_time d = date_time::parse_iso(s.token_text(), parts);
    // `parts` tells which fields were found; none means the text was no date, and the result is
    // undefined.
    return parts ? value::make_date(d.ticks, parts) : value();
}

value parse_color(scanner& s) {
    wchars t = s.token_text();
    // Alpha starts at 255, so the forms with three and six digits are opaque.
    unsigned c[4] = {0, 0, 0, 255};
    switch (t.length) {
    case 3:
    case 4:
        // One digit stands for a doubled pair, as d * 0x11 is d * 16 + d: "f80" gives 0xFF, 0x88,
        // 0x00.
        for (size_t i = 0; i < t.length; ++i) c[i] = unsigned(hex_digit_value(t[i])) * 0x11;
        break;
    case 6:
    case 8:
        for (size_t i = 0; i < t.length / 2; ++i) c[i] = unsigned(hex_digit_value(t[2 * i]) * 16 + hex_digit_value(t[2 * i + 1]));
        break;
    default: return value();
    }
    // The layout color_to_string takes apart: "ff800080" packs to 0x7F0080FF, its alpha 0x80
    // stored as 255 - 128 = 0x7F.
    return value::make_color(c[0] | c[1] << 8 | c[2] << 16 | (255 - c[3]) << 24);
}

namespace {

// The range test needs the value tokens to stay numbered in one run from TOKEN_NUMBER to
// TOKEN_NAME.
bool starts_value(int t) { return t == '[' || t == '{' || (t >= TOKEN_NUMBER && t <= TOKEN_NAME); }

// Recursive descent over the scanner. Each method leaves the token that ends its part either
// consumed or pushed back, and the next method relies on which.
class reader {
public:
    explicit reader(scanner& s) : s(s) {}

    // `t` is already fetched and its text is still in the buffer, so a simple value must be built
    // before another token is read. There is no return after fail(), which throws.
    value read_value(int t) {
        switch (t) {
        case '[': return read_array();
        case '{': return read_map(false);
        case TOKEN_NUMBER: return parse_number(s);
        case TOKEN_NUMBER_UNITS: return parse_number_units(s);
        case TOKEN_DATE: return parse_date(s);
        case TOKEN_COLOR: return parse_color(s);
        case TOKEN_STRING: return value(s.token_text());
        case TOKEN_NAME: return name_value(s.token_text());
        default: s.fail();
        }
    }

    // The members of a map; in body mode without braces, ended by the end of
    // the text as well as by '}'.
    value read_map(bool body) {
        nest guard(*this);
        value map = value::make_map();
        for (;;) {
            value key;
            if (has_pending_key) {
                key = std::move(pending_key); // its ':' is read already
                has_pending_key = false;
            } else {
                int t = s.get_token();
                // Also reached after a separator, so a trailing comma before the brace is
                // accepted.
                if (t == '}') return map;
                if (t == TOKEN_END) {
                    if (body) return map;
                    s.fail();
                }
                // A key may be any value, not just a name or a string.
                key = read_value(t);
                if (s.get_token() != ':') s.fail();
            }
            map.put_item(key, read_sequence(true));
            // The next key was met without a separator before it, so none may be looked for here.
            if (has_pending_key) continue;
            // read_sequence pushed back the token that ended it. A "]" is such a token too, but it
            // does not belong in a map and fails below.
            int t = s.get_token();
            if (t == ',' || t == ';') continue;
            if (t == '}' || (t == TOKEN_END && body)) return map;
            if (!starts_value(t)) s.fail();
            s.push_back(t);
        }
    }

private:
    // Restores the nesting count on every way out, errors included.
    struct nest {
        explicit nest(reader& r) : r(r) {
            // The 1001st nested array or map fails, which ends the whole parse.
            if (++r.depth > MAX_DEPTH) r.s.fail();
        }
        ~nest() { --r.depth; }
        reader& r;
    };

    value read_array() {
        nest guard(*this);
        value list = value::make_array();
        for (;;) {
            int t = s.get_token();
            if (t == ']' || t == TOKEN_END) return list;
            s.push_back(t);
            // An item may be a sequence itself: "[1 2, 3]" holds the array 1, 2 and then 3. An
            // empty place between two commas gives an undefined item.
            list.get_array()->items.push(read_sequence());
            t = s.get_token();
            if (t == ',' || t == ';') continue;
            if (t == ']') return list;
            if (!starts_value(t)) s.fail();
            s.push_back(t);
        }
    }

    // Values up to ']', '}', ',', ';' or the end: none gives undefined, one
    // that value, several an array of them ("1px solid red"). In a map a
    // later value followed by ':' is the next member's key: {a: 1 b: 2}.
    value read_sequence(bool in_map = false) {
        value first, list;
        int count = 0;
        for (;;) {
            int t = s.get_token();
            if (t == ']' || t == '}' || t == ',' || t == ';' || t == TOKEN_END) {
                s.push_back(t);
                return count > 1 ? list : first;
            }
            value v = read_value(t);
            // The first value is never taken for a key. In {a: 1 b: 2} the 1 is stored, then b is
            // seen before ":", so b is put aside and 1 returned. One slot is enough, because the
            // map that asked for the sequence uses the key before it reads anything else.
            if (in_map && count > 0) {
                int after = s.get_token();
                if (after == ':') {
                    pending_key = std::move(v);
                    has_pending_key = true;
                    return count > 1 ? list : first;
                }
                s.push_back(after);
            }
            if (++count == 1) first = v;
            else {
                // The list is started only at the second value, so a lone value is returned
                // unwrapped.
                if (count == 2) list.push(first);
                list.push(v);
            }
        }
    }

    static value name_value(wchars name) {
        if (name == wchars(u"true")) return value(true);
        if (name == wchars(u"false")) return value(false);
        if (name == wchars(u"null")) return value::make_null();
        if (name == wchars(u"undefined")) return value();
        // Other names become symbols, which the writer can put back without quotes in extended
        // mode.
        return value(name, value::STRING_SYMBOL);
    }

    scanner& s;
    int depth = 0;
    value pending_key;
    bool has_pending_key = false;
};

} // namespace

// On success and on error alike `text` is left at the unread rest, so a caller can go on from
// there. Only one value is read, or in body mode the members of one map.
value parse(wchars& text, bool body_mode, const error_handler& on_error) {
    scanner s(text);
    try {
        reader r(s);
        value v = body_mode ? r.read_map(true) : r.read_value(s.get_token());
        text = wchars(s.cur, size_t(s.end - s.cur));
        return v;
    } catch (const parse_error& e) {
        text = wchars(s.cur, size_t(s.end - s.cur));
        // With a handler the error goes there and the result is undefined; without one the message
        // itself comes back as an error string.
        if (on_error) {
            on_error(e.message.chars());
            return value();
        }
        return value(e.message, value::STRING_ERROR);
    }
}

// --- writer ----------------------------------------------------------------

namespace {

// A symbol written bare must read back as a name.
bool is_name(wchars s) {
    // A leading digit or "-" is refused because the scanner would begin a number or a sign there,
    // not a name.
    if (s.is_empty() || is_digit(s[0]) || s[0] == '-') return false;
    for (char16_t c : s)
        if (!is_letter(c) && !is_digit(c) && c != '_' && c != '-') return false;
    return true;
}

// The arrays, maps and calls being written, outermost first. A call's
// arguments are written by a writer of their own, which carries on the path
// of the writer that met the call.
thread_local array<const void*>* outer_path = nullptr;

class writer {
public:
    // `path` is bound once: to the path of the call being written, if there is one, else to
    // own_path. own_path must stay declared before it, so that it exists by then.
    explicit writer(MODE mode) : mode(mode), path(outer_path ? *outer_path : own_path) {}

    // False when the value has no text in this notation.
    bool write(const value& v) {
        // A false answer must mean that nothing was put out, since item() then writes a substitute
        // in the same place. The container cases therefore check `entered` before their first
        // bracket.
        switch (v.type()) {
        case value::T_UNDEFINED: put(mode == MODE_JSON ? u"null" : u"undefined"); return true;
        case value::T_NULL:
        case value::T_BOOL:
        case value::T_INT:
        case value::T_FLOAT:
        case value::T_LENGTH:
        case value::T_COLOR:
        case value::T_ENUM: put(v.get(u"").chars()); return true;
        case value::T_STRING:
            if (mode == MODE_EXTENDED && v.is_symbol() && is_name(v.get_chars())) put(v.get_chars());
            else quote(v.get_chars());
            return true;
        case value::T_DATE:
            // JSON has no dates, so they become strings there; the extended form uses the "0d"
            // prefix that scan_number knows.
            put(mode == MODE_JSON ? u"\"" : u"0d");
            put(v.get().chars());
            if (mode == MODE_JSON) put(u"\"");
            return true;
        case value::T_BIG_INT: {
            ustring digits;
            digits.format(u"%lld", v.get_int64());
            put(digits.chars());
            // The suffix makes the reader restore the 64-bit type even for a small number.
            if (mode == MODE_EXTENDED) put(u"n");
            return true;
        }
        case value::T_ARRAY: {
            // The container leaves the path when this scope ends, so the same array may appear
            // twice side by side; only one inside itself is refused.
            step in(path, v.get_array());
            if (!in.entered) return false;
            ++depth;
            put(u"[");
            const array<value>& items = v.get_array()->items;
            for (int i = 0; i < items.size(); ++i) {
                if (i) put(u",");
                item(items[i]);
            }
            put(u"]");
            --depth;
            return true;
        }
        case value::T_MAP: {
            step in(path, v.get_function());
            if (!in.entered) return false;
            ++depth;
            put(u"{");
            members(*v.get_function());
            put(u"}");
            --depth;
            return true;
        }
        case value::T_FUNCTION: {
            step in(path, v.get_function());
            if (!in.entered) return false;
            array<const void*>* saved = outer_path;
            // While the call is turned into text, writers made on this thread join this path, so a
            // cycle running through the arguments is still noticed. The guard puts the former
            // pointer back even if an exception passes.
            outer_path = &path;
            struct restore {
                array<const void*>* saved;
                ~restore() { outer_path = saved; }
            } guard{saved};
            put(v.get_function()->to_string().chars());
            return true;
        }
        case value::T_OBJECT_PROXY: {
            // Works on a copy, so the caller's value keeps its proxy. If resolving leaves a proxy,
            // there is no text, which also keeps this from recursing forever.
            value plain(v);
            plain.resolve_objects();
            return !plain.is_proxy() && write(plain);
        }
        default: return false;
        }
    }

    // Every member gets a value: one that has no text is written as null
    // (JSON) or undefined, so the text reads back.
    void item(const value& v) {
        if (!write(v)) put(mode == MODE_JSON ? u"null" : u"undefined");
    }

    void members(const function_value& f) {
        bool first = true;
        for (const value_dictionary::item& m : f.params) {
            // JSON drops undefined members altogether, whereas the extended form writes them out.
            if (mode == MODE_JSON && m.value.is_undefined()) continue;
            if (!first) put(u",");
            first = false;
            // Each member starts its own line, indented by the number of open containers; arrays
            // count too, though their items stay on one line.
            put(u"\r\n");
            for (int i = 0; i < depth; ++i) put(u"\t");
            item(m.key);
            put(u"\t:");
            item(m.value);
        }
    }

    array<char16_t> out;

private:
    void put(wchars s) { out.push(s); }

    void quote(wchars s) {
        out.push(u'"');
        for (char16_t c : s) {
            const char16_t* esc = nullptr;
            switch (c) {
            case 8: esc = u"\\b"; break;
            case 9: esc = u"\\t"; break;
            case 10: esc = u"\\n"; break;
            case 12: esc = u"\\f"; break;
            case 13: esc = u"\\r"; break;
            case '"': esc = u"\\\""; break;
            case '\\': esc = u"\\\\"; break;
            default: break;
            }
            if (esc) put(esc);
            else if (c < 32) {
                ustring code;
                code.format(u"\\u%.4x", unsigned(c));
                put(code.chars());
            } else {
                out.push(c);
            }
        }
        out.push(u'"');
    }

    // Enters a container for the life of the object, unless it is being
    // written already (cyclic data: it gets no text) or the path is too deep.
    struct step {
        array<const void*>& path;
        bool entered;
        step(array<const void*>& path, const void* container)
            : path(path), entered(path.size() < MAX_DEPTH && path.index_of(container) < 0) {
            // Only a container that was really entered is pushed, and the destructor removes just
            // that one, so a refused step leaves the path untouched.
            if (entered) path.push(container);
        }
        ~step() {
            if (entered) path.size(path.size() - 1);
        }
    };

    MODE mode;
    int depth = 0; // indentation
    array<const void*> own_path;
    array<const void*>& path;
};

} // namespace

ustring emit(const value& v, MODE mode, bool body) {
    writer w(mode);
    // In body mode a map is written without its braces, in the form that parse() reads in its own
    // body mode; for other values `body` changes nothing. A value without a text gives an empty
    // result at this level.
    if (body && v.is_map()) w.members(*v.get_function());
    else w.write(v);
    return ustring(w.out.items());
}

} // namespace tool::xjson
