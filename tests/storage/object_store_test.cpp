#include "dybase_fixture.h"
#include "storage/object_store.h"
#include <fcntl.h>

namespace {

using namespace storage_test;

struct StorageObjects : DybaseTest {
    std::vector<uint8_t> raw(oid_t oid) { return load(engine(), oid); }
    uint32_t kind_of(oid_t oid) { return u32(raw(oid), 0); }
    static uint32_t u32(const std::vector<uint8_t>& b, size_t at)
    {
        uint32_t v;
        memcpy(&v, b.data() + at, 4);
        return v;
    }
    // Overwrites bytes of a stored record in place, as damage would.
    void damage(oid_t oid, size_t at, const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> lock(engine().mutex);
        offs_t pos = engine().getPos(oid) & ~dbFlagsMask;
        engine().pool.put(offs_t(pos + at), bytes.data(), bytes.size());
    }
};

TEST_F(StorageObjects, OpenUsesTheDefaultsAndFailsCleanly)
{
    EXPECT_EQ(engine().extensionQuantum, 0x80000u);
    EXPECT_EQ(engine().initIndexSize, 10240u);
    EXPECT_EQ(engine().workingRoot().indexSize, 10240u);
    EXPECT_EQ(dybase_open("/nonexistent-folder/x.db", 0, error_log::handler, 1), nullptr);
    EXPECT_EQ(error_log::last(), "2 Failed to create database file");
    std::string empty = temp_db_path("empty.db");
    close(::open(empty.c_str(), O_CREAT | O_WRONLY, 0666));
    EXPECT_EQ(dybase_open(empty.c_str(), 0, error_log::handler, 0), nullptr);
    EXPECT_EQ(error_log::last(), "2 Can not open uninitialized file in read only mode");
    unlink(empty.c_str());
}

TEST_F(StorageObjects, ObjectsShareClassDescriptors)
{
    oid_t a = make("Point", { { "x", dbInt32, 1 }, { "y", dbInt32, 2 } });
    oid_t b = make("Point", { { "x", dbInt32, 3 }, { "y", dbInt32, 4 } });
    EXPECT_EQ(kind_of(a), kind_of(b));
    oid_t c = make("Point", { { "y", dbInt32, 5 }, { "x", dbInt32, 6 } });
    EXPECT_NE(kind_of(c), kind_of(a));
    EXPECT_EQ(engine().workingRoot().classDescList, kind_of(c));
    EXPECT_EQ(engine().classDescriptors->oid, kind_of(c));
    EXPECT_EQ(show(c), "Point{y=4:5,x=4:6,}");
    dybase_commit(db);
    reopen();
    EXPECT_EQ(show(a), "Point{x=4:1,y=4:2,}");
    EXPECT_EQ(show(c), "Point{y=4:5,x=4:6,}");
    oid_t d = make("Point", { { "x", dbInt32, 7 }, { "y", dbInt32, 8 } }); // found again after the reopen
    EXPECT_EQ(kind_of(d), kind_of(a));
}

TEST_F(StorageObjects, EveryValueTypeRoundTrips)
{
    oid_t oid = dybase_allocate_object(db);
    dybase_handle_t h = dybase_begin_store_object(db, oid, "All");
    uint32_t ref = 4321;
    uint8_t yes = 1;
    int32_t i = -7;
    int64_t date = 116444736000000000LL, big = -(1LL << 40);
    double real = 2.5;
    std::string s15(15, 'a'), s16(16, 'b');
    dybase_store_object_field(h, "ref", dbObjectRef, &ref, 0);
    dybase_store_object_field(h, "arr", dbArrayRef, &ref, 0);
    dybase_store_object_field(h, "idx", dbIndexRef, &ref, 0);
    dybase_store_object_field(h, "bool", dbBoolean, &yes, 0);
    dybase_store_object_field(h, "int", dbInt32, &i, 0);
    dybase_store_object_field(h, "date", dbDate, &date, 0);
    dybase_store_object_field(h, "real", dbDouble, &real, 0);
    dybase_store_object_field(h, "s15", dbString, s15.data(), 15);
    dybase_store_object_field(h, "s16", dbString, s16.data(), 16);
    dybase_store_object_field(h, "empty", dbString, "", 0);
    dybase_store_object_field(h, "list", dbArray, nullptr, 2);
    dybase_store_array_element(h, dbInt32, &i, 0);
    dybase_store_array_element(h, dbArray, nullptr, 0); // nested and empty
    dybase_store_object_field(h, "map", dbMap, nullptr, 1);
    dybase_store_map_entry(h, dbString, "k", 1, dbInt64, &big, 0);
    dybase_store_object_field(h, "long", dbInt64, &big, 0);
    dybase_store_object_field(h, "bytes", dbBytes, "\0\1", 2);
    dybase_end_store_object(h);
    dybase_commit(db);
    reopen();

    std::vector<uint8_t> record = raw(oid);
    std::string text(record.begin(), record.end());
    EXPECT_NE(text.find(std::string("\xF7") + s15), std::string::npos);
    EXPECT_NE(text.find(std::string("\x07\x10\0\0\0", 5) + s16), std::string::npos);
    EXPECT_NE(text.find(std::string("\x07\0\0\0\0", 5)), std::string::npos);

    h = dybase_begin_load_object(db, oid);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(dybase_get_class_name(h), "All");
    std::string seen;
    auto value = [&] {
        int type, length;
        void* v;
        dybase_get_value(h, &type, &v, &length);
        std::string out = std::to_string(type) + ":";
        switch (type) {
        case dbObjectRef: case dbArrayRef: case dbIndexRef: out += std::to_string(*static_cast<uint32_t*>(v)); break;
        case dbBoolean: out += std::to_string(*static_cast<uint8_t*>(v)); break;
        case dbInt32: out += std::to_string(*static_cast<int32_t*>(v)); break;
        case dbDate: case dbInt64: out += std::to_string(*static_cast<int64_t*>(v)); break;
        case dbDouble: out += std::to_string(*static_cast<double*>(v)); break;
        case dbString: case dbBytes: out += std::to_string(length) + "'" + std::string(static_cast<char*>(v), length) + "'"; break;
        default: out += "#" + std::to_string(length); break;
        }
        return out;
    };
    while (const char* name = dybase_next_field(h)) {
        seen += std::string(name) + "=" + value() + " ";
        if (!strcmp(name, "list")) {
            for (int k = 0; k < 2 && dybase_next_element(h); k++)
                seen += value() + " ";
        } else if (!strcmp(name, "map")) {
            for (int k = 0; k < 2 && dybase_next_element(h); k++)
                seen += value() + " ";
        }
    }
    EXPECT_EQ(seen, "ref=0:4321 arr=1:4321 idx=2:4321 bool=3:1 int=4:-7 date=5:116444736000000000 real=6:2.500000 "
                    "s15=7:15'" + s15 + "' s16=7:16'" + s16 + "' empty=7:0'' list=8:#2 4:-7 8:#0 map=9:#1 7:1'k' "
                    "10:-1099511627776 long=10:-1099511627776 bytes=11:2'" + std::string("\0\1", 2) + "' ");
}

TEST_F(StorageObjects, NoFieldsEndsAtOnce)
{
    oid_t oid = make("Empty", {});
    dybase_handle_t h = dybase_begin_load_object(db, oid);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(dybase_get_class_name(h), "Empty");
    EXPECT_EQ(dybase_next_field(h), nullptr); // released: a leak or double free would show under the sanitizer
}

TEST_F(StorageObjects, ReplacedObjectsKeepTheLastCommitUntilCommit)
{
    oid_t oid = make("T", { { "v", dbInt32, 1 } });
    dybase_set_root_object(db, oid);
    dybase_commit(db);
    put(oid, "T", { { "v", dbInt32, 2 } });
    put(oid, "T", { { "v", dbInt32, 3 }, { "w", dbInt32, 4 } }); // a different size, written twice in one transaction
    EXPECT_EQ(show(oid), "T{v=4:3,w=4:4,}");
    dybase_rollback(db);
    EXPECT_EQ(show(oid), "T{v=4:1,}");
    put(oid, "T", { { "v", dbInt32, 9 } });
    dybase_commit(db);
    reopen();
    EXPECT_EQ(show(oid), "T{v=4:9,}");
    dybase_deallocate_object(db, oid);
    EXPECT_EQ(show(oid), "");
    dybase_rollback(db);
    EXPECT_EQ(show(oid), "T{v=4:9,}");
    EXPECT_EQ(check_space(engine()), "");
}

TEST_F(StorageObjects, BadIdentifiersAndRecordsAreRefused)
{
    oid_t index = dybase_create_index(db, dbInt32, 1);
    int32_t k = 1;
    oid_t obj = make("T", { { "v", dbInt32, 1 } });
    dybase_insert_in_index(db, index, &k, dbInt32, 0, obj, 0);
    oid_t page = 0;
    for (oid_t i = dbFirstUserId; i < engine().currIndexSize && !page; i++)
        if (engine().getPos(i) & dbPageObjectFlag)
            page = i;
    oid_t unstored = dybase_allocate_object(db);
    oid_t freed = make("T", {});
    dybase_deallocate_object(db, freed);
    for (oid_t bad : { 0u, 1u, 3u, 4098u, freed, unstored, page, index, kind_of(obj), 0xFFFFFFFFu }) {
        SCOPED_TRACE(bad);
        error_log::entries().clear();
        EXPECT_EQ(dybase_begin_load_object(db, bad), nullptr);
        EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
    }
    // Class descriptors and index headers are never overwritten by an object.
    for (oid_t target : { index, kind_of(obj), page, freed, 5u }) {
        SCOPED_TRACE(target);
        error_log::entries().clear();
        put(target, "T", { { "v", dbInt32, 2 } });
        EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
    }
    EXPECT_TRUE(dybase_get_index_type(db, index) == dbInt32);
    EXPECT_EQ(show(obj), "T{v=4:1,}");

    // Names with a NUL would shift every later field name.
    dbStoreHandle handle(engine(), obj, "T", 1);
    handle.addField("a\0b", 3);
    handle.addValue(dbInt32, &k, 0);
    engine().storeObject(handle);
    EXPECT_EQ(error_log::last(), "4 Class and field names must not contain NUL characters");
    EXPECT_EQ(show(obj), "T{v=4:1,}");

    // Missing names and values are refused, not read.
    error_log::entries().clear();
    dybase_handle_t h = dybase_begin_store_object(db, obj, nullptr);
    dybase_end_store_object(h);
    h = dybase_begin_store_object(db, obj, "T");
    dybase_store_object_field(h, nullptr, dbInt32, &k, 0);
    dybase_end_store_object(h);
    h = dybase_begin_store_object(db, obj, "T");
    dybase_store_object_field(h, "v", dbInt32, nullptr, 0);
    dybase_store_object_field(h, "s", dbString, nullptr, 3);
    dybase_end_store_object(h);
    EXPECT_EQ(error_log::entries().size(), 3u);
    EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
    EXPECT_EQ(show(obj), "T{v=4:1,}");
}

TEST_F(StorageObjects, DamagedRecordsReadAsErrors)
{
    // body layout after the 8-byte header: 0x14 = int32 field v, then 4 bytes
    static const struct {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "string longer than the record", 8, { 0x07, 0xFF, 0xFF, 0, 0 } },
        { "array count beyond the record", 8, { 0x08, 0xFF, 0xFF, 0xFF, 0x7F } },
        { "map count beyond the record", 8, { 0x09, 0x10, 0, 0, 0 } },
        { "record size beyond the file", 4, { 0xFF, 0xFF, 0xFF, 0x7F } },
        { "unknown class", 0, { 0x10, 0x27, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oid_t oid = make("T", { { "v", dbInt32, 1 }, { "w", dbInt32, 2 } });
        damage(oid, c.at, c.bytes);
        error_log::entries().clear();
        show(oid);
        EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
    }
    // More values than the class has fields.
    oid_t oid = make("T", { { "v", dbInt32, 1 } });
    dybase_handle_t h = dybase_begin_store_object(db, oid, "T");
    dybase_store_object_field(h, "v", dbInt32, &oid, 0);
    dybase_store_array_element(h, dbInt32, &oid, 0);
    dybase_end_store_object(h);
    error_log::entries().clear();
    EXPECT_EQ(show(oid), "T{v=4:" + std::to_string(oid) + ",}");
    EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
}

TEST_F(StorageObjects, SearchWithoutBoundsReturnsEverything)
{
    oid_t index = dybase_create_index(db, dbString, 1);
    std::vector<std::string> keys = { "pear", "apple", "fig", "", "banana" };
    for (size_t i = 0; i < keys.size(); i++)
        dybase_insert_in_index(db, index, keys[i].data(), dbString, int(keys[i].size()), oid_t(100 + i), 0);
    EXPECT_EQ(all(index), std::vector<oid_t>({ 103, 101, 104, 102, 100 }));
}

TEST_F(StorageObjects, ClosedDatabaseReportsNotOpened)
{
    error_log::entries().clear();
    dbDatabase quiet(dbDatabase::dbAllAccess, error_log::handler);
    EXPECT_EQ(quiet.getLoadHandle(4099), nullptr);
    EXPECT_EQ(error_log::last(), "1 Database not opened");
    EXPECT_EQ(dybase_create_index(&quiet, dbInt32, 1), 0u);
    dybase_iterator_t it = dybase_create_index_iterator(&quiet, 4099, dbInt32, nullptr, 0, 1, nullptr, 0, 1, 1);
    EXPECT_EQ(dybase_index_iterator_next(it), 0u);
    dybase_free_index_iterator(it);
    dybase_oid_t* sel;
    EXPECT_EQ(dybase_index_search(&quiet, 4099, dbInt32, nullptr, 0, 1, nullptr, 0, 1, &sel), 0);
    EXPECT_EQ(error_log::last(), "1 Database not opened");
}

} // namespace
