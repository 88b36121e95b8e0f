#pragma once
// Formatted input: scanf-style formats that hand every converted value to an
// output stream through a typed operation instead of storing through
// pointers. do_scanf reads 8-bit units by an 8-bit format, do_w_scanf UTF-16
// units by a UTF-16 format.
#include <cstdint>

// The source of input units.
class scanf_input_stream {
public:
    virtual ~scanf_input_stream() = default;
    // Stores the next unit; false at the end of the input (a 0 unit ends it too).
    virtual bool get(int* unit) = 0;

    // One unit pushed back by the scanner, 0 when none; a further scan on the
    // same stream starts with it.
    uint32_t pending = 0;
};

// The receiver of converted values; the answers are not looked at.
class scanf_output_stream {
public:
    virtual ~scanf_output_stream() = default;
    virtual bool put_short(int16_t v) = 0;          // %hn
    virtual bool put_ushort(uint16_t v) = 0;        // integers with h
    virtual bool put_int(int32_t v) = 0;            // %n; %N of an integer
    virtual bool put_uint(uint32_t v) = 0;          // integers
    virtual bool put_long(int64_t v) = 0;           // %ln
    virtual bool put_ulong(uint64_t v) = 0;         // integers with l
    virtual bool put_float(float v) = 0;            // floating numbers
    virtual bool put_double(double v) = 0;          // floating numbers with l or L
    virtual bool put_wstring(const char16_t* text, uint32_t length) = 0; // s, c, [ of do_w_scanf
    virtual bool put_string(const char* text, uint32_t length) = 0;      // s, c, [ of do_scanf
};

// Both answer the number of conversions that delivered a value (suppressed
// ones and %n not counted); a mismatch or the end of the input ends the scan.
int do_scanf(scanf_input_stream* input, scanf_output_stream* output, const char* format);
int do_w_scanf(scanf_input_stream* input, scanf_output_stream* output, const char16_t* format);
