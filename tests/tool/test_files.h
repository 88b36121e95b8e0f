#pragma once
// Helpers of the tests that touch files: text as std::string, and a temporary
// folder that goes away with its contents.
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "tool/string.h"

namespace test {

inline std::string text(tool::chars v) { return std::string(v.start ? v.start : "", v.length); }
inline std::string text(tool::wchars v) { return text(tool::string(v).chars()); }

struct temp_dir {
    std::string path;
    temp_dir() {
        char tmpl[] = "/tmp/ostrel-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~temp_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    tool::ustring u(const std::string& rest = "") const { return tool::ustring(tool::chars((path + rest).c_str())); }
};

} // namespace test
