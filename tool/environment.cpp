/*
 * Connects the program to its Linux process: a millisecond clock, paths relative to the
 * executable, the language in use, the start of other programs, and helpers that cut text into
 * lines or pieces. The language pair is shared state, filled on first use and touched only under
 * tool::lock(). Both ways to start a program end in spawn_reaped, which leaves a detached thread
 * waiting for the child. The chop functions take their piece off the front of the caller's text,
 * so they are called in a loop until they answer false.
 */
#include "tool/environment.h"
#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/time.h>
#include <time.h>
#include <sys/wait.h>
#include <thread>
#include "tool/os_services.h"
#include "tool/wildcard.h"
#include "tool/mutex.h"

extern char** environ;

int runtime_features = 0;

// One shared bit is enough: with runtime_features 4, a mask of 6 gives 1.
int can_use_feature(int mask) { return (runtime_features & mask) ? 1 : 0; }

tool::string get_home(const char* relative) {
    return tool::string(tool::get_home_dir(tool::ustring(tool::chars(relative ? relative : ""))));
}

int filename_match(const char* name, const char* pattern) {
    // wildcard_match reports a match as 0, which is turned into 1 here; null arguments count as
    // empty strings.
    return tool::wildcard_match(tool::chars(name ? name : ""), pattern ? pattern : "") == 0 ? 1 : 0;
}

namespace tool {

// The stopwatch behind every millisecond tick: started by its first call. It
// reads the monotonic clock, so setting the wall clock neither stalls nor
// skips timers and animations.
long long get_msec_ticks() {
    auto now_us = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
    };
    // Set once, even when threads race for the first call, and read before the second now_us(), so
    // the result is never negative.
    static const long long start = now_us();
    return (now_us() - start) / 1000;
}

long long get_ticks() { return get_msec_ticks(); }

namespace environment {

namespace {
ustring _lang, _country; // guarded by tool::lock()
}

const char* platform_name() { return "Linux"; }

bool used_lang_country(ustring& lang, ustring& country, bool for_ui) {
    critical_section guard(tool::lock());
    // The pair is kept once found, so for_ui matters only in the call that fills it. While the
    // language stays empty, each call asks again.
    if (_lang.is_empty()) get_lang_country(_lang, _country, for_ui);
    lang = _lang;
    country = _country;
    return !lang.is_empty();
}

bool set_used_lang_country(const ustring& lang, const ustring& country) {
    critical_section guard(tool::lock());
    // Storing an empty language makes the next used_lang_country look the pair up again.
    _lang = lang;
    _country = country;
    return true;
}

} // namespace environment

ustring get_home_dir(const ustring& relative, void*) {
    if (relative[0] == '/') return relative;
    ustring exe = osx_get_exe_path();
    int slash = exe.last_index_of('/');
    // The slash stays with the folder: "/opt/app/main" and "res/a" give "/opt/app/res/a".
    return ustring(exe.chars().sub(0, size_t(slash + 1))) + relative;
}

ustring get_self_path() { return osx_get_exe_path(); }

ustring real_path(const ustring& path) {
    string u8(path);
    char* resolved = realpath(u8.c_str(), nullptr);
    // realpath fails for a path that doesn't exist, among other cases; the caller then gets its
    // path back as it was.
    if (!resolved) return path;
    ustring r{chars(resolved)};
    free(resolved);
    // realpath drops a final slash, so it is put back for callers that mark folders with it. The
    // root already ends in one and gets no second.
    if (path.length() && path.chars().last() == '/' && r.chars().last() != '/') r += u'/';
    return r;
}

bool path_is_relative(wchars path) { return path.is_empty() || path[0] != '/'; }

void split_path(const char16_t* path, ustring& drive, ustring& folder, ustring& name, ustring& ext) {
    wchars p(path);
    drive.clear();
    int sep = p.last_index_of(u'/');
    // A backslash separates only when the path has no "/" at all.
    if (sep < 0) sep = p.last_index_of(u'\\');
    if (sep < 0) return;
    folder = p.sub(0, size_t(sep) + 1);
    wchars rest = p.sub(size_t(sep) + 1);
    // Searched behind the separator, so a dot in a folder's name doesn't count.
    // "/usr/lib/a.tar.gz" gives "/usr/lib/", "a.tar" and "gz".
    int dot = rest.last_index_of(u'.');
    if (dot >= 0) {
        name = rest.sub(0, size_t(dot));
        ext = rest.sub(size_t(dot) + 1);
    } else {
        name = rest;
    }
}

void split_path(const char*, string&, string&, string&, string&) {}

int parse_standard_dir(chars name) {
    static const struct {
        const char* name;
        int id;
    } names[] = {
        {"applications", SD_APPLICATIONS}, {"appdata", SD_APPDATA},           {"appData", SD_APPDATA},
        {"USER_APPDATA", SD_APPDATA},      {"home", SD_HOME},                 {"USER_HOME", SD_HOME},
        {"desktop", SD_DESKTOP},           {"downloads", SD_DOWNLOADS},       {"DOWNLOADS", SD_DOWNLOADS},
        {"documents", SD_DOCUMENTS},       {"USER_DOCUMENTS", SD_DOCUMENTS}, {"music", SD_MUSIC},
        {"videos", SD_VIDEOS},             {"pictures", SD_PICTURES},         {"root", SD_ROOT},
    };
    // The comparison is exact, which is why some folders are listed in several spellings;
    // "AppData" is unknown.
    for (const auto& n : names)
        if (name == chars(n.name)) return n.id;
    return SD_UNKNOWN;
}

namespace {

// Starts a child with the process's environment and none of our descriptors
// above 2, and reaps it in the background when it ends, so that no zombie
// stays behind. 0 when it started, else the system's error number.
int spawn_reaped(const char* file, char* const argv[], bool search_path, bool own_session) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attr);
    if (own_session) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid;
    int rc = search_path ? posix_spawnp(&pid, file, &actions, &attr, argv, environ)
                         : posix_spawn(&pid, file, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // pid is set only on success, so a failed start must return before the thread is made.
    if (rc != 0) return rc;
    // pid is copied into the thread, which outlives this call. The wait is repeated when a signal
    // interrupts it, and the exit status is dropped.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return 0;
}

} // namespace

bool launch(const ustring& path_or_url) {
    string arg(path_or_url);
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(arg.c_str()), nullptr};
    // The opener gets its own session; it returns quickly.
    return spawn_reaped(opener, argv, true, true) == 0;
}

// The path is used as given, without a search through PATH.
int spawn_program(const char* path, char* const argv[]) { return spawn_reaped(path, argv, false, false); }

bool chopline(wchars& text, wchars& line) {
    if (text.is_empty()) return false;
    size_t i = 0;
    while (i < text.length && text[i] != '\n' && text[i] != '\r') ++i;
    line = text.sub(0, i);
    if (i < text.length) {
        bool cr = text[i] == '\r';
        ++i;
        // "\r\n" is one line break: "a\r\nb" gives the line "a" and leaves "b". A break at the
        // very end adds no empty line after it.
        if (cr && i < text.length && text[i] == '\n') ++i;
    }
    text.prune(i);
    return true;
}

bool chopline(wchars& text, wchars& line, bool& line_end, unsigned max_length) {
    if (max_length == 0) max_length = 1; // a piece of nothing would never end a caller's loop
    wchars before = text;
    if (!chopline(text, line)) return false;
    line_end = line.length < before.length && (before[line.length] == '\n' || before[line.length] == '\r');
    if (line.length > max_length) {
        // Cuts again from the saved text, so the break stays with the remainder: "abcdef\n" with a
        // limit of 4 gives "abcd" and leaves "ef\n".
        line = before.sub(0, max_length);
        text = before.sub(max_length);
    }
    return true;
}

bool choptext(wchars& text, wchars& piece, unsigned max_length) {
    if (text.is_empty()) return false;
    wchars window = text.sub(0, max_length ? max_length : 1);
    int dot = window.last_index_of(u'.');
    // Prefers to end after the last dot in the window: "ab.cd" with a limit of 4 gives "ab." and
    // leaves "cd". A dot in first place is ignored, so the piece isn't just that dot.
    if (dot > 0) window = window.sub(0, size_t(dot) + 1);
    piece = window;
    text.prune(window.length);
    return true;
}

} // namespace tool
