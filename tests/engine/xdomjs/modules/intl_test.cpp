// Intl (NumberFormat, DateTimeFormat and its month view, Collator) and the
// locale methods of numbers and dates in a document's context. The view
// speaks "en-us" whatever the machine's language; texts that ICU words with
// locale-specific spaces are compared with ICU's own output.
#include <chrono>
#include <cstdio>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/os_modules_fixture.h"
#include "html/behaviors/month_view.h"
#include "tool/date_time.h"
#include "tool/locale_formats.h"
#include "tool/zone_scope.h"

namespace xdomjs_test {
namespace {

// What the month view was asked last (without the day functions, which hold
// script values), whether it had a day-class function, and how often it was asked.
html::month_html_view_params asked;
// Kept apart from asked, whose functions are cleared once copied, so a test can still tell whether
// a day-class function came in.
bool asked_day_class = false;
// Nothing in the fixture resets this counter, so a test that checks it must set it to 0 first.
int month_views = 0;

} // namespace
} // namespace xdomjs_test

// The calendar's markup, faked: "[class|content]" for days 1 to 3, each
// function called once per day as the calendar calls them.
tool::string html::month_html_view(view&, element*, const month_html_view_params& p) {
    // Counts before the day functions run, so a view whose script callback throws is counted too.
    ++xdomjs_test::month_views;
    xdomjs_test::asked = p;
    // The record is a global and outlives the test's script context; a day function left in it
    // would hold its script values past that context.
    xdomjs_test::asked.day_class = nullptr;
    xdomjs_test::asked.day_content = nullptr;
    // Read from p, since the copy's function is already empty here.
    xdomjs_test::asked_day_class = bool(p.day_class);
    std::string out;
    for (int d = 1; d <= 3; ++d) {
        out += "[";
        // A missing function leaves its side of the bar empty, so a call with neither gives
        // "[|][|][|]". The month passed on is the one in the params, which counts from 1.
        if (p.day_class) out += p.day_class(d, p.month, p.year).c_str();
        out += "|";
        if (p.day_content) out += p.day_content(d, p.month, p.year).c_str();
        out += "]";
    }
    return tool::string(tool::chars(out.data(), out.size()));
}

namespace xdomjs_test {
namespace {

// Gives the view a fixed language that differs from the document's, so a result shows which of the
// two a method fell back to.
class en_window : public serving_window {
public:
    tool::ustring get_lang() override { return tool::ustring(u"en-us"); }
};

class intl : public document_test_over<en_window> {
protected:
    void SetUp() override {
        document_test_over<en_window>::SetUp();
        // German against the view's en-us: with no language given, 1234.5 comes out as "1,234.5"
        // from Intl.NumberFormat and as "1.234,5" from toLocaleString.
        load("<html lang='de'><p>x</p></html>");
    }
    std::string run(const char* src) { return run_case(ctx, src); }
    // The cases run in order in one context, so a variable declared by one is there for those
    // after it. A mismatch is reported with its script and the rest still run.
    template <size_t N> void run_all(const script_case (&cases)[N]) {
        for (const script_case& c : cases)
            EXPECT_EQ(run(c.src), c.out) << c.src;
    }
};

std::string s(const tool::ustring& u) { return tool::string(u).c_str(); }

// 1970-01-01 00:00 UTC.
const tool::date_time epoch(tool::date_time::UNIX_EPOCH_TICKS, 0);

// Values that are not numbers pass through as text: '12,5' and true come back unchanged. Digits
// must not be lost either: the BigInt lies far above 2^53, so a detour through a double would
// change its last digits. With style 'currency' and no currency named, the language picks the
// sign, and format also works on a plain object as receiver.
TEST_F(intl, number_format_writes_numbers_in_the_language) {
    static const script_case cases[] = {
        {"new Intl.NumberFormat().format('12,5')", "12,5"},
        {"new Intl.NumberFormat('de-DE').format(1234.5)", "1.234,5"},
        {"new Intl.NumberFormat('de').format(1234.5)", "1.234,5"},
        {"new Intl.NumberFormat().format(1234.5)", "1,234.5"},
        {"new Intl.NumberFormat('en').format(0.1 + 0.2)", "0.30000000000000004"},
        {"new Intl.NumberFormat('en').format(12345678901234567890n)", "12,345,678,901,234,567,890"},
        {"new Intl.NumberFormat('en').format(-Infinity) + new Intl.NumberFormat('en').format(NaN)",
         "-\u221eNaN"},
        {"new Intl.NumberFormat('en').format(true)", "true"},
        {"new Intl.NumberFormat('en-US', {style: 'currency'}).format(1112.5)", "$1,112.50"},
        {"new Intl.NumberFormat('de', {style: 'currency'}).format(1112.5)", "1.112,50\u00a0\u20ac"},
        {"Intl.NumberFormat.prototype.format.call({}, 2)", "2"},
        {"Intl.NumberFormat('en')", "throw TypeError: must be called with new"},
        {"Intl.DateTimeFormat('en')", "throw TypeError: must be called with new"},
        {"Object.prototype.toString.call(new Intl.NumberFormat())", "[object NumberFormat]"},
        {"Object.prototype.toString.call(new Intl.DateTimeFormat())", "[object DateTimeFormat]"},
        {"Object.prototype.toString.call(new Intl.Collator())", "[object Collator]"},
        {"Intl.NumberFormat.length + ' ' + Intl.NumberFormat.prototype.format.length", "2 1"},
        {"Object.keys(Intl).length + ' ' + (Intl.Collator.prototype.constructor === Intl.Collator)",
         "0 true"},
        // a throwing option getter ends the construction with its exception
        {"new Intl.NumberFormat('en', {get style() { throw new Error('no style') }})",
         "throw Error: no style"},
        {"class F extends Intl.NumberFormat {}; new F().format(3) + (new F() instanceof F)",
         "3true"},
    };
    run_all(cases);
}

TEST_F(intl, date_time_format_styles_in_utc) {
    // The expected date and time come straight from the formatter at the epoch, and the script
    // results further down are compared with these two strings.
    std::string date =
        s(tool::format_date(tool::ustring(u"en-US"), epoch, tool::ustring(u"short")));
    std::string time =
        s(tool::format_time(tool::ustring(u"en-US"), epoch, tool::ustring(u"short")));
    // Pins one side to a literal, so that the comparisons below cannot pass with both sides empty
    // or equally wrong.
    EXPECT_EQ(date, "1/1/70");
    // Without a style the text is empty. 8.64e15 is the last millisecond a script Date can hold,
    // yet it is expected to read as invalid, like NaN. The German case takes 23:00 UTC on 4 March:
    // read in a zone east of UTC it would already be the 5th, so "04.03.2024" shows that UTC is
    // used.
    static const script_case cases[] = {
        {"new Intl.DateTimeFormat('en').format(new Date())", ""},
        {"new Intl.DateTimeFormat('en').format(5)", "throw TypeError: Date expected"},
        {"new Intl.DateTimeFormat('en').format()", "throw TypeError: Date expected"},
        {"new Intl.DateTimeFormat('en', {dateStyle: 'short'}).format(new Date(NaN))",
         "Invalid Date"},
        {"new Intl.DateTimeFormat('en', {dateStyle: 'short'}).format(new Date(8.64e15))",
         "Invalid Date"},
        {"Intl.DateTimeFormat.prototype.format.call({}, new Date())",
         "throw TypeError: DateTimeFormat instance required"},
        {"new Intl.DateTimeFormat('de', {dateStyle: 'long'}).format(new Date(Date.UTC(2024, 2, 4, "
         "23)))",
         "04.03.2024"},
    };
    run_all(cases);
    // With both styles the date comes first, then one space, then the time.
    EXPECT_EQ(run("new Intl.DateTimeFormat('en-US', {dateStyle: 'short', timeStyle: "
                  "'short'}).format(new Date(0))"),
              date + " " + time);
    EXPECT_EQ(run("new Intl.DateTimeFormat('en-US', {timeStyle: 'short'}).format(new Date(0))"),
              time);
}

TEST_F(intl, month_view_asks_the_calendar_and_calls_the_day_functions) {
    month_views = 0;
    // The script declares calls with var so that the next run can read it. dayClass returns text
    // only for day 2, and the numbers from dayContent (10, 20, 30) are turned into text.
    EXPECT_EQ(
        run("var calls = []; new Intl.DateTimeFormat('fr').monthView(2024, 0, {"
            "  today: new Date(Date.UTC(2024, 0, 5)), firstDayOfWeek: 1, showMonth: false, "
            "showYear: 1,"
            "  dayClass(d, m, y) { calls.push([d, m, y].join()); return d == 2 ? 'odd' : '' },"
            "  dayContent: d => d * 10 })"),
        "[|10][odd|20][|30]");
    // Months count from 0 in script and from 1 in the view: the 0 passed in reaches the calendar
    // as 1 and must come back to dayClass as 0.
    EXPECT_EQ(run("calls.join(' ')"), "1,0,2024 2,0,2024 3,0,2024");
    EXPECT_EQ(asked.year, 2024);
    EXPECT_EQ(asked.month, 1);
    // Packs the three fields into one number: 2024 * 10000 + 1 * 100 + 5. The date is midnight
    // UTC, which is still 4 January in zones west of it, so the fields are expected in UTC.
    EXPECT_EQ(asked.today_year * 10000 + asked.today_month * 100 + asked.today_day, 20240105);
    EXPECT_EQ(s(asked.lang), "fr");
    EXPECT_EQ(asked.first_day_of_week, 1);
    // Options left out must keep their markers, so the calendar can tell "not given" from a real
    // value.
    EXPECT_EQ(asked.day_of_week_length, html::month_html_view_params::not_given);
    EXPECT_EQ(asked.show_week_days, html::month_html_view_params::unset);
    // The show options have three states: false arrives as 0, a true value as 1, and one left out
    // as unset.
    EXPECT_EQ(asked.show_month, 0);
    EXPECT_EQ(asked.show_year, 1);

    // No options, and not a DateTimeFormat: the view's language, nothing given.
    EXPECT_EQ(run("Intl.DateTimeFormat.prototype.monthView.call({}, 1999, 11)"), "[|][|][|]");
    // Script month 11 is December, so 1999 * 100 + 12.
    EXPECT_EQ(asked.year * 100 + asked.month, 199912);
    EXPECT_EQ(asked.today_day, html::month_html_view_params::not_given);
    EXPECT_FALSE(asked_day_class);
    EXPECT_EQ(s(asked.lang), "en-us");
    // Year and month convert as integers do in every class: text is read as
    // a number, and only a value that cannot convert fails.
    EXPECT_EQ(run("Intl.DateTimeFormat.prototype.monthView.call({}, '2001', '4')"), "[|][|][|]");
    // The text '4' becomes 4 and then, counted from 1, 5: 2001 * 100 + 5.
    EXPECT_EQ(asked.year * 100 + asked.month, 200105);

    // The fake calendar goes on to days 2 and 3 after the exception of day 1, so it is the wrapper
    // around dayClass that must stop calling the script; calls then holds just "1". A failed
    // conversion of year or month gives the TypeError, even in place of the exception thrown by
    // valueOf.
    static const script_case errors[] = {
        {"calls = []; new Intl.DateTimeFormat().monthView(2024, 0, {"
         "  dayClass(d) { calls.push(d); throw new Error('bad day') } })",
         "throw Error: bad day"},
        {"calls.join()", "1"}, // no day after the failure
        {"new Intl.DateTimeFormat().monthView(Symbol(), 0)", "throw TypeError: int expected"},
        {"new Intl.DateTimeFormat().monthView(2024, {valueOf() { throw new Error('mine'); }})",
         "throw TypeError: int expected"},
    };
    run_all(errors);
    // Two good views, one with text arguments and the one whose dayClass threw make 4. The two
    // failed conversions must end before the calendar is asked.
    EXPECT_EQ(month_views, 4);
}

TEST_F(intl, collator_orders_by_sensitivity) {
    // 'base' ignores case and accents, 'accent' ignores case alone, 'case' ignores accents alone,
    // and an unknown word still tells 'a' from 'A', as with no option. Missing arguments compare
    // as equal. The sort gives a, ä, b, C, where plain code unit order would put C first and ä
    // last. The first case declares base for the two after it, so their order matters.
    static const script_case cases[] = {
        // without new and without a language: the view's language
        {"var base = Intl.Collator({sensitivity: 'base'}); base.compare('a', 'A')", "0"},
        {"base.compare('a', 'b') < 0", "true"},
        {"base.compare('\u00e9', 'e')", "0"},
        {"new Intl.Collator('en').compare('a', 'A') != 0", "true"},
        {"new Intl.Collator('en', {sensitivity: 'accent'}).compare('\u00e9', 'e') != 0", "true"},
        {"new Intl.Collator('en', {sensitivity: 'accent'}).compare('a', 'A')", "0"},
        {"new Intl.Collator('en', {sensitivity: 'case'}).compare('a', 'A') != 0", "true"},
        {"new Intl.Collator('en', {sensitivity: 'case'}).compare('\u00e9', 'e')", "0"},
        {"new Intl.Collator('en', {sensitivity: 'bogus'}).compare('a', 'A') != 0", "true"},
        {"Intl.Collator('de', {sensitivity: 'base'}).compare('\u00e4', 'a')", "0"},
        {"new Intl.Collator('en').compare() + new Intl.Collator('en').compare('', '')", "0"},
        {"var c = new Intl.Collator('en'); ['b', 'C', '\u00e4', 'a'].sort((x, y) => c.compare(x, "
         "y)).join()",
         "a,\u00e4,b,C"},
        {"Intl.Collator.prototype.compare.call({})", "throw TypeError: Collator instance required"},
        {"Intl.Collator.prototype.compare.call(new Intl.NumberFormat())",
         "throw TypeError: Collator instance required"},
    };
    run_all(cases);
}

TEST_F(intl, number_to_locale_string_writes_the_language_and_precision) {
    // maximumFractionDigits also acts as the minimum here: 2 with two digits is "2.00". Halves
    // round away from zero, so 2.5 gives 3 where rounding to even would give 2. An undefined
    // language falls back to the document's, and null digits count as not given. A named currency
    // wins over the language's own: 'en' with EUR shows the euro sign.
    static const script_case cases[] = {
        // The document says lang="de".
        {"(1234.5).toLocaleString()", "1.234,5"},
        {"(1234.5).toLocaleString('en-US')", "1,234.5"},
        {"(1/3).toLocaleString('en')", "0.3333333333333333"},
        {"(5).toLocaleString('en')", "5"},
        {"(1.5).toLocaleString('en', {maximumFractionDigits: 0})", "2"},
        {"(2.5).toLocaleString('en', {maximumFractionDigits: 0})", "3"},
        {"(2).toLocaleString('en', {maximumFractionDigits: 2})", "2.00"},
        {"(2).toLocaleString(undefined, {maximumFractionDigits: 2})", "2,00"},
        {"(2).toLocaleString(null, {maximumFractionDigits: null})", "2"},
        {"(-1.234).toLocaleString('en', {maximumFractionDigits: 2})", "-1.23"},
        {"(1112.5).toLocaleString('en-US', {style: 'currency'})", "$1,112.50"},
        {"(1112.5).toLocaleString('de-DE', {style: 'currency'})", "1.112,50\u00a0\u20ac"},
        {"(3.5).toLocaleString('en', {style: 'currency', currency: 'EUR'})", "\u20ac3.50"},
        {"(3.5).toLocaleString('en', {style: 'currency', maximumFractionDigits: 0})", "$4"},
        {"Number.prototype.toLocaleString.call(Symbol())", "throw TypeError: number expected"},
        {"Number.prototype.toLocaleString.length", "0"},
    };
    run_all(cases);
}

TEST_F(intl, date_locale_methods_in_utc_and_the_documents_language) {
    // Builds expected texts with the native formatter from the same instant, so the script methods
    // are checked for the form and parts they choose, not for ICU's wording.
    auto standard = [](bool long_form, unsigned parts, const char16_t* lang) {
        return s(
            epoch.default_format(long_form, tool::date_time::PARTS(parts), tool::ustring(lang)));
    };
    std::string long_en = standard(true, 3, u"en-US");
    // rfind from position 0 can match only at the start, so this pins the date and leaves the time
    // after it free.
    EXPECT_EQ(long_en.rfind("January 1, 1970", 0), 0u) << long_en;
    EXPECT_EQ(run("new Date(0).toLocaleString('en-US', {timeZone: 'UTC'})"), long_en);
    // 'full' gives the same long form as no style at all.
    EXPECT_EQ(run("new Date(0).toLocaleString('en-US', {timeZone: 'UTC', dateStyle: 'full'})"),
              long_en);
    EXPECT_EQ(run("new Date(0).toLocaleString('en-US', {timeZone: 'UTC', dateStyle: 'short'})"),
              standard(false, 3, u"en-US"));
    // A timeStyle alone does not drop the date: the result is the same short form, date included,
    // as with dateStyle 'short'.
    EXPECT_EQ(run("new Date(0).toLocaleString('en-US', {timeZone: 'UTC', timeStyle: 'medium'})"),
              standard(false, 3, u"en-US"));
    // The document says lang="de".
    EXPECT_EQ(run("new Date(0).toLocaleDateString({timeZone: 'UTC'})"), "1. Januar 1970");
    EXPECT_EQ(run("new Date(0).toLocaleDateString(undefined, {timeZone: 'UTC'})"),
              "1. Januar 1970");
    // The language is looked up at the call, not kept from loading, so a changed attribute takes
    // effect at once. It stays changed for the rest of this test, which is why the later calls
    // name their language.
    EXPECT_EQ(run("document.setAttribute('lang', 'en-US'); new "
                  "Date(0).toLocaleDateString({timeZone: 'UTC'})"),
              "January 1, 1970");
    EXPECT_EQ(run("new Date(0).toLocaleTimeString('en-GB', {timeZone: 'UTC'})"), "00:00:00");
    // A format pattern replaces the standard form; the language still supplies the weekday's name.
    EXPECT_EQ(
        run("new Date(0).toLocaleDateString('en', {timeZone: 'UTC', format: 'yyyy-MM-dd EEEE'})"),
        "1970-01-01 Thursday");

    // An invalid date wins over a given pattern. -8.64e15 is the earliest millisecond a script
    // Date can hold and is expected to read as invalid too. Both lengths are 0, and so is their
    // sum.
    static const script_case invalid[] = {
        {"new Date(NaN).toLocaleString()", "Invalid Date"},
        {"new Date(NaN).toLocaleDateString('en')", "Invalid Date"},
        {"new Date(NaN).toLocaleTimeString('en', {format: 'HH:mm'})", "Invalid Date"},
        {"new Date(-8.64e15).toLocaleString('en')", "Invalid Date"},
        {"Date.prototype.toLocaleString.length + Date.prototype.toLocaleTimeString.length", "0"},
    };
    run_all(invalid);
}

// An undefined or null language leaves the options in the second place: the
// UTC asked for holds on a machine in another zone.
TEST_F(intl, date_options_follow_an_undefined_language) {
    // In January 1970 New York was five hours behind UTC, so the epoch is 19:00 on 31 December
    // 1969 there. Options that got lost would show as the wrong day; the case without a timeZone
    // proves that the zone is in force.
    zone_scope zone("America/New_York");
    static const script_case cases[] = {
        {"new Date(0).toLocaleDateString(undefined, {timeZone: 'UTC'})", "1. Januar 1970"},
        {"new Date(0).toLocaleDateString(null, {timeZone: 'UTC'})", "1. Januar 1970"},
        {"new Date(0).toLocaleDateString({timeZone: 'UTC'})", "1. Januar 1970"},
        {"new Date(0).toLocaleDateString('de', {timeZone: 'UTC'})", "1. Januar 1970"},
        {"new Date(0).toLocaleDateString('de')", "31. Dezember 1969"}, // the local zone
        {"new Date(0).toLocaleTimeString(undefined, {timeZone: 'UTC', format: 'HH:mm'})", "00:00"},
    };
    run_all(cases);
}

TEST_F(intl, date_locale_methods_show_local_wall_time) {
    // 2021-03-04 05:06:07 UTC, in the machine's zone, whatever it is.
    const double ms = 1614834367000.0;
    // Ticks are 100 nanoseconds, 10,000 to the millisecond. The cast comes before the product, so
    // the multiplication is done in whole numbers, and the result of about 1.6e16 fits easily.
    tool::date_time local(tool::date_time::UNIX_EPOCH_TICKS + (long long)ms * 10000, 0);
    // Must come before fields(), so that the parts read are local wall time and not UTC.
    local.to_local();
    tool::date_time::datetime_s f = local.fields();
    char hhmm[16], stamp[32];
    // Zero padding matches the HH and mm of the script's pattern: 5 hours 6 minutes is "05:06".
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", f.hours, f.minutes);
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d", f.year, f.month, f.day, f.hours,
                  f.minutes);
    EXPECT_EQ(run("new Date(1614834367000).toLocaleTimeString('en', {format: 'HH:mm'})"), hhmm);
    EXPECT_EQ(run("new Date(1614834367000).toLocaleString('en', {format: 'yyyy-MM-dd HH:mm'})"),
              stamp);
    // With neither pattern nor style the date method writes the long form, date part only, in the
    // local zone.
    EXPECT_EQ(run("new Date(1614834367000).toLocaleDateString('en-US')"),
              s(local.default_format(true, tool::date_time::DT_HAS_DATE, tool::ustring(u"en-US"))));
}

// Figures for the report: microseconds per call and the time to sort 10,000
// words (under the test build's sanitizers, so upper bounds).
TEST_F(intl, figures) {
    // Each script must end in 'ok', so one that throws or goes wrong fails the test instead of
    // giving a meaningless time. The measured span includes compiling the script and the
    // comparison.
    auto time_ms = [&](const char* src) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(run(src), "ok") << src;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    // With 1,000 calls, the total in milliseconds is also the microseconds per call, so f is
    // printed undivided.
    double f = time_ms(
        "var f = new Intl.DateTimeFormat('en-US', {dateStyle: 'short', timeStyle: 'short'}),"
        " d = new Date(0); for (let i = 0; i < 1000; ++i) f.format(d); 'ok'");
    // 10,000 calls, so the total is divided by 10 for microseconds per call. Adding 0.5 gives each
    // number a fraction to write.
    double n = time_ms("for (let i = 0; i < 10000; ++i) (i + 0.5).toLocaleString(); 'ok'");
    // The collator is declared with var because the sort below uses it again.
    double c = time_ms("var c = new Intl.Collator('en'); for (let i = 0; i < 10000; ++i) "
                       "c.compare('apple', 'Apples');"
                       " 'ok'");
    // 10007 is prime, so the products leave 10,000 different remainders: the words are distinct
    // and in scattered order, yet the same on each run. 'w0' comes from i = 0 and must sort first,
    // as no other word has a 0 right after the w.
    double sort = time_ms(
        "var words = []; for (let i = 0; i < 10000; ++i) words.push('w' + ((i * 7919) % 10007));"
        " words.sort((a, b) => c.compare(a, b)); words[0] == 'w0' ? 'ok' : words[0]");
    // The times are only printed; no limit is checked, so a slow machine does not fail the test.
    std::printf("figures: DateTimeFormat.format %.1f us, Number toLocaleString %.1f us, "
                "Collator.compare %.2f us, "
                "sort of 10,000 words %.1f ms\n",
                f, n / 10, c / 10, sort);
}

} // namespace
} // namespace xdomjs_test
