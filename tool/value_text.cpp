// Values to text, and the colour and decimal helpers shared with the graphics layer.
#include "tool/value_text.h"
#include <cmath>
#include <cstdarg>
#include <iterator>
#include "tool/date_time.h"
#include "tool/function_value.h"
#include "tool/text.h"
#include "tool/value.h"
#include "tool/xjson.h"

namespace tool {

namespace {

// Length unit texts by code; null where the code has none.
const char16_t* const unit_texts[] = {
    nullptr, u"em", u"ex", u"%", u"*", nullptr, nullptr, u"px", u"in", u"cm", u"mm", u"pt", u"pc",
    u"dip", nullptr, nullptr, nullptr, nullptr, u"vw", u"vh", u"vmin", u"vmax", u"rem", u"ppx", u"ch",
};

// Keyword lengths (units 6) by code from -1; codes 15 to 17 have none.
const char16_t* const length_keywords[] = {
    u"smaller", u"none", u"larger", u"xx-small", u"x-small", u"small", u"medium", u"large", u"x-large",
    u"xx-large", u"thin", u"thick", u"auto", u"inherit", u"min-content", u"max-content", nullptr, nullptr,
    nullptr, u"system-scrollbar-height", u"system-scrollbar-width", u"system-small-icon-height",
    u"system-small-icon-width", u"system-border-width", u"system-border-3d-width",
};

// Codes start at -1, so they are shifted by one to index the table: code 5 reads entry 6,
// "medium". Codes outside the table give null, like the gaps within it.
const char16_t* length_keyword(int code) {
    int i = code + 1;
    return i >= 0 && i < int(std::size(length_keywords)) ? length_keywords[i] : nullptr;
}

// The arguments pass unchecked through varargs, so their types must fit the format: %lld needs a
// long long, and %s is given UTF-16 text here.
ustring printed(const char16_t* fmt, ...) {
    ustring s;
    va_list ap;
    va_start(ap, fmt);
    s.format_args(fmt, ap);
    va_end(ap);
    return s;
}

// "%f" without the trailing zeros, one fraction digit always kept: 2.5, 3.0.
ustring float_text(double d) {
    // "%f" prints six decimals: 2.5 comes as "2.500000" and is cut back to three characters, while
    // 3 stops at "3.0" because the loop keeps one digit after the point.
    ustring s = printed(u"%f", d);
    int point = s.index_of(u'.');
    // Infinity and NaN print without a point and are returned as they are.
    if (point < 0) return s;
    size_t n = s.length();
    while (n > size_t(point) + 2 && s[n - 1] == '0') --n;
    return n == s.length() ? s : ustring(s.chars().sub(0, n));
}

// Thousandths as a decimal: 1500 is 1.5, 2000 is 2, -250 is -0.25.
void thousandths_text(array<char16_t>& out, int number) {
    // Widened before negating, as the lowest int has no positive counterpart. The sign is written
    // separately because -250 / 1000 is 0 and would lose it.
    long long a = number < 0 ? -(long long)number : number;
    if (number < 0) out.push(u'-');
    out.push(printed(u"%lld", a / 1000).chars());
    int fraction = int(a % 1000);
    if (!fraction) return;
    char16_t digits[4] = {u'.', char16_t('0' + fraction / 100), char16_t('0' + fraction / 10 % 10),
                          char16_t('0' + fraction % 10)};
    // A fraction of 250 becomes ".250" and is cut to ".25"; 5 keeps its zeros as ".005". The
    // fraction is not zero here, so the loop meets a digit that stops it.
    size_t n = 4;
    while (digits[n - 1] == '0') --n;
    out.push(digits, n);
}

// What `number` means depends on the unit: for KEYWORD it is a keyword code, otherwise
// thousandths. Combinations without a text give the fixed `bad` text rather than an empty string.
ustring length_text(int number, unsigned unit) {
    static const wchars bad(u"{not a length unit}");
    array<char16_t> out;
    if (unit == value::KEYWORD) {
        const char16_t* k = length_keyword(number);
        return k ? ustring(k) : ustring(bad);
    }
    if (unit == value::ZERO) return number == 0 ? ustring(u"0") : ustring(bad);
    // These two wrap the percentage: 50000 with PR_WIDTH prints "width(50%)".
    if (unit == value::PR_WIDTH || unit == value::PR_HEIGHT) {
        out.push(wchars(unit == value::PR_WIDTH ? u"width(" : u"height("));
        thousandths_text(out, number);
        out.push(wchars(u"%)"));
        return ustring(out.items());
    }
    const char16_t* suffix = length_unit_text(unit);
    if (!suffix) return ustring(bad);
    thousandths_text(out, number);
    out.push(wchars(suffix));
    return ustring(out.items());
}

// `head` must bring its own opening parenthesis; only the closing one is added here.
ustring wrapped(const char16_t* head, wchars text) {
    array<char16_t> out;
    out.push(wchars(head));
    out.push(text);
    out.push(u')');
    return ustring(out.items());
}

} // namespace

const char16_t* length_unit_text(unsigned unit) { return unit < std::size(unit_texts) ? unit_texts[unit] : nullptr; }

// `def` serves only the types without a case of their own: null prints as "null" whatever the
// default. Arrays and maps go to the JSON writer, which calls back here for simple items but
// writes containers itself, so the two do not chase each other.
ustring value::get(const char16_t* def) const {
    switch (tag) {
    case T_NULL: return ustring(u"null");
    case T_BOOL: return ustring(raw() ? u"true" : u"false");
    case T_INT: return printed(u"%d", int(raw()));
    case T_BIG_INT: return printed(u"%lld", (long long)raw());
    case T_FLOAT: return float_text(dbl());
    case T_STRING:
        if (unit == STRING_URL) return wrapped(u"url(", get_chars());
        if (unit == STRING_SELECTOR) return wrapped(u"selector(", get_chars());
        return as<ustring>();
    case T_DATE: return ustring(to_utc_date_time().emit_iso(unit));
    case T_LENGTH: return length_text(int(raw()), unit);
    case T_ARRAY:
    case T_MAP: return xjson::emit(*this, xjson::MODE_JSON, false);
    case T_FUNCTION: return get_function()->to_string();
    // The payload is in seconds whatever the unit, so 0.05 with MILLISECONDS is scaled to "50ms".
    case T_DURATION:
        return unit == MILLISECONDS ? printed(u"%.2g%s", dbl() * 1000, u"ms") : printed(u"%.2g%s", dbl(), u"s");
    // Angles are held in radians; each case undoes the factor that scan_unit applied, so the
    // constants must stay in step with unit_rows.
    case T_ANGLE:
        switch (unit) {
        case DEG: return printed(u"%.2g%s", dbl() * 57.2957795, u"deg");
        case GRAD: return printed(u"%.2g%s", dbl() / 0.015707963, u"grad");
        case TURN: return printed(u"%.2g%s", dbl() * 57.2957795 / 360, u"turn");
        default: return printed(u"%.2g%s", dbl(), u"rad");
        }
    case T_COLOR: return color_to_string(*this);
    case T_ENUM: {
        const enum_def* def_table = get_enum_def();
        // A missing table skips the loop, and like an unlisted code it gives the empty string.
        for (uint64_t i = 0; def_table && i < def_table->count; ++i)
            if (def_table->rows[i].code == unit) return ustring(def_table->rows[i].keyword);
        return ustring();
    }
    default: return def ? ustring(def) : ustring();
    }
}

ustring color_to_string(const value& v) {
    // note: only literal colours print here; system colours and markers are the
    // graphics layer's and have no text of their own at this level.
    if (v.type() != value::T_COLOR || v.raw() < 0) return ustring();
    uint32_t w = uint32_t(v.raw());
    // Red is the lowest byte, and the top byte stores 255 minus alpha, so a zero there means
    // opaque. 0x7F0000FF has red 255 and alpha 255 - 127 = 128, printed as "rgba(255,0,0,50%)".
    int r = w & 0xFF, g = (w >> 8) & 0xFF, b = (w >> 16) & 0xFF, alpha = 255 - int(w >> 24);
    if (alpha == 255) return printed(u"rgb(%d,%d,%d)", r, g, b);
    if (alpha == 0) return ustring(u"transparent");
    // Integer division rounds the percentage down: alpha 254 prints as 99%.
    return printed(u"rgba(%d,%d,%d,%d%%)", r, g, b, alpha * 100 / 255);
}

float to_float(chars& s, float def) {
    // Reading from a copy leaves the caller's slice in place when there is no number.
    chars t = s;
    double d = to_double(t, std::nan(""));
    if (d != d) return def; // no digit: nothing is consumed
    s = t;
    return float(d);
}

} // namespace tool
