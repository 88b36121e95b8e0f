#pragma once
// html::css_istream: the one lexer of the style system. It reads UTF-16 CSS
// text in place (the text is not copied or owned) and has three readers with
// different rules for the same characters:
//   s_token  selectors: punctuation, attribute operators, '#', '.', ':' and
//            '::' names, plain digits;
//   b_token  declarations: property names, variables (--name, var(name)),
//            attr(name), at-names and ( ) , : ; { };
//   a_token  values: numbers with units, strings, colours, functions (with
//            the whole argument of url, path, icon, calc, selector and
//            library captured), !important.
// A parser may peek with one reader, push the token back and re-read the same
// text with another. The stream counts lines for diagnostics; a NUL ends the
// text in every reader. It reports nothing itself: failures are T_ERROR.
#include <cstdint>
#include <string>
#include "tool/array.h"
#include "tool/string.h"

namespace tool {
class value;
}

namespace html {

class css_istream {
public:
    // Token kinds; every other code below 256 is the character itself ('{' is 123).
    enum : uint32_t {
        T_END = 0,
        T_SPACE = 32,
        T_NAME = 256,
        T_HASH = 257,
        T_COLON_NAME = 258,
        T_DCOLON_NAME = 259,
        T_DOT_NAME = 260,
        T_AT_NAME = 261,
        T_STRING = 262,
        T_NUMBER = 263,
        T_LENGTH = 264,
        T_REAL = 265,
        T_DURATION = 266,
        T_ANGLE = 267,
        T_RESOLUTION = 268,
        T_TILDE_EQ = 269,
        T_PERCENT_EQ = 270,
        T_BAR_EQ = 271,
        T_CARET_EQ = 272,
        T_DOLLAR_EQ = 273,
        T_STAR_EQ = 274,
        T_EQ_EQ = 275,
        T_URL = 276,
        T_PATH = 277,
        T_ICON = 278,
        T_CALC = 279,
        T_FUNCTION = 280, // the text is the name; the stream stands after '('
        T_COLOR = 281,
        T_SELECTOR = 282,
        T_LIBRARY = 283,
        T_IMPORTANT = 284,
        T_VAR = 285,
        T_ATTR = 287,
        T_ERROR = 0xFFFFFFFFu,
    };
    enum NMTOKEN_VARIATIONS : unsigned {
        NMTOKEN_PLAIN = 0,
        NMTOKEN_DOTTED = 1, // '.' allowed inside
        NMTOKEN_AT = 2,     // '@' allowed first and inside
    };

    css_istream(tool::wchars text, const tool::string& url, int first_line);

    // Selector mode. `skip` passes white space first (else it is T_SPACE);
    // `letters_only` reads names as runs of letters ("2n+1" gives 2, n, '+', 1).
    uint32_t s_token(bool skip, bool letters_only);
    // Declaration mode.
    uint32_t b_token();
    // Value mode.
    uint32_t a_token();

    // The text of the last token; the buffer keeps a NUL after it.
    tool::wchars token_text() const { return tool::wchars(buffer.data(), buffer.size()); }
    // Steps back to the start of the last token, lines included.
    void push_back();
    // Passes white space; the next character, 0 at the end.
    char16_t skip_spaces();
    // At '/': passes one "/* */" or "//" comment. False, nothing passed, with
    // fewer than four characters left or no comment here; an unterminated
    // block comment is passed to the end of the text and answers false.
    bool skip_comment();
    // The raw text up to the first character of `stops` (NUL-terminated);
    // the stream then stands after that character. Not found: empty, and the
    // stream stands at the end. Quotes and comments are not recognised.
    tool::wchars scan_until(const char16_t* stops);

    // Scanners: each clears the buffer and fills it from the current position.
    bool scan_nmtoken(NMTOKEN_VARIATIONS v);
    bool scan_attr_name();
    bool scan_name();       // letters, digits, '-', '_', escapes; possibly none
    bool scan_chars_only(); // letters and escapes; possibly none
    bool scan_number();     // the current character and the ASCII digits after it
    bool scan_color();      // '#' and 3 to 8 hexadecimal digits
    bool scan_string();     // at a quote; escapes decoded
    // A number and its unit: T_LENGTH, T_REAL, T_NUMBER, T_DURATION, T_ANGLE,
    // T_RESOLUTION; 0 for a lone '.'.
    uint32_t scan_number_unit();
    // At '\\': decodes one escape into c. A single hexadecimal digit decodes
    // but answers false (the backslash is passed, the digit stays next).
    bool unescape(char16_t& c);

    // One value token (css_istream_value.cpp): ";", ",", "}" and the end are
    // left in the stream with `out` undefined; names give none, the inherit
    // keyword length, currentcolor(), colours, length keywords or strings;
    // url() resolves against the stream's URL. Any other token skips to the
    // end of the declaration and fails.
    [[nodiscard]] bool parse_value(tool::value& out);

    bool at_end() const { return pos >= end; }
    char16_t current() const { return pos < end ? *pos : 0; }

    tool::string url;
    int line;
    // A reader stopped at its nesting bound (a selector's :not()).
    bool too_deep = false;
    const char16_t* start;
    const char16_t* end; // the first NUL or the end of the text
    const char16_t* pos;
    const char16_t* token_start;

private:
    uint32_t s_token_(bool skip, bool letters_only);
    uint32_t a_token_();
    uint32_t b_token_();
    uint32_t a_function();
    // Takes every character up to the ')' that balances an opening one
    // (nested counts parentheses); the ')' is passed, not kept.
    void capture_argument(bool nested);
    // The current character when it is accepted or an escape; appended.
    template <typename F> bool take_first(F accepts);
    // Appends accepted characters and escapes.
    template <typename F> void append_while(F accepts);
    // Passes white space and comments and starts a token there: true, or
    // false with the whole token (T_END, or a '/' that starts no comment).
    bool start_token(uint32_t& token);
    uint32_t error();
    void append(char16_t c) { buffer.push_back(c); }

    // A standard string: appending a character is inline, and it keeps a
    // NUL after the text by itself.
    std::u16string buffer;
};

} // namespace html
