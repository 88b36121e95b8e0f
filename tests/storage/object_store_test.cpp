/*
 * Checks how objects are stored and read back, using both the C interface and the dbDatabase
 * engine behind it. The StorageScans tests build their own engine over a memory_disk, which
 * outlives the engine and counts reads, so they can measure the cache and open the same contents
 * twice. The StorageObjects tests share one database handle and its path; they usually write,
 * commit, reopen and then compare, so that what they see comes from the file and not from memory.
 * Failures are observed through error_log, whose last entry is compared as "code message", so a
 * test clears it before a step whose error it wants to pin down.
 */
#include "dybase_fixture.h"
#include "storage/btree.h"
#include "storage/object_store.h"
#include <fcntl.h>

namespace {

using namespace storage_test;

// The helpers go beneath the C interface: they look at a record's raw bytes and header, or change
// them in the page pool, while `db` stays the handle that the inherited make, put and show work
// on.
struct StorageObjects : DybaseTest {
    // A new file in the compact form an earlier version wrote.
    void use_compact_file()
    {
        // The order matters: the old database lets go of the path, the file is removed so that
        // open creates a new one, and createCompact is set before open, when the new file gets its
        // format.
        dybase_close(db);
        unlink(path.c_str());
        auto* compact = new dbDatabase(dbDatabase::dbAllAccess, error_log::handler);
        compact->createCompact = true;
        ASSERT_TRUE(compact->open(path.c_str()));
        // A C handle is simply the dbDatabase pointer, so an engine built by hand can take the
        // place of one that dybase_open returned.
        db = compact;
    }
    std::vector<uint8_t> raw(oid_t oid) { return load(engine(), oid); }
    // The kind in a record's header is the object id of its class descriptor, so equal kinds mean
    // a shared descriptor. The temporary from raw() lives until the end of the expression, long
    // enough for the header to be read from it.
    uint32_t kind_of(oid_t oid) { return dbRecordHeadOf(raw(oid).data(), engine().compact).kind; }
    static uint32_t u32(const std::vector<uint8_t>& b, size_t at)
    {
        uint32_t v;
        memcpy(&v, b.data() + at, 4);
        return v;
    }
    // Overwrites bytes of a stored record in place, as damage would.
    void damage(oid_t oid, size_t at, const std::vector<uint8_t>& bytes)
    {
        // getPos and the pool are used here without the engine's own entry points, so the helper
        // takes the engine's mutex itself.
        std::lock_guard<std::mutex> lock(engine().mutex);
        // An index slot holds the record's position together with flag bits, which must be masked
        // off before it can serve as a file offset.
        offs_t pos = engine().getPos(oid) & ~dbFlagsMask;
        engine().pool.put(offs_t(pos + at), bytes.data(), bytes.size());
    }
    // "type:value" of the value the handle stands on.
    static std::string value_text(dybase_handle_t h)
    {
        int type, length;
        void* v;
        dybase_get_value(h, &type, &v, &length);
        std::string out = std::to_string(type) + ":";
        // What `length` means depends on the type: bytes for strings and byte arrays, a count for
        // arrays and maps, and nothing for the fixed-size types, which are read at their own
        // width. So the integer 1 gives "4:1", the string two gives "7:3'two'" and an array of two
        // elements gives "8:#2".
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
    }
    // "Class name=value ..." with array elements after their header; "" when
    // the object cannot be loaded.
    std::string dump(oid_t oid)
    {
        dybase_handle_t h = dybase_begin_load_object(db, oid);
        if (!h)
            return "";
        std::string out = dybase_get_class_name(h);
        // The loop has to run until dybase_next_field returns null, because that last call is also
        // what releases the handle; leaving early would leak it.
        while (const char* name = dybase_next_field(h)) {
            out += std::string(" ") + name + "=" + value_text(h);
            int type, length;
            void* v;
            dybase_get_value(h, &type, &v, &length);
            // The count is tested before dybase_next_element, so the handle is not moved past the
            // array's last element. Only arrays are walked; a map shows just its count.
            for (int k = 0; type == dbArray && k < length && dybase_next_element(h); k++)
                out += " " + value_text(h);
        }
        return out;
    }
};

// A file of the original format, as written before compact files existed: an
// integer index of three Items {id, name, n} under a Root that holds one
// value of most kinds.
const char* const original_format_file = R"(
size 102400
0 1 010000000000000001000000009001000010000000b000000028000000280000
32 1 0b1000000000000004000000041000000a1000000090010000b0000000100000
64 1 00280000002800000b1000000000000004000000041000000a10000000000000
4096 1 0400000000000000000000000170010004000000040000000400000004000000
4128 511 0400000004000000040000000400000004000000040000000400000004000000
20480 1 04000000040000000400000000600100e0600100406001002060010001800100
20512 1 6060010080600100a06001000000000000000000000000000000000000000000
45056 1 0400000000000000000000000170010004000000040000000400000004000000
45088 511 0400000004000000040000000400000004000000040000000400000004000000
61440 1 04000000040000000400000000600100e0600100406001002060010001800100
61472 1 6060010080600100a06001000000000000000000000000000000000000000000
86016 11 ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
90112 1 020000001c000000071000000100000004000000000000000100000000000000
90144 1 010000001b000000000000004974656d006964006e616d65006e000000000000
90176 1 06100000190000000401000000676974656d2d3104f9ffffff00000000000000
90208 1 06100000190000000402000000676974656d2d3204f2ffffff00000000000000
90240 1 06100000190000000403000000676974656d2d3304ebffffff00000000000000
90272 1 010000003100000006100000526f6f74006974656d7300666972737400626967
90304 1 007768656e006600796573006c69737400000000000000000000000000000000
90336 1 0a10000039000000020310000000051000000a00000000000100000500803ed5
90368 1 deb19d0106000000000000f83f03012804010000003774776f00000000000000
94208 10 ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
94528 1 ffffffffffffffffffffffffffffffff00000000000000000000000000000000
94560 1 ff010000000000000000000000000000ffffffffffffffffffffffffffffffff
94592 1 ffffffffffffffffffffffffffffffff00000000000000000000000000000000
98304 1 0300000000000000010000000200000003000000000000000000000000000000
102368 1 0000000000000000000000000000000000000000091000000810000005100000
)";

// Loading records one after another in the order they lie in the file, in
// either direction, leaves behind the pages it has read: with more records
// than the cache holds, a scan still finds cached the pages it has not yet
// reached, instead of pushing out each one just before it needs it.
TEST(StorageScans, AScanInFileOrderKeepsThePagesAheadOfIt)
{
    // The test keeps its own hold on the disk so that it can sample the read counter around each
    // scan.
    auto disk = std::make_shared<memory_disk>();
    const int cachePages = 32, recordPages = 80;
    dbDatabase db(dbDatabase::dbAllAccess, error_log::handler, cachePages);
    ASSERT_TRUE(db.open(new memory_file(disk)));
    // 120-byte records, 32 to a page.
    std::vector<oid_t> ids;
    std::string text(100, 'x');
    // 80 * 32 = 2560 records, enough to fill about 80 pages, two and a half times what the cache
    // holds.
    for (int i = 0; i < recordPages * 32; i++) {
        oid_t oid = db.allocate();
        // Names are passed with their length, without the terminating NUL. The handle is borrowed
        // from the database and goes back only after storeObject, which still reads the values
        // from it.
        dbStoreHandle* h = db.takeStoreHandle(oid, "Row", 3);
        h->addField("text", 4);
        h->addValue(dbString, text.data(), text.size());
        db.storeObject(*h);
        db.giveBackStoreHandle(h);
        ids.push_back(oid);
    }
    db.commit();
    auto scan = [&](bool ascending) {
        // The counter runs on for the life of the disk, so a scan's cost is the difference between
        // two samples.
        int before = disk->reads;
        for (size_t k = 0; k < ids.size(); k++) {
            dbLoadHandle* h = db.getLoadHandle(ids[ascending ? k : ids.size() - 1 - k]);
            // A failed load is reported as -1, which would satisfy the upper bound on reads; the
            // check for at least 0 is what catches it.
            if (!h)
                return -1;
            // The handle sits in memory that is released with free, so its destructor has to be
            // called by hand first; delete would not match.
            h->~dbLoadHandle();
            free(h);
        }
        return disk->reads - before;
    };
    // Each scan reads the pages that the last one left behind, and finds
    // most of the cache's pages still there; in least recently used order
    // it would read every page, every time. (The cache also keeps the
    // index's pages, and pages that the commit used last.)
    for (bool ascending : { true, true, false, true }) {
        // The sequence covers a scan repeated in the same direction and a turn each way, and each
        // scan starts from the cache its predecessor left.
        int reads = scan(ascending);
        EXPECT_GE(reads, 0);
        // The bound is 80 - 32 / 2 = 64 reads, so at least 16 of the 80 record pages must be
        // served from the cache. Only half of the cache is demanded, which leaves room for the
        // other pages it holds.
        EXPECT_LE(reads, recordPages - cachePages / 2) << (ascending ? "ascending" : "descending");
    }
}

// A file many times the cache: records and index pages go out when they are
// pushed out of the cache and at the commit, where pages next to each other
// go in one write. Opened again with a cache of its own, every record and
// every index entry reads back as written.
TEST(StorageScans, AFileLargerThanTheCacheReadsBackWhole)
{
    // Declared outside the inner block so that the contents survive the first database and can be
    // opened by the second.
    auto disk = std::make_shared<memory_disk>();
    const int count = 6000;
    std::vector<oid_t> ids;
    oid_t index;
    {
        dbDatabase db(dbDatabase::dbAllAccess, error_log::handler, 32);
        ASSERT_TRUE(db.open(new memory_file(disk)));
        index = dbBtree::allocate(db, dbInt32, true);
        // The loop number is both the index key and part of the record, and ids are collected in
        // key order, so the index and the records can later be checked against the same list.
        for (int i = 0; i < count; i++) {
            oid_t oid = db.allocate();
            std::string text = "row-" + std::to_string(i);
            dbStoreHandle* h = db.takeStoreHandle(oid, "Row", 3);
            h->addField("text", 4);
            h->addValue(dbString, text.data(), text.size());
            h->addField("n", 1);
            h->addValue(dbInt32, &i, 4);
            db.storeObject(*h);
            db.giveBackStoreHandle(h);
            ASSERT_TRUE(dbBtree::insert(db, index, &i, dbInt32, 4, oid, false));
            ids.push_back(oid);
        }
        // The root is how the index is found again after the reopen, so it has to be set before
        // the close.
        db.setRoot(index);
        // There is no separate commit before this; the checks below rely on close to make the
        // whole transaction permanent.
        db.close();
    }
    dbDatabase db(dbDatabase::dbAllAccess, error_log::handler, 32);
    ASSERT_TRUE(db.open(new memory_file(disk)));
    ASSERT_EQ(db.getRoot(), index);
    // Only the key type is set, so the search has no bounds and selects every entry. It returns
    // them in ascending key order, the order in which ids was filled, so comparing the two lists
    // checks order as well as completeness.
    dbSearchContext all;
    all.type = dbInt32;
    dbBtree::find(db, index, all);
    ASSERT_EQ(all.selection, ids);
    for (int i = 0; i < count; i++) {
        dbLoadHandle* h = db.getLoadHandle(ids[size_t(i)]);
        ASSERT_NE(h, nullptr);
        std::string seen;
        // Each step takes the field name first and then its value, and fields come back in the
        // order they were stored.
        while (h->nextFieldName() && h->nextValue()) {
            int32_t n;
            memcpy(&n, h->value.slot, 4);
            // Strings are read through data and length, while a fixed-size value sits in slot.
            // Record 7 therefore yields "row-7" and then "/7", together "row-7/7".
            seen += h->value.type == dbString ? std::string(reinterpret_cast<const char*>(h->value.data), h->value.length)
                                              : "/" + std::to_string(n);
        }
        h->~dbLoadHandle();
        free(h);
        EXPECT_EQ(seen, "row-" + std::to_string(i) + "/" + std::to_string(i));
    }
    db.close();
}

TEST_F(StorageObjects, OpenUsesTheDefaultsAndFailsCleanly)
{
    EXPECT_EQ(engine().extensionQuantum, 0x80000u);
    EXPECT_EQ(engine().initIndexSize, 10240u);
    EXPECT_EQ(engine().workingRoot().indexSize, 10240u);
    // The parent folder does not exist, so the file cannot be created. The handler still receives
    // the error although no handle is returned, and the logged text includes the system's own
    // wording for the failure.
    EXPECT_EQ(dybase_open("/nonexistent-folder/x.db", 0, error_log::handler, 1), nullptr);
    EXPECT_EQ(error_log::last(), "2 Failed to create database file: No such file or directory (/nonexistent-folder/x.db)");
    std::string empty = temp_db_path("empty.db");
    close(::open(empty.c_str(), O_CREAT | O_WRONLY, 0666));
    // The last argument of 0 asks for read-only access. An empty file has no header yet, and one
    // cannot be written in this mode, so the open must fail.
    EXPECT_EQ(dybase_open(empty.c_str(), 0, error_log::handler, 0), nullptr);
    EXPECT_EQ(error_log::last(), "2 Can not open uninitialized file in read only mode");
    unlink(empty.c_str());
}

TEST_F(StorageObjects, ObjectsShareClassDescriptors)
{
    oid_t a = make("Point", { { "x", dbInt32, 1 }, { "y", dbInt32, 2 } });
    oid_t b = make("Point", { { "x", dbInt32, 3 }, { "y", dbInt32, 4 } });
    EXPECT_EQ(kind_of(a), kind_of(b));
    // The same fields in another order make a different class, since a record holds its values by
    // position and takes the names from the descriptor.
    oid_t c = make("Point", { { "y", dbInt32, 5 }, { "x", dbInt32, 6 } });
    EXPECT_NE(kind_of(c), kind_of(a));
    // A new descriptor goes to the front of both lists, the one stored in the file's root and the
    // one kept in memory, so both must start with the class made last.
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

// A rollback takes back the class descriptors its transaction made; the
// next object of such a class makes it again.
TEST_F(StorageObjects, ClassesOfARolledBackTransactionAreMadeAgain)
{
    dybase_set_root_object(db, make("Point", { { "x", dbInt32, 1 } }));
    dybase_commit(db);
    make("Line", { { "from", dbInt32, 1 } });
    dybase_rollback(db);
    // The descriptor made before the rollback is gone from the file. If the list in memory still
    // offered it, this record would name a class that does not exist.
    oid_t line = make("Line", { { "from", dbInt32, 2 } });
    EXPECT_EQ(engine().classDescriptors->oid, kind_of(line));
    dybase_commit(db);
    // Loading after a reopen shows that the descriptor itself reached the file and was not just
    // remembered.
    reopen();
    EXPECT_EQ(show(line), "Line{from=4:2,}");
}

TEST_F(StorageObjects, EveryValueTypeRoundTrips)
{
    oid_t oid = dybase_allocate_object(db);
    dybase_handle_t h = dybase_begin_store_object(db, oid, "All");
    // The test stores no object under this id; a reference is kept as a plain number and comes
    // back unchanged.
    uint32_t ref = 4321;
    uint8_t yes = 1;
    int32_t i = -7;
    int64_t date = 116444736000000000LL, big = -(1LL << 40);
    double real = 2.5;
    // Lengths 15 and 16 lie on either side of the limit for the short string form, which has only
    // four bits for the length.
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
    // An array is announced with no data and its element count, and that many elements must follow
    // before the next field.
    dybase_store_object_field(h, "list", dbArray, nullptr, 2);
    dybase_store_array_element(h, dbInt32, &i, 0);
    dybase_store_array_element(h, dbArray, nullptr, 0); // nested and empty
    dybase_store_object_field(h, "map", dbMap, nullptr, 1);
    // A key and its value are stored in one call but read back as two elements.
    dybase_store_map_entry(h, dbString, "k", 1, dbInt64, &big, 0);
    dybase_store_object_field(h, "long", dbInt64, &big, 0);
    dybase_store_object_field(h, "bytes", dbBytes, "\0\1", 2);
    dybase_end_store_object(h);
    dybase_commit(db);
    reopen();

    std::vector<uint8_t> record = raw(oid);
    std::string text(record.begin(), record.end());
    // The short form packs the length into the high four bits and the type into the low four: 15
    // and type 7 give 0xF7, followed directly by the characters.
    EXPECT_NE(text.find(std::string("\xF7") + s15), std::string::npos);
    // From 16 characters on, the tag is the bare type followed by a 4-byte length, lowest byte
    // first. The explicit count of 5 is needed because the literal contains NUL bytes, at which
    // the string would otherwise end.
    EXPECT_NE(text.find(std::string("\x07\x10\0\0\0", 5) + s16), std::string::npos);
    // A high half of zero marks the full form, so an empty string cannot use the short one and
    // takes five bytes.
    EXPECT_NE(text.find(std::string("\x07\0\0\0\0", 5)), std::string::npos);

    h = dybase_begin_load_object(db, oid);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(dybase_get_class_name(h), "All");
    std::string seen;
    auto value = [&] { return value_text(h); };
    while (const char* name = dybase_next_field(h)) {
        seen += std::string(name) + "=" + value() + " ";
        if (!strcmp(name, "list")) {
            for (int k = 0; k < 2 && dybase_next_element(h); k++)
                seen += value() + " ";
        } else if (!strcmp(name, "map")) {
            // The map has one entry but needs two steps, the key and then the value.
            for (int k = 0; k < 2 && dybase_next_element(h); k++)
                seen += value() + " ";
        }
    }
    EXPECT_EQ(seen, "ref=0:4321 arr=1:4321 idx=2:4321 bool=3:1 int=4:-7 date=5:116444736000000000 real=6:2.500000 "
                    "s15=7:15'" + s15 + "' s16=7:16'" + s16 + "' empty=7:0'' list=8:#2 4:-7 8:#0 map=9:#1 7:1'k' "
                    "10:-1099511627776 long=10:-1099511627776 bytes=11:2'" + std::string("\0\1", 2) + "' ");
}

TEST_F(StorageObjects, OriginalFormatFilesReadAndTakeChangesInTheirFormat)
{
    // The fixture's database is closed before its file is replaced, so that it neither holds nor
    // writes to the path any more.
    dybase_close(db);
    write_file(path, image_from_lines(original_format_file));
    db = dybase_open(path.c_str(), 0, error_log::handler, 1);
    ASSERT_NE(db, nullptr);
    // The open call does not say which format to use; it has to be recognised from the file.
    EXPECT_FALSE(engine().compact);
    oid_t root = dybase_get_root_object(db);
    // Kept to show at the end that changing the items left the root object as it was.
    const std::string rootText = dump(root);
    EXPECT_EQ(rootText, "Root items=2:4099 first=0:4101 big=10:1099511627776 when=5:116444736000000000 f=6:1.500000 "
                        "yes=3:1 list=8:#2 4:1 7:3'two'");
    const oid_t items = 4099;
    auto listing = [&] {
        std::string out;
        for (oid_t o : all(items))
            out += dump(o) + "; ";
        return out;
    };
    EXPECT_EQ(listing(), "Item id=4:1 name=7:6'item-1' n=4:-7; Item id=4:2 name=7:6'item-2' n=4:-14; "
                         "Item id=4:3 name=7:6'item-3' n=4:-21; ");
    auto put_item = [&](oid_t oid, int id, const std::string& name, int n) {
        dybase_handle_t h = dybase_begin_store_object(db, oid, "Item");
        dybase_store_object_field(h, "id", dbInt32, &id, 0);
        dybase_store_object_field(h, "name", dbString, name.data(), int(name.size()));
        dybase_store_object_field(h, "n", dbInt32, &n, 0);
        dybase_end_store_object(h);
    };
    oid_t four = dybase_allocate_object(db);
    put_item(four, 4, "item-4", -28);
    int key = 4;
    ASSERT_TRUE(dybase_insert_in_index(db, items, &key, dbInt32, 4, four, 0));
    // The object keeps its id and its key, so the index entry needs no change. The record grows
    // from 25 bytes to 8 + 5 + 14 + 5 = 32, because a 13-character name still fits the short
    // string form.
    put_item(all(items)[1], 2, "a longer name", -14);
    dybase_commit(db);
    reopen();
    EXPECT_FALSE(engine().compact);
    EXPECT_EQ(listing(), "Item id=4:1 name=7:6'item-1' n=4:-7; Item id=4:2 name=7:13'a longer name' n=4:-14; "
                         "Item id=4:3 name=7:6'item-3' n=4:-21; Item id=4:4 name=7:6'item-4' n=4:-28; ");
    EXPECT_EQ(dump(root), rootText);
    // check_space answers with an empty text when it has nothing to report.
    EXPECT_EQ(check_space(engine()), "");
    // Written by the original rules: 8-byte header, full-width integers, 32-byte quanta.
    EXPECT_EQ(raw(four).size(), 8u + 5 + 7 + 5);
    // The 25 bytes checked above are the header, two integers of 1 + 4 bytes and a name of 1 + 6,
    // which is no multiple of 32, so it is the position that shows the rounding. The value is not
    // masked here, so it also shows that no flag is set below 32.
    EXPECT_EQ(engine().getPos(four) % 32, 0u);
    EXPECT_EQ(engine().header->format, 0u);
}

TEST_F(StorageObjects, SmallRecordsOfCompactFilesTakeTheShortHeader)
{
    // One string field of L bytes: the record is 4 + 5 + L bytes with a short
    // header, which holds sizes up to 127.
    use_compact_file();
    static const struct {
        size_t length;
        // At length 1 the string takes the short form, so the size is 4 + 1 + 1 = 6. At 118 it is
        // 4 + 5 + 118 = 127, the largest that fits. At 119 it would be 128, so the header doubles
        // and the size becomes 8 + 5 + 119 = 132.
        uint32_t header, size;
    } cases[] = { { 1, 4, 6 }, { 118, 4, 127 }, { 119, 8, 132 }, { 300, 8, 313 } };
    ASSERT_TRUE(engine().compact);
    auto put_text = [&](oid_t oid, size_t length) {
        std::string text(length, 'x');
        dybase_handle_t h = dybase_begin_store_object(db, oid, "S");
        dybase_store_object_field(h, "s", dbString, text.data(), int(text.size()));
        dybase_end_store_object(h);
    };
    std::vector<oid_t> oids;
    for (const auto& c : cases) {
        oids.push_back(dybase_allocate_object(db));
        put_text(oids.back(), c.length);
    }
    // The first grows past the short header, the last shrinks below it.
    put_text(oids[0], cases[3].length);
    // The largest 32-bit integer has no shorter form and takes 1 + 4 bytes. The field name differs
    // too, so this record gets another class descriptor and is checked apart from the loop.
    put(oids[3], "S", { { "v", dbInt32, 0x7FFFFFFF } });
    dybase_commit(db);
    reopen();
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // The first object was rewritten with the length of the last case, so it is compared with
        // that one.
        const auto& c = cases[i == 0 ? 3 : i];
        dbRecordHead head = dbRecordHeadOf(raw(oids[i]).data(), true);
        EXPECT_EQ(head.length, c.header);
        EXPECT_EQ(head.size, c.size);
        // Both header forms must lead to the same descriptor: the first record now has the long
        // header and the second the short one.
        EXPECT_EQ(head.kind, kind_of(oids[1]));
        EXPECT_EQ(dump(oids[i]), "S s=7:" + std::to_string(c.length) + "'" + std::string(c.length, 'x') + "'");
    }
    EXPECT_EQ(dbRecordHeadOf(raw(oids[3]).data(), true).size, 4u + 5);
    EXPECT_EQ(dump(oids[3]), "S v=4:2147483647");
    EXPECT_EQ(check_space(engine()), "");
}

TEST_F(StorageObjects, NoFieldsEndsAtOnce)
{
    oid_t oid = make("Empty", {});
    dybase_handle_t h = dybase_begin_load_object(db, oid);
    ASSERT_NE(h, nullptr);
    // The name has to be read before the next call, which ends and releases the handle.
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
    // The rollback has to undo both writes, not just the last one, and lead back to the committed
    // record.
    dybase_rollback(db);
    EXPECT_EQ(show(oid), "T{v=4:1,}");
    put(oid, "T", { { "v", dbInt32, 9 } });
    dybase_commit(db);
    reopen();
    EXPECT_EQ(show(oid), "T{v=4:9,}");
    // The deletion shows at once within the transaction, yet the record's space must not be reused
    // before a commit, since the rollback brings the object back.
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
    // Index pages have ids in the same table as objects and are told apart by a flag in their
    // slot. The insertion above created at least one, and the search stops at the first.
    for (oid_t i = dbFirstUserId; i < engine().currIndexSize && !page; i++)
        if (engine().getPos(i) & dbPageObjectFlag)
            page = i;
    // This id is in use but has no record yet, so loading it must fail although its slot is taken.
    oid_t unstored = dybase_allocate_object(db);
    oid_t freed = make("T", {});
    dybase_deallocate_object(db, freed);
    // The last value lies far beyond the table of object ids, so it must be refused without
    // looking up a slot.
    for (oid_t bad : { 0u, 1u, 3u, 4098u, freed, unstored, page, index, kind_of(obj), 0xFFFFFFFFu }) {
        SCOPED_TRACE(bad);
        // Every round expects the same message, so without clearing the log an entry from the
        // round before would pass for this one.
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
    // The refused writes must have left both the index header and the object's record intact.
    EXPECT_TRUE(dybase_get_index_type(db, index) == dbInt32);
    EXPECT_EQ(show(obj), "T{v=4:1,}");

    // Names with a NUL would shift every later field name.
    dbStoreHandle handle(engine(), obj, "T", 1);
    // The engine's handle takes a name with its length, which lets a NUL through; the C interface
    // takes a plain C string, which would end at it.
    handle.addField("a\0b", 3);
    handle.addValue(dbInt32, &k, 0);
    // The refusal comes from storeObject, before anything is replaced, so the old record is still
    // readable afterwards.
    engine().storeObject(handle);
    EXPECT_EQ(error_log::last(), "4 Class and field names must not contain NUL characters");
    EXPECT_EQ(show(obj), "T{v=4:1,}");

    // Missing names and values are refused, not read.
    error_log::entries().clear();
    // Even with a null class name the store call is followed by its end call, which finishes the
    // refused record.
    dybase_handle_t h = dybase_begin_store_object(db, obj, nullptr);
    dybase_end_store_object(h);
    h = dybase_begin_store_object(db, obj, "T");
    dybase_store_object_field(h, nullptr, dbInt32, &k, 0);
    dybase_end_store_object(h);
    h = dybase_begin_store_object(db, obj, "T");
    dybase_store_object_field(h, "v", dbInt32, nullptr, 0);
    dybase_store_object_field(h, "s", dbString, nullptr, 3);
    dybase_end_store_object(h);
    // Each refused record logs one error, even the third, which has two bad fields.
    EXPECT_EQ(error_log::entries().size(), 3u);
    EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
    EXPECT_EQ(show(obj), "T{v=4:1,}");
    // A refusal ends with its record: the next one is written.
    int32_t five = 5;
    h = dybase_begin_store_object(db, obj, "T");
    dybase_store_object_field(h, "v", dbInt32, &five, 0);
    dybase_end_store_object(h);
    EXPECT_EQ(error_log::entries().size(), 3u);
    EXPECT_EQ(show(obj), "T{v=4:5,}");
}

TEST_F(StorageObjects, DamagedRecordsReadAsErrors)
{
    // Values too large for a short form: the body after the header is 0x04
    // and 4 bytes for v, the same for w. `at` is counted from the body, or
    // from the record for the header cases (negative).
    static const struct {
        const char* what;
        int at;
        std::vector<uint8_t> bytes;
        bool compactOnly = false;
    } cases[] = {
        { "string longer than the record", 0, { 0x07, 0xFF, 0xFF, 0, 0 } },
        { "array count beyond the record", 0, { 0x08, 0xFF, 0xFF, 0xFF, 0x7F } },
        { "map count beyond the record", 0, { 0x09, 0x10, 0, 0, 0 } },
        { "short form wider than its value", 0, { 0x54 }, true },
        { "short form past the record", 5, { 0x44, 0, 0, 0, 0x44 }, true },
        { "record size beyond the file", -1, { 0xFF, 0xFF, 0xFF, 0x7F } },
        { "unknown class", -2, { 0x10, 0x27, 0, 0 } },
    };
    // The short forms exist in compact files only.
    for (bool compact : { false, true }) {
        if (compact)
            use_compact_file();
        for (const auto& c : cases) {
            // A case for the short forms would not describe damage in a file whose format does not
            // have them.
            if (c.compactOnly && !compact)
                continue;
            SCOPED_TRACE(c.what);
            oid_t oid = make("T", { { "v", dbInt32, 0x7FFFFFFF }, { "w", dbInt32, 0x7FFFFFFF } });
            std::vector<uint8_t> bytes = c.bytes;
            dbRecordHead head = dbRecordHeadOf(raw(oid).data(), engine().compact);
            // For a non-negative `at` this adds the header: with a 4-byte header, 5 gives offset
            // 9, the tag of w. For the negative cases the result is meaningless and is replaced by
            // 0 below.
            size_t at = head.length + c.at;
            if (c.at == -1) { // a full header whose size runs past the file
                uint8_t kind[4];
                memcpy(kind, &head.kind, 4);
                // The class id comes first in the full header and is written back unchanged, so
                // the record still names a real class and only its size is wrong.
                bytes.insert(bytes.begin(), kind, kind + 4);
                at = 0;
            } else if (c.at == -2)
                at = 0;
            damage(oid, at, bytes);
            // Cleared after the record was made and damaged, so that the error compared below can
            // only come from loading it.
            error_log::entries().clear();
            // What could still be read does not matter here; only the reported error is compared.
            show(oid);
            EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
        }
    }
    // More values than the class has fields.
    oid_t oid = make("T", { { "v", dbInt32, 1 } });
    dybase_handle_t h = dybase_begin_store_object(db, oid, "T");
    dybase_store_object_field(h, "v", dbInt32, &oid, 0);
    // No array was announced, so this element becomes a second value at the top level, while the
    // class names only one field.
    dybase_store_array_element(h, dbInt32, &oid, 0);
    dybase_end_store_object(h);
    error_log::entries().clear();
    // The value that has a field is still delivered; the error comes when the surplus one is
    // reached.
    EXPECT_EQ(show(oid), "T{v=4:" + std::to_string(oid) + ",}");
    EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
}

TEST_F(StorageObjects, SearchWithoutBoundsReturnsEverything)
{
    oid_t index = dybase_create_index(db, dbString, 1);
    std::vector<std::string> keys = { "pear", "apple", "fig", "", "banana" };
    // No objects exist under the ids from 100 on; the index just keeps the numbers it is given,
    // which identify the keys in the result.
    for (size_t i = 0; i < keys.size(); i++)
        dybase_insert_in_index(db, index, keys[i].data(), dbString, int(keys[i].size()), oid_t(100 + i), 0);
    // The empty string is a valid key and sorts first. The order is empty, apple, banana, fig,
    // pear, which are positions 3, 1, 4, 2 and 0 of the list.
    EXPECT_EQ(all(index), std::vector<oid_t>({ 103, 101, 104, 102, 100 }));
}

TEST_F(StorageObjects, ClosedDatabaseReportsNotOpened)
{
    error_log::entries().clear();
    dbDatabase quiet(dbDatabase::dbAllAccess, error_log::handler);
    // The engine is constructed but open is not called, so each entry point has to report this and
    // return its empty result instead of reaching for a file.
    EXPECT_EQ(quiet.getLoadHandle(4099), nullptr);
    EXPECT_EQ(error_log::last(), "1 Database not opened");
    EXPECT_EQ(dybase_create_index(&quiet, dbInt32, 1), 0u);
    dybase_iterator_t it = dybase_create_index_iterator(&quiet, 4099, dbInt32, nullptr, 0, 1, nullptr, 0, 1, 1);
    // An id of 0 is what the iterator returns when there is nothing more, so a caller's loop ends
    // at once. The iterator is still freed as usual.
    EXPECT_EQ(dybase_index_iterator_next(it), 0u);
    dybase_free_index_iterator(it);
    dybase_oid_t* sel;
    // The search returns the number of ids found; with 0 the result pointer is not looked at.
    EXPECT_EQ(dybase_index_search(&quiet, 4099, dbInt32, nullptr, 0, 1, nullptr, 0, 1, &sel), 0);
    EXPECT_EQ(error_log::last(), "1 Database not opened");
}

} // namespace
