#pragma once
// The process-wide debug output sink. Diagnostics that are not aimed at one view
// (parse errors, load failures, evaluation failures) end here. The sink starts
// as a printer that writes each line to standard output, warnings and errors
// (severity 1 and 2) to standard error; a null callback silences it. Subsystem codes: 0 HTML and loading, 2 CSS, 3 script; parse and
// load diagnostics use severity 1, context lines severity 2.
#include "tool/slice.h"

namespace tool {

using debug_output_fn = void (*)(void* param, unsigned subsystem, unsigned severity, const char16_t* text,
                                 unsigned length);

// note: called at start-up, before other threads write.
void setup_debug_output(void* param, debug_output_fn fn);
// The sink the process starts with; installing it again ends a capture.
void default_debug_printer(void* param, unsigned subsystem, unsigned severity, const char16_t* text,
                           unsigned length);

// Passes the text (not copied) to the sink.
void debug_print(unsigned subsystem, unsigned severity, wchars text);

// Formats UTF-8 text with the system's printf (tool/printf.h) and passes it to
// the sink as UTF-16. note: the compiler checks the arguments as for the C
// library's printf; UTF-16 text is better sent whole through debug_print.
void debug_printf(unsigned subsystem, unsigned severity, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace tool

// Formats to standard error; exported for native code.
extern "C" void _dprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
