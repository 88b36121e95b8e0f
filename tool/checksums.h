#pragma once
// CRC-32 (the zlib and ISO-HDLC one), MD5 and SHA-1.
#include <cstdint>
#include "tool/slice.h"

namespace tool {

template <typename T, typename TO> class string_t;

uint32_t crc32(bytes data);

struct MD5_CTX {
    uint32_t count_lo, count_hi; // message length in bytes, split at 29 bits
    uint32_t a, b, c, d;
    unsigned char block[64];
};
void MD5_Init(MD5_CTX* ctx);
void MD5_Update(MD5_CTX* ctx, const void* data, size_t length);
// Writes the 16-byte digest and zeroes the context.
void MD5_Final(unsigned char digest[16], MD5_CTX* ctx);

struct md5checksum {
    unsigned char bytes[16] = {};
    // 32 lower-case hexadecimal digits.
    string_t<char, char16_t> to_string() const;
};

md5checksum md5(bytes data);

// SHA-1 of a whole message (big-endian words, as FIPS 180 writes them).
struct sha1digest {
    unsigned char bytes[20] = {};
};
sha1digest sha1(bytes data);

// A digest fed in pieces; `close` finishes it (the object is then used up).
class MD5 {
public:
    MD5();
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;
    MD5& operator+=(bytes data);
    md5checksum close();

private:
    MD5_CTX* ctx;
};

} // namespace tool
