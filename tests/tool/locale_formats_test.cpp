/*
 * Checks text produced for a given language: dates, times, numbers, currency amounts and the order
 * of strings. Tables pair a locale and a format or definition with the expected text, and a loop
 * sends each row to the matching function. Number definitions are parsed from a small object text,
 * and can also be filled in by hand to override single properties of the locale. The kept objects,
 * collator and date_time_formatter, are held to the results of the one-shot functions.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include "tool/date_time.h"
#include "tool/locale_formats.h"

using namespace tool;

namespace {
// ICU puts narrow no-break spaces in some times: compare them as spaces.
std::string plain(const ustring& s) {
    // Other characters outside ASCII become '#', so an unexpected one shows up as a mismatch
    // instead of vanishing.
    std::string r;
    for (char16_t c : s.chars()) r += c == 0x202F || c == 0xA0 ? ' ' : c < 128 ? char(c) : '#';
    return r;
}
} // namespace

TEST(locale_formats, dates_and_times) {
    date_time dt(2024, 3, 5, 13, 7, 9);
    static const struct {
        const char16_t* locale;
        const char16_t* format;
        bool time;
        const char* text;
    } cases[] = {
        {u"en-US", u"short", false, "3/5/24"},
        {u"en-US", u"medium", false, "3/5/24"},
        {u"en-US", u"", false, "3/5/24"},
        {u"en-US", u"long", false, "Mar 5, 2024"},
        {u"en-US", u"full", false, "Mar 5, 2024"},
        {u"de-DE", u"short", false, "05.03.24"},
        {u"en-US", u"ddMMy", false, "03/05/2024"},
        {u"en-US", u"short", true, "1:07 PM"},
        {u"en-US", u"long", true, "1:07:09 PM"},
        {u"de", u"jjmm", true, "13:07"},
    };
    // An empty date format gives the same text as short, and for en-US medium does too.
    for (auto& c : cases) {
        ustring loc(c.locale), fmt(c.format);
        ustring r = c.time ? format_time(loc, dt, fmt) : format_date(loc, dt, fmt);
        EXPECT_EQ(plain(r), c.text) << plain(fmt);
    }
    // The wall date of a value, whatever its zone.
    date_time local(2024, 3, 5, 0, 30);
    // Two hours, in ticks. Taking them off 00:30 would give 22:30 on 4 March, so the expected
    // 3/5/24 shows that the shift is not applied.
    local.shift = 2 * 3600 * date_time::TICKS_PER_SECOND;
    EXPECT_EQ(plain(format_date(ustring(u"en-US"), local, ustring(u"short"))), "3/5/24");
    // tick counts at the ends of their range format without overflow
    for (long long ticks : {LLONG_MIN, LLONG_MAX}) {
        date_time far(ticks, 0);
        format_date(ustring(u"en-US"), far, ustring(u"short"));
        format_time(ustring(u"en-US"), far, ustring(u"short"));
    }
}

TEST(locale_formats, number_format_definitions) {
    number_format_def d;
    // Properties the text leaves out get fixed defaults, such as grouping 3 and currency $, not
    // the unset values of a new definition.
    ASSERT_TRUE(parse_number_format_def(wchars(u"{precision:3}"), d));
    EXPECT_EQ(d.precision, 3);
    EXPECT_FALSE(d.leading_zero);
    EXPECT_EQ(d.grouping, 3);
    EXPECT_TRUE(d.decimal_sep == u".");
    EXPECT_TRUE(d.grouping_sep == u",");
    EXPECT_EQ(d.negative_order, 0);
    EXPECT_EQ(d.positive_order, 0);
    EXPECT_TRUE(d.currency == u"$");

    // The same d is parsed into again, so nothing from the first text may survive: the precision
    // of 3 has to go.
    ASSERT_TRUE(parse_number_format_def(
        wchars(u"{'leading-zero': true, grouping: 4, 'decimal-sep': ',', 'grouping-sep': ' ', currency: 'EUR',"
               u" 'negative-order': 1, 'positive-order': 2}"),
        d));
    EXPECT_EQ(d.precision, 2); // absent: back to its default
    EXPECT_TRUE(d.leading_zero);
    EXPECT_EQ(d.grouping, 4);
    EXPECT_TRUE(d.decimal_sep == u",");
    EXPECT_TRUE(d.grouping_sep == u" ");
    EXPECT_EQ(d.negative_order, 1);
    EXPECT_EQ(d.positive_order, 2);
    EXPECT_TRUE(d.currency == u"EUR");

    // An array, an empty text, an object cut short and a bare number are refused.
    for (const char16_t* bad : {u"[1,2]", u"", u"{precision:", u"12"}) {
        number_format_def k;
        k.precision = 7;
        k.currency = ustring(u"x");
        EXPECT_FALSE(parse_number_format_def(wchars(bad), k));
        EXPECT_EQ(k.precision, 7);
        EXPECT_TRUE(k.currency == u"x");
        // -1 is the unset value of a new definition. A successful parse would have made it 3, so
        // this shows that a failed one writes nothing.
        EXPECT_EQ(k.grouping, -1);
    }
}

// Numbers keep every digit of their shortest text unless a precision is
// given; a language alone gives its usual country's currency.
TEST(locale_formats, numbers_and_currency_in_the_languages_form) {
    // Each definition sets one property and leaves the others unset, so the rest still comes from
    // the locale.
    number_format_def two, zero, euro, symbol;
    two.precision = 2;
    zero.precision = 0;
    euro.currency = u"eur";
    // A plain $ does not force dollars: with de-DE the amount is still in euros.
    symbol.currency = u"$";
    static const number_format_def* none = nullptr;
    static const struct {
        const char16_t* locale;
        double x;
        const number_format_def* def;
        bool currency;
        const char* text;
    } cases[] = {
        {u"en-US", 1234.5, none, false, "1,234.5"},
        {u"de", 1234.5, none, false, "1.234,5"},
        {u"de-CH", -1234567.25, none, false, "-1\u2019234\u2019567.25"},
        {u"en", 0.1 + 0.2, none, false, "0.30000000000000004"},
        {u"en", 1e21, none, false, "1,000,000,000,000,000,000,000"},
        {u"en", 1e-7, none, false, "0.0000001"},
        {u"en", 5, none, false, "5"},
        {u"en", 2, &two, false, "2.00"},
        {u"en", 1.005, &two, false, "1.01"},
        {u"en", 2.5, &zero, false, "3"},
        {u"en", -2.5, &zero, false, "-3"},
        {u"en", NAN, none, false, "NaN"},
        {u"en", -INFINITY, none, false, "-\u221e"},
        {u"en-US", 1112.5, none, true, "$1,112.50"},
        {u"en", 1112.5, none, true, "$1,112.50"},
        {u"de", 1112.5, none, true, "1.112,50\u00a0\u20ac"},
        {u"ja-JP", 1112.5, none, true, "\uffe51,113"},
        {u"en", 3.5, &euro, true, "\u20ac3.50"},
        {u"de-DE", 3.5, &symbol, true, "3,50\u00a0\u20ac"},
        {u"en-US", 3.5, &zero, true, "$4"},
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The double nearest 1.005 is
    // slightly below it, yet two digits give 1.01, so rounding starts from the shortest decimal
    // text, not the binary value. Yen has no decimals, so 1112.5 becomes 1,113 without a
    // definition.
    for (const auto& c : cases) {
        ustring out = c.currency ? format_currency(ustring(c.locale), c.x, c.def)
                                 : format_number(ustring(c.locale), c.x, c.def);
        EXPECT_STREQ(string(out.chars()).c_str(), c.text) << string(wchars(c.locale)).c_str() << " " << c.x;
    }
    // Number texts keep the digits they have; other text stays as it is.
    static const struct {
        const char16_t* number;
        const char* text;
    } texts[] = {
        {u"1234.5", "1.234,5"},
        {u"12345678901234567890", "12.345.678.901.234.567.890"},
        {u"-1e+21", "-1.000.000.000.000.000.000.000"},
        {u"Infinity", "\u221e"},
        {u"12,5", "12,5"},
        {u"1.5px", "1.5px"},
        {u"abc", "abc"},
        {u"", ""},
    };
    // The whole text has to be a number, so 12,5 and 1.5px come back unchanged. The twenty-digit
    // number has more digits than a double can hold and would lose its last ones if converted.
    for (const auto& t : texts)
        EXPECT_STREQ(string(format_number_str(ustring(u"de"), ustring(t.number), nullptr).chars()).c_str(), t.text)
            << string(wchars(t.number)).c_str();
    // Unlike format_number_str(), the currency form takes the number at the start and drops the px
    // after it.
    EXPECT_STREQ(string(format_currency_str(ustring(u"en-US"), ustring(u"12.5px"), nullptr).chars()).c_str(), "$12.50");
}

TEST(locale_formats, string_ordering) {
    EXPECT_LT(compare_strings(wchars(u"abc"), wchars(u"ABD"), true, wchars(u"en")), 0);
    // When case counts, the order follows the character codes: 'a' is 97 and 'A' is 65, so abc
    // comes after ABD, although c sorts before D in the language.
    EXPECT_GT(compare_strings(wchars(u"abc"), wchars(u"ABD"), false, wchars(u"en")), 0);
    EXPECT_EQ(compare_strings(wchars(u"ab"), wchars(u"abc"), false, wchars()), -1);
    EXPECT_EQ(compare_strings(chars("Ab"), chars("aB"), true, chars("en")), 0);

    // E holds a plain lower-case e, so e against E differs only by the accent, and a against A
    // only by case. Each strength is tried on both pairs.
    ustring en(u"en"), a(u"a"), A(u"A"), e(u"\u00E9"), E(u"e");
    EXPECT_EQ(string_compare(en, STRING_COMPARE_BASE, a, A), 0);
    EXPECT_EQ(string_compare(en, STRING_COMPARE_BASE, e, E), 0);
    EXPECT_NE(string_compare(en, STRING_COMPARE_ACCENT, e, E), 0);
    EXPECT_EQ(string_compare(en, STRING_COMPARE_ACCENT, a, A), 0);
    EXPECT_NE(string_compare(en, STRING_COMPARE_CASE, a, A), 0);
    EXPECT_EQ(string_compare(en, STRING_COMPARE_CASE, e, E), 0);
    // The letters decide before case does: by character code, B (66) would come before a (97).
    EXPECT_LT(string_compare(en, STRING_COMPARE_VARIANT, ustring(u"apple"), ustring(u"Banana")), 0);

    // A kept collator orders as string_compare; empty texts included.
    collator base(ustring(u"de"), STRING_COMPARE_BASE);
    EXPECT_EQ(base.compare(wchars(u"\u00E4"), wchars(u"A")), 0);
    EXPECT_LT(base.compare(wchars(), wchars(u"a")), 0);
    EXPECT_EQ(base.compare(wchars(), wchars()), 0);
}

TEST(locale_formats, kept_formatter_formats_as_the_one_shot_functions) {
    date_time dt(2024, 3, 5, 13, 7, 9);
    for (const char16_t* f : {u"short", u"long", u"ddMMy", u"jjmm"}) {
        ustring loc(u"de-DE"), fmt(f);
        date_time_formatter kept(loc, fmt, fmt);
        EXPECT_TRUE(kept.date(dt) == format_date(loc, dt, fmt)) << plain(fmt);
        EXPECT_TRUE(kept.time(dt) == format_time(loc, dt, fmt)) << plain(fmt);
    }
    // Here an empty format means no text at all, while format_date() reads it as short.
    date_time_formatter none(ustring(u"en"), ustring(), ustring());
    EXPECT_TRUE(none.date(dt).is_empty() && none.time(dt).is_empty());
}
