// The "text/uri-list" reader on foreign bytes: every URL it answers is a
// trimmed, non-empty line of the input that is no comment.
#include <cstdint>
#include <cstdlib>
#include "osx/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tool::array<tool::string> urls;
    osx::parse_uri_list(tool::bytes(data, size), urls);
    size_t total = 0;
    for (const tool::string& u : urls) {
        if (u.is_empty() || u[0] == '#' || u[0] == ' ' || u[u.length() - 1] == ' ') abort();
        total += u.length();
    }
    if (total > size) abort();
    return 0;
}
