#include "tool/debug.h"
#include <cstdarg>
#include <cstdio>
#include "tool/string.h"

namespace tool {

// Writes every piece between CR or LF as one line; a last piece only when not
// empty. Warnings and errors (severity 1 and 2) go to standard error, so that
// a program's own output stays apart from its complaints.
void default_debug_printer(void*, unsigned, unsigned severity, const char16_t* text, unsigned length) {
    if (!length) return;
    FILE* out = severity >= 1 ? stderr : stdout;
    if (out == stderr) std::fflush(stdout); // what was printed before shows before
    string bytes(wchars(text, length));
    const char *p = bytes.c_str(), *end = p + bytes.length(), *piece = p;
    string line;
    for (; p < end; ++p) {
        if (*p != '\r' && *p != '\n') continue;
        line.set(chars(piece, size_t(p - piece)));
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        piece = p + 1;
    }
    if (piece < end) {
        std::fputs(piece, out);
        std::fputc('\n', out);
    }
    // Lines show as they are written, also through a pipe or into a file, and
    // are not lost when the process is killed; the two streams keep their
    // order where they meet.
    std::fflush(out);
}

namespace {

debug_output_fn output_fn = default_debug_printer;
void* output_param = nullptr;

} // namespace

void setup_debug_output(void* param, debug_output_fn fn) {
    output_param = param;
    output_fn = fn;
}

void debug_print(unsigned subsystem, unsigned severity, wchars text) {
    if (output_fn) output_fn(output_param, subsystem, severity, text.start, unsigned(text.length));
}

void debug_printf(unsigned subsystem, unsigned severity, const char* fmt, ...) {
    // Formatted even when no callback is installed: %n must still store.
    va_list args;
    va_start(args, fmt);
    string bytes;
    bytes.format_args(fmt, args);
    va_end(args);
    ustring text(bytes.chars());
    debug_print(subsystem, severity, text.chars());
}

} // namespace tool

extern "C" void _dprintf(const char* fmt, ...) {
    char buf[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args); // bounded: long text is cut, never overflows
    va_end(args);
    std::fputs(buf, stderr);
}
