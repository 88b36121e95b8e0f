// URL text to parts and back: the input is parsed, written back, resolved
// against a base and made relative to it, cracked as a "data:" URL and turned
// into a file path. The first byte picks which base is used.
#include <cstdint>
#include "tool/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tool;
    static const char* const bases[] = {"http://user:pw@host:8080/a/b/c.htm?q#f", "file:///tmp/dir/x.htm", "data:,x",
                                        "https://[::1]/", ""};
    chars text(reinterpret_cast<const char*>(data), size);
    url u;
    if (u.parse(text)) {
        string composed = u.compose();
        url again(composed.chars());
        (void)again.compose(true, true);
        (void)u.compose_host();
        (void)u.compose_object();
        (void)u.dir();
        (void)u.name_ext();
        (void)u.ext();
        url base{chars(bases[size ? data[0] % 5 : 0])};
        (void)base.relative(u);
        url resolved = u;
        resolved.absolute(base);
        resolved.normalize_path();
        (void)resolved.compose();
    }
    string mime;
    array<unsigned char> bytes_out;
    (void)crack_data_url(text, mime, bytes_out);
    (void)url::file_url_to_path(text);
    (void)url::unescape(text);
    (void)url::escape(text);
    return 0;
}
