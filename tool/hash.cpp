/*
 * Hashes a byte range to 32 bits in three stages: whole 4-byte blocks, then the one to three bytes
 * left over, then the length and a final mix that spreads each bit over the result. It is a pure
 * function of the bytes, the length and the seed.
 */
#include "tool/hash.h"
#include <cstring>

namespace tool {

unsigned murmur3_32(const void* data, size_t bytes, unsigned seed) {
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    const auto* p = static_cast<const unsigned char*>(data);
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    uint32_t h = seed;
    size_t blocks = bytes / 4;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        // memcpy allows `data` at any alignment; the block is read in the machine's own byte
        // order, so hashes differ between little-endian and big-endian machines.
        std::memcpy(&k, p + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    const unsigned char* tail = p + blocks * 4;
    uint32_t k = 0;
    // The cases fall through to gather the tail low byte first: for 7 bytes, one block is done and
    // bytes 6, 5 and 4 enter at shifts 16, 8 and 0. With a multiple of 4 no case runs and h stays
    // as it is.
    switch (bytes & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
    }
    // Mixing in the length separates inputs that differ only in trailing zero bytes, whose tails
    // would otherwise give the same k.
    h ^= uint32_t(bytes);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

} // namespace tool
