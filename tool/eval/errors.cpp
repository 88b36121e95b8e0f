/*
 * Maps error codes to printf formats and expands a format into a fixed buffer. Both tables are
 * indexed directly by the enum's number, so entry 0 is a filler and the order must follow the
 * enums in errors.h.
 */
#include "tool/eval/errors.h"
#include "tool/printf.h"

namespace tool::eval {

const char* parse_error_format(parse_error_e code) {
    static const char* const formats[] = {
        "",
        "unknown character with code 0x%x",
        "unexpected token '%S'",
        "got '%S' but required %S",
        "is not an l-value",
        "bad name token '%S'",
        "unknown variable '%S'",
        "expression nested too deeply",
    };
    // The enum is unsigned, so this one comparison covers every code outside the table; a new code
    // needs its entry added at the matching position.
    return code < sizeof formats / sizeof *formats ? formats[code] : "";
}

const char* runtime_error_format(runtime_error_e code) {
    static const char* const formats[] = {
        "",
        "is not a number",
        "attribute '%S' not found or is read only",
        "attribute '%S' not found",
        "state flag '%S' not found or is read only",
        "state flag '%S' not found",
        "function '%S' not found",
        "bad length unit value",
        "event '%S' not found",
        "left side is not enumerable",
        "is not a function",
        "constant '%S' not found",
        "wrong number of arguments",
        "attempt to get/set attribute '%S' on null",
        "attempt to get/set property '%S' on null",
        "attempt to get/set state '%S' on null",
        "too much recursion",
    };
    return code < sizeof formats / sizeof *formats ? formats[code] : "";
}

void format_error_message(char (&buf)[1024], const char* format, va_list args) {
    // Terminated first, so the buffer holds a valid empty string even if formatting writes
    // nothing.
    buf[0] = 0;
    do_vsnprintf(buf, sizeof buf, format, args);
}

} // namespace tool::eval
