#pragma once
// Locale-dependent text: the number format definition, number and currency
// formatting, dates and times through ICU's date formatter, and string
// ordering. Locale names are language tags such as "en-US".
#include "tool/string.h"

namespace tool {

class date_time;

// A number format as a definition text gives it, e.g. "{precision: 3}".
struct number_format_def {
    int precision = -1;
    bool leading_zero = false;
    int grouping = -1;
    ustring decimal_sep;
    ustring grouping_sep;
    int negative_order = -1;
    int positive_order = -1;
    ustring currency;
};

// Reads the definition from extended JSON. False, and the definition left as
// it was, when the text is not a map; else every field is set, a missing key
// giving its default (precision 2, grouping 3, ".", ",", orders 0, "$").
bool parse_number_format_def(wchars text, number_format_def& out);

// Numbers in the locale's form (its grouping and decimal separator): all the
// digits of the shortest text that reads back as the number, or exactly the
// definition's precision of fraction digits when it gives one (halves away
// from zero). Currencies take the locale's currency (of the language's usual
// country when the locale names none) and its digits; a definition whose
// currency is a code such as "EUR" names another. The definition's other
// fields are the locale's to decide.
ustring format_number(const ustring& locale, double x, const number_format_def* def);
ustring format_currency(const ustring& locale, double x, const number_format_def* def);
// A number text in the locale's form with the digits it has ("NaN" and
// "Infinity" as the script engine writes them); any other text unchanged.
ustring format_number_str(const ustring& locale, const ustring& number, const number_format_def* def);
// The leading number of the text (0 when none) as a currency amount.
ustring format_currency_str(const ustring& locale, const ustring& number, const number_format_def* def);

// The wall date (or time of day) of the value in the locale's style: formats
// "short", "medium" (dates only) and empty give the short style, "long" and
// "full" the medium style; any other text is a skeleton such as "ddMMy" or
// "jjmm" from which the locale's pattern is derived.
ustring format_date(const ustring& locale, const date_time& dt, const ustring& format);
ustring format_time(const ustring& locale, const date_time& dt, const ustring& format);

// format_date and format_time with their formats kept open for one locale:
// formatting many values opens nothing more. An empty format opens nothing
// and formats to empty text.
class date_time_formatter {
public:
    date_time_formatter(const ustring& locale, const ustring& date_format, const ustring& time_format);
    ~date_time_formatter();
    date_time_formatter(const date_time_formatter&) = delete;
    date_time_formatter& operator=(const date_time_formatter&) = delete;
    ustring date(const date_time& dt) const;
    ustring time(const date_time& dt) const;

private:
    void* date_fmt = nullptr; // the ICU date formatters
    void* time_fmt = nullptr;
};

// Ordering by units (lower-cased when ignoring case), then by length; the
// locale is not consulted.
int compare_strings(wchars a, wchars b, bool ignore_case, wchars locale);
int compare_strings(chars a, chars b, bool ignore_case, chars locale);

// Collation strengths of the script Collator.
enum STRING_COMPARE { STRING_COMPARE_BASE = 0, STRING_COMPARE_ACCENT = 1, STRING_COMPARE_CASE = 2, STRING_COMPARE_VARIANT = 3 };
// The locale's collation order of a against b: negative, 0 or positive.
int string_compare(const ustring& locale, STRING_COMPARE kind, const ustring& a, const ustring& b);

// A locale's collation kept open for many comparisons (opening one costs far
// more than a comparison, so sorting keeps one). A locale that cannot be
// opened orders by units.
class collator {
public:
    collator(const ustring& locale, STRING_COMPARE kind);
    ~collator();
    collator(const collator&) = delete;
    collator& operator=(const collator&) = delete;
    int compare(wchars a, wchars b) const;

private:
    void* coll = nullptr; // the ICU collator
};

} // namespace tool
