#pragma once
// The shell's start decision: the debug switch, the argument store and the
// search for the start file among the arguments or beside the executable.
#include <vector>

#include "tool/string.h"

namespace shell {

enum class start_kind { none, document, script };

struct start_candidate {
    tool::ustring path; // absolute path (or "this://app/" URL)
    start_kind kind = start_kind::none;
};

// The value of "zelto-debug" turns debug windows on when it is "on" in any
// case, nothing before or after; a missing variable (null) does not.
bool debug_from_environment(const char* value);
// Window flags of the shell window: 0x96, with 0x200 (a debug window) when debugging.
unsigned window_flags(bool debug);

// The first of run.js, zelto.zip, zelto.html, zelto.htm, main.htm, main.html,
// index.htm, index.html that is a regular file of the folder (ending in "/").
start_candidate search_folder(const tool::ustring& folder);

// The start file for a command line: with arguments, the first that names an
// existing "*.htm", "*.html" (document) or "*.js" (script) file, or a folder
// holding a start file; the names are case-sensitive. Without arguments the
// executable's folder `home` is searched. None found: kind none.
start_candidate find_start(const std::vector<tool::ustring>& args, const tool::ustring& home);

// The command line as scripts see it ("argv"): every argument, the first (the
// executable as written) and "--debug" included. Set once at start-up.
std::vector<tool::ustring>& argument_store();

} // namespace shell
