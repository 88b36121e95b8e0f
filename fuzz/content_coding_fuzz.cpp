// tool::content_decoder, the decoder of HTTP bodies: gzip (several
// members), deflate (zlib, raw, gzip-wrapped), br, zstd and stacks of them,
// driven as a request drives it: the body given in chunks of every size,
// each run bounded by `most`, and a budget as a request keeps it (at most
// room + 1 bytes, then "over").
// Input: byte 0 the mode, bytes 1-3 the codings (applied in that order),
// byte 4 the chunk size and `most`, byte 5 the level and header spelling,
// byte 6 the budget, byte 7 a cut; the rest is the payload (round trip:
// encoded here with the real encoders) or the body as sent (raw).
// Checks, round trip: each run gives at most `most`; the output is always a
// prefix of the payload; a body neither cut nor over budget ends with the
// whole payload and produced() equal to it; a cut body never still wants
// more; over budget exactly when the payload is longer than the budget.
// Checks, raw: each run gives at most `most`; once settled every later run
// answers the same and adds nothing; a single "gzip" agrees with zlib.
#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>
#include "tool/content_coding.h"

namespace {

using bytesv = std::vector<unsigned char>;

[[noreturn]] void fail(const char* what, long long a = 0, long long b = 0) {
    fprintf(stderr, "content_coding_fuzz: %s (%lld, %lld)\n", what, a, b);
    abort();
}

bytesv zdeflate(const bytesv& in, int bits, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) fail("deflateInit2");
    bytesv out(deflateBound(&zs, uLong(in.size())) + 64);
    zs.next_in = const_cast<unsigned char*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) fail("deflate");
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

bytesv brotli(const bytesv& in, int q) {
    size_t n = BrotliEncoderMaxCompressedSize(in.size()) + 64;
    if (n < 64) n = 64;
    bytesv out(n);
    if (!BrotliEncoderCompress(q, 18, BROTLI_MODE_GENERIC, in.size(), in.data(), &n, out.data())) fail("brotli");
    out.resize(n);
    return out;
}

bytesv zstd(const bytesv& in, int level) {
    bytesv out(ZSTD_compressBound(in.size()) + 64);
    size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), level);
    if (ZSTD_isError(n)) fail("zstd");
    out.resize(n);
    return out;
}

const char* const names[] = {"gzip", "deflate", "deflate", "deflate", "br", "zstd", "x-gzip", "GZip"};

// One coding applied; `multi` splits the payload into members/frames.
bytesv encode(int kind, const bytesv& in, bool multi, int level) {
    auto one = [&](const bytesv& part) -> bytesv {
        switch (kind) {
        case 0: case 6: case 7: return zdeflate(part, 15 + 16, level);
        case 1: return zdeflate(part, 15, level);   // zlib wrapper
        case 2: return zdeflate(part, -15, level);  // raw
        case 3: return zdeflate(part, 15 + 16, level); // gzip under "deflate"
        case 4: return brotli(part, part.size() > 65536 ? std::min(level, 4) : level % 7);
        default: return zstd(part, part.size() > 65536 ? std::min(level, 5) + 1 : level % 10 + 1);
        }
    };
    const bool can_multi = kind == 0 || kind == 6 || kind == 7 || kind == 5;
    if (!multi || !can_multi || in.size() < 2) return one(in);
    bytesv out;
    size_t half = in.size() / 2;
    bytesv a(in.begin(), in.begin() + half), b(in.begin() + half, in.end());
    bytesv ea = one(a), eb = one(b);
    out.insert(out.end(), ea.begin(), ea.end());
    out.insert(out.end(), eb.begin(), eb.end());
    return out;
}

struct decoded {
    tool::content_decoder::result r = tool::content_decoder::more;
    bytesv out;
    bool over = false;
};

// As request.cpp: chunks given, runs of at most `most`, a budget `room`
// (SIZE_MAX: none) checked as inflation::run does (stop past room + 1).
decoded drive(const std::string& header, const bytesv& body, size_t chunk, size_t most, size_t room) {
    using tool::content_decoder;
    content_decoder d(tool::chars(header.c_str(), header.size()));
    decoded res;
    tool::array<unsigned char> got;
    const size_t limit = room == SIZE_MAX ? SIZE_MAX : room + 1;
    auto drain = [&] {
        for (int guard = 0;; ++guard) {
            if (guard > 10000000) fail("drain does not end");
            const size_t had = size_t(got.size());
            const size_t want = limit == SIZE_MAX ? most : std::min(most, limit - std::min(limit, had));
            if (want == 0) {
                res.over = had > room;
                if (!res.over) fail("budget reached without passing it", had, room);
                return;
            }
            res.r = d.run(got, want);
            const size_t added = size_t(got.size()) - had;
            if (added > want) fail("a run gave more than asked", added, want);
            // As inflation::run: over once more than the room came.
            if (room != SIZE_MAX && size_t(got.size()) > room) {
                res.over = true;
                return;
            }
            if (res.r != content_decoder::paused) return;
        }
    };
    for (size_t at = 0; at < body.size() && (res.r == content_decoder::more || res.r == content_decoder::paused) && !res.over;
         at += chunk) {
        size_t n = std::min(chunk, body.size() - at);
        if (at / chunk % 3 == 1) {
            tool::array<unsigned char> block;
            block.push(tool::bytes(body.data() + at, n));
            d.give(block);
            if (!block.is_empty()) fail("give(array) left bytes");
        } else {
            d.give(tool::bytes(body.data() + at, n));
        }
        drain();
    }
    if (!res.over && (res.r == content_decoder::more || res.r == content_decoder::paused)) {
        d.close();
        drain();
    }
    if (!res.over && res.r != content_decoder::more && res.r != content_decoder::paused) {
        // Settled: later runs answer the same and add nothing.
        const size_t had = size_t(got.size());
        if (d.run(got, 100) != res.r || size_t(got.size()) != had) fail("a settled decoder changed");
    }
    if (!res.over && d.produced() != size_t(got.size())) fail("produced() differs", d.produced(), got.size());
    res.out.assign(got.begin(), got.end());
    return res;
}

// zlib's own multi-member gzip decode: 0 end, 1 damaged, 2 cut.
int gzip_reference(const bytesv& in, bytesv& out) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) fail("inflateInit2");
    size_t at = 0;
    int res = 2;
    unsigned char buf[65536];
    if (in.size() < 2) { inflateEnd(&z); return 2; }
    for (;;) {
        z.next_in = const_cast<unsigned char*>(in.data() + at);
        z.avail_in = uInt(in.size() - at);
        z.next_out = buf;
        z.avail_out = sizeof buf;
        int rc = inflate(&z, Z_NO_FLUSH);
        at = in.size() - z.avail_in;
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        if (rc == Z_STREAM_END) {
            if (in.size() - at < 2 || in[at] != 0x1f || in[at + 1] != 0x8b) { res = 0; break; }
            inflateReset(&z);
            continue;
        }
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR) { if (z.avail_out == 0) continue; res = 2; break; }
        res = 1;
        break;
    }
    inflateEnd(&z);
    return res;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tool::content_decoder;
    if (size < 8 || size > 65536 + 8) return -1;
    const uint8_t mode = data[0];
    const int ncodings = 1 + (mode >> 1) % 3;
    int kinds[3];
    bool multi[3];
    for (int i = 0; i < 3; ++i) {
        kinds[i] = data[1 + i] % 8;
        multi[i] = data[1 + i] & 0x80;
    }
    static const size_t chunks[] = {1, 2, 3, 7, 64, 511, 4096, 65536 * 2};
    static const size_t mosts[] = {1, 2, 5, 100, 4096, 32768, 65537, SIZE_MAX};
    const size_t chunk = chunks[data[4] % 8];
    const size_t most = mosts[(data[4] >> 3) % 8];
    const int level = data[5] % 10;
    const uint8_t cutb = data[7];
    bytesv payload(data + 8, data + size);
    // A payload repeated makes a bomb-like ratio for the budget.
    const int repeat = (data[6] >> 5) == 7 ? 64 : 1;
    if (repeat > 1) {
        bytesv r;
        for (int i = 0; i < repeat; ++i) r.insert(r.end(), payload.begin(), payload.end());
        payload.swap(r);
    }
    static const size_t budgets[] = {SIZE_MAX, SIZE_MAX, 0, 1, 100, 4096, 65536, 1 << 20};
    const size_t room = budgets[data[6] % 8];

    std::string header;
    for (int i = 0; i < ncodings; ++i) {
        if (i) header += (data[5] & 0x40) ? " ,\t" : ", ";
        if ((data[5] & 0x80) && i == 1) header += "identity, ";
        header += names[kinds[i]];
    }

    if (mode & 1) { // round trip
        bytesv body = payload;
        for (int i = 0; i < ncodings; ++i) body = encode(kinds[i], body, multi[i], level);
        bool cut = false;
        if ((cutb & 3) == 1 && body.size() > 1) {
            size_t keep = size_t(cutb >> 2) * body.size() / 64;
            if (keep < body.size()) {
                body.resize(keep);
                cut = true;
            }
        }
        decoded r = drive(header, body, chunk, most, room);
        if (r.out.size() > payload.size() || (!r.out.empty() && memcmp(r.out.data(), payload.data(), r.out.size()) != 0))
            fail("output is not a prefix of the payload", r.out.size(), payload.size());
        if (r.over) {
            if (payload.size() <= room && !cut) fail("over budget though the payload fits", payload.size(), room);
            if (r.out.size() > room + 1) fail("past the budget by more than a byte", r.out.size(), room);
        } else if (!cut) {
            if (payload.size() > room) fail("not over budget though the payload is larger", payload.size(), room);
            if (r.r != content_decoder::end) fail("a whole body did not end", r.r, payload.size());
            if (r.out.size() != payload.size()) fail("a whole body decoded short", r.out.size(), payload.size());
        } else if (r.r == content_decoder::more || r.r == content_decoder::paused) {
            fail("a closed body still wants more", r.r);
        }
    } else { // raw body
        bytesv body(data + 8, data + size);
        decoded r = drive(header, body, chunk, most, SIZE_MAX);
        if (r.r == content_decoder::more || r.r == content_decoder::paused) fail("a closed body still wants more", r.r);
        if (ncodings == 1 && (kinds[0] == 0 || kinds[0] == 6 || kinds[0] == 7)) {
            bytesv ref;
            int rr = gzip_reference(body, ref);
            const int mine = r.r == content_decoder::end ? 0 : r.r == content_decoder::damaged ? 1 : 2;
            if (rr != mine) fail("gzip result differs from zlib's", mine, rr);
            if (rr == 0 && ref != r.out) fail("gzip output differs from zlib's", r.out.size(), ref.size());
        }
    }
    return 0;
}
