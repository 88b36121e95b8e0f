/*
 * Answers the program's questions about the user, the machine, standard directories and locale
 * conventions from Linux calls, environment variables, GLib and ICU. The locale functions share
 * one path: icu_locale turns a name into an ICU id, an ICU object is opened for that id, and
 * icu_text fetches its text whatever the length. A locale that cannot be resolved ends the call
 * early, with an empty text or with defaults set beforehand. Small owner structs close the ICU
 * formatters and pattern generators on each way out.
 */
#include "tool/os_services.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>
#include <glib.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include "tool/array.h"
#include "tool/async/dispatch.h"
#include "tool/environment.h"
#include "tool/utf8.h"

tool::ustring osx_get_exe_path() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink adds no terminating zero and cuts a long path silently, so a result that fills the
    // whole buffer is refused as possibly cut.
    if (n <= 0 || size_t(n) >= sizeof buf) return tool::ustring();
    return tool::ustring(tool::chars(buf, size_t(n)));
}

int wopen(const char16_t* path, int flags, int mode) {
    tool::wchars name(path);
    // Fails the way open() does, with errno set and -1 returned, so callers need only one kind of
    // error check.
    if (name.is_empty()) return errno = ENOENT, -1;
    unsigned char buf[2048];
    // The >= keeps one byte for the terminating zero: 2047 encoded bytes still fit, 2048 do not.
    if (tool::u8::encoded_length(name) >= sizeof buf) return errno = ENAMETOOLONG, -1;
    tool::u8::encode(name, buf);
    buf[tool::u8::encoded_length(name)] = 0;
    // O_CLOEXEC is added to the caller's flags so that the descriptor does not leak into programs
    // started later.
    return ::open(reinterpret_cast<const char*>(buf), flags | O_CLOEXEC, mode);
}

tool::ustring osx_machine_name(tool::chars host) {
    // Everything from the last \".local\" on is dropped: \"studio.local\" becomes \"studio\", and
    // a name without it stays whole.
    int cut = host.last_index_of(tool::chars(".local"));
    if (cut >= 0) host = host.sub(0, size_t(cut));
    return tool::ustring(host);
}

tool::ustring osx_user_name() {
    char buf[4096];
    struct passwd pw, *found = nullptr;
    // A user without an entry is no error for getpwuid_r: it returns 0 and leaves `found` null,
    // hence both tests. The name lies in buf, so it has to be converted before this function
    // returns.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name) return {};
    return tool::ustring(tool::chars(found->pw_name));
}

tool::ustring osx_os_name() {
    struct utsname u;
    if (uname(&u) != 0) return tool::ustring(tool::chars("Linux"));
    return tool::ustring(tool::chars("Linux ")) + tool::ustring(tool::chars(u.release));
}

namespace tool {

ustring get_standard_dir(int which) {
    // GLib answers null for a user directory that is not configured, which becomes an empty text
    // here. The strings belong to GLib and must not be freed.
    auto text = [](const char* path) { return path ? ustring(chars(path)) : ustring(); };
    auto xdg = [&](GUserDirectory d) { return text(g_get_user_special_dir(d)); };
    switch (which) {
    case SD_APPDATA: return text(g_get_user_data_dir()); // $XDG_DATA_HOME or ~/.local/share
    case SD_HOME: return text(g_get_home_dir());
    case SD_DESKTOP: return xdg(G_USER_DIRECTORY_DESKTOP);
    case SD_DOWNLOADS: return xdg(G_USER_DIRECTORY_DOWNLOAD);
    case SD_DOCUMENTS: return xdg(G_USER_DIRECTORY_DOCUMENTS);
    case SD_MUSIC: return xdg(G_USER_DIRECTORY_MUSIC);
    case SD_VIDEOS: return xdg(G_USER_DIRECTORY_VIDEOS);
    case SD_PICTURES: return xdg(G_USER_DIRECTORY_PICTURES);
    case SD_ROOT: return ustring(chars("/"));
    default: return ustring(chars("/usr/share/applications"));
    }
}

bool exec_async(async::dispatch* queue, std::function<bool()> f, bool wait) {
    if (!queue) queue = async::dispatch::local();
    // The result of f is dropped; the true returned below says nothing about how f went.
    queue->exec([f = std::move(f)] { f(); }, wait ? async::waiting::yes : async::waiting::no);
    return true;
}

async::dispatch* get_current_dispatch_queue() { return async::dispatch::local(); }

} // namespace tool

namespace tool::environment {

ustring user_name() { return osx_user_name(); }

ustring machine_name(bool) {
    char buf[256] = {0};
    // One byte less than the buffer is offered, so the last zero survives even when a long host
    // name is cut.
    if (gethostname(buf, 255) != 0) return {};
    return osx_machine_name(chars(buf));
}

int get_os_version() { return 512; }

const char* get_os_version_name() {
    // Built on the first call and kept, so the returned pointer stays valid after the call and
    // must not be freed.
    static const string name(osx_os_name());
    return name.c_str();
}

bool get_lang_country(ustring& lang, ustring& country, bool) {
    const char* env = nullptr;
    // The first variable that is set and not empty wins, in the usual POSIX order; an empty one
    // counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        env = getenv(name);
        if (env && *env) break;
    }
    chars tag(env ? env : "");
    // 'language_COUNTRY.codeset@modifier'
    for (char stop : {'.', '@'}) {
        // \"de_DE.UTF-8@euro\" loses everything from the dot on and \"de_DE@euro\" everything from
        // the at sign, and both leave \"de_DE\".
        int i = tag.index_of(stop);
        if (i >= 0) tag = tag.sub(0, size_t(i));
    }
    // Tested after the cut, so that \"C.UTF-8\" is also recognised as \"C\". These names give
    // English with an empty country.
    if (tag.is_empty() || tag == chars("C") || tag == chars("POSIX")) tag = chars("en");
    int sep = tag.index_of('_');
    if (sep < 0) sep = tag.index_of('-');
    lang = ustring(sep < 0 ? tag : tag.sub(0, size_t(sep)));
    country = ustring(sep < 0 ? chars() : tag.sub(size_t(sep) + 1));
    return true;
}

} // namespace tool::environment

// Locale texts through ICU.
namespace {

using tool::chars;
using tool::date_time;
using tool::ustring;
using tool::wchars;

// An ICU locale id for a locale name ('en-US', 'de_DE'); an empty name means
// the user's own language. Empty when ICU has no data for the locale (it would
// fall back to its default rather than resolve it).
std::string icu_locale(wchars name) {
    tool::string tag;
    if (name.is_empty()) {
        ustring lang, country;
        tool::environment::get_lang_country(lang, country, false);
        tag = tool::string(lang);
        // Joined with a hyphen, the form uloc_forLanguageTag reads.
        if (!country.is_empty()) tag += chars("-") + tool::string(country);
    } else {
        tag = tool::string(name);
    }
    char id[ULOC_FULLNAME_CAPACITY];
    UErrorCode st = U_ZERO_ERROR;
    int32_t parsed = 0;
    uloc_forLanguageTag(tag.c_str(), id, sizeof id, &parsed, &st);
    // ICU may accept only the front of a tag, so the parsed length has to match too. A name such
    // as de_DE, with an underscore, is no language tag and takes the second way through
    // uloc_canonicalize.
    if (U_FAILURE(st) || size_t(parsed) != tag.length()) {
        st = U_ZERO_ERROR;
        uloc_canonicalize(tag.c_str(), id, sizeof id, &st);
        if (U_FAILURE(st)) return std::string();
    }
    char lang[ULOC_LANG_CAPACITY];
    st = U_ZERO_ERROR;
    // An id without a language, such as one made from \"und\", is refused.
    if (uloc_getLanguage(id, lang, sizeof lang, &st) <= 0 || U_FAILURE(st)) return std::string();
    st = U_ZERO_ERROR;
    UResourceBundle* rb = ures_open(nullptr, id, &st);
    // Falling back to a parent still counts as resolved, as when German data serves an unknown
    // region of German; only the fall to the default locale is refused.
    bool resolved = U_SUCCESS(st) && st != U_USING_DEFAULT_WARNING;
    if (rb) ures_close(rb);
    return resolved ? std::string(id) : std::string();
}

// Calls fill(buffer, capacity, status) and answers the text it wrote.
template <typename F> ustring icu_text(F fill) {
    UChar buf[256];
    UErrorCode st = U_ZERO_ERROR;
    int32_t n = fill(buf, int32_t(std::size(buf)), &st);
    // On overflow ICU reports the full length, so a second call with n + 1 units has room for the
    // text and its zero. `fill` can therefore run twice and must give the same text each time.
    if (st == U_BUFFER_OVERFLOW_ERROR && n > 0) {
        tool::array<UChar> big;
        big.size(n + 1);
        // ICU functions do nothing when handed a status that already holds an error, so it is
        // cleared before the second call.
        st = U_ZERO_ERROR;
        n = fill(big.head(), n + 1, &st);
        return U_SUCCESS(st) ? ustring(wchars(big.head(), size_t(n))) : ustring();
    }
    return U_SUCCESS(st) && n > 0 ? ustring(wchars(buf, size_t(n))) : ustring();
}

// Sole owner of f: a copy would close the same formatter twice.
struct date_format {
    UDateFormat* f = nullptr;
    ~date_format() {
        if (f) udat_close(f);
    }
};

struct pattern_generator {
    UDateTimePatternGenerator* g = nullptr;
    explicit pattern_generator(const std::string& id) {
        UErrorCode st = U_ZERO_ERROR;
        g = udatpg_open(id.c_str(), &st);
        // After a failed open g is null, and best() then answers an empty pattern.
        if (U_FAILURE(st) && g) {
            udatpg_close(g);
            g = nullptr;
        }
    }
    ~pattern_generator() {
        if (g) udatpg_close(g);
    }
    ustring best(const char16_t* skeleton) const {
        if (!g) return ustring();
        return icu_text([&](UChar* b, int32_t cap, UErrorCode* st) {
            return udatpg_getBestPattern(g, skeleton, -1, b, cap, st);
        });
    }
};

const UChar utc_zone[] = u"UTC";

} // namespace

ustring osx_date_format(wchars locale, double seconds, const char16_t* pattern) {
    std::string id = icu_locale(locale);
    if (id.empty()) return ustring();
    wchars p(pattern ? pattern : u"");
    UErrorCode st = U_ZERO_ERROR;
    date_format df;
    // UDAT_PATTERN as the style makes ICU use the given pattern instead of one of the locale's
    // own.
    df.f = udat_open(UDAT_PATTERN, UDAT_PATTERN, id.c_str(), utc_zone, -1, p.start ? p.start : u"",
                     int32_t(p.length), &st);
    if (U_FAILURE(st)) return ustring();
    return icu_text([&](UChar* b, int32_t cap, UErrorCode* s) {
        // ICU dates are milliseconds since 1970, so 1.5 seconds becomes 1500.
        return udat_format(df.f, seconds * 1000.0, b, cap, nullptr, s);
    });
}

ustring osx_date_tostring(wchars locale, double seconds, bool long_form, date_time::PARTS parts, bool utc) {
    std::string id = icu_locale(locale);
    if (id.empty()) return ustring();
    // A part that was not asked for gets UDAT_NONE and is left out of the text; with neither part
    // there is nothing to format. In the long form the date is long but the time only medium.
    UDateFormatStyle date = (parts & date_time::DT_HAS_DATE) ? (long_form ? UDAT_LONG : UDAT_SHORT) : UDAT_NONE;
    UDateFormatStyle time = (parts & date_time::DT_HAS_TIME) ? (long_form ? UDAT_MEDIUM : UDAT_SHORT) : UDAT_NONE;
    if (date == UDAT_NONE && time == UDAT_NONE) return ustring();
    UErrorCode st = U_ZERO_ERROR;
    date_format df;
    // udat_open takes the time style before the date style; both have the same type, so a swap
    // would compile unnoticed. A null zone means ICU's default time zone.
    df.f = udat_open(time, date, id.c_str(), utc ? utc_zone : nullptr, -1, nullptr, 0, &st);
    if (U_FAILURE(st)) return ustring();
    return icu_text([&](UChar* b, int32_t cap, UErrorCode* s) {
        return udat_format(df.f, seconds * 1000.0, b, cap, nullptr, s);
    });
}

namespace {
// One of the locale's date symbols (month and week-day names).
ustring date_symbol(wchars locale, UDateFormatSymbolType type, int index) {
    std::string id = icu_locale(locale);
    if (id.empty()) return ustring();
    UErrorCode st = U_ZERO_ERROR;
    date_format df;
    // Opened only to read its symbols, so the styles and the zone have no effect on the answer.
    df.f = udat_open(UDAT_NONE, UDAT_SHORT, id.c_str(), utc_zone, -1, nullptr, 0, &st);
    if (U_FAILURE(st)) return ustring();
    return icu_text([&](UChar* b, int32_t cap, UErrorCode* s) { return udat_getSymbols(df.f, type, index, b, cap, s); });
}
} // namespace

ustring osx_month_name(wchars locale, int month) {
    // Months count from 0, January, as ICU's symbols do, so the index passes through unchanged.
    if (month < 0 || month > 11) return ustring();
    return date_symbol(locale, UDAT_MONTHS, month);
}

ustring osx_week_day_name(wchars locale, int day, int form) {
    // Day 0 is Monday: it maps to (0 + 1) % 7 + 1 = 2, ICU's Monday, while day 6 wraps to 1, its
    // Sunday.
    if (day < 0 || day > 6) return ustring();
    // Forms below 3 give the narrow name, 3 and 4 the short one, 5 and up the full one.
    UDateFormatSymbolType type = form < 3 ? UDAT_NARROW_WEEKDAYS : form < 5 ? UDAT_SHORT_WEEKDAYS : UDAT_WEEKDAYS;
    // ICU counts week days from 1 (Sunday).
    return date_symbol(locale, type, (day + 1) % 7 + UCAL_SUNDAY);
}

int osx_first_day_of_week(wchars locale) {
    std::string id = icu_locale(locale);
    if (id.empty()) return 1;
    UErrorCode st = U_ZERO_ERROR;
    UCalendar* cal = ucal_open(utc_zone, -1, id.c_str(), UCAL_GREGORIAN, &st);
    if (U_FAILURE(st)) {
        if (cal) ucal_close(cal);
        return 1;
    }
    int first = ucal_getAttribute(cal, UCAL_FIRST_DAY_OF_WEEK); // 1 Sunday ... 7 Saturday
    ucal_close(cal);
    // Turns ICU's count into the one osx_week_day_name uses, with Monday as 0: Monday 2 gives 0,
    // Saturday 7 gives 5 and Sunday 1 gives 6.
    return (first + 5) % 7;
}

void osx_locale_date_format(wchars locale, date_time::date_format_order& order, char16_t& separator) {
    // Set before anything can fail, so each early return below leaves month, day, year with a
    // slash.
    order = date_time::DF_MDY;
    separator = u'/';
    std::string id = icu_locale(locale);
    if (id.empty()) return;
    // The skeleton names the wanted fields and ICU puts them in the locale's order. With
    // \"dd.MM.y\" the positions are 0, 3 and 6, which means day first, and the separator is the
    // unit at 0 + 2, just past the two day letters.
    ustring f = pattern_generator(id).best(u"ddMMy");
    int d = f.index_of(u'd'), m = f.index_of(u'M'), y = f.index_of(u'y');
    if (d < 0 || m < 0 || y < 0) return;
    if (d < m && m < y) {
        order = date_time::DF_DMY;
        separator = f[size_t(d) + 2];
    } else if (y < m && m < d) {
        order = date_time::DF_YMD;
        // Here the day may end the pattern, so the separator is read in front of the month: in
        // \"y-MM-dd\" the month is at 2 and the hyphen at 1.
        separator = m > 0 ? f[size_t(m) - 1] : u'/';
    } else {
        separator = f[size_t(d) + 2];
    }
    // Other characters, such as a letter or a quote from the pattern, are replaced by the slash.
    if (separator != u'/' && separator != u'.' && separator != u'-' && separator != u' ') separator = u'/';
}

void osx_locale_time_format(wchars locale, date_time::time_format_hours& hours,
                            date_time::time_format_marker_pos& position, ustring& am, ustring& pm) {
    // Defaults for a locale that cannot be resolved; am and pm then keep what the caller put in
    // them.
    hours = date_time::TF_12H;
    position = date_time::TF_MARKER_AFTER;
    std::string id = icu_locale(locale);
    if (id.empty()) return;
    UErrorCode st = U_ZERO_ERROR;
    date_format df;
    df.f = udat_open(UDAT_SHORT, UDAT_NONE, id.c_str(), utc_zone, -1, nullptr, 0, &st);
    if (U_SUCCESS(st)) {
        am = icu_text([&](UChar* b, int32_t cap, UErrorCode* s) { return udat_getSymbols(df.f, UDAT_AM_PMS, 0, b, cap, s); });
        pm = icu_text([&](UChar* b, int32_t cap, UErrorCode* s) { return udat_getSymbols(df.f, UDAT_AM_PMS, 1, b, cap, s); });
    }
    // \"jj\" asks for the hour in the cycle the locale prefers. \"hh:mm a\" has h before a, so the
    // marker follows; \"a hh:mm\" puts it in front; \"HH:mm\" has no small h and means 24 hours.
    ustring f = pattern_generator(id).best(u"jjmm");
    int h = f.index_of(u'h'), a = f.index_of(u'a');
    if (h < 0) hours = date_time::TF_24H;
    else if (a >= 0 && a < h) position = date_time::TF_MARKER_BEFORE;
}
