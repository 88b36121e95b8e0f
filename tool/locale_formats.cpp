#include "tool/locale_formats.h"
#include <cmath>
#include <memory>
#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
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

const UChar gmt[] = u"GMT";

// The locale's date formatter for the styles, or for the skeleton when one is
// given, in GMT; null when ICU cannot make one.
UDateFormat* open_udate(wchars locale, UDateFormatStyle date_style, UDateFormatStyle time_style, wchars skeleton) {
    string loc = locale_id(locale);
    UErrorCode err = U_ZERO_ERROR;
    UDateFormat* fmt = nullptr;
    if (!skeleton.is_empty()) {
        holder<UDateTimePatternGenerator, udatpg_close> gen;
        gen.p = udatpg_open(loc.c_str(), &err);
        UChar pattern[256];
        int32_t n = U_SUCCESS(err) ? udatpg_getBestPattern(gen.p, skeleton.start, int32_t(skeleton.length), pattern,
                                                           256, &err)
                                   : 0;
        if (U_FAILURE(err) || n >= 256) return nullptr;
        fmt = udat_open(UDAT_PATTERN, UDAT_PATTERN, loc.c_str(), gmt, -1, pattern, n, &err);
    } else {
        fmt = udat_open(time_style, date_style, loc.c_str(), gmt, -1, nullptr, -1, &err);
    }
    if (U_FAILURE(err)) {
        if (fmt) udat_close(fmt);
        return nullptr;
    }
    return fmt;
}

// The text an ICU formatter writes: `run` (buffer, capacity, error) answers
// the length it needs, and is run again with room for it when that is more.
template <typename F> ustring icu_text(F&& run) {
    UErrorCode err = U_ZERO_ERROR;
    UChar buf[256];
    int32_t n = run(buf, 256, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        ustring out;
        out.set_length(size_t(n), false);
        err = U_ZERO_ERROR;
        run(out.target().start, n, &err);
        return U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING ? ustring() : out;
    }
    return U_FAILURE(err) ? ustring() : ustring(buf, size_t(n));
}

ustring udate_text(const UDateFormat* fmt, UDate when) {
    if (!fmt) return ustring();
    return icu_text([&](UChar* buf, int32_t n, UErrorCode* err) { return udat_format(fmt, when, buf, n, nullptr, err); });
}

bool is(const ustring& s, const char16_t* word) { return s == word; }

// The style a format text names: "short", "medium" and empty the short
// style, "long" and "full" the medium one; any other text is a skeleton.
UDateFormatStyle style_of(const ustring& format, wchars& skeleton) {
    skeleton = wchars();
    if (is(format, u"long") || is(format, u"full")) return UDAT_MEDIUM;
    if (!(format.is_empty() || is(format, u"short") || is(format, u"medium"))) skeleton = format.chars();
    return UDAT_SHORT;
}

UDateFormat* open_date(const ustring& locale, const ustring& format) {
    wchars skeleton;
    UDateFormatStyle style = style_of(format, skeleton);
    return open_udate(locale.chars(), style, UDAT_NONE, skeleton);
}

UDateFormat* open_time(const ustring& locale, const ustring& format) {
    wchars skeleton;
    UDateFormatStyle style = style_of(format, skeleton);
    return open_udate(locale.chars(), UDAT_NONE, style, skeleton);
}

// ICU counts milliseconds from 1970; the value's wall ticks count from 1601.
// The epoch is a whole number of milliseconds, so dividing first gives the
// same count and cannot overflow at the ends of the tick range.
UDate wall_millis(const date_time& dt) { return double(dt.ticks / 10000 - date_time::UNIX_EPOCH_TICKS / 10000); }

// The time of day alone, on the first day of the epoch.
UDate time_of_day_millis(const date_time& dt) {
    long long t = dt.ticks % date_time::TICKS_PER_DAY;
    if (t < 0) t += date_time::TICKS_PER_DAY;
    return double(t / 10000);
}

ustring text_of(const value& map, const char* key, const char16_t* def) {
    value v = map.get_item(key);
    return v.is_undefined() ? ustring(def) : v.get(def);
}
int int_of(const value& map, const char* key, int def) {
    value v = map.get_item(key);
    return v.is_undefined() ? def : v.get_int(def);
}

// An ICU number formatter of a locale and style. The last one made is kept
// for the next call: scripts and lists format many numbers alike, and making
// one costs far more than formatting.
class number_formatter {
public:
    ~number_formatter() { close(); }

    bool is(const string& id) const { return fmt && key == id; }
    void open(const string& id, const string& loc, bool currency, const number_format_def* def);
    ustring format(double x) const {
        if (std::isnan(x)) x = NAN; // no "-NaN"
        return fmt ? icu_text([&](UChar* buf, int32_t n, UErrorCode* err) {
            return unum_formatDouble(fmt, x, buf, n, nullptr, err);
        }) : ustring();
    }
    ustring format_decimal(const string& digits, double x) const {
        ustring out = fmt ? icu_text([&](UChar* buf, int32_t n, UErrorCode* err) {
            return unum_formatDecimal(fmt, digits.c_str(), int32_t(digits.length()), buf, n, nullptr, err);
        }) : ustring();
        return out.is_empty() ? format(x) : out;
    }

private:
    void close() {
        if (fmt) unum_close(fmt);
        fmt = nullptr;
    }
    UNumberFormat* fmt = nullptr;
    string key;
};

// A currency given by its code (three Latin letters, "EUR"); none for any
// other text, such as a symbol.
bool is_currency_code(const ustring& s) {
    if (s.length() != 3) return false;
    for (char16_t c : s.chars())
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z')) return false;
    return true;
}

void number_formatter::open(const string& id, const string& loc, bool currency, const number_format_def* def) {
    close();
    key = id;
    UErrorCode err = U_ZERO_ERROR;
    string where = loc;
    if (currency) {
        // A language alone ("de") names no country, and so no currency:
        // the likely one of the language gives it.
        char full[ULOC_FULLNAME_CAPACITY] = {};
        uloc_addLikelySubtags(loc.c_str(), full, sizeof full, &err);
        if (U_SUCCESS(err) && full[0]) where = string(full);
        err = U_ZERO_ERROR;
    }
    fmt = unum_open(currency ? UNUM_CURRENCY : UNUM_DECIMAL, nullptr, 0, where.c_str(), nullptr, &err);
    if (U_FAILURE(err)) {
        if (fmt) unum_close(fmt);
        fmt = nullptr;
        return;
    }
    // Halves go away from zero, as script numbers round.
    unum_setAttribute(fmt, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFUP);
    int precision = def ? def->precision : -1;
    if (precision >= 0) {
        precision = precision > 100 ? 100 : precision;
        unum_setAttribute(fmt, UNUM_MAX_FRACTION_DIGITS, precision);
        unum_setAttribute(fmt, UNUM_MIN_FRACTION_DIGITS, precision);
    } else if (!currency) {
        // Every digit of the shortest text that reads back as the number.
        unum_setAttribute(fmt, UNUM_MAX_FRACTION_DIGITS, 340);
    }
    if (currency && def && is_currency_code(def->currency)) {
        UChar code[3];
        for (int i = 0; i < 3; ++i) code[i] = UChar(def->currency.chars()[size_t(i)] & ~0x20); // upper case
        err = U_ZERO_ERROR;
        unum_setTextAttribute(fmt, UNUM_CURRENCY_CODE, code, 3, &err);
    }
}

number_formatter& formatter(const ustring& locale, bool currency, const number_format_def* def) {
    thread_local number_formatter last;
    string loc = locale_id(locale.chars());
    int precision = def ? def->precision : -1;
    string id = loc + (currency ? "|c|" : "|n|") + string(int_to_chars(precision).c_str());
    if (currency && def && is_currency_code(def->currency)) id += string(def->currency.chars());
    if (!last.is(id)) last.open(id, loc, currency, def);
    return last;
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
    wchars text = number.chars();
    double x = to_double(text, NAN);
    if (!text.is_empty() || number.is_empty()) {
        // The script engine's words for the numbers without digits.
        if (number == u"NaN") x = NAN;
        else if (number == u"Infinity") x = INFINITY;
        else if (number == u"-Infinity") x = -INFINITY;
        else return number;
        return format_number(locale, x, def);
    }
    number_formatter& f = formatter(locale, false, def);
    if (!std::isfinite(x)) return f.format(x);
    // The digits as written: text can hold more than a double does.
    return f.format_decimal(string(number.chars()), x);
}

ustring format_currency_str(const ustring& locale, const ustring& number, const number_format_def* def) {
    wchars text = number.chars();
    return format_currency(locale, to_double(text, 0.0), def);
}

ustring format_number(const ustring& locale, double x, const number_format_def* def) {
    return formatter(locale, false, def).format(x);
}

ustring format_currency(const ustring& locale, double x, const number_format_def* def) {
    return formatter(locale, true, def).format(x);
}

ustring format_date(const ustring& locale, const date_time& dt, const ustring& format) {
    holder<UDateFormat, udat_close> fmt;
    fmt.p = open_date(locale, format);
    return udate_text(fmt.p, wall_millis(dt));
}

ustring format_time(const ustring& locale, const date_time& dt, const ustring& format) {
    holder<UDateFormat, udat_close> fmt;
    fmt.p = open_time(locale, format);
    return udate_text(fmt.p, time_of_day_millis(dt));
}

date_time_formatter::date_time_formatter(const ustring& locale, const ustring& date_format,
                                         const ustring& time_format) {
    if (!date_format.is_empty()) date_fmt = open_date(locale, date_format);
    if (!time_format.is_empty()) time_fmt = open_time(locale, time_format);
}

date_time_formatter::~date_time_formatter() {
    if (date_fmt) udat_close(static_cast<UDateFormat*>(date_fmt));
    if (time_fmt) udat_close(static_cast<UDateFormat*>(time_fmt));
}

ustring date_time_formatter::date(const date_time& dt) const {
    return udate_text(static_cast<const UDateFormat*>(date_fmt), wall_millis(dt));
}

ustring date_time_formatter::time(const date_time& dt) const {
    return udate_text(static_cast<const UDateFormat*>(time_fmt), time_of_day_millis(dt));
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
