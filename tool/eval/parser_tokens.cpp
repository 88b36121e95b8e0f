// Reading tokens: names and keywords, numbers with units, durations, strings,
// character literals, constant references, raw text of quasi-calls, operators
// and comments.
#include <cstdarg>
#include <cstring>
#include "tool/eval/errors.h"
#include "tool/eval/parser.h"
#include "tool/unicode.h"

namespace tool::eval {

namespace {

const unsigned LETTER_MASK = (1u << UC_LU) | (1u << UC_LL) | (1u << UC_LT) | (1u << UC_LM) | (1u << UC_LO);
const unsigned SPACE_MASK = (1u << UC_ZS) | (1u << UC_ZL) | (1u << UC_ZP);

bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }
bool is_letter(char16_t c) {
    if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return ucisprop(c, LETTER_MASK, 0);
}
bool is_space(char16_t c) {
    if (c < 128) return c == ' ' || (c >= '\t' && c <= '\r');
    return ucisprop(c, SPACE_MASK, 0);
}
char16_t escaped(char16_t c) {
    switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;
    }
}

} // namespace

bool is_nmtoken_char(char16_t c) {
    if (c < 128) return is_digit(c) || is_letter(c) || c == '$' || c == '-' || c == '_';
    return ucisprop(c, LETTER_MASK | (1u << UC_ND), 0);
}

void parser::input(wchars s) {
    start = cursor = s.start;
    end = s.start + s.length;
    pending = 0;
    text.size(0);
}

ustring parser::token_name(int token) {
    switch (token) {
    case T_EOF: return u"<eof>";
    case T_NUMBER: return u"number";
    case T_LENGTH: return u"length";
    case T_STRING: return u"string";
    case T_CHAR: return u"char";
    case T_CONST: return u"const";
    case T_NAME: return u"name";
    case T_TRUE: return u"true";
    case T_FALSE: return u"false";
    case T_NULL: return u"null";
    case T_CANCEL: return u"cancel";
    case T_SELF: return u"self";
    case T_EACH: return u"->";
    case T_LE: return u"<=";
    case T_GE: return u">=";
    case T_EQ: return u"==";
    case T_NE: return u"!=";
    case T_FUNCTION: return u"@(";
    case T_AND: return u"&&";
    case T_OR: return u"||";
    case T_RETURN: return u"return";
    case T_STYLE: return u"::";
    case T_RANGE: return u"..";
    case T_DURATION: return u"duration";
    case T_LIKE: return u"like";
    default:
        if (token > 0 && token < 256) {
            ustring s;
            s += char16_t(token);
            return s;
        }
        return u"<?>";
    }
}

void parser::raise_error(unsigned code, ...) {
    char message[1024];
    va_list args;
    va_start(args, code);
    format_error_message(message, parse_error_format(parse_error_e(code)), args);
    va_end(args);
    throw parse_error(parse_error_e(code), message, line + 1);
}

// Skips white space and comments; false at the end of the input.
bool parser::skip_space_and_comments() {
    while (cursor < end) {
        char16_t c = *cursor;
        if (is_space(c)) {
            if (c == '\n') ++line;
            ++cursor;
        } else if (c == '/' && peek(1) == '*' && has(1)) {
            cursor += 2;
            while (cursor < end && !(cursor[0] == '*' && has(1) && cursor[1] == '/')) {
                if (*cursor == '\n') ++line;
                ++cursor;
            }
            cursor = cursor < end ? cursor + 2 : end;
        } else if (c == '/' && peek(1) == '/' && has(1)) {
            cursor += 2;
            while (cursor < end && *cursor != '\n') ++cursor;
            if (cursor < end) {
                ++line;
                ++cursor;
            }
        } else {
            return true;
        }
    }
    return false;
}

int parser::get_token() {
    if (pending) {
        int t = pending;
        pending = 0;
        return t;
    }
    text.size(0);
    if (!skip_space_and_comments()) return T_EOF;
    char16_t c = *cursor;
    char16_t n = has(1) ? cursor[1] : 0; // 0 past the end of the input
    auto two = [&](int token) {
        cursor += 2;
        return token;
    };
    auto one = [&]() {
        ++cursor;
        return int(c);
    };
    switch (c) {
    case '!': return n == '=' ? two(T_NE) : one();
    case '&': return n == '&' ? two(T_AND) : one();
    case '|': return n == '|' ? two(T_OR) : one();
    case '<': return n == '=' ? two(T_LE) : one();
    case '>': return n == '=' ? two(T_GE) : one();
    case '=': return n == '=' ? two(T_EQ) : one();
    case '.': return n == '.' ? two(T_RANGE) : one();
    case ':': return n == ':' ? two(T_STYLE) : one();
    case '/': return one(); // comments were skipped above
    case '-':
        if (n == '-') {
            text.push(c);
            ++cursor;
            return scan_nmtoken();
        }
        if (n == '>') return two(T_EACH);
        if (has(1) && is_letter(n)) return scan_nmtoken();
        return one();
    case '@':
        if (n == '(') return two(T_FUNCTION);
        ++cursor;
        return scan_attribute();
    case '"':
        ++cursor;
        return scan_string('"');
    case '\'':
        ++cursor;
        return scan_char();
    case '#': case '%': case '(': case ')': case '*': case '+': case ',':
    case ';': case '?': case '[': case ']': case '^': case '{': case '}':
        return one();
    default:
        if (is_digit(c)) return scan_number();
        if (is_nmtoken_char(c)) return scan_nmtoken();
        raise_error(PE_UNKNOWN_CHARACTER, unsigned(c));
    }
}

int parser::scan_nmtoken() {
    text.push(*cursor++);
    while (cursor < end && is_nmtoken_char(*cursor)) text.push(*cursor++);
    static const struct {
        const char16_t* word;
        int token;
    } keywords[] = {
        {u"true", T_TRUE},     {u"false", T_FALSE}, {u"null", T_NULL}, {u"cancel", T_CANCEL}, {u"self", T_SELF},
        {u"return", T_RETURN}, {u"and", T_AND},     {u"or", T_OR},     {u"like", T_LIKE},
    };
    wchars name = text.items();
    for (const auto& k : keywords)
        if (name == wchars(k.word)) return k.token;
    return T_NAME;
}

// Digits with at most one point, then unit characters; an "s" ends the token
// as a duration. Digits and points after unit characters stay in the text.
int parser::scan_number() {
    text.push(*cursor++);
    bool point = false, unit = false;
    while (cursor < end) {
        char16_t c = *cursor;
        if (is_digit(c)) {
            text.push(c);
        } else if (c == '.') {
            if (point || peek(1) == '.') break;
            point = true;
            text.push(c);
        } else if (c == 's') {
            ++cursor;
            return T_DURATION;
        } else if (is_letter(c) || c == '#' || c == '%' || c == '*') {
            unit = true;
            text.push(c);
        } else {
            break;
        }
        ++cursor;
    }
    return unit ? T_LENGTH : T_NUMBER;
}

// One character of quoted or raw text: a backslash takes the next one ("n",
// "r" and "t" become control characters); a backslash that ends the input is
// kept as it is.
char16_t parser::take_text_char() {
    char16_t c = *cursor++;
    if (c == '\\') {
        if (cursor < end) c = escaped(*cursor++);
    } else if (c == '\n') {
        ++line;
    }
    return c;
}

// Reads up to the closing character (consumed); an unclosed string ends with
// the input.
int parser::scan_string(char16_t closing) {
    while (cursor < end) {
        if (*cursor == closing) {
            ++cursor;
            break;
        }
        text.push(take_text_char());
    }
    return T_STRING;
}

// 'x' is x, '^x' stays two characters (a control key), 'ab' is b and any
// longer text is the character 0.
int parser::scan_char() {
    scan_string('\'');
    int n = text.size();
    if (n == 2 && text[0] != '^') {
        char16_t c = text[1];
        text.size(1);
        text[0] = c;
    } else if (n >= 3) {
        text.size(1);
        text[0] = 0;
    }
    return T_CHAR;
}

int parser::scan_attribute() {
    while (cursor < end && is_nmtoken_char(*cursor)) text.push(*cursor++);
    return T_CONST;
}

// Raw text up to "<" or the ")" that closes the call (neither consumed);
// nested parentheses are kept.
int parser::scan_selector_string(int depth) {
    while (cursor < end) {
        char16_t c = *cursor;
        if (c == '<') break;
        if (c == ')' && --depth == 0) break;
        if (c == '(') ++depth;
        text.push(take_text_char());
    }
    return T_STRING;
}

} // namespace tool::eval
