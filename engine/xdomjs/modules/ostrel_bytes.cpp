// The compression frames of "@ostrel": zlib, gzip and the LZF frame.
#include <cstring>
#include "engine/xdomjs/modules/ostrel_bytes.h"
#include "tool/gzip.h"
#include "tool/lzf.h"

namespace qjs {

namespace {

// Room for what LZF can make of its input: a back reference of 3 bytes
// gives at most 264.
constexpr uint64_t lzf_expansion = 88;
// The buffer tool::gzip drains its output through.
constexpr size_t gzip_step = 1024;

} // namespace

bool compress_bytes(tool::bytes in, tool::chars method, tool::array<unsigned char>& out) {
    out.clear();
    if (method == tool::chars("gzip") || method == tool::chars("gz"))
        return tool::gzip(true, in, out, method == tool::chars("gzip"));
    if (in.length > 0 && in.length < 0xFF000000u) {
        size_t room = in.length + in.length / 2;
        out.size(int(4 + room));
        unsigned n = tool::lzf_compress(in.start, unsigned(in.length), out.head() + 4, unsigned(room));
        if (n != 0 && n < in.length) {
            uint32_t len = uint32_t(in.length);
            unsigned char* head = out.head();
            head[0] = uint8_t(len >> 24);
            head[1] = uint8_t(len >> 16);
            head[2] = uint8_t(len >> 8);
            head[3] = uint8_t(len);
            out.size(int(4 + n));
            return true;
        }
    }
    out.size(int(1 + in.length));
    out.head()[0] = 0xFF;
    if (in.length) memcpy(out.head() + 1, in.start, in.length);
    return true;
}

bool decompress_bytes(tool::bytes in, tool::chars method, tool::array<unsigned char>& out, size_t limit,
                      bool* too_large) {
    out.clear();
    if (too_large) *too_large = false;
    if (method == tool::chars("gzip") || method == tool::chars("gz")) {
        if (in.length == 0) return true;
        // The data says which wrapper it has: a gzip file handed in as
        // "gzip" inflates (and a bomb meets the limit) instead of failing
        // the zlib header check. The two cannot be confused: a zlib header's
        // first byte has 8 in its low four bits, a gzip header starts 1F 8B.
        bool gzip_header = in.length >= 2 && in.start[0] == 0x1F && in.start[1] == 0x8B;
        bool ok = tool::gzip(false, in, out, !gzip_header, limit);
        // What a failed run appended stays: within one buffer of the limit,
        // the limit stopped it.
        if (!ok && too_large) *too_large = size_t(out.size()) + gzip_step >= limit;
        if (!ok) out.clear();
        return ok;
    }
    if (in.length == 0) return true;
    if (in.start[0] == 0xFF) {
        out.push(in.start + 1, int(in.length - 1));
        return true;
    }
    if (in.length < 4) return false;
    uint64_t declared = uint64_t(in.start[0]) << 24 | uint64_t(in.start[1]) << 16 | uint64_t(in.start[2]) << 8 |
                        uint64_t(in.start[3]);
    uint64_t body = in.length - 4;
    if (declared > limit && declared <= body * lzf_expansion && too_large) *too_large = true;
    if (declared == 0 || body == 0 || declared > body * lzf_expansion || declared > limit) return false;
    out.size(int(declared));
    unsigned n = tool::lzf_decompress(in.start + 4, unsigned(body), out.head(), unsigned(declared));
    if (n != declared) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace qjs
