#pragma once
// The system's own printf family, in 8-bit (UTF-8) and UTF-16 forms. One call
// may mix widths: %s takes a string of the format's width, %S and %C a string
// or character of the other width.
//
// Differences from the C library that callers rely on:
//   - floating conversions (e f g E G) always print fixed-point digits, with at
//     most 16 fraction digits; g trims trailing fraction zeros;
//   - NaN prints "#NAN", an infinity (or a magnitude beyond about 9.2e117)
//     prints "#INF" or "-#INF", with no width or fill;
//   - a null string prints "<NULL>";
//   - %s with a width: the precision grows to the width, so %5.2s of "abcdef"
//     prints "abcde";
//   - the zero flag wins over the minus flag for integers (%-05d of 42 prints
//     00042), the minus flag wins for floating conversions;
//   - l and ll both take 64-bit values; h narrows only unsigned conversions;
//   - unknown conversions (%F, %a, %z...) print nothing, %w skips the unit after it.
//
// Every entry answers the number of units the whole output has, not counting
// the terminator, also when a buffer was too small to hold it.
#include <cstdarg>
#include <cstdint>

// The one-operation sink of the stream entries. The 8-bit engine passes each
// byte as a signed char widened to int (0x80..0xFF arrive negative), the UTF-16
// engine the code unit. A unit that put refuses (false) is not counted.
class printf_output_stream {
public:
    virtual bool put(int unit) = 0;

protected:
    ~printf_output_stream() = default;
};

// Buffer entries: at most size - 1 units and a terminator are stored (nothing
// at all for size 0); the result still counts every unit, so a call with size 0
// measures the output.
long long do_vsnprintf(char* buffer, uint64_t size, const char* format, va_list args);
long long do_snprintf(char* buffer, uint64_t size, const char* format, ...);
// Unbounded: the caller guarantees room.
long long do_sprintf(char* buffer, const char* format, ...);
// Allocates the result with malloc (the caller frees it). An empty result
// answers 0 and leaves *out untouched; a failed allocation answers -1.
long long do_vasprintf(char** out, const char* format, va_list args);
long long do_asprintf(char** out, const char* format, ...);
// Writes to the stream; no terminator.
long long do_vsprintf_os(printf_output_stream* stream, const char* format, va_list args);

long long do_w_vsnprintf(char16_t* buffer, uint64_t size, const char16_t* format, va_list args);
long long do_w_snprintf(char16_t* buffer, uint64_t size, const char16_t* format, ...);
long long do_w_sprintf(char16_t* buffer, const char16_t* format, ...);
long long do_w_vasprintf(char16_t** out, const char16_t* format, va_list args);
long long do_w_asprintf(char16_t** out, const char16_t* format, ...);
long long do_w_vsprintf_os(printf_output_stream* stream, const char16_t* format, va_list args);
