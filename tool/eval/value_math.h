#pragma once
// Number helpers shared by the operators and the built-in functions.
#include <climits>
#include <cmath>
#include "tool/value.h"

namespace tool::eval {

// A double as an int, truncated toward zero and held inside the int range;
// not-a-number gives 0.
inline int saturated(double d) {
    if (std::isnan(d)) return 0;
    if (d >= double(INT_MAX)) return INT_MAX;
    if (d <= double(INT_MIN)) return INT_MIN;
    return int(d);
}

// Lengths that operators make are "ppx" lengths: pixels in thousandths.
// Pixel counts beyond what the 32-bit payload holds stay at its limit.
inline value ppx(long long px) {
    const long long limit = INT_MAX / 1000;
    px = px > limit ? limit : px < -limit ? -limit : px;
    return value::make_length(int(px * 1000), value::PPX);
}

} // namespace tool::eval
