// The trailer of a packed file, apart from the rest so that it can be fuzzed alone.
#include "shell/packed.h"

namespace shell {

namespace {

uint32_t u32_at(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

packed_parts split_packed(const unsigned char* data, uint64_t n) {
    packed_parts parts;
    parts.executable = {data, data ? n : 0};
    if (!data || n < 8 || u32_at(data + n - 4) != packed_marker) return parts;
    uint64_t l = u32_at(data + n - 8);
    if (l > n - 8) return parts;
    uint64_t e = n - 8 - l;
    parts.executable = {data, e};
    if (l) parts.archive = {data + e, l};
    return parts;
}

} // namespace shell
