#include "tool/locale_formats.h"
#include <monetary.h>
#include <memory>
#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include "tool/date_time.h"
#include "tool/text.h"
#include "tool/value.h"
#include "tool/xjson.h"

namespace tool {

namespace {

// Releases an ICU object on every path out of a function.
template <typename T, void (*F)(T*)> struct holder {
    T* p = nullptr;
    holder() = default;
    holder(const holder&) = delete;
    ~holder() {
        if (p) F(p);
    }
};

// The ICU locale id of a language tag ("en-US" gives "en_US").
string locale_id(wchars tag) {
    string utf8(tag);
    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode err = U_ZERO_ERROR;
    int32_t parsed = 0;
    uloc_forLanguageTag(utf8.c_str(), id, sizeof id, &parsed, &err);
    if (U_FAILURE(err) || !id[0]) return utf8;
    return string(id);
}

ustring format_udate(wchars locale, UDate when, UDateFormatStyle date_style, UDateFormatStyle time_style,
                     wchars skeleton) {
    string loc = locale_id(locale);
    UErrorCode err = U_ZERO_ERROR;
    holder<UDateFormat, udat_close> fmt;
    static const UChar gmt[] = u"GMT";
    if (!skeleton.is_empty()) {
        holder<UDateTimePatternGenerator, udatpg_close> gen;
        gen.p = udatpg_open(loc.c_str(), &err);
        UChar pattern[256];
        int32_t n = U_SUCCESS(err) ? udatpg_getBestPattern(gen.p, skeleton.start, int32_t(skeleton.length), pattern,
                                                           256, &err)
                                   : 0;
        if (U_FAILURE(err) || n >= 256) return ustring();
        fmt.p = udat_open(UDAT_PATTERN, UDAT_PATTERN, loc.c_str(), gmt, -1, pattern, n, &err);
    } else {
        fmt.p = udat_open(time_style, date_style, loc.c_str(), gmt, -1, nullptr, -1, &err);
    }
    if (U_FAILURE(err)) return ustring();
    UChar buf[256];
    int32_t n = udat_format(fmt.p, when, buf, 256, nullptr, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        ustring out;
        out.set_length(size_t(n), false);
        err = U_ZERO_ERROR;
        udat_format(fmt.p, when, out.target().start, n, nullptr, &err);
        return U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING ? ustring() : out;
    }
    return U_FAILURE(err) ? ustring() : ustring(buf, size_t(n));
}

// ICU counts milliseconds from 1970; the value's wall ticks count from 1601.
// The epoch is a whole number of milliseconds, so dividing first gives the
// same count and cannot overflow at the ends of the tick range.
UDate wall_millis(const date_time& dt) { return double(dt.ticks / 10000 - date_time::UNIX_EPOCH_TICKS / 10000); }

bool is(const ustring& s, const char16_t* word) { return s == word; }

ustring text_of(const value& map, const char* key, const char16_t* def) {
    value v = map.get_item(key);
    return v.is_undefined() ? ustring(def) : v.get(def);
}
int int_of(const value& map, const char* key, int def) {
    value v = map.get_item(key);
    return v.is_undefined() ? def : v.get_int(def);
}

} // namespace

bool parse_number_format_def(wchars text, number_format_def& out) {
    value map = xjson::parse(text, false, [](wchars) {});
    if (!map.is_map()) return false;
    out.precision = int_of(map, "precision", 2);
    value lz = map.get_item("leading-zero");
    out.leading_zero = lz.is_undefined() ? false : lz.get_bool(false);
    out.grouping = int_of(map, "grouping", 3);
    out.decimal_sep = text_of(map, "decimal-sep", u".");
    out.grouping_sep = text_of(map, "grouping-sep", u",");
    out.negative_order = int_of(map, "negative-order", 0);
    out.positive_order = int_of(map, "positive-order", 0);
    out.currency = text_of(map, "currency", u"$");
    return true;
}

ustring format_number_str(const ustring& locale, const ustring& number, const number_format_def* def) {
    return number;
}

ustring format_currency_str(const ustring& locale, const ustring& number, const number_format_def* def) {
    wchars text = number.chars();
    double v = to_double(text, 0.0);
    char buf[256];
    ssize_t n = strfmon(buf, sizeof buf, "%n", v);
    if (n < 0) return ustring();
    return ustring(chars(buf, size_t(n)));
}

ustring format_date(const ustring& locale, const date_time& dt, const ustring& format) {
    UDateFormatStyle style = UDAT_SHORT;
    bool custom = false;
    if (is(format, u"long") || is(format, u"full")) style = UDAT_MEDIUM;
    else if (!(format.is_empty() || is(format, u"short") || is(format, u"medium"))) custom = true;
    return format_udate(locale, wall_millis(dt), style, UDAT_NONE, custom ? format.chars() : wchars());
}

ustring format_time(const ustring& locale, const date_time& dt, const ustring& format) {
    // The time of day alone, on the first day of the epoch.
    long long t = dt.ticks % date_time::TICKS_PER_DAY;
    if (t < 0) t += date_time::TICKS_PER_DAY;
    UDateFormatStyle style = UDAT_SHORT;
    bool custom = false;
    if (is(format, u"long") || is(format, u"full")) style = UDAT_MEDIUM;
    else if (!(format.is_empty() || is(format, u"short") || is(format, u"medium"))) custom = true;
    return format_udate(locale, double(t / 10000), UDAT_NONE, style, custom ? format.chars() : wchars());
}

int compare_strings(wchars a, wchars b, bool ignore_case, wchars) { return compare_strings(a, b, ignore_case); }
int compare_strings(chars a, chars b, bool ignore_case, chars) { return compare_strings(a, b, ignore_case); }

int string_compare(const ustring& locale, STRING_COMPARE kind, const ustring& a, const ustring& b) {
    return collator(locale, kind).compare(a.chars(), b.chars());
}

collator::collator(const ustring& locale, STRING_COMPARE kind) {
    string loc = locale_id(locale.chars());
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open(loc.c_str(), &err);
    if (U_FAILURE(err)) {
        if (c) ucol_close(c);
        return;
    }
    switch (kind) {
    case STRING_COMPARE_BASE: ucol_setStrength(c, UCOL_PRIMARY); break;
    case STRING_COMPARE_ACCENT: ucol_setStrength(c, UCOL_SECONDARY); break;
    case STRING_COMPARE_CASE:
        // Letters and case count, accents do not.
        ucol_setStrength(c, UCOL_PRIMARY);
        ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &err);
        break;
    default: ucol_setStrength(c, UCOL_TERTIARY); break;
    }
    coll = c;
}

collator::~collator() {
    if (coll) ucol_close(static_cast<UCollator*>(coll));
}

int collator::compare(wchars a, wchars b) const {
    if (!coll) return compare_strings(a, b, false);
    // ICU takes no null text, even empty.
    return int(ucol_strcoll(static_cast<const UCollator*>(coll), a.start ? a.start : u"", int32_t(a.length),
                            b.start ? b.start : u"", int32_t(b.length)));
}

} // namespace tool
