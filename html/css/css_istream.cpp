/*
 * Reads UTF-16 style text in one forward pass, returning a token's kind and leaving its decoded
 * text in one shared buffer. A reader passes comments, marks token_start, looks at the next
 * character and hands over to a scanner, which moves pos and fills the buffer. The next token or
 * scanner clears that buffer, so token_text() has to be used or copied before then. push_back()
 * returns to token_start and takes back the line count, which lets a different reader take the
 * same text; only the latest token can be returned.
 */
#include "html/css/css_istream.h"
#include <cstring>
#include "tool/unicode.h"

namespace html {

namespace {

constexpr unsigned letter_mask =
    (1u << tool::UC_LU) | (1u << tool::UC_LL) | (1u << tool::UC_LT) | (1u << tool::UC_LM) | (1u << tool::UC_LO);

bool is_space(char16_t c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    // Non-breaking spaces do not separate tokens.
    if (c == 0xA0 || c == 0x2007 || c == 0x202F) return false;
    // U+0085 is a control character, outside the three separator classes, so it is named by
    // itself. The no-break spaces above belong to UC_ZS and have to be refused before this test.
    return c == 0x85 || tool::ucisprop(c, (1u << tool::UC_ZS) | (1u << tool::UC_ZL) | (1u << tool::UC_ZP), 0);
}
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char16_t c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Expects a unit that is_hex accepted. Or-ing 0x20 folds capitals onto small letters: 'B' becomes
// 'b', and 'b' - 'a' + 10 is 11.
int hex_value(char16_t c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_letter(char16_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return tool::ucisprop(c, letter_mask, 0);
}
// Takes decimal digits of other scripts too, while is_digit knows ASCII alone; such digits can
// continue a name but do not start a number.
bool is_letter_or_digit(char16_t c) {
    if (c < 0x80) return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return tool::ucisprop(c, letter_mask | (1u << tool::UC_ND), 0);
}
bool starts(const char16_t* p, const char16_t* end, const char* s) {
    for (; *s; ++s, ++p)
        if (p >= end || *p != char16_t(*s)) return false;
    return true;
}
int count_lines(const char16_t* from, const char16_t* to) {
    int n = 0;
    for (; from < to; ++from)
        if (*from == '\n') ++n;
    return n;
}

// Units tried in order after a number; the first that the text starts with wins.
const struct {
    // Matched as a plain prefix, so a unit that begins with another has to stand before it: with
    // "%" first, "5%%" would stop after one sign and leave the other for the next token.
    const char* unit;
    uint32_t kind;
} units[] = {
    {"dip", css_istream::T_LENGTH},     {"px", css_istream::T_LENGTH},       {"ppx", css_istream::T_LENGTH},
    {"em", css_istream::T_LENGTH},      {"rem", css_istream::T_LENGTH},      {"ex", css_istream::T_LENGTH},
    {"ch", css_istream::T_LENGTH},      {"in", css_istream::T_LENGTH},       {"cm", css_istream::T_LENGTH},
    {"mm", css_istream::T_LENGTH},      {"pt", css_istream::T_LENGTH},       {"pc", css_istream::T_LENGTH},
    {"vw", css_istream::T_LENGTH},      {"vh", css_istream::T_LENGTH},       {"vmin", css_istream::T_LENGTH},
    {"vmax", css_istream::T_LENGTH},    {"%%", css_istream::T_LENGTH},       {"%", css_istream::T_LENGTH},
    {"fx", css_istream::T_LENGTH},      {"pr", css_istream::T_LENGTH},       {"*", css_istream::T_LENGTH},
    {"#", css_istream::T_LENGTH},       {"s", css_istream::T_DURATION},      {"ms", css_istream::T_DURATION},
    {"deg", css_istream::T_ANGLE},      {"grad", css_istream::T_ANGLE},      {"rad", css_istream::T_ANGLE},
    {"turn", css_istream::T_ANGLE},     {"dpi", css_istream::T_RESOLUTION},
};

} // namespace

css_istream::css_istream(tool::wchars text, const tool::string& url, int first_line)
    : url(url), line(first_line), start(text.start), end(text.start + text.length), pos(text.start),
      token_start(text.start) {
    // A NUL anywhere ends the text for every reader.
    for (const char16_t* p = start; p < end; ++p)
        if (*p == 0) {
            // With the end moved here, current() can use 0 to mean the end, since no character
            // before it is NUL.
            end = p;
            break;
        }
    if (!start) start = end = pos = token_start = u"";
}

// Passes one character, so a caller that goes on after T_ERROR moves forward instead of meeting
// the same character again.
uint32_t css_istream::error() {
    if (pos < end) {
        if (*pos == '\n') ++line;
        ++pos;
    }
    return T_ERROR;
}

// White space and comments before token_start stay passed and counted. Newlines from token_start
// on are subtracted, which balances if they were added to line when passed. A second call in a row
// changes nothing.
void css_istream::push_back() {
    line -= count_lines(token_start, pos);
    pos = token_start;
}

char16_t css_istream::skip_spaces() {
    while (pos < end && is_space(*pos)) {
        if (*pos == '\n') ++line;
        ++pos;
    }
    return current();
}

bool css_istream::skip_comment() {
    if (end - pos < 4 || *pos != '/') return false;
    if (pos[1] == '*') {
        for (const char16_t* p = pos + 2; p + 1 < end; ++p)
            if (p[0] == '*' && p[1] == '/') {
                line += count_lines(pos, p);
                pos = p + 2;
                return true;
            }
        // Unterminated: the rest of the text is comment.
        line += count_lines(pos, end);
        pos = end;
        return false;
    }
    if (pos[1] == '/') {
        while (pos < end && *pos != '\n') ++pos;
        if (pos < end) {
            ++line;
            ++pos;
        }
        return true;
    }
    return false;
}

// The result points into the source text, not the buffer, so later tokens leave it intact.
// token_start is not moved: a push_back() after this returns to the token read before the scan.
tool::wchars css_istream::scan_until(const char16_t* stops) {
    for (const char16_t* p = pos; p < end; ++p) {
        for (const char16_t* s = stops; *s; ++s)
            if (*p == *s) {
                tool::wchars r(pos, size_t(p - pos));
                line += count_lines(pos, p + 1);
                pos = p + 1;
                return r;
            }
    }
    line += count_lines(pos, end);
    pos = end;
    return {};
}

// Leaves pos on the last character of a decoded escape, not after it, so callers step once for
// plain and escaped characters alike. For "\41" the digits give 4 * 16 + 1 = 65, c becomes 'A' and
// pos stands on the '1'.
bool css_istream::unescape(char16_t& c) {
    if (c != '\\') return false;
    ++pos;
    char16_t d = current();
    if (d == 0) return false;
    if (is_hex(d)) {
        unsigned v = 0;
        int n = 0;
        while (n < 6 && pos < end && is_hex(*pos)) {
            v = v * 16 + unsigned(hex_value(*pos));
            ++n;
            ++pos;
        }
        --pos; // on the last digit: the caller's step passes it
        c = char16_t(v & 0xFFFF);
        // Names refuse "\a" on this answer, whereas scan_string() ignores it and keeps the decoded
        // character.
        return n >= 2;
    }
    switch (d) {
    case 'n': c = '\n'; break;
    case 'r': c = '\r'; break;
    case 't': c = '\t'; break;
    default: c = d; break; // quotes, backslash and any other character stand for themselves
    }
    return true;
}

// An escape is taken without asking accepts about the decoded character, so "\31" can begin a name
// with '1' although a bare digit cannot.
template <typename F> bool css_istream::take_first(F accepts) {
    char16_t c = current();
    if (accepts(c) || (c == '\\' && unescape(c))) {
        append(c);
        ++pos;
        return true;
    }
    return false;
}

template <typename F> void css_istream::append_while(F accepts) {
    while (pos < end) {
        // A run of plain characters goes into the buffer at once.
        const char16_t* run = pos;
        while (pos < end && *pos != '\\' && accepts(*pos)) ++pos;
        if (pos > run) buffer.append(run, size_t(pos - run));
        if (pos >= end || *pos != '\\') break;
        char16_t c = '\\';
        // A failed escape has already passed its backslash, so the name ends here and the next
        // token starts after it.
        if (!unescape(c)) break;
        append(c);
        ++pos;
    }
}

bool css_istream::scan_nmtoken(NMTOKEN_VARIATIONS v) {
    buffer.clear();
    if (!take_first([v](char16_t c) { return is_letter(c) || c == '-' || c == '_' || (c == '@' && v == NMTOKEN_AT); }))
        return false;
    append_while([v](char16_t c) {
        return is_letter_or_digit(c) || c == '-' || c == '_' || (c == '.' && v == NMTOKEN_DOTTED) ||
               (c == '@' && v == NMTOKEN_AT);
    });
    return true;
}

bool css_istream::scan_attr_name() {
    buffer.clear();
    if (!take_first([](char16_t c) { return is_letter(c) || c == '-' || c == '_'; })) return false;
    append_while([](char16_t c) { return is_letter_or_digit(c) || c == '!' || c == '-' || c == '_'; });
    return true;
}

// There is no rule for the first character, which lets "#1a" and ".2x" give the names "1a" and
// "2x".
bool css_istream::scan_name() {
    buffer.clear();
    append_while([](char16_t c) { return is_letter_or_digit(c) || c == '-' || c == '_'; });
    return true;
}

bool css_istream::scan_chars_only() {
    buffer.clear();
    append_while(is_letter);
    return true;
}

bool css_istream::scan_number() {
    buffer.clear();
    if (pos >= end) return false;
    append(*pos++);
    while (pos < end && is_digit(*pos)) append(*pos++);
    return true;
}

bool css_istream::scan_color() {
    buffer.clear();
    append('#');
    ++pos;
    int digits = 0;
    while (pos < end && is_hex(*pos)) {
        if (++digits > 8) return false;
        append(*pos++);
    }
    return digits >= 3;
}

bool css_istream::scan_string() {
    buffer.clear();
    char16_t quote = *pos++;
    while (pos < end) {
        char16_t c = *pos;
        if (c == quote) {
            ++pos;
            return true;
        }
        if (c == '\\') {
            // c becomes the decoded character while *pos is still source text, so the newline test
            // below counts a real line break but not the escape "\n". An escaped quote is past the
            // closing test by now and is kept.
            unescape(c);
            if (pos >= end) return false;
        }
        // note: newlines inside strings are counted too, so that push_back
        // over a string restores the line exactly.
        if (*pos == '\n') ++line;
        append(c);
        ++pos;
    }
    return false;
}

// For "1.5em", the '.' sets point, the 'e' is no exponent because 'm' is not a digit, and the unit
// loop adds "em": T_LENGTH with the text "1.5em". The unit stays in the text.
uint32_t css_istream::scan_number_unit() {
    buffer.clear();
    char16_t c = current();
    if (c == '*') {
        append('*');
        ++pos;
        return T_LENGTH;
    }
    bool point = c == '.';
    append(c);
    ++pos;
    while (pos < end) {
        c = *pos;
        if (is_digit(c)) {
            append(c);
            ++pos;
        } else if (c == '.') {
            if (point) return T_REAL; // "1.2.3": the second point starts the next token
            point = true;
            append(c);
            ++pos;
        } else if ((c == 'e' || c == 'E') && pos + 2 < end && (pos[1] == '+' || pos[1] == '-') && is_digit(pos[2])) {
            append(c);
            append(pos[1]);
            pos += 2;
        } else if ((c == 'e' || c == 'E') && pos + 1 < end && is_digit(pos[1])) {
            append(c);
            ++pos;
        } else
            break;
    }
    if (buffer.size() == 1 && buffer[0] == '.') return 0;
    for (const auto& u : units)
        if (starts(pos, end, u.unit)) {
            for (const char* s = u.unit; *s; ++s) append(char16_t(*s));
            pos += strlen(u.unit);
            return u.kind;
        }
    return point ? T_REAL : T_NUMBER;
}

uint32_t css_istream::s_token(bool skip, bool letters_only) { return s_token_(skip, letters_only); }

uint32_t css_istream::b_token() { return b_token_(); }

uint32_t css_istream::a_token() { return a_token_(); }

// Each turn of the loop starts a token afresh, so a passed comment or "<!--" leaves nothing in the
// next one. Passing either also switches letters_only off for the rest of the call.
uint32_t css_istream::s_token_(bool skip, bool letters_only) {
    for (;;) {
        if (skip) skip_spaces();
        token_start = pos;
        buffer.clear();
        if (pos >= end) return T_END;
        char16_t c = *pos;
        switch (c) {
        case '\t': case '\v': case '\f': case ' ': case '\n': case '\r':
            skip_spaces();
            return T_SPACE;
        case '"': case '\'':
            return scan_string() ? T_STRING : T_ERROR;
        case '#':
            ++pos;
            // The '#' is not kept in the text and the name may be empty, so a lone '#' is T_HASH
            // with no text. The '.' case works alike.
            scan_name();
            return T_HASH;
        case '.':
            ++pos;
            scan_name();
            return T_DOT_NAME;
        case ':': {
            ++pos;
            uint32_t t = T_COLON_NAME;
            if (current() == ':') {
                ++pos;
                t = T_DCOLON_NAME;
            }
            return scan_nmtoken(NMTOKEN_PLAIN) ? t : T_ERROR;
        }
        case '@':
            ++pos;
            return scan_nmtoken(NMTOKEN_PLAIN) ? T_AT_NAME : uint32_t('@');
        case '$': case '%': case '*': case '^': case '|': case '~': case '=':
            ++pos;
            if (current() == '=') {
                ++pos;
                switch (c) {
                case '$': return T_DOLLAR_EQ;
                case '%': return T_PERCENT_EQ;
                case '*': return T_STAR_EQ;
                case '^': return T_CARET_EQ;
                case '|': return T_BAR_EQ;
                case '~': return T_TILDE_EQ;
                default: return T_EQ_EQ;
                }
            }
            return c;
        case '(': case ')': case '+': case ',': case '>': case '[': case ']': case '{': case '}':
            ++pos;
            return c;
        case '-':
            // Has to be tested before the single '-'. As '-' is handled here, "-x" is read as '-'
            // and then the name "x".
            if (starts(pos, end, "-->")) {
                pos += 3;
                letters_only = false;
                continue;
            }
            ++pos;
            return '-';
        case '<':
            if (starts(pos, end, "<!--")) {
                pos += 4;
                letters_only = false;
                continue;
            }
            ++pos;
            return '<';
        case '/': {
            const char16_t* at = pos;
            // An unterminated block comment answers false yet moves pos to the end. Comparing pos
            // tells it from a plain '/', and the next turn then returns T_END.
            if (skip_comment() || pos != at) {
                letters_only = false;
                continue;
            }
            ++pos;
            return '/';
        }
        default:
            if (is_digit(c)) {
                scan_number();
                return T_NUMBER;
            }
            if (letters_only) {
                scan_chars_only();
                return T_NAME;
            }
            if (scan_nmtoken(NMTOKEN_PLAIN)) return T_NAME;
            return error();
        }
    }
}

// token_start is set again after each comment, so push_back() returns to the token and not to the
// comment before it.
bool css_istream::start_token(uint32_t& token) {
    for (;;) {
        skip_spaces();
        token_start = pos;
        buffer.clear();
        if (pos >= end) {
            token = T_END;
            return false;
        }
        if (*pos != '/') return true;
        const char16_t* at = pos;
        if (skip_comment() || pos != at) continue;
        ++pos;
        token = '/';
        return false;
    }
}

uint32_t css_istream::b_token_() {
    if (uint32_t t; !start_token(t)) return t;
    char16_t c = *pos;
    switch (c) {
    case '(': case ')': case ',': case ':': case ';': case '{': case '}':
        ++pos;
        return c;
    case '@':
        ++pos;
        return scan_attr_name() ? T_AT_NAME : uint32_t('@');
    default: break;
    }
    if (!scan_attr_name()) return error();
    // A view of the buffer, which the next scan overwrites: both comparisons are made before the
    // name in parentheses is read.
    tool::wchars name = token_text();
    bool is_var = name == tool::wchars(u"var"), is_attr = name == tool::wchars(u"attr");
    if ((is_var || is_attr) && current() == '(') {
        // The name must follow '(' and be followed by ')' directly: var(x), not var( x ).
        ++pos;
        if (!scan_attr_name() || current() != ')') return T_ERROR;
        ++pos;
        return is_var ? T_VAR : T_ATTR;
    }
    if (name.starts_with(tool::wchars(u"--"))) {
        // "--gap" gives the text "gap", the same as var(gap).
        buffer.erase(0, 2);
        return T_VAR;
    }
    return T_NAME;
}

uint32_t css_istream::a_token_() {
    if (uint32_t t; !start_token(t)) return t;
    char16_t c = *pos;
    switch (c) {
    case ')': case ',': case ';': case '{': case '}':
        ++pos;
        return c;
    case '!':
        ++pos;
        if (scan_nmtoken(NMTOKEN_PLAIN) && token_text() == tool::wchars(u"important")) return T_IMPORTANT;
        return error();
    case '"': case '\'':
        return scan_string() ? T_STRING : error();
    case '#':
        return scan_color() ? T_COLOR : error();
    case '@':
        ++pos;
        return scan_nmtoken(NMTOKEN_PLAIN) ? T_AT_NAME : uint32_t('@');
    case '~':
        ++pos;
        append('~');
        return T_NAME;
    default: break;
    }
    bool number = c == '*' || c == '+' || c == '.' || is_digit(c);
    if (c == '-') {
        // Before a letter or another '-' the sign starts a name, as in "-x" or "--x"; before a
        // digit or a point it belongs to a number, as in "-5" or "-.5".
        char16_t d = pos + 1 < end ? pos[1] : 0;
        number = d != '-' && !is_letter(d);
    }
    if (number) {
        uint32_t t = scan_number_unit();
        return t ? t : error();
    }
    if (!scan_nmtoken(NMTOKEN_DOTTED)) return error();
    if (current() != '(' || end - pos < 3) return T_NAME;
    ++pos;
    return a_function();
}

// For "a(b)c)" with nested set, the first ')' brings depth from 1 to 0 and is kept; the second
// finds 0 and ends the argument. Quotes and escapes mean nothing here. If the text ends first,
// what was read so far stands without an error.
void css_istream::capture_argument(bool nested) {
    int depth = 0;
    while (pos < end) {
        char16_t c = *pos++;
        if (c == '\n') ++line;
        if (c == '(' && nested)
            ++depth;
        else if (c == ')') {
            if (depth == 0) return;
            --depth;
        }
        append(c);
    }
}

// name points into the buffer, so kind is settled in each branch before the buffer is cleared.
uint32_t css_istream::a_function() {
    tool::wchars name = token_text();
    auto is = [&](const char16_t* s) { return name == tool::wchars(s); };
    uint32_t kind = 0;
    if (is(u"url"))
        kind = T_URL;
    else if (is(u"path"))
        kind = T_PATH;
    if (kind) {
        buffer.clear();
        skip_spaces();
        char16_t q = current();
        // A quoted argument is decoded by scan_string() and allows only white space before the
        // ')'. An unquoted one is taken raw, with trailing spaces kept.
        if (q == '"' || q == '\'') {
            if (!scan_string()) return T_ERROR;
            skip_spaces();
            if (current() != ')') return T_ERROR;
            ++pos;
            return kind;
        }
        capture_argument(true);
        return kind;
    }
    if (is(u"icon") || is(u"calc")) {
        kind = is(u"icon") ? T_ICON : T_CALC;
        buffer.clear();
        capture_argument(true);
        return kind;
    }
    if (is(u"selector") || is(u"library")) {
        kind = is(u"selector") ? T_SELECTOR : T_LIBRARY;
        buffer.clear();
        capture_argument(false);
        return kind;
    }
    // The buffer still holds the name; further a_token() calls read the arguments and the ')'.
    return T_FUNCTION;
}

} // namespace html
