#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <string>
#include <vector>
#include "tool/zip.h"

using namespace tool;

namespace {
struct entry {
    std::string name, data;
    unsigned attributes;
};

array<unsigned char> make_zip(const std::vector<entry>& entries) {
    size_t next = 0;
    return cabinet::zip([&](string& name, array<unsigned char>& data, unsigned& attributes) {
        if (next == entries.size()) return false;
        const entry& e = entries[next++];
        name = chars(e.name.c_str());
        data = bytes((const unsigned char*)e.data.data(), e.data.size());
        attributes = e.attributes;
        return true;
    });
}

std::string str(const array<unsigned char>& a) { return std::string(a.begin(), a.end()); }

handle<cabinet::item> get(cabinet& c, const char* path) {
    handle<cabinet::item> it;
    c.items.find(string(path), it);
    return it;
}

// Offset of the local header of the entry named `name` in a zip. Headers are
// found by their signature: the name's bytes may also occur in the time and
// date fields, which change with the clock.
size_t local_header(const array<unsigned char>& z, const std::string& name) {
    std::string s = str(z);
    for (size_t p = s.find("PK\x03\x04"); p != std::string::npos; p = s.find("PK\x03\x04", p + 4))
        if (s.compare(p + 30, name.size(), name) == 0) return p;
    return std::string::npos;
}
} // namespace

TEST(zip, is_zip_data) {
    unsigned char d[11] = {0x50, 0x4B, 0x03, 0x04};
    EXPECT_FALSE(cabinet::is_zip_data(bytes(d, 10)));
    EXPECT_TRUE(cabinet::is_zip_data(bytes(d, 11)));
    d[3] = 0x05;
    EXPECT_FALSE(cabinet::is_zip_data(bytes(d, 11)));
}

TEST(zip, written_archive_reads_back) {
    std::string big(100000, 'z');
    array<unsigned char> z = make_zip({{"a.txt", "alpha", 0x81A40000u}, {"dir/", "", 0x41ED0010u}, {"dir/b.bin", big, 7}});
    ASSERT_TRUE(cabinet::is_zip_data(z));

    // every entry carries the same date, read with minizip over the same memory file
    rzip state;
    state.holder = new cabinet::item;
    state.holder->data = z;
    zlib_filefunc_def def;
    fill_filefunc(&def);
    unzFile uf = unzOpen2((const char*)&state, &def);
    ASSERT_NE(uf, nullptr);
    std::vector<tm_unz> dates;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info info;
        ASSERT_EQ(unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
        dates.push_back(info.tmu_date);
    }
    unzClose(uf);
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_GE(dates[0].tm_year, 2024u);
    for (const tm_unz& d : dates) EXPECT_EQ(memcmp(&d, &dates[0], sizeof d), 0);

    handle<cabinet> c(new cabinet);
    EXPECT_EQ(c->unzip(z, string("app/")), 3u);
    EXPECT_EQ(z.size(), 0); // taken over
    handle<cabinet::item> a = get(*c, "app/a.txt"), dir = get(*c, "app/dir/"), bin = get(*c, "app/dir/b.bin");
    ASSERT_TRUE(a && dir && bin);
    EXPECT_EQ(str(a->data), "alpha");
    EXPECT_EQ(a->attributes, 0x81A40000u);
    EXPECT_FALSE(a->is_dir);
    EXPECT_TRUE(dir->is_dir);
    EXPECT_EQ(dir->attributes, 0x41ED0010u);
    EXPECT_EQ(str(bin->data), big);
    EXPECT_EQ(bin->attributes, 7u);
}

TEST(zip, first_entry_of_a_path_wins) {
    handle<cabinet> c(new cabinet);
    array<unsigned char> z1 = make_zip({{"x", "one", 0}, {"x", "two", 0}, {"win\\", "", 0}});
    EXPECT_EQ(c->unzip(z1, string()), 2u);
    EXPECT_EQ(str(get(*c, "x")->data), "one");
    EXPECT_TRUE(get(*c, "win\\")->is_dir); // a backslash ends a folder name too
    // a second archive adds to the items; the count is the total
    array<unsigned char> z2 = make_zip({{"x", "three", 0}, {"y", "four", 0}});
    EXPECT_EQ(c->unzip(z2, string()), 3u);
    EXPECT_EQ(str(get(*c, "x")->data), "one");

    array<unsigned char> junk{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'};
    EXPECT_EQ(c->unzip(junk, string()), 3u);
}

TEST(zip, damaged_entry_is_not_served) {
    std::string data(5000, 'q');
    for (size_t i = 0; i < data.size(); i += 7) data[i] = char('a' + i % 26);
    array<unsigned char> z = make_zip({{"good", "fine", 0}, {"bad", data, 0}, {"after", "x", 0}});
    // corrupt the stored CRC of "bad" in its local header: the data reads whole
    // but does not check out
    size_t h = local_header(z, "bad");
    z[int(h + 14)] ^= 0xFF;
    // and the same CRC in the central directory
    std::string s = str(z);
    size_t central = s.find("PK\x01\x02");
    for (size_t p = central; p != std::string::npos; p = s.find("PK\x01\x02", p + 4))
        if (s.compare(p + 46, 3, "bad") == 0) z[int(p + 16)] ^= 0xFF;

    handle<cabinet> c(new cabinet);
    c->unzip(z, string());
    EXPECT_TRUE(get(*c, "good"));
    EXPECT_FALSE(get(*c, "bad"));
}

// A small archive whose entries declare 1 GiB each: the third would take the
// total beyond what one unzip expands, so it is not read.
TEST(zip, total_size_is_capped) {
    array<unsigned char> z = make_zip({{"a", "1", 0}, {"b", "2", 0}, {"c", "3", 0}});
    auto put32 = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) z[int(at) + i] = (unsigned char)(v >> (8 * i));
    };
    std::string s = str(z);
    for (const char* name : {"a", "b", "c"}) put32(local_header(z, name) + 22, 1u << 30);
    for (size_t p = s.find("PK\x01\x02"); p != std::string::npos; p = s.find("PK\x01\x02", p + 4)) put32(p + 24, 1u << 30);

    handle<cabinet> c(new cabinet);
    EXPECT_EQ(c->unzip(z, string()), 2u);
    EXPECT_EQ(str(get(*c, "a")->data), "1");
    EXPECT_EQ(str(get(*c, "b")->data), "2");
    EXPECT_FALSE(get(*c, "c"));
}

TEST(zip, memory_file_seek) {
    wzip w;
    zlib_filefunc_def def;
    wzip::fill_filefunc(&def);
    void* f = def.zopen_file(nullptr, (const char*)&w, 0);
    EXPECT_EQ(def.zwrite_file(nullptr, f, "abc", 3), 3u);
    EXPECT_EQ(def.zseek_file(nullptr, f, 5, 0), 0);
    EXPECT_EQ(def.zwrite_file(nullptr, f, "z", 1), 1u);
    EXPECT_EQ(str(w.data), std::string("abc\0\0z", 6));
    EXPECT_EQ(def.zseek_file(nullptr, f, (unsigned long)-2, 2), 0);
    EXPECT_EQ(def.ztell_file(nullptr, f), 4);
    EXPECT_EQ(def.zseek_file(nullptr, f, 0, 7), -1);
    EXPECT_EQ(def.zseek_file(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(def.zerror_file(nullptr, nullptr), -1);
    char buf[8];
    EXPECT_EQ(def.zread_file(nullptr, f, buf, 8), 2u);
}
