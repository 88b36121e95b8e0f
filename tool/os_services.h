#pragma once
// The operating-system services that the utility library reaches through the
// platform layer: the executable's path, the user's language, opening a file by
// a UTF-16 path, and the locale's date and time texts (ICU stands behind them).
// A locale name is handed over unchanged; one that ICU cannot resolve gives the
// documented fallback of each function. They are defined in
// osx/os_services.cpp, which builds into the utility library.
#include <functional>
#include "tool/date_time.h"
#include "tool/string.h"

// The full path of the running executable.
tool::ustring osx_get_exe_path();

// Opens a file named by a UTF-16 path (converted to the file system's UTF-8,
// at most 2048 bytes) with open(2) flags and mode; -1 with errno on failure.
int wopen(const char16_t* path, int flags, int mode);

// The instant (seconds since 1970 UTC) in UTC wall time, formatted with an LDML
// date pattern ("yyyy-MM-dd", "EEEE d MMMM"); a null pattern counts as empty.
tool::ustring osx_date_format(tool::wchars locale, double seconds, const char16_t* pattern);
// The locale's standard text of the instant: the date (long or short style)
// when `parts` has DT_HAS_DATE, the time (medium or short) when it has
// DT_HAS_TIME; in UTC or in the system's local zone.
tool::ustring osx_date_tostring(tool::wchars locale, double seconds, bool long_form, tool::date_time::PARTS parts,
                                bool utc);
// The name of `day` (0 Monday ... 6 Sunday): narrow for forms below 3,
// abbreviated for 3 and 4, full from 5 on.
tool::ustring osx_week_day_name(tool::wchars locale, int day, int form);
// The first day of the week, 0 Monday ... 6 Sunday; 1 for a locale that does
// not resolve.
int osx_first_day_of_week(tool::wchars locale);
// The order of day, month and year in the locale's short numeric date and the
// separator between them; DF_MDY and '/' when the locale does not resolve.
void osx_locale_date_format(tool::wchars locale, tool::date_time::date_format_order& order, char16_t& separator);
// Whether the locale's clock has 12 or 24 hours, where its AM/PM marker stands,
// and the two markers; TF_12H and TF_MARKER_AFTER (markers unchanged) when the
// locale does not resolve.
void osx_locale_time_format(tool::wchars locale, tool::date_time::time_format_hours& hours,
                            tool::date_time::time_format_marker_pos& position, tool::ustring& am,
                            tool::ustring& pm);

// The name of the month (0 January ... 11 December); empty for another
// number or a locale that does not resolve.
tool::ustring osx_month_name(tool::wchars locale, int month);
// The host name as the machine name shows it: cut before its last ".local".
tool::ustring osx_machine_name(tool::chars host);
// The user's login name, from the password database.
tool::ustring osx_user_name();
// "Linux" and the kernel release ("Linux 6.1.0-18-amd64").
tool::ustring osx_os_name();

namespace tool::async {
class dispatch;
}

namespace tool {
// Runs `f` on the task queue's thread: with `wait` returns once it ran (at
// once when the caller is that thread), else queues it. Always true.
bool exec_async(async::dispatch* queue, std::function<bool()> f, bool wait);
// The calling thread's task queue.
async::dispatch* get_current_dispatch_queue();
} // namespace tool

namespace tool::environment {
// The preferred language from LC_ALL, LC_MESSAGES or LANG ('de_AT.UTF-8' gives
// 'de' and 'AT'; an unset or "C" locale gives 'en' and no country). Always true.
bool get_lang_country(ustring& lang, ustring& country, bool for_ui);
} // namespace tool::environment
