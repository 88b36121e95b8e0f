/*
 * Checks the locale-dependent side of date_time: week days, date and time patterns, default
 * formats, and the order and markers a locale uses. Results come back as UTF-16, and s() turns
 * them into narrow text for comparing.
 */
#include <gtest/gtest.h>
#include <climits>
#include "tool/date_time.h"
#include "tool/test_files.h"

using namespace tool;

namespace {
std::string s(const ustring& v) { return test::text(v.chars()); }
} // namespace

TEST(date_time_locale, forwards_the_instant_and_the_locale) {
    // Week days count from Monday as 0, so 6 is Sunday.
    EXPECT_EQ(date_time::first_day_of_week(ustring(u"en-US")), 6);
    EXPECT_EQ(date_time::first_day_of_week(ustring(u"de-DE")), 0);
    EXPECT_EQ(s(date_time::week_day_name(0, 5, ustring(u"en-US"))), "Monday");

    // The pattern shows the UTC wall time, whatever zone the value is in.
    date_time utc(2021, 3, 4, 5, 6, 7, 250);
    EXPECT_EQ(s(utc.locale_format(u"yyyy-MM-dd HH:mm:ss.SSS", ustring(u"en-US"))), "2021-03-04 05:06:07.250");
    date_time shifted = utc;
    shifted.to_timezone(time_zone_shift(true, 2, 0));
    EXPECT_EQ(s(shifted.locale_format(u"HH:mm", ustring(u"en-US"))), "05:06");
    EXPECT_EQ(s(utc.default_format(false, date_time::PARTS(date_time::DT_HAS_DATE | date_time::DT_HAS_TIME),
                                   ustring(u"en-GB"))),
              "04/03/2021, 05:06");

    // The starting values differ from the German ones, so the call must overwrite both to pass.
    auto order = date_time::DF_MDY;
    char16_t sep = 0;
    date_time::date_format(order, sep, ustring(u"de-DE"));
    EXPECT_EQ(order, date_time::DF_DMY);
    EXPECT_EQ(sep, u'.');
    auto hours = date_time::TF_12H;
    auto pos = date_time::TF_MARKER_AFTER;
    ustring am, pm;
    date_time::time_format(hours, pos, am, pm, ustring(u"en-US"));
    EXPECT_EQ(s(pm), "PM");
}

TEST(date_time_locale, tick_counts_at_the_ends_of_their_range) {
    const long long hour = 3600 * date_time::TICKS_PER_SECOND;
    // The shifts are paired with the ends so that subtracting one, the step from zone time to UTC,
    // would leave the 64-bit range. Nothing is compared: the calls only have to return.
    for (date_time far : {date_time(LLONG_MIN, hour), date_time(LLONG_MAX, -hour), date_time(LLONG_MIN, 0)}) {
        far.locale_format(u"yyyy-MM-dd", ustring(u"en-US"));
        far.default_format(false, date_time::DT_HAS_DATE, ustring(u"en-US"));
    }
}
