#pragma once
// Bodies in each content coding, made with the codecs' own encoders, for the
// decoder's tests and the HTTP clients'.
#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>
#include <string>

namespace coding_samples {

// Text that compresses well and fills many output steps.
inline std::string text(size_t n) {
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) s += "row " + std::to_string(i % 97) + ",alpha,beta,0.5\n";
    s.resize(n);
    return s;
}

// zlib's deflate with the window bits that choose the wrapper: 31 gzip, 15 zlib, -15 none.
inline std::string deflated(const std::string& in, int bits) {
    std::string out;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    char buf[1 << 14];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = deflate(&z, Z_FINISH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    deflateEnd(&z);
    return out;
}

inline std::string gzip(const std::string& in) { return deflated(in, 15 + 16); }

inline std::string brotli(const std::string& in) {
    std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 16, '\0');
    size_t n = out.size();
    if (!BrotliEncoderCompress(5, 22, BROTLI_MODE_TEXT, in.size(), reinterpret_cast<const uint8_t*>(in.data()), &n,
                               reinterpret_cast<uint8_t*>(out.data())))
        return std::string();
    out.resize(n);
    return out;
}

inline std::string zstd(const std::string& in) {
    std::string out(ZSTD_compressBound(in.size()), '\0');
    size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
    out.resize(ZSTD_isError(n) ? 0 : n);
    return out;
}

// The body in `coding` ("gzip", "zlib", "raw", "br", "zstd"), as sent.
inline std::string encoded(const std::string& coding, const std::string& in) {
    if (coding == "gzip") return gzip(in);
    if (coding == "zlib") return deflated(in, 15);
    if (coding == "raw") return deflated(in, -15);
    if (coding == "br") return brotli(in);
    if (coding == "zstd") return zstd(in);
    return in;
}

} // namespace coding_samples
