#pragma once
// Extended JSON: reads and writes whole value trees as text. The reader takes
// JSON and more: comments, unquoted names, single quotes, numbers with units
// (12px, 1.5s, 90deg), dates (2024-01-05, 0d2024-01-05), hexadecimal colours
// (#f00), parenthesised raw text, space-separated lists and optional commas.
// The writer's JSON mode prints plain data; its extended mode also writes
// dates, 64-bit integers, symbols and undefined so that they read back as such.
#include <functional>
#include "tool/array.h"
#include "tool/value.h"

namespace tool::xjson {

enum MODE { MODE_JSON = 0, MODE_EXTENDED = 1 };

// Token codes of the scanner besides single characters.
enum token : int {
    TOKEN_END = 0,
    TOKEN_NUMBER = 256,       // sign, digits, point, exponent; or 0x and hex digits
    TOKEN_NUMBER_UNITS = 257, // a number followed by letters
    TOKEN_DATE = 258,
    TOKEN_COLOR = 259,        // the hex digits after '#'
    TOKEN_STRING = 260,       // a quoted string or (raw text)
    TOKEN_NAME = 261,
    TOKEN_KEY = 262,          // path steps of get_index_token
    TOKEN_INDEX = 263,
    TOKEN_BAD_STEP = 264,
};

class parse_error {
public:
    explicit parse_error(const ustring& message) : message(message) {}
    ustring message;
};

class scanner {
public:
    explicit scanner(wchars source)
        : begin(source.start), end(source.start + source.length), cur(source.start) {}

    // The next token; its text (escapes resolved) is in `text`.
    int get_token();
    void push_back(int token) { pushed_back = token; }
    // A path step: a name (261), ".name" or ["name"] (262), [number] (263),
    // another continuation of '.' or '[' (264), or any other token as it is.
    int get_index_token(wchars& step);
    // Skips a line comment, or a block comment with `line` off; the scanner
    // stands after the "//" or "/*".
    void skip_comment(bool line);
    wchars token_text() const { return text.items(); }
    // Throws parse_error with the line and column of the reading position.
    [[noreturn]] void fail() const;

    const char16_t* begin;
    const char16_t* end;
    const char16_t* cur;
    int line = 1;
    bool plain_marks = false; // '#' and '(' as plain tokens, no "0d" dates
    array<char16_t> text;
    int pushed_back = 0;

private:
    int scan_number();
    void scan_quoted(char16_t quote);
    int scan_raw_text();
    void escape();
};

value parse_number(scanner& s);
value parse_number_units(scanner& s);
value parse_date(scanner& s);
value parse_color(scanner& s);

using error_handler = std::function<void(wchars message)>;

// Reads the first value of the text, or with body_mode the members of a map
// written without braces (up to the end or a closing brace). On failure the
// text is set to its rest from the failure position and either on_error gets
// the message (the result is then undefined) or the result is the message as
// an error string. On success the text is set to what follows the value.
value parse(wchars& text, bool body_mode, const error_handler& on_error = nullptr);

// With body set, a map's members are written without the braces.
ustring emit(const value& v, MODE mode, bool body = false);

} // namespace tool::xjson
