// The "text/uri-list" reader, on the utility library alone so that it can
// be fuzzed by itself.
#include "osx/clipboard.h"

namespace osx {

void parse_uri_list(tool::bytes in, tool::array<tool::string>& out) {
    size_t p = 0;
    while (p < in.length) {
        size_t e = p;
        while (e < in.length && in[e] != '\n' && in[e] != '\r' && in[e] != 0) ++e;
        size_t s = p, t = e;
        while (s < t && (in[s] == ' ' || in[s] == '\t')) ++s;
        while (t > s && (in[t - 1] == ' ' || in[t - 1] == '\t')) --t;
        if (t > s && in[s] != '#') out.push(tool::string(tool::chars(reinterpret_cast<const char*>(in.start + s), t - s)));
        p = e + 1;
    }
}

} // namespace osx
