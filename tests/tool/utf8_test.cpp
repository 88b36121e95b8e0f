/*
 * Checks the conversions between UTF-8 and UTF-16, above all what they do with broken input.
 * Tables of literals go through u8::to_utf16 and the three u8::getc forms, which read from a
 * stream, a shrinking slice and an indexed slice, and each result is compared with the expected
 * units or code points. The later tests cover the opposite direction and the u16 functions for
 * single characters and for moving by characters. The tests share just the small helpers in the
 * unnamed namespace, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tool/array.h"
#include "tool/string.h"
#include "tool/utf16.h"
#include "tool/utf8.h"

using namespace tool;

namespace {
// The length comes from strlen, so the terminator is left out and a zero byte inside the literal
// would cut the input short.
bytes b(const char* s) { return bytes(reinterpret_cast<const unsigned char*>(s), std::strlen(s)); }
std::u16string units(const array<char16_t>& a) { return std::u16string(a.begin(), a.end()); }

// A byte source over a string for the stream reader.
struct byte_source {
    // The casts to unsigned char matter where char is signed: without them the byte 0xFF would
    // come back as -1 and look like the end.
    const char* p;
    int peek() const { return *p ? (unsigned char)*p : -1; }
    int get() { return *p ? (unsigned char)*p++ : -1; }
};
} // namespace

TEST(utf8, to_utf16) {
    // Some literals are split in two because a hex escape swallows all hex digits after it: "\xBF"
    // "A" written as one literal would read the A as part of the escape.
    static const struct {
        const char* in;
        const char16_t* before; // output content before the call
        bool strict;
        // The whole array after the call, so it includes the content from before: the last row
        // expects u"q" to stay when nothing is decoded.
        std::u16string out;
        // False once a fault was met, even if decoding went on to the end. A stray 0x80 or 0xFF
        // also counts as a fault but leaves no U+FFFD, as the row giving "ab" shows.
        bool ok;
    } cases[] = {
        {"\xEF\xBB\xBF" "A", u"", false, u"A", true},          // leading mark dropped
        {"\xEF\xBB\xBF" "A", u"x", false, u"x\uFEFFA", true},  // but kept after text
        {"A\xEF\xBB\xBF", u"", false, u"A\uFEFF", true},
        // A sequence that breaks off gives one U+FFFD and the breaking byte
        // starts the next character: markup after a stray lead byte survives.
        {"\xC3\x41", u"", false, u"\uFFFD" "A", false},
        {"caf\xE9<br>x", u"", false, u"caf\uFFFD<br>x", false},
        {"r\xE9sum\xE9</p>", u"", false, u"r\uFFFDsum\uFFFD</p>", false},
        {"\xE2\x82<", u"", false, u"\uFFFD<", false},
        {"\xC3\xC3\xA9", u"", false, u"\uFFFD\u00E9", false}, // a lead byte breaks it too
        {"\xF0\x9F\x98", u"", false, u"\uFFFD", false},         // cut short by the end
        {"\xC3\x41" "B\xC3", u"", true, u"\uFFFD", false},       // strict stops at the first fault
        {"\xC3\x41" "B\xC3", u"", false, u"\uFFFD" "AB\uFFFD", false},
        {"\xF0\x9F\x98\x80", u"", false, u"\xD83D\xDE00", true},
        {"\xF4\x8F\xBF\xBF", u"", false, u"\xDBFF\xDFFF", true},
        {"\xED\xA0\xBD\xED\xB8\x80", u"", false, u"\xD83D\xDE00", true}, // pair written as two 3-byte forms
        {"a\x80" "b\xFF", u"", false, u"ab", false},
        {"", u"q", true, u"q", true},
    };
    for (const auto& c : cases) {
        array<char16_t> out(wchars(c.before));
        EXPECT_EQ(u8::to_utf16(b(c.in), out, c.strict), c.ok) << c.in;
        EXPECT_EQ(units(out), c.out) << c.in;
    }
}

TEST(utf8, readers_differ_in_reach_and_replacement) {
    // The stream and indexed forms stop at three-byte sequences, so U+1F600 gives one '?' for each
    // of its four bytes. The slice form decodes it whole and marks faults with U+FFFD instead.
    static const struct {
        const char* in;
        std::vector<int> stream;     // -1 ends
        std::vector<unsigned> slice; // consuming form, 0 ends
        std::vector<unsigned> index; // indexed form, 0 ends
    } cases[] = {
        {"A\xE2\x82\xAC", {'A', 0x20AC, -1}, {'A', 0x20AC, 0}, {'A', 0x20AC, 0}},
        {"\xF0\x9F\x98\x80", {'?', '?', '?', '?', -1}, {0x1F600, 0}, {'?', '?', '?', '?', 0}},
        {"\xC3" "A", {'?', 'A', -1}, {0xFFFD, 'A', 0}, {'?', 'A', 0}}, // the breaking byte is read again
        {"\xE9<br>", {'?', '<', 'b', 'r', '>', -1}, {0xFFFD, '<', 'b', 'r', '>', 0}, {'?', '<', 'b', 'r', '>', 0}},
        {"\xE2\x82", {'?', -1}, {0xFFFD, 0}, {'?', 0}},
        {"\xE2\x82x", {'?', 'x', -1}, {0xFFFD, 'x', 0}, {'?', 'x', 0}},
        {"\x80x", {'?', 'x', -1}, {0xFFFD, 'x', 0}, {'?', 'x', 0}},
    };
    for (const auto& c : cases) {
        byte_source src{c.in};
        std::vector<int> got;
        for (int ch; (ch = u8::getc(src)) != -1;) got.push_back(ch);
        got.push_back(-1);
        EXPECT_EQ(got, c.stream) << c.in;

        bytes rest = b(c.in);
        std::vector<unsigned> s;
        // Each call takes the bytes it decoded off the front of rest; the loop needs input without
        // zero bytes, since 0 also means the end.
        for (unsigned ch; (ch = u8::getc(rest)) != 0;) s.push_back(ch);
        s.push_back(0);
        EXPECT_EQ(s, c.slice) << c.in;

        std::vector<unsigned> ix;
        int pos = 0;
        for (unsigned ch; (ch = u8::getc(b(c.in), pos)) != 0;) ix.push_back(ch);
        ix.push_back(0);
        EXPECT_EQ(ix, c.index) << c.in;
        // All bytes must be used up, and the last call, which returned 0, must not have moved pos
        // past the end.
        EXPECT_EQ(size_t(pos), std::strlen(c.in));
    }
    // The length is given by hand because strlen would stop at 1. The second read gives 0 for a
    // real zero byte, the same answer as at the end.
    bytes with_nul(reinterpret_cast<const unsigned char*>("a\0b"), 3);
    EXPECT_EQ(u8::getc(with_nul), unsigned('a'));
    EXPECT_EQ(u8::getc(with_nul), 0u);
}

TEST(utf8, putc_and_utf8) {
    // A lone surrogate is encoded as three bytes like other values of its size. 0x200000 needs 22
    // bits, more than the 21 a four-byte sequence carries, so nothing is appended.
    static const struct {
        unsigned cp;
        std::vector<unsigned char> out;
    } cases[] = {
        {0x41, {0x41}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0xD800, {0xED, 0xA0, 0x80}},
        {0x200000, {}},
    };
    for (const auto& c : cases) {
        array<unsigned char> out;
        u8::putc(c.cp, out);
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), c.out) << std::hex << c.cp;
    }
    EXPECT_STREQ(utf8(u"A", true).c_str(), "\xEF\xBB\xBF" "A");
    EXPECT_STREQ(utf8(u"\xD83D\xDE00", false).c_str(), "\xF0\x9F\x98\x80"); // one sequence per pair
}

TEST(utf16, getc_putc) {
    static const struct {
        std::u16string in;
        std::vector<unsigned> out;
    } reads[] = {
        {u"a\xD83D\xDE00" "b", {'a', 0x1F600, 'b'}},
        {u"\xD83D" "x", {0xD83D, 'x'}}, // a lone high surrogate leaves the next unit alone
        {u"\xD83D", {0xD83D}},
        {u"\xDE00", {0xDE00}},
    };
    for (const auto& c : reads) {
        wchars in(c.in.data(), c.in.size());
        std::vector<unsigned> got;
        while (!in.is_empty()) got.push_back(u16::getc(in));
        EXPECT_EQ(got, c.out);
        // Reading from an empty slice gives 0, which is why the loop above tests is_empty.
        EXPECT_EQ(u16::getc(in), 0u);
    }
    static const struct {
        unsigned cp;
        std::u16string out;
    } writes[] = {
        {0x41, u"A"}, {0xDC00, u"\xDC00"}, {0x1F600, u"\xD83D\xDE00"}, {0x10FFFF, u"\xDBFF\xDFFF"}, {0x110000, u""},
    };
    for (const auto& c : writes) {
        char16_t buf[2];
        // The return value is the number of units written, from 0 to 2. For 0x1F600, less 0x10000
        // leaves 0xF600: the upper ten bits 0x3D give 0xD83D and the lower ten 0x200 give 0xDE00.
        unsigned n = u16::putc(c.cp, buf);
        EXPECT_EQ(std::u16string(buf, n), c.out) << std::hex << c.cp;
    }
}

TEST(utf16, advance_counts_pairs_as_one) {
    std::u16string s = u"a\xD83D\xDE00" "b";
    wchars text(s.data(), s.size());
    int pos = 0;
    // Two characters from 0 are the a and the pair, 1 + 2 units, so pos becomes 3; going back one
    // crosses the whole pair to 1.
    EXPECT_TRUE(u16::advance(text, 2, pos));
    EXPECT_EQ(pos, 3);
    EXPECT_TRUE(u16::advance(text, -1, pos));
    EXPECT_EQ(pos, 1);
    // When the text runs out first, the call returns false but still moves pos to the end it ran
    // into, here 4 and below 0.
    EXPECT_FALSE(u16::advance(text, 5, pos));
    EXPECT_EQ(pos, 4);
    EXPECT_FALSE(u16::advance(text, -9, pos));
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(u16::advance(text, 0, pos));

    std::u16string lone = u"a\xD83D";
    pos = 1;
    EXPECT_TRUE(u16::advance(wchars(lone.data(), lone.size()), 1, pos));
    EXPECT_EQ(pos, 2); // never past the end
}
