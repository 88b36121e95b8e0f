/*
 * Packs bytes into literal runs and back references in one pass, and unpacks them again. The
 * packer looks up earlier positions by a hash of three bytes; a hit whose bytes agree becomes a
 * reference, and other bytes gather into a run written before the next reference, at 32 bytes or
 * at the end. The two directions share only the byte layout, so a change to it must be made in
 * both.
 */
#include "tool/lzf.h"
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tool {

namespace {

constexpr unsigned hash_slots = 1u << 15;
constexpr unsigned max_distance = 1u << 13;
// The longest length two bytes can hold: 7 + 255, plus the 2 that is not stored.
constexpr unsigned max_match = 264;
constexpr unsigned max_literals = 32;

// Only the low 24 bits of h reach the result, so an older byte still in its top does not change
// the slot.
inline unsigned slot_of(uint32_t h) { return (((h ^ (h << 4)) >> 9) + 3 * h) & (hash_slots - 1); }

} // namespace

unsigned lzf_compress(const void* in_data, unsigned n, void* out_data, unsigned m) {
    if (n == 0) return 0;
    const unsigned char* in = static_cast<const unsigned char*>(in_data);
    unsigned char* out = static_cast<unsigned char*>(out_data);
    // Input positions by hash of the three bytes there; 0 is "empty", which is
    // harmless because position 0 is never referred to.
    std::unique_ptr<uint32_t[]> table(new uint32_t[hash_slots]());
    uint32_t h = n >= 3 ? uint32_t(in[0]) << 8 | in[1] : 0;
    // Hashes position i (when three bytes remain there); answers the position
    // its slot held before.
    auto hash_at = [&](unsigned i) -> uint32_t {
        if (i + 2 >= n) return 0;
        // Rolls in one byte, so positions must be hashed in order with none skipped, those inside
        // a match included.
        h = (h << 8) | in[i + 2];
        uint32_t& slot = table[slot_of(h)];
        uint32_t previous = slot;
        slot = i;
        return previous;
    };
    unsigned o = 0, lit = 0, i = 0;
    // The run ends just before i, so this must run before i moves past a match, and with lit above
    // 0.
    auto emit_literals = [&] {
        out[o++] = (unsigned char)(lit - 1);
        std::memcpy(out + o, in + i - lit, lit);
        o += lit;
        lit = 0;
    };
    while (i < n) {
        uint32_t r = hash_at(i);
        if (r > 0 && i - r - 1 < max_distance && i + 4 < n && in[r] == in[i] && in[r + 1] == in[i + 1] &&
            in[r + 2] == in[i + 2]) {
            // At least 3, since i + 4 < n.
            unsigned limit = n - i - 2 < max_match ? n - i - 2 : max_match;
            unsigned len = 3;
            while (len < limit && in[r + len] == in[i + len]) ++len;
            // Worst case: a run header, lit bytes and a three-byte reference.
            if (o + lit + 4 >= m) return 0;
            if (lit) emit_literals();
            unsigned d = i - r - 1;
            // Length 3 at distance 1 is written as 0x20 0x00.
            if (len - 2 < 7) {
                out[o++] = (unsigned char)(((len - 2) << 5) + (d >> 8));
            } else {
                out[o++] = (unsigned char)((7 << 5) + (d >> 8));
                out[o++] = (unsigned char)(len - 9);
            }
            out[o++] = (unsigned char)(d & 0xFF);
            for (unsigned k = 1; k < len; ++k) hash_at(i + k);
            i += len;
        } else {
            ++lit;
            ++i;
            if (lit == max_literals) {
                if (o + 33 >= m) return 0;
                emit_literals();
            }
        }
    }
    if (lit) {
        if (o + lit + 1 >= m) return 0;
        emit_literals();
    }
    return o;
}

unsigned lzf_decompress(const void* in_data, unsigned n, void* out_data, unsigned m) {
    if (n == 0) return 0;
    const unsigned char* in = static_cast<const unsigned char*>(in_data);
    unsigned char* out = static_cast<unsigned char*>(out_data);
    size_t ip = 0, o = 0;
    while (ip < n) {
        unsigned c = in[ip++];
        if (c < 32) {
            size_t len = c + 1;
            if (o + len > m) return errno = E2BIG, 0;
            if (ip + len > n) return errno = EINVAL, 0;
            std::memcpy(out + o, in + ip, len);
            o += len, ip += len;
        } else {
            size_t len = c >> 5;
            if (len == 7) {
                if (ip >= n) return errno = EINVAL, 0;
                len += in[ip++];
            }
            if (o + len + 2 > m) return errno = E2BIG, 0;
            if (ip >= n) return errno = EINVAL, 0;
            // The bytes 00 61 20 00 give "aaaa": one literal, then 1 + 2 bytes copied from
            // distance 1.
            size_t back = (size_t(c & 0x1F) << 8) + in[ip++] + 1;
            if (back > o) return errno = EINVAL, 0;
            // One byte at a time: a reference may repeat the bytes it produces.
            for (size_t k = 0; k < len + 2; ++k, ++o) out[o] = out[o - back];
        }
        // A full output ends decoding successfully, even with input left.
        if (o >= m) break;
    }
    return unsigned(o);
}

} // namespace tool
