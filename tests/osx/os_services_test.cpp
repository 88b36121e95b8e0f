/*
 * Checks the platform service functions for dates, locales, files, system names and cross-thread
 * calls against literal results. The expected strings assume a Linux machine whose date functions
 * report the fixed instant in UTC. Most tests pair known locales with the unknown "qq-ZZ", because
 * each service has its own answer for that: empty text, a default value, or outputs left
 * untouched. The last test uses the calling thread's dispatch queue and a second thread to tell
 * queued work from work run at once.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <thread>
#include "tool/async/dispatch.h"
#include "tool/environment.h"
#include "tool/os_services.h"

using namespace tool;

namespace {
// Builds the result from pointer and length, so an embedded zero would not cut it short. The named
// temporary u has to live until the copy is made, since c_str() points into it.
std::string s(const ustring& v) {
    string u(v);
    return std::string(u.c_str(), u.length());
}
// 2021-03-04 05:06:07 UTC, a Thursday.
const double instant = 1614834367.0;
} // namespace

TEST(os_services, date_format) {
    EXPECT_EQ(s(osx_date_format(u"en-US", instant, u"yyyy-MM-dd HH:mm:ss EEEE")), "2021-03-04 05:06:07 Thursday");
    EXPECT_EQ(s(osx_date_format(u"de-DE", instant, u"EEEE, d. MMMM")), "Donnerstag, 4. März");
    EXPECT_EQ(s(osx_date_format(u"en-US", instant, nullptr)), "");
    EXPECT_EQ(s(osx_date_format(u"qq-ZZ", instant, u"yyyy")), "");
    EXPECT_EQ(s(osx_date_tostring(u"en-US", instant, false, date_time::DT_HAS_DATE, true)), "3/4/21");
    EXPECT_EQ(s(osx_date_tostring(u"en-US", instant, true, date_time::DT_HAS_DATE, true)), "March 4, 2021");
    std::string t = s(osx_date_tostring(u"en-GB", instant, true, date_time::DT_HAS_TIME, true));
    EXPECT_EQ(t, "05:06:07");
    EXPECT_EQ(s(osx_date_tostring(u"en-US", instant, true, date_time::PARTS(0), true)), "");
}

TEST(os_services, week_days) {
    // Days count from Monday as 0, so 6 is Sunday for en-US and 0 is Monday for de-DE. The unknown
    // locale yields 1, not 0.
    EXPECT_EQ(osx_first_day_of_week(u"en-US"), 6);
    EXPECT_EQ(osx_first_day_of_week(u"de-DE"), 0);
    EXPECT_EQ(osx_first_day_of_week(u"qq-ZZ"), 1);
    EXPECT_EQ(s(osx_week_day_name(u"en-US", 0, 5)), "Monday");
    EXPECT_EQ(s(osx_week_day_name(u"en-US", 6, 3)), "Sun");
    // The last argument sets the length: 5 gives the full name, 3 a short one and 0 a single
    // letter. Index 2 is Wednesday, hence "W".
    EXPECT_EQ(s(osx_week_day_name(u"en-US", 2, 0)), "W");
    EXPECT_EQ(s(osx_week_day_name(u"de-DE", 6, 5)), "Sonntag");
    EXPECT_EQ(s(osx_week_day_name(u"en-US", 7, 5)), "");
}

TEST(os_services, date_and_time_format) {
    static const struct {
        const char16_t* locale;
        date_time::date_format_order order;
        char16_t separator;
    } dates[] = {
        {u"en-US", date_time::DF_MDY, u'/'},
        {u"de-DE", date_time::DF_DMY, u'.'},
        {u"ja-JP", date_time::DF_YMD, u'/'},
        {u"qq-ZZ", date_time::DF_MDY, u'/'},
    };
    for (const auto& d : dates) {
        auto order = date_time::DF_YMD;
        char16_t sep = 0;
        osx_locale_date_format(d.locale, order, sep);
        EXPECT_EQ(order, d.order) << s(ustring(d.locale));
        EXPECT_EQ(sep, d.separator) << s(ustring(d.locale));
    }

    // Both start values are the opposite of what en-US expects, so the checks pass only if the
    // call writes them. The variables are then reused: de-DE has to turn 12H back to 24H, and
    // ko-KR has to turn it round again.
    auto hours = date_time::TF_24H;
    auto pos = date_time::TF_MARKER_BEFORE;
    ustring am, pm;
    osx_locale_time_format(u"en-US", hours, pos, am, pm);
    EXPECT_EQ(hours, date_time::TF_12H);
    EXPECT_EQ(pos, date_time::TF_MARKER_AFTER);
    EXPECT_EQ(s(am), "AM");
    EXPECT_EQ(s(pm), "PM");
    osx_locale_time_format(u"de-DE", hours, pos, am, pm);
    EXPECT_EQ(hours, date_time::TF_24H);
    osx_locale_time_format(u"ko-KR", hours, pos, am, pm);
    EXPECT_EQ(hours, date_time::TF_12H);
    EXPECT_EQ(pos, date_time::TF_MARKER_BEFORE);
    // One string serves as both outputs, so a write to either the AM or the PM text would show.
    ustring keep(u"keep");
    osx_locale_time_format(u"qq-ZZ", hours, pos, keep, keep);
    EXPECT_EQ(s(keep), "keep");
}

TEST(os_services, files_and_process) {
    std::string exe = s(osx_get_exe_path());
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "tool_tests");
    int fd = wopen(u"/proc/self/exe", O_RDONLY, 0);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    EXPECT_EQ(wopen(u"/no/such/file", O_RDONLY, 0), -1);
    std::u16string long_path(3000, u'a');
    EXPECT_EQ(wopen(long_path.c_str(), O_RDONLY, 0), -1);
}

TEST(os_services, system_names_and_folders) {
    EXPECT_EQ(s(osx_machine_name(chars("box.local"))), "box");
    // Only the final ".local" is cut; the one in the middle stays.
    EXPECT_EQ(s(osx_machine_name(chars("a.local.lan.local"))), "a.local.lan");
    EXPECT_EQ(s(osx_machine_name(chars("box.lan"))), "box.lan");
    EXPECT_FALSE(environment::user_name().is_empty());
    std::string os = environment::get_os_version_name();
    EXPECT_EQ(os.substr(0, 6), "Linux ");
    EXPECT_EQ(environment::get_os_version(), 512);

    EXPECT_EQ(s(get_standard_dir(SD_ROOT)), "/");
    EXPECT_EQ(s(get_standard_dir(SD_UNKNOWN)), s(get_standard_dir(SD_APPLICATIONS)));
    EXPECT_EQ(s(get_standard_dir(SD_APPLICATIONS)), "/usr/share/applications");
    EXPECT_FALSE(get_standard_dir(SD_HOME).is_empty());
    EXPECT_FALSE(get_standard_dir(SD_APPDATA).is_empty());
}

TEST(os_services, month_names) {
    EXPECT_EQ(s(osx_month_name(u"en", 0)), "January");
    EXPECT_EQ(s(osx_month_name(u"de-DE", 2)), "März");
    EXPECT_EQ(s(osx_month_name(u"en", 12)), "");
    EXPECT_EQ(s(osx_month_name(u"qq-ZZ", 0)), "");
}

TEST(os_services, exec_async_runs_on_the_queue_thread) {
    async::dispatch* main = get_current_dispatch_queue();
    std::thread::id ran_on;
    // Posts without waiting, so the worker can finish while the job is still queued. Joining first
    // makes the read of ran_on free of races.
    std::thread t([&] { exec_async(main, [&] { ran_on = std::this_thread::get_id(); return true; }, false); });
    t.join();
    EXPECT_EQ(ran_on, std::thread::id()); // queued, not run yet
    main->run_posted();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    bool waited = false;
    // Waiting on the queue's own thread has to run the job directly; if it were queued, nothing
    // would be left to drain the queue. The lambda returns the assigned true, which becomes the
    // call's result.
    EXPECT_TRUE(exec_async(main, [&] { return waited = true; }, true)); // on its own thread: at once
    EXPECT_TRUE(waited);
}
