/*
 * Decides what the shell starts with by probing the file system. find_start goes through the
 * arguments in order, hands folders to search_folder and judges files by their extension; the
 * first hit wins, and kind none tells the caller to fall back. The argument store is separate: the
 * search works on the list passed to it.
 */
#include "shell/start.h"

#include <sys/stat.h>

#include "tool/environment.h"
#include "tool/wildcard.h"

namespace shell {

namespace {

enum class file_kind { missing, file, folder };

file_kind kind_of(const tool::ustring& path) {
    struct stat st{};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    if (stat(tool::string(path).c_str(), &st) != 0) return file_kind::missing;
    if (S_ISREG(st.st_mode)) return file_kind::file;
    if (S_ISDIR(st.st_mode)) return file_kind::folder;
    return file_kind::missing;
}

bool matches(const tool::ustring& path, const char16_t* pattern) {
    return tool::wildcard_match(path.chars(), pattern) == 0;
}

} // namespace

bool debug_from_environment(const char* value) {
    if (!value) return false;
    // Each test guards the next: "o" stops at its terminator in value[1], so value[2] is not read.
    return (value[0] == 'o' || value[0] == 'O') && (value[1] == 'n' || value[1] == 'N') && value[2] == 0;
}

unsigned window_flags(bool debug) { return debug ? 0x296 : 0x96; }

start_candidate search_folder(const tool::ustring& folder) {
    static const struct {
        const char16_t* name;
        start_kind kind;
    } names[] = {
        {u"run.js", start_kind::script},      {u"zelto.zip", start_kind::document},
        {u"zelto.html", start_kind::document}, {u"zelto.htm", start_kind::document},
        {u"main.htm", start_kind::document},   {u"main.html", start_kind::document},
        {u"index.htm", start_kind::document},  {u"index.html", start_kind::document},
    };
    // The table's order is the priority: run.js wins over main.htm in the same folder. A folder
    // that bears one of the names is passed over.
    for (const auto& n : names) {
        tool::ustring path = folder + tool::ustring(n.name);
        if (kind_of(path) == file_kind::file) return {path, n.kind};
    }
    return {};
}

start_candidate find_start(const std::vector<tool::ustring>& args, const tool::ustring& home) {
    if (args.size() < 1) return {};
    // Only a bare command line searches `home`; once there are arguments, a search without a hit
    // ends in none.
    if (args.size() == 1) return search_folder(home);
    for (size_t i = 1; i < args.size(); ++i) {
        tool::ustring path = tool::real_path(args[i]);
        file_kind k = kind_of(path);
        if (k == file_kind::folder) {
            // search_folder joins folder and name as they are: without the slash "/app" would give
            // "/apprun.js".
            if (!path.length() || path.chars().last() != u'/') path += u'/';
            start_candidate c = search_folder(path);
            if (c.kind != start_kind::none) return c;
            continue;
        }
        if (k != file_kind::file) continue;
        if (matches(path, u"*.htm") || matches(path, u"*.html")) return {path, start_kind::document};
        if (matches(path, u"*.js")) return {path, start_kind::script};
    }
    return {};
}

std::vector<tool::ustring>& argument_store() {
    static std::vector<tool::ustring> store;
    return store;
}

} // namespace shell
