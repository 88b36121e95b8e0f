// Files of the published format, built here byte by byte from its layout
// rules and not by the engine: the engine reads them, and what it writes for
// a small database is the same file, byte for byte.
#include "dybase_fixture.h"
#include "storage/btree.h"
#include <fcntl.h>

namespace {

using namespace storage_test;

// A database file laid out by the format's rules: a new file with the
// default index size (10240 entries, one bitmap page), then records placed
// where the test says, each entered in both index copies and marked in the
// bitmap page it names.
struct format_image {
    static constexpr uint32_t N = 10240, indexA = 4096, indexB = 4096 + 4 * N, bitmap = 4096 + 8 * N;
    std::vector<uint8_t> bytes;
    uint32_t bitmapAt = bitmap; // the bitmap page in use

    format_image() : bytes(bitmap + 4096, 0)
    {
        memset(&bytes[bitmap], 0xFF, bytes.size() / 256);
        for (uint32_t index : { indexA, indexB }) {
            set(index, 4);
            set(index + 4 * 3, bitmap | dbPageObjectFlag);
            for (uint32_t i = 4; i <= 4098; i++)
                set(index + 4 * i, 4);
        }
        set(8, 1); // initialized
        for (int r = 0; r < 2; r++) {
            root(r, 0, uint32_t(bytes.size()));
            root(r, 4, r == 0 ? indexA : indexB);
            root(r, 8, r == 0 ? indexB : indexA);
            root(r, 12, N);
            root(r, 16, N);
            root(r, 20, 4099);
            root(r, 28, 4);
        }
    }
    void set(size_t at, uint32_t v)
    {
        if (bytes.size() < at + 4)
            bytes.resize(at + 4);
        memcpy(&bytes[at], &v, 4);
    }
    void root(int r, size_t field, uint32_t v) { set(12 + 40 * r + field, v); }
    void put(size_t at, const std::vector<uint8_t>& data)
    {
        if (bytes.size() < at + data.size())
            bytes.resize(at + data.size());
        memcpy(&bytes[at], data.data(), data.size());
    }
    void mark(size_t at, size_t size, bool used)
    {
        for (size_t q = at / 32; q < (at + size + 31) / 32; q++) {
            uint8_t& b = bytes[bitmapAt + q / 8];
            b = used ? b | 1 << (q % 8) : b & ~(1 << (q % 8));
        }
    }
    void entry(oid_t oid, uint32_t value)
    {
        set(indexA + 4 * oid, value);
        set(indexB + 4 * oid, value);
    }
    // A record (or, with page, a page object) of identifier oid at `at`.
    void record(oid_t oid, size_t at, const std::vector<uint8_t>& data, bool page = false)
    {
        put(at, data);
        if (page && bytes.size() < at + 4096)
            bytes.resize(at + 4096);
        mark(at, page ? 4096 : data.size(), true);
        entry(oid, uint32_t(at) | (page ? dbPageObjectFlag : 0));
    }
    // Both roots after commits, with `curr` naming the committed one.
    void state(int curr, uint32_t size, uint32_t indexUsed, oid_t rootObject, oid_t classDescList)
    {
        set(0, uint32_t(curr));
        for (int r = 0; r < 2; r++) {
            root(r, 0, size);
            root(r, 20, indexUsed);
            root(r, 32, rootObject);
            root(r, 36, classDescList);
        }
    }
};

std::vector<uint8_t> le32(uint32_t v) { return { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) }; }
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<uint8_t> chars(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> image_of_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        fclose(f);
    }
    return bytes;
}

// The small database both tests use: an integer index of two Items {id,
// name} under a Root {items}, as one transaction of the function interface
// makes it. Where everything lies follows from the allocation rules:
// records take the free quanta after the new file's bitmap page one after
// another; the first change copies that bitmap page to the first free page
// (the quanta after the first record are reserved while it is placed), the
// index's leaf takes the next page, and the commit frees the old bitmap
// page, whose bytes stay as they were.
format_image small_database()
{
    format_image f;
    f.bitmapAt = 94208;
    f.put(94208, std::vector<uint8_t>(f.bytes.begin() + format_image::bitmap, f.bytes.begin() + format_image::bitmap + 4096));
    f.entry(3, 94208 | dbPageObjectFlag);
    f.mark(86016, 4096, false);
    f.mark(94208, 4096, true);
    std::vector<uint8_t> item = chars("Item") + std::vector<uint8_t> { 0 } + chars("id") + std::vector<uint8_t> { 0 }
        + chars("name") + std::vector<uint8_t> { 0 };
    std::vector<uint8_t> rootClass = chars("Root") + std::vector<uint8_t> { 0 } + chars("items") + std::vector<uint8_t> { 0 };
    f.record(4099, 90112, le32(2) + le32(28) + le32(4102) + le32(1) + le32(dbInt32) + le32(0) + le32(1));
    f.record(4101, 90144, le32(1) + le32(12 + 13) + le32(0) + item);
    auto itemRecord = [](uint8_t id) {
        return le32(4101) + le32(20) + std::vector<uint8_t> { 0x04, id, 0, 0, 0, 0x67 } + chars("item-") + std::vector<uint8_t> { uint8_t('0' + id) };
    };
    f.record(4100, 90176, itemRecord(1));
    std::vector<uint8_t> leaf(4096, 0);
    leaf[0] = 2;
    leaf[8] = 1;
    leaf[12] = 2;
    memcpy(&leaf[4092], le32(4100).data(), 4);
    memcpy(&leaf[4088], le32(4103).data(), 4);
    f.record(4102, 98304, leaf, true);
    f.record(4103, 90208, itemRecord(2));
    f.record(4105, 90240, le32(1) + le32(12 + 11) + le32(4101) + rootClass);
    f.record(4104, 90272, le32(4105) + le32(13) + std::vector<uint8_t> { 0x02 } + le32(4099));
    f.state(1, 102400, 4106, 4104, 4105);
    return f;
}

struct StoragePublishedFormat : DybaseTest {
    void build_small_database()
    {
        oid_t index = dybase_create_index(db, dybase_int_type, 1);
        for (int32_t id = 1; id <= 2; id++) {
            oid_t item = dybase_allocate_object(db);
            std::string name = "item-" + std::to_string(id);
            dybase_handle_t h = dybase_begin_store_object(db, item, "Item");
            dybase_store_object_field(h, "id", dybase_int_type, &id, 0);
            dybase_store_object_field(h, "name", dybase_string_type, name.data(), int(name.size()));
            dybase_end_store_object(h);
            ASSERT_TRUE(dybase_insert_in_index(db, index, &id, dybase_int_type, 0, item, 0));
        }
        oid_t root = dybase_allocate_object(db);
        dybase_handle_t h = dybase_begin_store_object(db, root, "Root");
        dybase_store_object_field(h, "items", dybase_index_ref_type, &index, 0);
        dybase_end_store_object(h);
        dybase_set_root_object(db, root);
    }
};

TEST_F(StoragePublishedFormat, ASmallDatabaseIsWrittenByteForByte)
{
    build_small_database();
    dybase_commit(db);
    dybase_close(db);
    db = nullptr;
    std::vector<uint8_t> written = image_of_file(path), expected = small_database().bytes;
    ASSERT_EQ(written.size(), expected.size());
    for (size_t at = 0; at < expected.size(); at += 32) {
        std::vector<uint8_t> a(written.begin() + ptrdiff_t(at), written.begin() + ptrdiff_t(std::min(at + 32, written.size())));
        std::vector<uint8_t> b(expected.begin() + ptrdiff_t(at), expected.begin() + ptrdiff_t(std::min(at + 32, expected.size())));
        ASSERT_EQ(a, b) << "at " << at;
    }
}

TEST_F(StoragePublishedFormat, FilesBuiltByTheRulesReadAndTakeChanges)
{
    dybase_close(db);
    write_file(path, small_database().bytes);
    // Read only first: nothing may change.
    db = dybase_open(path.c_str(), 0, error_log::handler, 0);
    ASSERT_NE(db, nullptr);
    oid_t root = dybase_get_root_object(db);
    EXPECT_EQ(root, 4104u);
    EXPECT_EQ(show(root), "Root{items=2:4099,}");
    EXPECT_EQ(all(4099), std::vector<oid_t>({ 4100, 4103 }));
    EXPECT_EQ(show(4103), "Item{id=4:2,name=7:0,}");
    dybase_close(db);
    EXPECT_EQ(image_of_file(path), small_database().bytes);
    // Then a change, a commit and a reopen.
    db = dybase_open(path.c_str(), 0, error_log::handler, 1);
    ASSERT_NE(db, nullptr);
    int32_t id = 3;
    oid_t item = make("Item", { { "id", dybase_int_type, 3 } });
    ASSERT_TRUE(dybase_insert_in_index(db, 4099, &id, dybase_int_type, 0, item, 0));
    dybase_commit(db);
    reopen();
    EXPECT_EQ(all(4099), std::vector<oid_t>({ 4100, 4103, item }));
    EXPECT_EQ(show(4100), "Item{id=4:1,name=7:0,}");
    EXPECT_EQ(check_space(engine()), "");
    EXPECT_TRUE(error_log::entries().empty()) << error_log::last();
}

} // namespace
