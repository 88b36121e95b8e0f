#include "html/view/ostreams.h"
#include "tool/utf8.h"

namespace html {

void ostream_w::write(tool::chars s) {
    // Markup is ASCII: one unit per byte.
    int n = out.size();
    out.size(n + (long long)s.length);
    char16_t* p = out.head() + n;
    for (char c : s)
        *p++ = char16_t((unsigned char)c);
}

void ostream_8::write(tool::wchars s) {
    size_t n = tool::u8::encoded_length(s);
    int at = out.size();
    out.size(at + (long long)n);
    tool::u8::encode(s, out.head() + at);
}

} // namespace html
