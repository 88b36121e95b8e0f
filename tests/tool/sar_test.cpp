/*
 * Packs archives into byte vectors, reads them back by name or index and compares the contents.
 * The pack helper feeds a list of named items to the packer, while entry decodes the item table
 * straight from the bytes, so tests can check how an item was stored or find the byte to damage.
 * An opened archive reads from the vector it was given, which therefore has to outlive it. Other
 * tests cover refused archives, the limits of the packer, packing a folder and the resolving of
 * dot segments in paths.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "tool/debug.h"
#include "tool/dot_segments.h"
#include "tool/sar.h"

using namespace tool;

namespace {

using entries = std::vector<std::pair<std::u16string, std::string>>;
using archive_bytes = std::vector<unsigned char>;

// The returned function refers to the vector, so it must not outlive it. Returning the full length
// tells the packer that the whole piece was taken.
sar::out_fn collect(archive_bytes& out) {
    return [&out](bytes piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return unsigned(piece.length);
    };
}

archive_bytes pack(const entries& items) {
    archive_bytes out;
    size_t next = 0;
    handle<sar> packer(new sar);
    // The packer asks for one item per call until the source returns false.
    bool ok = packer->pack(
        [&](ustring& name, array<unsigned char>& data) {
            if (next == items.size()) return false;
            name = ustring(items[next].first.c_str());
            const std::string& d = items[next].second;
            data = bytes(reinterpret_cast<const unsigned char*>(d.data()), d.size());
            ++next;
            return true;
        },
        collect(out));
    EXPECT_TRUE(ok);
    return out;
}

std::string text(bytes b) { return std::string(b.begin(), b.end()); }
bytes view(const archive_bytes& a) { return bytes(a.data(), a.size()); }

// Entry k of the item table: {offset, size, unpacked_size}.
std::vector<uint32_t> entry(const archive_bytes& a, unsigned k) {
    // Numbers are stored low byte first. The top byte is widened before the shift because a value
    // from 0x80 up, moved by 24 bits, would not fit in an int.
    auto u32 = [&](size_t at) { return uint32_t(a[at] | a[at + 1] << 8 | a[at + 2] << 16 | uint32_t(a[at + 3]) << 24); };
    // The node count is at byte 4, the 8-byte nodes start at byte 8, and a 4-byte item count
    // follows them. With 10 nodes the item count is at 88 and the table starts at 92.
    size_t items = 12 + 8 * size_t(u32(4));
    return {u32(items + 12 * k), u32(items + 12 * k + 4), u32(items + 12 * k + 8)};
}

// Fifty lines of 39 bytes, 1950 in all, with five selectors taking turns, so the text compresses
// well.
std::string css_text() {
    std::string s;
    for (int i = 0; i < 50; ++i) s += ".rule-" + std::to_string(i % 5) + " { color: blue; padding: 2px; }\n";
    return s;
}
// The fixed seed gives the same bytes on every run, and they have too little repetition for
// compression to pay.
std::string noise(size_t n) {
    std::string s(n, 0);
    unsigned seed = 7;
    for (auto& c : s) c = char((seed = seed * 1103515245 + 12345) >> 16);
    return s;
}

// Diverts debug output into a string while in scope. The receiver is registered by address, so the
// destructor has to unhook it or later output would be written to a dead object. It puts back the
// default printer and not an earlier receiver, so captures must not be nested.
struct debug_capture {
    std::u16string text;
    debug_capture() {
        setup_debug_output(this, [](void* self, unsigned, unsigned, const char16_t* t, unsigned n) {
            static_cast<debug_capture*>(self)->text.append(t, n);
        });
    }
    ~debug_capture() { setup_debug_output(nullptr, default_debug_printer); }
};

} // namespace

TEST(sar, lookup_by_name_and_index) {
    archive_bytes a = pack({{u"master-base.css", css_text()},
                            {u"icons\\x.png", "PNGDATA"},
                            {u"ab", "xy"},
                            {u"dir/page.htm", "<p>"}});
    handle<sar> archive(new sar(view(a)));
    ASSERT_EQ(archive->items.size(), 4);
    // Names match whatever their case, with dot segments resolved and a backslash from packing
    // found as a slash. A mere prefix such as "a" finds nothing although "ab" exists. After "#"
    // comes an index from zero, where a space may precede the digits but not follow them. An
    // unknown name, a bad index and null all give empty bytes.
    static const struct {
        const char16_t* name;
        const char* expect; // null: the CSS text
    } cases[] = {
        {u"master-base.css", nullptr}, {u"MASTER-base.CSS", nullptr}, {u"./master-base.css", nullptr},
        {u"x/../master-base.css", nullptr}, {u"master-base", ""}, {u"master-base.cssx", ""},
        {u"icons/x.png", "PNGDATA"}, {u"AB", "xy"}, {u"a", ""}, {u"dir/page.htm", "<p>"},
        {u"#0", nullptr}, {u"#3", "<p>"}, {u"# 2", "xy"}, {u"#4", ""}, {u"#2 ", ""}, {u"#", ""},
        {u"", ""}, {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(archive->get(c.name)), c.expect ? c.expect : css_text())
            << (c.name ? std::string(string(wchars(c.name)).c_str()) : "(null)");
    EXPECT_EQ(text(archive->get(1u)), "PNGDATA");
    EXPECT_EQ(text(archive->get(99u)), "");
}

TEST(sar, storage_policy) {
    std::string css = css_text(), incompressible = noise(400);
    // The same CSS text goes in under three extensions, so any difference in how it is stored
    // comes from the name alone.
    archive_bytes a = pack({{u"a.css", css},
                            {u"b.png", css},
                            {u"c.txt", "abc"},
                            {u"d.js", incompressible},
                            {u"e", ""},
                            {u"f.PNG", css}});
    EXPECT_NE(entry(a, 0)[2], 0u);               // compressed: size of the text before
    EXPECT_EQ(entry(a, 0)[2], css.size());
    // The block must take less than 80 percent of the text: for 1950 bytes, fewer than 1560.
    EXPECT_LT(entry(a, 0)[1] * 10, css.size() * 8);
    EXPECT_EQ(entry(a, 1)[2], 0u);               // PNG stored as is
    EXPECT_EQ(entry(a, 1)[1], css.size());
    EXPECT_EQ(entry(a, 2)[2], 0u);               // too small to compress
    EXPECT_EQ(entry(a, 3)[2], 0u);               // saves too little
    EXPECT_EQ(entry(a, 4)[1], 0u);
    EXPECT_NE(entry(a, 5)[2], 0u);               // extensions are case-sensitive
    // Offsets count from the start of the archive, items in collection order.
    EXPECT_EQ(entry(a, 1)[0], entry(a, 0)[0] + entry(a, 0)[1]);

    handle<sar> archive(new sar(view(a)));
    bytes first = archive->get(u"a.css");
    EXPECT_EQ(text(first), css);
    bytes again = archive->get(u"A.CSS");
    EXPECT_EQ(again.start, first.start); // decoded once, then cached
    bytes raw = archive->get(u"b.png");
    EXPECT_TRUE(raw.start >= a.data() && raw.start < a.data() + a.size()); // no copy
    EXPECT_EQ(text(archive->get(u"e")), "");
}

TEST(sar, names_differing_in_case_keep_the_later_item) {
    archive_bytes a = pack({{u"Read.me", "one"}, {u"READ.ME", "two"}});
    handle<sar> archive(new sar(view(a)));
    EXPECT_EQ(archive->items.size(), 1);
    EXPECT_EQ(text(archive->get(u"read.me")), "two");
}

TEST(sar, refuses_foreign_truncated_and_corrupt_archives) {
    archive_bytes good = pack({{u"a.css", css_text()}, {u"b.txt", "hello"}});
    handle<sar> archive(new sar);
    EXPECT_TRUE(archive->unpack(view(good)));

    debug_capture quiet;
    archive_bytes bad = good;
    bad[3] = 1; // "SAr\x01"
    EXPECT_FALSE(archive->unpack(view(bad)));
    // The good archive was loaded before, so a refused unpack also discards the earlier contents.
    EXPECT_EQ(archive->items.size(), 0);
    EXPECT_EQ(text(archive->get(u"b.txt")), "");

    // Every cut of the archive is refused; nothing reads past the cut.
    for (size_t n = 0; n < good.size(); ++n) {
        // The loop stops one byte short of the full length, which is the one size that is valid.
        archive_bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(archive->unpack(view(cut))) << n;
        EXPECT_EQ(text(archive->get(u"b.txt")), "") << n;
    }

    // Damages one byte in a fresh copy, so the cases do not add up. The copy is gone on return, so
    // the result is all a caller may use.
    auto corrupt = [&](size_t at, unsigned char value) {
        archive_bytes c = good;
        c[at] = value;
        return archive->unpack(view(c));
    };
    EXPECT_FALSE(corrupt(4, 0xFF));                     // node count past the end
    EXPECT_FALSE(corrupt(8 + 2, 0x40));                 // a link past the node table
    // Two bytes of the node count are enough for an archive this small. The item count sits in the
    // 4 bytes before this position.
    size_t items = 12 + 8 * size_t(good[4] | good[5] << 8);
    EXPECT_FALSE(corrupt(items - 4, 9));                // item count past the end
    // Byte 3 of an entry is the top byte of its offset, so 0x10 puts the item at 268435456 or
    // beyond. The next two cases do the same to the size of item 1 and the unpacked size of item
    // 0.
    EXPECT_FALSE(corrupt(items + 3, 0x10));             // offset outside the archive
    EXPECT_FALSE(corrupt(items + 12 + 7, 0x10));        // size outside the archive
    EXPECT_FALSE(corrupt(items + 11, 0x7F));            // unpacked size no block can reach
    EXPECT_NE(quiet.text.find(u"refused"), std::u16string::npos);
}

TEST(sar, damaged_blocks_give_empty_items_and_one_report_with_their_count) {
    archive_bytes a = pack({{u"a.css", css_text()}, {u"b.css", css_text()}, {u"c.css", css_text()}});
    for (unsigned k : {0u, 2u}) {
        // Block offsets count from the start of the archive, so they index the vector directly.
        // The tables stay intact, and the damage shows when the block is decoded.
        std::vector<uint32_t> e = entry(a, k);
        ASSERT_NE(e[2], 0u);
        a[e[0]] = 0x20; // the block now starts with a reference before the start of the output
    }
    handle<sar> archive(new sar(view(a)));
    debug_capture report;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(archive->get(u"a.css").length, 0u);
        EXPECT_EQ(text(archive->get(u"b.css")), css_text());
        EXPECT_EQ(archive->get(u"c.css").length, 0u);
    }
    // Comparing the whole text proves that repeated reads add no further message. The report
    // counts items from one, so item 1 is index 0.
    EXPECT_EQ(report.text, u"resource archive: 2 of 3 items are damaged, the first is item 1\n");
}

// Items that all point at one compressed block would decode to far more than
// the archive holds: refused, while two items sharing a block still read.
TEST(sar, items_sharing_a_block_cannot_claim_more_than_the_archive_holds) {
    std::string big;
    for (int i = 0; i < 10; ++i) big += css_text();
    entries many;
    // Names run from i00 to i99; i = 37 gives "i37". Each item holds 19500 bytes of text.
    for (int i = 0; i < 100; ++i) many.push_back({u"i" + std::u16string(1, char16_t('0' + i / 10)) + char16_t('0' + i % 10), big});
    archive_bytes a = pack(many);
    std::vector<uint32_t> first = entry(a, 0);
    ASSERT_NE(first[2], 0u);
    size_t table = 12 + 8 * size_t(a[4] | a[5] << 8);
    // Builds an archive whose first entries all repeat the offset, size and unpacked size of item
    // 0.
    auto share_first = [&](unsigned items) {
        archive_bytes c = a;
        for (unsigned k = 0; k < items; ++k)
            for (int f = 0; f < 3; ++f)
                for (int b = 0; b < 4; ++b) c[table + 12 * k + 4 * f + b] = (unsigned char)(first[f] >> (8 * b));
        // Items are laid out in collection order, so the block of item 0 comes first and the cut
        // keeps all the tables in front of it.
        c.resize(first[0] + first[1]); // only the shared block is left
        if (items < 100) {                // the others become empty stored items
            // These entries would otherwise point past the cut, and the archive would be refused
            // for that instead.
            for (unsigned k = items; k < 100; ++k)
                for (int b = 0; b < 12; ++b) c[table + 12 * k + b] = 0;
        }
        return c;
    };
    handle<sar> archive(new sar);
    debug_capture quiet;
    // Kept in a variable because the archive goes on reading these bytes in the lookup below.
    archive_bytes two = share_first(2);
    ASSERT_TRUE(archive->unpack(view(two)));
    EXPECT_EQ(text(archive->get(u"i01")), big);
    // A hundred entries of 19500 bytes claim 1950000 bytes from a single block.
    archive_bytes all = share_first(100);
    EXPECT_FALSE(archive->unpack(view(all)));
    EXPECT_NE(quiet.text.find(u"items declare more than the archive holds"), std::u16string::npos);
}

TEST(sar, lookup_survives_a_cyclic_tree) {
    archive_bytes a = pack({{u"b", "x"}});
    // Index 0 lies inside the node table, so unpack accepts the link and the lookup itself has to
    // stop. Looking for "a" goes to the lower side of "b" and would circle forever, while "b"
    // matches without taking the link.
    a[8 + 2] = 0, a[8 + 3] = 0; // node 0's "lo" points to itself
    handle<sar> archive(new sar(view(a)));
    EXPECT_EQ(text(archive->get(u"a")), "");
    EXPECT_EQ(text(archive->get(u"b")), "x");
}

TEST(sar, packer_limits) {
    archive_bytes out;
    handle<sar> packer(new sar);
    std::u16string long_name(70000, u'n');
    bool first = true;
    // Google Test allows one capture of a stream at a time, so each one must be fetched before the
    // next begins.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(packer->pack(
        [&](ustring& name, array<unsigned char>&) {
            if (!first) return false;
            first = false;
            name = ustring(long_name.c_str());
            return true;
        },
        collect(out)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not written"), std::string::npos);
    // Nothing reaches the output when packing fails, not even a header.
    EXPECT_TRUE(out.empty());

    int n = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(packer->pack(
        [&](ustring& name, array<unsigned char>&) {
            if (n == 65536) return false;
            // The remainder and the quotient by 26 together identify n, so all 65536 names differ:
            // 27 gives "b" followed by 0x101.
            char16_t id[4] = {char16_t('a' + n % 26), char16_t(0x100 + n / 26), 0, 0};
            name = ustring(id);
            ++n;
            return true;
        },
        collect(out)));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(out.empty());

    EXPECT_THROW((void)packer->pack(sar::source_fn(), collect(out)), std::bad_function_call);
}

TEST(sar, packs_a_folder) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(testing::TempDir()) / "sar_folder";
    // A run that stopped at a failed assertion never reaches the cleanup at the end, so leftovers
    // are cleared first.
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    auto write = [](const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; };
    write(root / "a.css", css_text());
    write(root / "b.png", css_text());
    write(root / "empty.txt", "");
    write(root / "skip.tmp", "x");
    write(root / ".hidden", "x");
    write(root / "sub" / "c.htm", "<html>");
    // The link leads back to the root, so a walk that followed it would never end.
    fs::create_directory_symlink("..", root / "sub" / "loop");

    int seen = each_file(ustring(root.c_str()).chars(), [](wchars) {});
    // Five are a.css, b.png, empty.txt, skip.tmp and sub/c.htm; the hidden file and the link are
    // left out.
    EXPECT_EQ(seen, 5);

    archive_bytes out;
    handle<sar> packer(new sar);
    testing::internal::CaptureStdout();
    // An empty include pattern admits every file, and the exclude pattern then drops skip.tmp.
    ASSERT_TRUE(packer->pack(ustring(root.c_str()), wchars(u""), wchars(u"*.tmp"), collect(out)));
    std::string log = testing::internal::GetCapturedStdout();
    std::string css = css_text();
    // Relies on a.css being collected first. The percentage is rounded down: 200 packed bytes of
    // 1950 would be logged as 10%.
    unsigned packed = entry(out, 0)[1];
    for (const std::string& line :
         {"a.css " + std::to_string(css.size()) + " compressed to " + std::to_string(packed) + " (" +
              std::to_string(packed * 100 / css.size()) + "%)\n",
          "b.png " + std::to_string(css.size()) + "\n", std::string("sub/c.htm 6\n"),
          "-----------------------------\ncompressed size " + std::to_string(out.size()) + " bytes\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "in\n" << log;
    EXPECT_EQ(log.find("empty.txt"), std::string::npos);
    EXPECT_EQ(log.find("skip.tmp"), std::string::npos);

    handle<sar> archive(new sar(view(out)));
    EXPECT_EQ(archive->items.size(), 3);
    EXPECT_EQ(text(archive->get(u"SUB/C.HTM")), "<html>");
    EXPECT_EQ(text(archive->get(u"a.css")), css);

    testing::internal::CaptureStdout();
    archive_bytes only;
    // Patterns are separated by semicolons, and exclusion wins over inclusion: b.png matches both
    // lists and is dropped, which leaves sub/c.htm.
    ASSERT_TRUE(packer->pack(ustring(root.c_str()), wchars(u"*.htm;*.png"), wchars(u"b*"), collect(only)));
    testing::internal::GetCapturedStdout();
    archive.reset();
    archive = new sar(view(only));
    EXPECT_EQ(archive->items.size(), 1);
    fs::remove_all(root);
}

TEST(dot_segments, resolve) {
    // A relative path keeps each ".." that has nothing left to cancel, so "a/../../b" becomes
    // "../b", while a rooted path drops it and "/a/../../x" becomes "/x". The empty segment
    // between two slashes counts as a segment: in "a//../b" the ".." removes it and "a" stays.
    static const struct {
        std::u16string in, out;
    } cases[] = {
        {u"./a", u"a"}, {u"a/./b", u"a/b"}, {u"a/b/../c", u"a/c"}, {u"../a", u"../a"}, {u"a/../../b", u"../b"},
        {u"/a/./b/", u"/a/b/"}, {u"a//b", u"a//b"}, {u"/..", u"/"}, {u"/a/../../x", u"/x"}, {u"../../x", u"../../x"},
        {u"a/b/", u"a/b/"}, {u"/", u"/"}, {u"//", u"//"}, {u"a//../b", u"a/b"}, {u"a/../", u""}, {u".", u""}, {u"", u""}, {u"#3", u"#3"},
    };
    for (const auto& c : cases) {
        array<char16_t> got = resolve_dot_segments(wchars(c.in.data(), c.in.size()));
        EXPECT_EQ(std::u16string(got.begin(), got.end()), c.out) << string(wchars(c.in.data(), c.in.size())).c_str();
    }
}
