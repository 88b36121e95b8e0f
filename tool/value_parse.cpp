// Text to values: the most specific reading of a text, and numbers with units.
#include <cmath>
#include <limits>
#include "tool/date_time.h"
#include "tool/text.h"
#include "tool/value.h"
#include "tool/value_number.h"

namespace tool {

using value_number::integer_value;
using value_number::is_digit;
using value_number::is_space;
using value_number::read_integer;
using value_number::trim;

namespace {

// Thousandths of a length, kept within the payload's 32 bits.
int thousandths(double x) {
    if (x != x) return 0;
    // Converting a double outside int's range is undefined in C++, so both ends are caught before
    // the cast. NaN would pass both comparisons unnoticed, hence its own test above.
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    // The cast cuts toward zero: 1.2345em arrives here as 1234.5 and is kept as 1234.
    return int(x);
}

enum unit_kind { LENGTH, DURATION, ANGLE };

// scan_unit takes the first usable row whose text begins the input, so row order decides.
// Durations become seconds and angles radians: 250ms is 250 * 1 / 1000 = 0.25, and 180deg is 180 /
// 57.2957795, about 3.1416.
struct unit_row {
    const char16_t* text;
    unit_kind kind;
    unsigned code;
    double times, over; // the number times `times` over `over` gives the payload
    bool relative;
};

// Longer suffixes that share a start with shorter ones come first. "%%" is a
// share in hundredths: 50%% is the flex length 0.5*.
const unit_row unit_rows[] = {
    {u"%%", LENGTH, value::SP, 1000, 100, true},
    {u"%", LENGTH, value::PR, 1000, 1, true},
    {u"*", LENGTH, value::SP, 1000, 1, true},
    {u"fx", LENGTH, value::SP, 1000, 1, false},
    {u"em", LENGTH, value::EM, 1000, 1, false},
    {u"ex", LENGTH, value::EX, 1000, 1, false},
    {u"px", LENGTH, value::PX, 1000, 1, false},
    {u"in", LENGTH, value::IN, 1000, 1, false},
    {u"cm", LENGTH, value::CM, 1000, 1, false},
    {u"mm", LENGTH, value::MM, 1000, 1, false},
    {u"pt", LENGTH, value::PT, 1000, 1, false},
    {u"pc", LENGTH, value::PC, 1000, 1, false},
    {u"pr", LENGTH, value::PR, 1000, 1, false},
    {u"dip", LENGTH, value::DIP, 1000, 1, false},
    {u"vw", LENGTH, value::VW, 1000, 1, false},
    {u"vh", LENGTH, value::VH, 1000, 1, false},
    {u"vmin", LENGTH, value::VMIN, 1000, 1, false},
    {u"vmax", LENGTH, value::VMAX, 1000, 1, false},
    {u"rem", LENGTH, value::REM, 1000, 1, false},
    {u"ppx", LENGTH, value::PPX, 1000, 1, false},
    {u"ch", LENGTH, value::CH, 1000, 1, false},
    {u"ms", DURATION, value::MILLISECONDS, 1, 1000, false},
    {u"s", DURATION, value::SECONDS, 1, 1, false},
    {u"rad", ANGLE, value::RAD, 1, 1, false},
    {u"deg", ANGLE, value::DEG, 1, 57.2957795, false},
    {u"grad", ANGLE, value::GRAD, 0.015707963, 1, false},
    {u"turn", ANGLE, value::TURN, 360, 57.2957795, false},
};

} // namespace

// Advances `s` even when it answers false, so callers that may need the text again pass a copy.
bool value_number::read_integer(wchars& s, bool& negative, uint64_t& n, bool& overflow) {
    negative = overflow = false;
    n = 0;
    if (!s.is_empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.prune(1);
    }
    while (!s.is_empty() && is_space(s[0])) s.prune(1);
    bool any = false;
    for (; !s.is_empty() && is_digit(s[0]); s.prune(1)) {
        any = true;
        unsigned d = s[0] - '0';
        // The bound is tested before multiplying, because the product itself would wrap. After
        // 1844674407370955161 a 5 still fits and a 6 does not. Later digits are still consumed,
        // but `n` has no meaning once `overflow` is set.
        if (n > (UINT64_MAX - d) / 10) overflow = true;
        else n = n * 10 + d;
    }
    return any;
}

bool value_number::integer_value(bool negative, uint64_t n, value& out) {
    // The negative side reaches one further: a magnitude of 2^63 is accepted only with a minus
    // sign.
    if (negative ? n > uint64_t(INT64_MAX) + 1 : n > uint64_t(INT64_MAX)) return false;
    // Negating in unsigned arithmetic keeps 2^63 from overflowing a signed type on its way to
    // INT64_MIN.
    long long v = negative ? (long long)(0 - n) : (long long)n;
    if (v >= INT32_MIN && v <= INT32_MAX) out = value(int(v));
    else out = value::make_int64(v);
    return true;
}

// Tries the narrowest reading first, since "12" would also pass as a decimal. Each attempt starts
// again from the trimmed text, because the readers move the slice they are given.
value value::from_string(const ustring& text) {
    if (text.buffer() == ustring::null_data()) return value();
    wchars s = trim(text.chars());
    if (s.is_empty()) return value(text);

    wchars t = s;
    bool negative, overflow;
    uint64_t n;
    value v;
    if (read_integer(t, negative, n, overflow) && t.is_empty() && !overflow && integer_value(negative, n, v))
        return v;

    // NaN as the default marks "no number here". Integers too large for 64 bits also arrive here
    // and become doubles.
    t = s;
    double d = to_double(t, std::numeric_limits<double>::quiet_NaN());
    if (d == d && t.is_empty()) return value(d);

    if (s == wchars(u"true")) return value(true);
    if (s == wchars(u"false")) return value(false);
    if (s == wchars(u"null")) return make_null();

    unsigned parts = 0;
    date_time date = date_time::parse_iso(s, parts);
    if (parts & (date_time::DT_HAS_DATE | date_time::DT_HAS_TIME)) return make_date(date.ticks, parts);

    t = s;
    v = scan_number_units(t, true);
    if (!v.is_undefined()) return v;
    // The text is returned as it came, outer white space included.
    return value(text);
}

// `text` moves only on success. A digit must come right after the optional sign and space, so
// ".5em" gives undefined.
value value::scan_number_units(wchars& text, bool allow_relative) {
    wchars t = text;
    bool negative, overflow;
    uint64_t n;
    if (!read_integer(t, negative, n, overflow)) return value();
    value v;
    if (!overflow && integer_value(negative, n, v)) {
        if (t.is_empty()) {
            text = t;
            return v;
        }
        // A final "n" asks for the 64-bit type even when the number is small: "5n" does not become
        // a 32-bit value.
        if (t.length == 1 && t[0] == 'n') {
            text = t.sub(1);
            return make_int64(negative ? (long long)(0 - n) : (long long)n);
        }
    }
    // Back to the start of the number, as the integer pass stopped before the fraction in "1.5em".
    t = text;
    double x = to_double(t, std::numeric_limits<double>::quiet_NaN());
    if (x != x) return value();
    v = scan_unit(t, allow_relative, x);
    if (!v.is_undefined()) text = t;
    return v;
}

value value::scan_unit(wchars& text, bool allow_relative, double x) {
    // No unit at all: the number stays a plain double.
    if (text.is_empty()) return value(x);
    for (const unit_row& row : unit_rows) {
        wchars suffix(row.text);
        if (!text.starts_with(suffix) || (row.relative && !allow_relative)) continue;
        text.prune(suffix.length);
        switch (row.kind) {
        case LENGTH: return make_length(thousandths(x * row.times / row.over), row.code);
        case DURATION: return make_duration(x * row.times / row.over, row.code);
        case ANGLE: return make_angle(x * row.times / row.over, row.code);
        }
    }
    return value();
}

// The whole text must be used up, so "10px " with its trailing space gives undefined.
value value::parse_number_units(const ustring& text) {
    wchars s = text.chars();
    value v = scan_number_units(s, true);
    return s.is_empty() ? v : value();
}

} // namespace tool
