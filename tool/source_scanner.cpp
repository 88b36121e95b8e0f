/*
 * Splits a character stream into coarse tokens, choosing the reader by the first character that is
 * not white space. get_token wraps _get_token, which clears text, skips blanks and hands that
 * character to a scan method. Most of these gather characters in text until one does not belong,
 * then put it back with hold, and get_char returns it before it reads the source again. Only one
 * character fits there, so a second hold without a read between would lose the first.
 */
#include "tool/source_scanner.h"
#include "tool/text.h"
#include "tool/unicode.h"

namespace tool {

namespace {
constexpr char16_t SECTION_END = 0xFFFF;

bool is_space(char16_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || ucisprop(c, (1u << UC_ZS) | (1u << UC_ZL) | (1u << UC_ZP), 0);
}
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char16_t c) { return hex_digit_value(c) >= 0; }
bool is_letter(char16_t c) {
    if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The section marker is ruled out before the Unicode lookup, so it cannot become part of a
    // name or a unit.
    return c != SECTION_END &&
           ucisprop(c, (1u << UC_LU) | (1u << UC_LL) | (1u << UC_LT) | (1u << UC_LM) | (1u << UC_LO), 0);
}
bool is_operator(char16_t c) {
    switch (c) {
    case '%': case '&': case '*': case '+': case '-': case '.': case ':': case ';':
    case '=': case '?': case '[': case ']': case '^': case '{': case '}':
        return true;
    default: return false;
    }
}
} // namespace

// Zero in pushed means that nothing is held, so holding the 0 that ends the text has no effect and
// the next call asks the source again. Without a source the text reads as ended.
char16_t source_scanner::get_char() {
    if (pushed) {
        char16_t c = pushed;
        pushed = 0;
        return c;
    }
    return source ? source->get_char() : 0;
}

int source_scanner::get_token() {
    int t = _get_token();
    // This also runs for T_END, where on_token_start was not called, so the two callbacks do not
    // strictly come in pairs.
    if (on_token_end) on_token_end(pushed ? -1 : 0);
    return t;
}

int source_scanner::_get_token() {
    text.size(0);
    char16_t c;
    do {
        c = get_char();
        if (c == 0) return T_END;
    } while (is_space(c));
    if (on_token_start) on_token_start(-1);

    switch (c) {
    case '"': case '\'': return scan_string(c);
    case '#': return scan_nmtoken(c);
    case '(': return T_LPAREN;
    case ')': return T_RPAREN;
    case SECTION_END: return T_SECTION_END;
    case '/': {
        char16_t n = get_char();
        if (n == '*') return skip_comment(false);
        if (n == '/') return skip_comment(true);
        // A slash that opens no comment starts an operator run such as "/=". is_operator does not
        // list the slash, so it can begin a run but not continue one.
        hold(n);
        return scan_operator(c);
    }
    default: break;
    }
    if (is_operator(c)) return scan_operator(c);
    if (is_digit(c)) return scan_number(c);
    if (is_letter(c) || c == '$' || c == '@' || c == '_') return scan_nmtoken(c);
    return c;
}

int source_scanner::skip_comment(bool line) {
    // prev starts at 0, not at the opening star, so that star cannot also close the comment when a
    // slash follows it directly. The characters are dropped and text stays empty.
    char16_t c, prev = 0;
    for (;;) {
        c = get_char();
        if (c == 0) break;
        if (line) {
            // A line comment also ends at (and consumes) the end of a section.
            if (c == '\n' || c == SECTION_END) break;
        } else {
            if (c == SECTION_END) {
                // Held back so that the next call reports T_SECTION_END.
                hold(c);
                break;
            }
            if (prev == '*' && c == '/') break;
        }
        prev = c;
    }
    return T_COMMENT;
}

int source_scanner::scan_operator(char16_t first) {
    text.push(first);
    for (;;) {
        char16_t c = get_char();
        if (!is_operator(c)) {
            hold(c);
            return T_OPERATOR;
        }
        text.push(c);
    }
}

char16_t source_scanner::scan_escape() {
    char16_t c = get_char();
    switch (c) {
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    default: return c;
    }
}

int source_scanner::scan_string(char16_t quote) {
    for (;;) {
        char16_t c = get_char();
        if (c == quote || c == 0) return T_STRING;
        if (c == SECTION_END) {
            hold(c);
            return T_STRING;
        }
        if (c == '\n') {
            hold(c);
            return T_BROKEN_STRING;
        }
        if (c == '\\') {
            // The translated character skips the tests above, so an escaped quote or line feed
            // joins the text instead of ending the string.
            c = scan_escape();
            if (c == 0) return T_STRING;
            if (c == SECTION_END) {
                hold(c);
                return T_STRING;
            }
        }
        text.push(c);
    }
}

int source_scanner::scan_nmtoken(char16_t first) {
    // Without dash, "main-menu" reads as a name, the operator "-" and another name.
    bool dash = first == '#' || names_with_dash;
    text.push(first);
    for (;;) {
        char16_t c = get_char();
        if (!(is_letter(c) || is_digit(c) || c == '_' || c == '$' || (dash && c == '-'))) {
            hold(c);
            return T_NAME;
        }
        text.push(c);
    }
}

int source_scanner::scan_number(char16_t first) {
    text.push(first);
    char16_t c = get_char();
    if (first == '0' && (c == 'x' || c == 'X')) {
        text.push(c);
        while (is_hex(c = get_char())) text.push(c);
        hold(c);
        return T_NUMBER;
    }
    // Only one dot is taken: "1.2.3" gives the number "1.2", then the operator "." and the number
    // "3".
    bool dot = false;
    for (;; c = get_char()) {
        if (is_digit(c)) text.push(c);
        else if (c == '.' && !dot) {
            dot = true;
            text.push(c);
        } else break;
    }
    if (c == 'e' || c == 'E') {
        text.push(c);
        c = get_char();
        // A sign or digit makes the "e" an exponent. "1e5px" leaves this loop at "p" and collects
        // its unit below.
        if (c == '+' || c == '-' || is_digit(c)) {
            do {
                text.push(c);
                c = get_char();
            } while (is_digit(c));
        } else {
            // "12em": the "e" starts a unit.
            while (is_letter(c)) {
                text.push(c);
                c = get_char();
            }
            hold(c);
            return T_NUMBER_UNIT;
        }
    }
    if (!is_letter(c)) {
        hold(c);
        return T_NUMBER;
    }
    while (is_letter(c)) {
        text.push(c);
        c = get_char();
    }
    hold(c);
    return T_NUMBER_UNIT;
}

int source_scanner::scan_color(char16_t first) {
    char16_t c;
    int n = 0;
    while (n < 6 && is_hex(c = get_char())) {
        text.push(c);
        ++n;
    }
    // After six digits nothing was read beyond them; with fewer, c is the character that stopped
    // the loop and belongs to the next token.
    if (n < 6) hold(c);
    return T_COLOR;
}

} // namespace tool
