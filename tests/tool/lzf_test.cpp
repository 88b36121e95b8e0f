/*
 * Checks the LZF block coder and the file mapping class. Compression is tested for exact sizes,
 * since it returns 0 when the room is too small, and then by round trips over inputs of different
 * character. Hand-written blocks drive the decoder into its errors, which it reports as a result
 * of 0 with the reason in errno, so errno is cleared before such calls. The mapping test writes
 * real files in the temporary directory and removes them at the end.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "tool/lzf.h"
#include "tool/mm_file.h"
#include "tool/string.h"

using namespace tool;

namespace {
using buf = std::vector<unsigned char>;
// 37 is odd, so the bytes pass through all 256 values before the pattern starts over; inputs of 32
// or 33 bytes are pure literals.
buf distinct(size_t n) { // no three-byte sequence repeats
    buf v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (unsigned char)(i * 37 + 11);
    return v;
}
unsigned compress(const buf& in, buf& out, size_t room) {
    out.assign(room, 0);
    return lzf_compress(in.data(), unsigned(in.size()), out.data(), unsigned(room));
}
} // namespace

TEST(lzf, literal_runs_and_room) {
    buf out;
    // A literal run holds up to 32 bytes behind a control byte storing the length less one: 1 + 32
    // = 33, with 31 in front.
    EXPECT_EQ(compress(distinct(32), out, 48), 33u);
    EXPECT_EQ(out[0], 31);
    // The 33rd byte needs a run of its own: 33 + 1 + 1 = 35.
    EXPECT_EQ(compress(distinct(33), out, 49), 35u);
    EXPECT_EQ(compress(distinct(32), out, 33), 0u); // exactly the block's size is too small
    EXPECT_EQ(compress(distinct(32), out, 34), 33u);
    EXPECT_EQ(compress(distinct(2), out, 3), 0u);
    EXPECT_EQ(compress(distinct(3), out, 4), 0u);
    // Empty input gives 0 as well, the same result as too little room.
    EXPECT_EQ(compress(buf(), out, 10), 0u);
}

TEST(lzf, round_trips) {
    std::vector<buf> inputs;
    inputs.push_back(buf(1, 'x'));
    inputs.push_back(buf(1000, 'a'));                              // runs longer than one reference
    inputs.push_back(distinct(5000));
    std::string text;
    for (int i = 0; i < 400; ++i) text += "body { color: red; margin: " + std::to_string(i % 17) + "px; }\n";
    inputs.push_back(buf(text.begin(), text.end()));
    buf far = distinct(9000);                                       // repeats near and past the distance limit
    far.insert(far.end(), far.begin(), far.begin() + 300);
    inputs.push_back(far);
    // The fixed seed gives the same noise on each run, and 16 possible values let short matches
    // turn up between literals.
    unsigned seed = 1;
    buf noise(20000);
    for (auto& c : noise) c = (unsigned char)((seed = seed * 1103515245 + 12345) >> 16) & 0x0F;
    inputs.push_back(noise);

    for (const buf& in : inputs) {
        buf packed;
        unsigned n = compress(in, packed, in.size() * 2 + 64);
        ASSERT_GT(n, 0u) << in.size();
        buf back(in.size());
        EXPECT_EQ(lzf_decompress(packed.data(), n, back.data(), unsigned(back.size())), in.size());
        EXPECT_EQ(back, in);
        // An output one byte short either stops at a chunk boundary or reports E2BIG.
        errno = 0;
        // For the one-byte input the room is 0, so a result of 0 already meets the first
        // condition, whatever errno says.
        unsigned short_n = lzf_decompress(packed.data(), n, back.data(), unsigned(in.size() - 1));
        EXPECT_TRUE(short_n == in.size() - 1 || (short_n == 0 && errno == E2BIG));
    }
    buf packed;
    EXPECT_LT(compress(inputs[3], packed, inputs[3].size()), inputs[3].size() / 4);
}

TEST(lzf, decoding_errors) {
    buf out(64);
    const unsigned char literal[] = {2, 'a', 'b', 'c'};
    errno = 0;
    EXPECT_EQ(lzf_decompress(literal, 4, out.data(), 2), 0u);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_EQ(lzf_decompress(literal, 4, out.data(), 3), 3u); // filled exactly at a chunk boundary
    errno = 0;
    EXPECT_EQ(lzf_decompress(literal, 3, out.data(), 64), 0u); // cut inside the chunk
    EXPECT_EQ(errno, EINVAL);
    // 0x20 has 1 in its top three bits, meaning 1 + 2 = 3 copies; the offset byte 1 means a
    // distance of 1 + 1 = 2.
    const unsigned char too_far[] = {0, 'a', 0x20, 1}; // two bytes back from an output of one
    errno = 0;
    EXPECT_EQ(lzf_decompress(too_far, 4, out.data(), 64), 0u);
    EXPECT_EQ(errno, EINVAL);
    // All three top bits set mean that another length byte follows, and the input ends before it.
    const unsigned char cut_ref[] = {0, 'a', 0xE0};
    errno = 0;
    EXPECT_EQ(lzf_decompress(cut_ref, 3, out.data(), 64), 0u);
    EXPECT_EQ(errno, EINVAL);
    // Source and output overlap at distance 1, so each copied byte must be written before the next
    // is read.
    const unsigned char repeat[] = {0, 'a', 0x40, 0}; // 4 copies of the last byte
    EXPECT_EQ(lzf_decompress(repeat, 4, out.data(), 64), 5u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "aaaaa");
}

TEST(mm_file, maps_whole_files_only) {
    std::string dir = testing::TempDir();
    std::string full = dir + "mm_full.bin", empty = dir + "mm_empty.bin";
    FILE* f = std::fopen(full.c_str(), "wb");
    std::fputs("mapped bytes", f);
    std::fclose(f);
    std::fclose(std::fopen(empty.c_str(), "wb"));

    {
        // The block ends this mapping before the file is opened again below.
        mm_file file;
        ustring path(full.c_str());
        unsigned char* p = file.open(path.c_str(), true);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p), size_t(file.length)), "mapped bytes");
        EXPECT_FALSE(file.read_only);
        p[0] = 'M'; // shared: written back to the file
    }
    mm_file file;
    ustring path(full.c_str());
    ASSERT_NE(file.open(path.c_str()), nullptr);
    EXPECT_EQ(file.data[0], 'M');
    EXPECT_TRUE(file.read_only);
    file.close();
    file.close();
    EXPECT_EQ(file.data, nullptr);

    // An empty file has nothing to map and fails like a missing one; fd must be -1, so no
    // descriptor stays open.
    for (const std::string& name : {empty, dir + "mm_missing.bin"}) {
        mm_file none;
        ustring p(name.c_str());
        EXPECT_EQ(none.open(p.c_str()), nullptr) << name;
        EXPECT_EQ(none.fd, -1);
        EXPECT_EQ(none.length, 0u);
    }
    std::remove(full.c_str());
    std::remove(empty.c_str());
}
