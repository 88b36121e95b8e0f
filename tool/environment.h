#pragma once
// Process-wide facts about the running environment: the runtime features the
// host allowed, a millisecond tick count, the platform's name, the user's
// language, the application's home folder, file-path helpers, opening a
// document with its default application, file-name patterns, and cutting
// UTF-16 text into lines and pieces.
#include "tool/string.h"

// Feature bits the host allows scripts (engine option 8): 1 file system,
// 2 network, 8 system information and child processes. 0 until the host sets it.
// It is the most a document gets: each document's script context fixes its
// own features from it and the document's origin (html/dom/trust.h), and the
// doors ask the context, never this.
// note: written once by the host before windows are created, then only read.
extern int runtime_features;
// 1 when any bit of the mask is allowed by the host, else 0.
int can_use_feature(int mask);

// The UTF-8 form of tool::get_home_dir of a UTF-8 path.
tool::string get_home(const char* relative);
// 1 when the whole name matches the wildcard pattern ("*", "?", "#", "[...]").
int filename_match(const char* name, const char* pattern);

namespace tool {

// Milliseconds since the first call, from the wall clock: the stopwatch
// behind the views' timers and animations.
long long get_msec_ticks();
// The same count.
long long get_ticks();

namespace environment {
// "Linux".
const char* platform_name();
// The language and country in use, asked of the system on first use; false
// when no language is known.
bool used_lang_country(ustring& lang, ustring& country, bool for_ui = false);
// Replaces them; an empty language makes the next read ask the system again.
bool set_used_lang_country(const ustring& lang, const ustring& country);
// Asked of the operating system (the platform layer answers them).
// The login name of the user running the process; empty when unknown.
ustring user_name();
// The host name, cut before its last ".local"; empty when unknown.
ustring machine_name(bool full = false);
// 512: one number for every release of this platform.
int get_os_version();
// "Linux" and the kernel release, made once.
const char* get_os_version_name();
} // namespace environment

// A path beginning with "/" as it is; any other is taken relative to the folder
// of the executable ('app/index.htm' -> '/opt/app/bin/app/index.htm').
ustring get_home_dir(const ustring& relative, void* unused = nullptr);
ustring get_self_path();
// The canonical absolute path; the path unchanged when it does not exist. A
// final "/" is kept.
ustring real_path(const ustring& path);
bool path_is_relative(wchars path);
// '/a/b.c.txt' -> folder '/a/', name 'b.c', extension 'txt'; drive is always
// set empty. Without a separator only the drive is set; parts that are not
// found keep their old values.
void split_path(const char16_t* path, ustring& drive, ustring& folder, ustring& name, ustring& ext);
void split_path(const char* path, string& drive, string& folder, string& name, string& ext);

enum standard_dir {
    SD_UNKNOWN = 0,
    SD_APPLICATIONS = 1,
    SD_APPDATA = 2,
    SD_HOME = 3,
    SD_DESKTOP = 4,
    SD_DOWNLOADS = 5,
    SD_DOCUMENTS = 6,
    SD_MUSIC = 7,
    SD_VIDEOS = 8,
    SD_PICTURES = 9,
    SD_ROOT = 10,
};
// The id of a standard folder name ("desktop", "downloads", "USER_HOME", ...),
// matched exactly: "Desktop" is no name; 0 for any other name.
int parse_standard_dir(chars name);
// The folder of a standard_dir id (the platform layer answers it); an
// unknown id counts as SD_APPLICATIONS. Empty when the system has none.
ustring get_standard_dir(int which);

// Opens a document or URL with its default application (xdg-open, given the
// text as one argument; no shell sees it). True when the opener could be started.
bool launch(const ustring& path_or_url);
// Starts the program at `path` (not searched for on PATH) with the argument
// vector (null-terminated, its first item the program's name) and the
// process's environment; no shell sees the arguments, and the child is reaped
// when it ends. 0 when it started, else the system's error number (ENOENT for
// a missing program).
int spawn_program(const char* path, char* const argv[]);

// Takes the first line off the front of `text`; a CR LF pair ends one line.
// False, with nothing changed, when the text is empty.
bool chopline(wchars& text, wchars& line);
// The same, at most `max_length` units at a time; `line_end` tells whether a
// line end was met.
bool chopline(wchars& text, wchars& line, bool& line_end, unsigned max_length);
// Takes up to `max_length` units, cut after the last "." in that window when
// there is one past the first unit.
bool choptext(wchars& text, wchars& piece, unsigned max_length);

} // namespace tool
