/*
 * Checks gzip(), which packs or unpacks depending on its first argument, and gzip_uncompress(),
 * which only unpacks. Data packed by the first is fed back through both: whole, cut short,
 * followed by junk or in the wrong wrapper. The two treat their output differently: gzip() appends
 * to it, while gzip_uncompress() replaces it and empties it on failure. The last test gives both a
 * ceiling on the output size.
 */
#include <gtest/gtest.h>
#include <string>
#include "tool/gzip.h"

using namespace tool;

namespace {
bytes b(const std::string& s) { return bytes((const unsigned char*)s.data(), s.size()); }
std::string str(const array<unsigned char>& a) { return std::string(a.begin(), a.end()); }

// Text that compresses well but is large enough to need many output buffers.
std::string sample(size_t n) {
    // Adds whole lines, so the result can be longer than n; a caller that needs an exact length
    // cuts it.
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + " of the sample\n";
    return s;
}
} // namespace

TEST(gzip, round_trips_with_both_wrappers) {
    for (bool zlib : {false, true}) {
        for (size_t n : {size_t(0), size_t(5), size_t(300000)}) {
            std::string text = sample(n).substr(0, n);
            array<unsigned char> packed, unpacked;
            ASSERT_TRUE(gzip(true, b(text), packed, zlib));
            // Even empty text packs to a non-empty stream, since the wrapper has a header and a
            // trailer.
            ASSERT_GT(packed.size(), 0);
            ASSERT_TRUE(gzip(false, packed, unpacked, zlib)) << n;
            EXPECT_EQ(str(unpacked), text);
            if (!zlib) {
                array<unsigned char> out;
                ASSERT_TRUE(gzip_uncompress(packed, out));
                EXPECT_EQ(str(out), text);
            }
        }
    }
}

TEST(gzip, appends_to_the_output) {
    array<unsigned char> out{'x'};
    array<unsigned char> packed;
    ASSERT_TRUE(gzip(true, b("abc"), packed));
    ASSERT_TRUE(gzip(false, packed, out));
    EXPECT_EQ(str(out), "xabc");
}

TEST(gzip, bad_input) {
    std::string text = sample(100000);
    array<unsigned char> packed, out{'x'};
    ASSERT_TRUE(gzip(true, b(text), packed));

    // bytes after the first member are ignored
    array<unsigned char> junk = packed;
    junk.push(b("junk after the stream"));
    ASSERT_TRUE(gzip_uncompress(junk, out));
    EXPECT_EQ(str(out), text);

    // a stream cut short fails, and leaves nothing behind
    bytes cut = packed.sub(0, packed.size() - 10);
    EXPECT_FALSE(gzip_uncompress(cut, out));
    EXPECT_EQ(out.size(), 0);
    array<unsigned char> partial;
    EXPECT_FALSE(gzip(false, cut, partial));

    // the wrappers do not mix
    array<unsigned char> zpacked, x;
    ASSERT_TRUE(gzip(true, b(text), zpacked, true));
    EXPECT_FALSE(gzip(false, zpacked, x, false));
    EXPECT_FALSE(gzip(false, packed, x, true));
    EXPECT_FALSE(gzip_uncompress(zpacked, x));

    // Empty input counts as success here but as a failure for gzip() below.
    EXPECT_TRUE(gzip_uncompress(bytes(), out));
    EXPECT_EQ(out.size(), 0);
    EXPECT_FALSE(gzip(false, bytes(), x));
    EXPECT_FALSE(gzip_uncompress(b("\x1f"), out));
}

TEST(gzip, output_limit_stops_a_bomb) {
    std::string zeros(4 << 20, '\0');
    for (bool zlib : {false, true}) {
        array<unsigned char> packed, out;
        ASSERT_TRUE(gzip(true, b(zeros), packed, zlib));
        EXPECT_LT(packed.size(), 10000); // tiny input, large output
        EXPECT_FALSE(gzip(false, packed, out, zlib, 1 << 20));
        EXPECT_LE(out.size(), 1 << 20);
        // gzip() appends, so whatever the refused call left must go first.
        out.clear();
        EXPECT_TRUE(gzip(false, packed, out, zlib, 4 << 20)); // exactly at the limit is fine
        if (!zlib) {
            EXPECT_FALSE(gzip_uncompress(packed, out, 1 << 20));
            EXPECT_EQ(out.size(), 0);
            EXPECT_TRUE(gzip_uncompress(packed, out, 4 << 20));
        }
    }
}

