#pragma once
// tool::source_scanner splits script and style source into coarse tokens for
// colouring and navigating source text: numbers, strings, names, comments,
// operator runs and single characters. It keeps one character of
// look-ahead and reports where each token starts and ends through two
// callbacks; it evaluates nothing and never fails.
#include <functional>
#include "tool/array.h"
#include "tool/stream.h"

namespace tool {

class source_scanner {
public:
    enum token_type {
        T_END = 0,
        T_NUMBER = 256,
        T_NUMBER_UNIT = 257, // "12px"
        T_COLOR = 258,       // only from scan_color
        T_STRING = 259,
        T_NAME = 260,        // also "#main-menu"
        T_COMMENT = 261,
        T_OPERATOR = 262,    // a run such as "+="
        T_LPAREN = 263,
        T_RPAREN = 264,
        T_BROKEN_STRING = 265, // a string that met a line feed
        T_SECTION_END = 266,   // the source returned 0xFFFF
        // any other single character: its own code
    };

    // The source returns 0 at the end of the text, 0xFFFF at the end of an
    // embedded section; it must outlive the scanner.
    explicit source_scanner(instream<char16_t>* source) : source(source) {}

    // The next token; afterwards on_token_end gets -1 when a look-ahead
    // character is held, else 0.
    int get_token();
    // The token reader itself: skips white space, calls on_token_start(-1)
    // once the first character is read, and reads the token into `text`.
    int _get_token();

    int skip_comment(bool line);
    int scan_operator(char16_t first);
    int scan_string(char16_t quote);
    int scan_nmtoken(char16_t first);
    int scan_number(char16_t first);
    // Up to six hexadecimal digits after the first character.
    int scan_color(char16_t first);
    // The character after a backslash in a string, translated.
    char16_t scan_escape();

    instream<char16_t>* source;
    array<char16_t> text; // the current token's text
    char16_t pushed = 0;  // the held-back character, 0 when none
    bool names_with_dash = false;
    std::function<void(int)> on_token_start;
    std::function<void(int)> on_token_end;

private:
    char16_t get_char();
    void hold(char16_t c) { pushed = c; }
};

} // namespace tool
