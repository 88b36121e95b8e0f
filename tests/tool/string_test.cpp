#include <gtest/gtest.h>
#include <string>
#include "tool/string.h"

using namespace tool;

namespace {
std::string hex(const string& s) {
    std::string r;
    char buf[4];
    for (unsigned char c : s.chars()) {
        snprintf(buf, sizeof buf, "%02X ", c);
        r += buf;
    }
    if (!r.empty()) r.pop_back();
    return r;
}
string from_hex(std::initializer_list<unsigned char> b) { return string((const char*)b.begin(), b.size()); }
} // namespace

TEST(string, empty_strings_share_one_static_buffer) {
    ustring a, b(u""), c((const char16_t*)nullptr);
    EXPECT_EQ(a.buffer(), ustring::null_data());
    EXPECT_EQ(b.buffer(), a.buffer());
    EXPECT_EQ(c.buffer(), a.buffer());
    ustring d = a + b;
    EXPECT_EQ(d.buffer(), a.buffer());
    EXPECT_EQ(*a.c_str(), 0);
    string e;
    EXPECT_EQ(e.buffer(), string::null_data());
}

TEST(string, copies_share_and_writes_detach) {
    string a("abc");
    string b = a;
    EXPECT_EQ(a.buffer(), b.buffer());
    EXPECT_EQ(a.buffer()->count.load(), 2);
    *b.at(-1) = 'x';
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "abx");
    EXPECT_NE(a.buffer(), b.buffer());
    EXPECT_EQ(a.buffer()->count.load(), 1);

    string c = a;
    c.to_upper();
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(c, "ABC");

    string m = std::move(c);
    EXPECT_EQ(m, "ABC");
    EXPECT_TRUE(c.is_empty());
    EXPECT_EQ(c.buffer(), string::null_data());
}

TEST(string, set_length_growth) {
    string s;
    EXPECT_FALSE(s.set_length(0));
    ASSERT_TRUE(s.set_length(5, true));
    EXPECT_EQ(s.buffer()->capacity, 5u);
    EXPECT_EQ(s.length(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s[i], 0);

    string t("abcd");
    EXPECT_EQ(t.buffer()->capacity, 4u);
    t.set_length(10, true);
    EXPECT_EQ(t.buffer()->capacity, 15u);
    EXPECT_EQ(string(t.chars().sub(0, 4)), "abcd");
    EXPECT_EQ(t.c_str()[10], 0);

    // Shrinking a shared buffer allocates anew and leaves the sharer alone.
    string u("abcdefgh"), v = u;
    u.set_length(4, true);
    EXPECT_EQ(u.buffer()->capacity, 6u);
    EXPECT_EQ(u, "abcd");
    EXPECT_EQ(v, "abcdefgh");
    // Setting length 0 on a shared buffer only empties this string.
    string w = v;
    EXPECT_FALSE(w.set_length(0));
    EXPECT_EQ(v, "abcdefgh");
}

TEST(string, appends_grow_by_half) {
    ustring s;
    const void* last = nullptr;
    int reallocations = 0;
    for (int i = 0; i < 1000; ++i) {
        s += char16_t('a' + i % 26);
        if (s.buffer() != last) ++reallocations, last = s.buffer();
    }
    EXPECT_EQ(s.length(), 1000u);
    EXPECT_LT(reallocations, 20);
    s += s.chars().sub(0, 3); // appending part of itself
    EXPECT_EQ(ustring(s.chars().sub(1000, 1003)), u"abc");
}

TEST(string, set_from_own_text) {
    string s("abcdef");
    s.set(s.chars().sub(3));
    EXPECT_EQ(s, "def");
    string shared("abcdef"), other = shared;
    shared.set(shared.chars().sub(1, 3));
    EXPECT_EQ(shared, "bc");
    EXPECT_EQ(other, "abcdef");
}

TEST(string, concatenation_shares_when_one_side_is_empty) {
    string x("x");
    string r = string() + x;
    EXPECT_EQ(r.buffer(), x.buffer());
    EXPECT_EQ(x.buffer()->count.load(), 2);
    string r2 = x + "";
    EXPECT_EQ(r2.buffer(), x.buffer());
    string ab = string("a") + "b";
    EXPECT_EQ(ab, "ab");
    EXPECT_EQ(ab.buffer()->capacity, 2u);
    EXPECT_EQ(chars("pre") + x, "prex");
}

TEST(string, utf8_to_utf16) {
    static const struct {
        std::initializer_list<unsigned char> in;
        std::u16string out;
    } cases[] = {
        {{0xEF, 0xBB, 0xBF, 0x41}, u"A"},           // a leading BOM is dropped
        {{0x41, 0x80, 0x42}, u"AB"},                // stray continuation byte
        {{0xC3}, u"\uFFFD"},                        // cut short by the end
        {{0xC3, 0x41}, u"\uFFFD" "A"},              // the breaking byte is read again
        {{0xE2, 0x82, 0xAC}, u"\u20AC"},
        {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},  // four bytes give a pair
        {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, u"\U0001F600"}, // per-unit form reads back
        {{0xF8, 0xFF, 0x41}, u"A"},
        {{0x41, 0xEF, 0xBB, 0xBF}, u"A\uFEFF"},     // only a leading BOM goes
    };
    for (auto& c : cases) {
        ustring u(bytes(c.in.begin(), c.in.size()));
        EXPECT_EQ(std::u16string(u.c_str(), u.length()), c.out) << hex(from_hex(c.in));
    }
}

TEST(string, utf16_to_utf8) {
    static const struct {
        std::u16string in;
        const char* out;
    } cases[] = {
        {u"A", "41"},
        {u"\u00E9", "C3 A9"},
        {u"\u20AC", "E2 82 AC"},
        {u"\U0001F600", "F0 9F 98 80"}, // a pair is one four-byte sequence
        {u"\xD83D", "ED A0 BD"},        // a lone surrogate stays three bytes
        {u"\xDE00\xD83D", "ED B8 80 ED A0 BD"},
        {u"", ""},
    };
    for (auto& c : cases) {
        string s(wchars(c.in.data(), c.in.size()));
        EXPECT_EQ(hex(s), c.out);
        EXPECT_EQ(ustring(s), ustring(wchars(c.in.data(), c.in.size())));
    }
    EXPECT_EQ(string(ustring()).buffer(), string::null_data());
}

TEST(string, case_change_and_comparison) {
    string s = from_hex({0xC3, 0x84, 0x42});
    s.to_lower();
    EXPECT_EQ(hex(s), "C3 84 62");
    EXPECT_LT(compare_strings(wchars(u"abc"), wchars(u"ABD"), true), 0);
    EXPECT_GT(compare_strings(wchars(u"abc"), wchars(u"ABD"), false), 0);
    EXPECT_EQ(compare_strings(chars("ab"), chars("abc")), -1);
    EXPECT_TRUE(string("Hello").like("hELLO"));
    EXPECT_FALSE(ustring(u"Hello").like(u"hELL"));
}

TEST(string, search) {
    ustring s(u"abcabc");
    EXPECT_EQ(s.index_of(u"bc"), 1);
    EXPECT_EQ(s.index_of(u"bc", 2), 4);
    EXPECT_EQ(s.index_of(u"abc", 3), 3);
    EXPECT_EQ(s.index_of(u""), -1);
    EXPECT_EQ(s.index_of(u"abcabcd"), -1);
    EXPECT_EQ(s.index_of(u"a", 6), -1);
    EXPECT_EQ(s.last_index_of(u'a'), 3);
}

TEST(string, lengths_whose_byte_size_wraps_are_refused) {
    string s("keep");
    EXPECT_THROW(s.set_length(SIZE_MAX - 8), std::bad_alloc);
    EXPECT_THROW(s.set_length(SIZE_MAX), std::bad_alloc);
    EXPECT_EQ(s, string("keep"));
    ustring u;
    EXPECT_THROW(u.set_length(size_t(1) << 63), std::bad_alloc);
    EXPECT_THROW(u.set_length(SIZE_MAX / 2 + 2), std::bad_alloc);
    EXPECT_TRUE(u.is_empty());
}
