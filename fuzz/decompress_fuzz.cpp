// The decompression of "@ostrel" over untrusted bytes: the first byte picks
// the method (LZF frame, zlib, gzip), the rest is the data. A success must
// never pass the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "engine/xdomjs/modules/ostrel_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const methods[] = {"", "gzip", "gz"};
    tool::chars method(methods[data[0] % 3]);
    tool::array<unsigned char> out;
    constexpr size_t limit = 1 << 24;
    if (qjs::decompress_bytes(tool::bytes(data + 1, size - 1), method, out, limit) && size_t(out.size()) > limit)
        std::abort();
    return 0;
}
