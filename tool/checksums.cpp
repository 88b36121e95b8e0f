/*
 * Computes CRC-32, MD5 and SHA-1 over byte runs. MD5 is a stream: MD5_Init sets the state,
 * MD5_Update hashes whole 64-byte blocks and keeps the remainder in the context, and MD5_Final
 * pads, writes the digest and wipes the context, which then needs MD5_Init again. Both md5 and the
 * MD5 class run on these three functions, while sha1 takes the whole message in one call and keeps
 * nothing between calls.
 */
#include "tool/checksums.h"
#include <cstring>
#include "tool/string.h"

namespace tool {

namespace {

// Each entry is a byte's remainder after eight steps, lowest bit first: 128 shifts down to 1 in
// seven steps and the eighth makes value[128] 0xEDB88320.
struct crc_table {
    uint32_t value[256];
    constexpr crc_table() : value() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            value[i] = c;
        }
    }
};
constexpr crc_table crc_values;

// The sines of RFC 1321: floor(|sin(i + 1)| * 2^32).
const uint32_t md5_sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const unsigned char md5_shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// `n` must lie between 1 and 31, since a shift by 32 is undefined.
inline uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

void md5_block(MD5_CTX* ctx, const unsigned char* p) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
               uint32_t(p[4 * i + 3]) << 24;
    uint32_t a = ctx->a, b = ctx->b, c = ctx->c, d = ctx->d;
    for (unsigned i = 0; i < 64; ++i) {
        unsigned round = i / 16, k;
        uint32_t f;
        // Each round takes all sixteen words in another order: round 1 starts with words 1, 6 and
        // 11.
        switch (round) {
        case 0: f = (b & c) | (~b & d), k = i; break;
        case 1: f = (d & b) | (~d & c), k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d, k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d), k = (7 * i) % 16; break;
        }
        uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + md5_sines[i] + x[k], md5_shifts[round][i % 4]);
        a = t;
    }
    ctx->a += a, ctx->b += b, ctx->c += c, ctx->d += d;
}

void sha1_block(uint32_t h[5], const unsigned char* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
               uint32_t(p[4 * i + 3]);
    // Stretches the block's 16 words to 80; w[16], for example, mixes words 13, 8, 2 and 0.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
        else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
        else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
        else f = b ^ c ^ d, k = 0xCA62C1D6;
        uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d, d = c, c = rotl(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

} // namespace

uint32_t crc32(bytes data) {
    // Starting from all ones makes leading zero bytes count; empty data gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = crc_values.value[(c ^ b) & 0xFF] ^ (c >> 8);
    return ~c;
}

void MD5_Init(MD5_CTX* ctx) {
    ctx->count_lo = ctx->count_hi = 0;
    ctx->a = 0x67452301, ctx->b = 0xefcdab89, ctx->c = 0x98badcfe, ctx->d = 0x10325476;
}

void MD5_Update(MD5_CTX* ctx, const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t used = ctx->count_lo & 63;
    uint32_t lo = ctx->count_lo;
    // count_lo holds the low 29 bits of the byte count, so count_lo << 3 and count_hi form the
    // 64-bit bit count. A masked sum below the old value means a carry: 0x1FFFFFFF plus 1 gives 0.
    ctx->count_lo = (lo + uint32_t(length)) & 0x1FFFFFFF;
    if (ctx->count_lo < lo) ++ctx->count_hi;
    ctx->count_hi += uint32_t(uint64_t(length) >> 29);
    if (used) {
        size_t room = 64 - used;
        if (length < room) {
            std::memcpy(ctx->block + used, p, length);
            return;
        }
        std::memcpy(ctx->block + used, p, room);
        md5_block(ctx, ctx->block);
        p += room, length -= room;
    }
    // The context's block holds nothing pending from here on, so whole blocks are hashed in place
    // and only the remainder is copied.
    for (; length >= 64; p += 64, length -= 64) md5_block(ctx, p);
    if (length) std::memcpy(ctx->block, p, length);
}

void MD5_Final(unsigned char digest[16], MD5_CTX* ctx) {
    // Taken before the padding, which MD5_Update counts as well.
    uint32_t bits_lo = ctx->count_lo << 3, bits_hi = ctx->count_hi;
    size_t used = ctx->count_lo & 63;
    static const unsigned char pad[64] = {0x80};
    // Pads to 56 bytes past a block boundary, leaving room for the length: 3 used bytes get 53
    // more, while 60 get 60 and run into a second block.
    MD5_Update(ctx, pad, used < 56 ? 56 - used : 120 - used);
    unsigned char len[8];
    for (int i = 0; i < 4; ++i) len[i] = (unsigned char)(bits_lo >> (8 * i)), len[4 + i] = (unsigned char)(bits_hi >> (8 * i));
    MD5_Update(ctx, len, 8);
    const uint32_t words[4] = {ctx->a, ctx->b, ctx->c, ctx->d};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i) digest[4 * w + i] = (unsigned char)(words[w] >> (8 * i));
    std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
}

string md5checksum::to_string() const {
    static const char hex[] = "0123456789abcdef";
    char text[32];
    for (int i = 0; i < 16; ++i) text[2 * i] = hex[bytes[i] >> 4], text[2 * i + 1] = hex[bytes[i] & 15];
    return string(chars(text, 32));
}

md5checksum md5(bytes data) {
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data.start, data.length);
    md5checksum sum;
    MD5_Final(sum.bytes, &ctx);
    return sum;
}

sha1digest sha1(bytes data) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    size_t whole = data.length & ~size_t(63);
    for (size_t at = 0; at < whole; at += 64) sha1_block(h, data.start + at);
    // The tail, the 0x80 marker and the bit length fill one or two more blocks.
    unsigned char tail[128] = {};
    size_t rest = data.length - whole;
    if (rest) std::memcpy(tail, data.start + whole, rest);
    tail[rest] = 0x80;
    // The marker and the eight length bytes need nine free bytes: a rest of 55 fits one block, 56
    // takes two.
    size_t blocks = rest < 56 ? 1 : 2;
    uint64_t bits = uint64_t(data.length) << 3;
    // The bit count goes big-endian against the end of the last block; three bytes of data put 24
    // in the final byte.
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = (unsigned char)(bits >> (8 * i));
    for (size_t b = 0; b < blocks; ++b) sha1_block(h, tail + 64 * b);
    sha1digest out;
    for (int w = 0; w < 5; ++w)
        for (int i = 0; i < 4; ++i) out.bytes[4 * w + i] = (unsigned char)(h[w] >> (24 - 8 * i));
    return out;
}

MD5::MD5() : ctx(new MD5_CTX) { MD5_Init(ctx); }
MD5::~MD5() { delete ctx; }

MD5& MD5::operator+=(bytes data) {
    MD5_Update(ctx, data.start, data.length);
    return *this;
}

md5checksum MD5::close() {
    md5checksum sum;
    // The wiped context has lost its starting constants, and close does not call MD5_Init again,
    // so later input gives no valid digest.
    MD5_Final(sum.bytes, ctx);
    return sum;
}

} // namespace tool
