#include "tool/value_text.h"
#include <cmath>

namespace tool {

float to_float(chars& s, float def) {
    const char* p = s.start;
    const char* e = p + s.length;
    auto digit = [&e](const char* q) { return q < e && *q >= '0' && *q <= '9'; };
    while (p < e && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
    double mantissa = 0;
    int exponent = 0, significant = 0;
    bool any = false;
    auto take = [&](int d, int scale) {
        any = true;
        if (significant < 19) {
            mantissa = mantissa * 10 + d;
            if (mantissa != 0) ++significant;
            exponent += scale;
        } else if (scale == 0) {
            ++exponent; // digits past what a double keeps still count
        }
    };
    for (; digit(p); ++p) take(*p - '0', 0);
    if (p < e && *p == '.') {
        if (p + 1 == e) ++p;
        else if (p[1] != '.')
            for (++p; digit(p); ++p) take(*p - '0', -1);
    }
    if (!any) return def;
    if (p < e && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool minus = false;
        if (q < e && (*q == '+' || *q == '-')) minus = *q++ == '-';
        if (digit(q)) {
            int x = 0;
            for (; digit(q); ++q)
                if (x < 100000) x = x * 10 + (*q - '0');
            exponent += minus ? -x : x;
            p = q;
        }
    }
    double v = exponent < 0 ? mantissa / std::pow(10.0, -exponent) : mantissa * std::pow(10.0, exponent);
    s = chars(p, size_t(e - p));
    return float(negative ? -v : v);
}

} // namespace tool
