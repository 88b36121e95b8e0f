#pragma once
// The two exceptions of the expression language. Both are thrown by value:
// parse_error while compiling, eval_runtime_error while evaluating. Callers
// catch them, report the message with url and line, and drop the rule or value.
#include <cstdarg>
#include "tool/error.h"

namespace tool::eval {

enum parse_error_e : unsigned {
    PE_UNKNOWN_CHARACTER = 1, // "unknown character with code 0x%x"
    PE_UNEXPECTED_TOKEN = 2,  // "unexpected token '%S'"
    PE_REQUIRED_TOKEN = 3,    // "got '%S' but required %S"
    PE_NOT_LVALUE = 4,        // "is not an l-value"
    PE_BAD_NAME_TOKEN = 5,    // never raised
    PE_UNKNOWN_CONSTANT = 6,  // "unknown variable '%S'"
    PE_TOO_DEEP = 7,          // "expression nested too deeply"
};

enum runtime_error_e : unsigned {
    RE_NOT_A_NUMBER = 1,
    RE_ATTRIBUTE_READ_ONLY = 2,
    RE_ATTRIBUTE_NOT_FOUND = 3,
    RE_STATE_READ_ONLY = 4,
    RE_STATE_NOT_FOUND = 5,
    RE_FUNCTION_NOT_FOUND = 6,
    RE_BAD_LENGTH_UNIT = 7,
    RE_EVENT_NOT_FOUND = 8, // never raised
    RE_NOT_ENUMERABLE = 9,
    RE_NOT_A_FUNCTION = 10,
    RE_CONSTANT_NOT_FOUND = 11,
    RE_WRONG_ARGUMENT_COUNT = 12,
    RE_ATTRIBUTE_ON_NULL = 13,
    RE_PROPERTY_ON_NULL = 14,
    RE_STATE_ON_NULL = 15,
    RE_TOO_DEEP = 16, // "too much recursion"
};

// The message (what()), the source url and the line (counted from the first
// line number the caller gave, plus one).
class parse_error : public tool::error {
public:
    parse_error(parse_error_e code, const char* message, int line) : tool::error(message), code(code), line(line) {}
    parse_error_e code;
    string url;
    int line;
};

class eval_runtime_error : public tool::error {
public:
    eval_runtime_error(runtime_error_e code, const char* message, const string& url, int line)
        : tool::error(message), code(code), url(url), line(line) {}
    runtime_error_e code;
    string url;
    int line;
};

// The printf format of each code; "" for a code outside the table.
const char* parse_error_format(parse_error_e code);
const char* runtime_error_format(runtime_error_e code);

// Formats a message with the system's printf into `buf` (1024 bytes: at most
// 1023 characters kept). "%S" arguments are zero-terminated UTF-16 strings.
void format_error_message(char (&buf)[1024], const char* format, va_list args);

} // namespace tool::eval
