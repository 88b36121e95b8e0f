/*
 * Compares the text codecs, checksums and byte search with known answers. Small helpers turn a
 * std::string into a byte slice and collect what a codec writes to its stream, so the cases can be
 * plain table rows, embedded zeros included. Base64 is run in both directions over the same rows,
 * while quoted-printable has separate tables because its decoder also accepts damaged input and
 * reports it.
 */
#include <gtest/gtest.h>
#include <string>
#include "tool/array.h"
#include "tool/checksums.h"
#include "tool/codecs.h"
#include "tool/stream.h"
#include "tool/string.h"

using namespace tool;

namespace {
// A view without a copy: it is valid as long as the string, so a temporary passed here must be
// used up within the same expression.
bytes b(const std::string& s) { return bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }
std::string encode64(const std::string& s) {
    array<char> out;
    mem_stream_o<char> stream(out);
    base64_encode(b(s), stream);
    return std::string(out.begin(), out.end());
}
// A template so that the same decoding check runs on char and on char16_t input.
template <typename C> std::string decode64(const std::basic_string<C>& s) {
    array<unsigned char> out;
    mem_stream_o<unsigned char> stream(out);
    EXPECT_TRUE(base64_decode(slice<C>(s.data(), s.size()), stream));
    return std::string(out.begin(), out.end());
}
} // namespace

TEST(base64, encode_decode) {
    // The last row reaches the end of the alphabet: 00 FF FE splits into the six-bit values 0, 15,
    // 63 and 62, which are A, P, / and +.
    static const struct {
        std::string plain, coded;
    } cases[] = {
        {"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="}, {"", ""}, {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode64(c.plain), c.coded);
        EXPECT_EQ(decode64(c.coded), c.plain);
    }
    std::string sixty(60, 'x');
    std::string line = encode64(sixty);
    // 60 bytes give 80 characters, and a full line is closed with a newline even when nothing
    // follows it.
    EXPECT_EQ(line.size(), 81u);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(encode64(sixty + "y"), line + "eQ==");
    EXPECT_EQ(encode64(std::string(120, 'x')), line + line);
    EXPECT_EQ(decode64(line), sixty);

    EXPECT_EQ(decode64(std::string("TW\nFu")), "Man");
    // Spaces and characters outside the alphabet, such as "-", are passed over; the row below
    // shows that missing padding is accepted as well.
    EXPECT_EQ(decode64(std::string(" T W-F u ==")), "Man");
    EXPECT_EQ(decode64(std::string("TQ")), "M");
    // The low byte of U+0154 is 0x54, the letter T, so cutting units down to 8 bits would slip an
    // extra T into the data.
    EXPECT_EQ(decode64(std::u16string(u"TW\u0154Fu")), "Man"); // units above 255 are skipped
}

TEST(checksums, crc32_and_md5) {
    EXPECT_EQ(crc32(b("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(bytes()), 0u);
    static const struct {
        std::string in, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_STREQ(md5(b(c.in)).to_string().c_str(), c.digest.c_str()) << c.in;

    // Fed in uneven pieces across block boundaries, the digest is the same.
    std::string big;
    for (int i = 0; i < 1000; ++i) big += char(i * 7);
    MD5 sum;
    // The step runs 1, 4, 13, 40, 24, 73 and so on, staying between 1 and 97, so pieces end inside
    // 64-byte blocks and some span more than one. substr shortens the last piece.
    for (size_t at = 0, step = 1; at < big.size(); at += step, step = step * 3 % 97 + 1)
        sum += b(big.substr(at, step));
    EXPECT_STREQ(sum.close().to_string().c_str(), md5(b(big)).to_string().c_str());
}

TEST(checksums, sha1) {
    auto hex = [](const sha1digest& d) {
        std::string s;
        for (unsigned char c : d.bytes) s += "0123456789abcdef"[c >> 4], s += "0123456789abcdef"[c & 15];
        return s;
    };
    // Tails of 0, 3, 56 (the length no longer fits the block) and 0 after whole blocks.
    static const struct {
        std::string in, digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // 56 bytes plus the 0x80 mark and the 8-byte length make 65, one more than a block, so the
    // padding spills into a second one. A million bytes are exactly 15625 blocks, which leaves the
    // padding a block of its own.
    for (const auto& c : cases) EXPECT_EQ(hex(sha1(b(c.in))), c.digest) << c.in.size();
}

TEST(quoted_printable, encode) {
    auto qp = [](const std::string& s) {
        return std::string(qp_encode(reinterpret_cast<const unsigned char*>(s.data()), uint32_t(s.size())).c_str());
    };
    // A space is escaped where it would end a line, since trailing white space can get lost in
    // transport; the one between a and b stays.
    EXPECT_EQ(qp("a b \r\n"), "a b=20\r\n");
    // A lone \n is escaped as data rather than kept as a line break, and the space before it is
    // escaped as well.
    EXPECT_EQ(qp("a \n"), "a=20=0A");
    EXPECT_EQ(qp("end "), "end=20");
    EXPECT_EQ(qp(".x"), "=2Ex");
    EXPECT_EQ(qp("a=b\xE9\t"), "a=3Db=E9=09");
    std::string hundred(100, 'k');
    // 73 characters and the "=" of the soft break make 74, within the 76 that quoted-printable
    // allows per line.
    EXPECT_EQ(qp(hundred), std::string(73, 'k') + "=\r\n" + std::string(27, 'k'));
    EXPECT_EQ(qp(""), "");
}

TEST(quoted_printable, decode) {
    // In "a=G1" the code of G, 0x47, is shifted as if it were a digit: 0x47 * 16 + 1 = 0x471,
    // whose low byte 0x71 is q. In the last row 0xC1 without its high bit is 0x41, A; the literal
    // is split because b would otherwise be read as part of the hex escape.
    static const struct {
        std::string in;
        std::string out; // without the terminating zero
        bool ok;
    } cases[] = {
        {"a=3Db", "a=b", true},
        {"ab=\ncd", "abcd", true},
        {"x  \r\ny", "x\ny", true},        // trailing white space trimmed, CR not kept
        {"a=G1", "aq", false},             // 'G' stands in for its own code
        {"a=4\n", "a4\n", false},          // "=" with one character: the "=" dropped
        {"\xC1" "b", "Ab", true},          // high bit cleared
    };
    for (const auto& c : cases) {
        // Starts with old content to show that decoding replaces it instead of appending.
        array<unsigned char> out{'o', 'l', 'd'};
        EXPECT_EQ(qp_decode(c.in.data(), uint32_t(c.in.size()), out), c.ok) << c.in;
        // The output is compared for the failing rows too: a false answer still leaves the decoded
        // text with its terminating zero.
        EXPECT_EQ(std::string(out.begin(), out.end()), c.out + '\0') << c.in;
    }
    array<unsigned char> out{'k'};
    EXPECT_FALSE(qp_decode("", 0, out));
    EXPECT_FALSE(qp_decode("\0abc", 4, out));
    EXPECT_FALSE(qp_decode(nullptr, 3, out));
}

TEST(search, mem_lookup_and_str_in_str) {
    const char* hello = "hello";
    EXPECT_EQ(str_in_str(hello, "ll"), hello + 2);
    EXPECT_EQ(str_in_str(hello, "lo"), hello + 3);
    EXPECT_EQ(str_in_str(hello, "he"), hello);
    EXPECT_EQ(str_in_str("he", "hello"), nullptr);
    EXPECT_EQ(str_in_str(hello, "lx"), nullptr);
    EXPECT_EQ(str_in_str(hello, ""), hello);
    EXPECT_EQ(str_in_str(nullptr, "a"), nullptr);
    EXPECT_EQ(str_in_str(hello, nullptr), nullptr);
    // The empty pattern never reads before the pattern pointer.
    const char text[] = "abc";
    EXPECT_EQ(mem_lookup(text, 3, text + 3, 0), text);
    // Bytes 0 and 1 match at the start but the third doesn't, so the search has to resume inside
    // that partial match to find the pattern at offset 2. Zeros are ordinary data here because
    // both lengths are given.
    const unsigned char bin[] = {0, 1, 0, 1, 2, 0};
    const unsigned char pat[] = {0, 1, 2};
    EXPECT_EQ(mem_lookup(bin, sizeof bin, pat, 3), bin + 2);
}
