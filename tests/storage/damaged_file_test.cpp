// Damaged database files: whatever page is damaged, reading ends in a
// reported error or in exactly the contents that were stored.
#include "dybase_fixture.h"
#include "storage/btree.h"
#include <set>

namespace {

using namespace storage_test;

// Builds a database image in memory, damages copies of it and checks what a reader gets back.
// small_database makes the image, and walk turns what the root reaches into one string, so that
// two opens can be compared as text. open_and_walk joins the walk to the shared error log, which
// has to be cleared before each open that is judged. The first test zeroes one page at a time; the
// second uses first_leaf to find a leaf in each index and alters its bytes.
void quiet(int, const char*) {}

// A small database: a chain of items, an integer index and a string index
// over them, reachable from the root object.
std::vector<uint8_t> small_database()
{
    auto disk = std::make_shared<memory_disk>();
    auto* engine = new dbDatabase(dbDatabase::dbAllAccess, quiet, 64, 0x80000, 4099);
    EXPECT_TRUE(engine->open(new memory_file(disk)));
    dybase_storage_t db = engine;
    oid_t ints = dybase_create_index(db, dbInt32, 1);
    oid_t names = dybase_create_index(db, dbString, 0);
    // Holds the item stored just before, so the chain runs from the last item back to the first,
    // whose zero reference ends it.
    oid_t next = 0;
    for (uint32_t i = 0; i < 40; i++) {
        oid_t item = dybase_allocate_object(db);
        dybase_handle_t h = dybase_begin_store_object(db, item, "Item");
        dybase_store_object_field(h, "n", dbInt32, &i, 0);
        dybase_store_object_field(h, "next", dbObjectRef, &next, 0);
        dybase_end_store_object(h);
        next = item;
    }
    // The references are the forty identifiers ending at the last item: k = 41 gives next - 1.
    // walk prints them but does not load them.
    for (int32_t k = 0; k < 1500; k++)
        dybase_insert_in_index(db, ints, &k, dbInt32, 0, next - uint32_t(k % 40), 0);
    // 7919 shares no factor with 1000, so the 800 numbers are distinct and arrive out of order: k
    // = 1 gives "name-919." and k = 2 gives "name-838..". The dots vary the key length by 0 to 12
    // bytes.
    for (int k = 0; k < 800; k++) {
        std::string name = "name-" + std::to_string(k * 7919 % 1000) + std::string(size_t(k % 13), '.');
        dybase_insert_in_index(db, names, name.data(), dbString, int(name.size()), next - uint32_t(k % 40), 0);
    }
    oid_t root = dybase_allocate_object(db);
    dybase_handle_t h = dybase_begin_store_object(db, root, "Root");
    dybase_store_object_field(h, "items", dbObjectRef, &next, 0);
    dybase_store_object_field(h, "ints", dbIndexRef, &ints, 0);
    dybase_store_object_field(h, "names", dbIndexRef, &names, 0);
    dybase_end_store_object(h);
    dybase_set_root_object(db, root);
    dybase_close(db);
    // Taken after the close, so the image includes the root and everything stored since the open.
    return disk->current;
}

// Everything reachable from the root: objects field by field, and every
// index searched whole and iterated both ways.
std::string walk(dybase_storage_t db)
{
    std::string out;
    std::vector<oid_t> pending = { dybase_get_root_object(db) };
    std::set<oid_t> seen;
    while (!pending.empty()) {
        oid_t oid = pending.back();
        pending.pop_back();
        // Zero ends the chain, and the set stops a damaged reference that points back from looping
        // forever.
        if (oid == 0 || !seen.insert(oid).second)
            continue;
        dybase_handle_t h = dybase_begin_load_object(db, oid);
        if (!h)
            return out + "unreadable";
        out += std::to_string(oid) + ":" + dybase_get_class_name(h) + "{";
        while (const char* name = dybase_next_field(h)) {
            int type, length;
            void* value;
            dybase_get_value(h, &type, &value, &length);
            // The fields of Item and Root are all four bytes wide: an integer, an object reference
            // or an index reference.
            uint32_t v = 0;
            memcpy(&v, value, 4);
            out += std::string(name) + "=" + std::to_string(v) + ",";
            if (type == dbObjectRef)
                pending.push_back(v);
            if (type != dbIndexRef)
                continue;
            dybase_oid_t* selection;
            // Null bounds on both sides select the whole index.
            int n = dybase_index_search(db, v, dybase_get_index_type(db, v), nullptr, 0, 1, nullptr, 0, 1, &selection);
            for (int i = 0; i < n; i++)
                out += std::to_string(selection[i]) + " ";
            dybase_free_selection(db, selection, n);
            for (int ascending = 0; ascending < 2; ascending++) {
                dybase_iterator_t it = dybase_create_index_iterator(db, v, dybase_get_index_type(db, v), nullptr, 0, 1,
                    nullptr, 0, 1, ascending);
                int count = 0;
                // A null iterator counts as zero entries, which makes the text differ from the
                // intact one.
                while (it && dybase_index_iterator_next(it))
                    count++;
                dybase_free_index_iterator(it);
                out += "|" + std::to_string(count);
            }
        }
        out += "}";
    }
    return out;
}

// Opens the image writable, walks it, closes it; "" when anything was reported.
std::string open_and_walk(const std::shared_ptr<memory_disk>& disk)
{
    error_log::entries().clear();
    auto* engine = new dbDatabase(dbDatabase::dbAllAccess, error_log::handler, 64);
    if (!engine->open(new memory_file(disk))) {
        delete engine;
        return "";
    }
    std::string contents = walk(engine);
    dybase_close(engine);
    // Checked after the close, so an error reported while closing counts too.
    return error_log::entries().empty() ? contents : "";
}

TEST(StorageDamage, EveryZeroedPageIsReportedOrHarmless)
{
    std::vector<uint8_t> image = small_database();
    auto intact = disk_with(image);
    std::string stored = open_and_walk(intact);
    ASSERT_NE(stored, "");
    // The baseline must show both indexes whole; otherwise damaged copies would be compared with
    // an incomplete text.
    ASSERT_NE(stored.find("|1500"), std::string::npos);
    ASSERT_NE(stored.find("|800"), std::string::npos);
    size_t reported = 0;
    for (size_t page = 0; page < image.size() / dbPageSize; page++) {
        std::vector<uint8_t> damaged = image;
        memset(damaged.data() + page * dbPageSize, 0, dbPageSize);
        // Created outside the pass loop so that the second pass reads what the first one left on
        // the disk.
        auto disk = disk_with(damaged);
        // Twice: the first open may write (closing marks the file clean),
        // and what it wrote must not hide the damage either.
        for (int pass = 0; pass < 2; pass++) {
            std::string contents = open_and_walk(disk);
            if (contents.empty())
                reported++;
            else
                ASSERT_EQ(contents, stored) << "page " << page << " pass " << pass;
        }
    }
    // Keeps the test from passing when no damage at all is noticed.
    EXPECT_GT(reported, 0u);
}

// The page of the first leaf of an index, found through the file's own index.
size_t first_leaf(dbDatabase& db, oid_t index)
{
    // getPos and the pool are used directly here, below the calls that do their own locking, so
    // the mutex is held until return.
    std::lock_guard<std::mutex> lock(db.mutex);
    auto at = [&](oid_t oid) { return size_t(db.getPos(oid) & ~dbFlagsMask); };
    auto u32 = [&](size_t pos) {
        // find takes the page's start, so the offset within the page is masked off first. The page
        // is unfixed once the value is copied out, or it would stay pinned in the small pool.
        uint8_t* page = db.pool.find(offs_t(pos & ~(dbPageSize - 1)));
        uint32_t v;
        memcpy(&v, page + pos % dbPageSize, 4);
        db.pool.unfix(page);
        return v;
    };
    // The index record holds the root page's identifier at offset 8, the tree height at 12 and the
    // key type at 16.
    size_t header = at(index);
    size_t page = at(u32(header + 8));
    bool strings = u32(header + 16) == dbString;
    // A height of 1 means the root is itself a leaf; a height of 3 takes two steps down. The first
    // child's identifier is at offset 8 in a string page and in the last four bytes of an integer
    // page.
    for (uint32_t h = u32(header + 12); h > 1; h--)
        page = at(u32(page + (strings ? 8 : dbPageSize - 4)));
    // A byte offset in the file, not a page number, so the caller can add it straight to the
    // image.
    return page;
}

TEST(StorageDamage, PagesThatCannotBeNodesAreReported)
{
    std::vector<uint8_t> image = small_database();
    size_t leaves[2];
    oid_t indexes[2];
    {
        auto* engine = new dbDatabase(dbDatabase::dbAllAccess, quiet, 64);
        ASSERT_TRUE(engine->open(new memory_file(disk_with(image))));
        dybase_handle_t h = dybase_begin_load_object(engine, dybase_get_root_object(engine));
        // Only an index field advances i. Root stores ints before names, so slot 0 is the integer
        // index and slot 1 the string index, as the cases below expect.
        for (int i = 0; dybase_next_field(h); ) {
            int type, length;
            void* value;
            dybase_get_value(h, &type, &value, &length);
            if (type == dbIndexRef) {
                memcpy(&indexes[i], value, 4);
                leaves[i] = first_leaf(*engine, indexes[i]);
                i++;
            }
        }
        dybase_close(engine);
    }
    auto set_u32 = [](uint8_t* p, uint32_t v) { memcpy(p, &v, 4); };
    auto swap_keys = [](uint8_t* a, uint8_t* b, size_t n) { std::swap_ranges(a, a + n, b); };
    static const struct { const char* what; int index; } cases[] = {
        { "no entries", 0 }, { "more entries than fit", 0 }, { "keys out of order", 0 },
        { "no entries", 1 }, { "key bytes miscounted", 1 }, { "keys out of order", 1 },
    };
    for (auto& c : cases) {
        std::vector<uint8_t> damaged = image;
        uint8_t* pg = damaged.data() + leaves[c.index];
        std::string what = c.what;
        // A leaf starts with its entry count, and a string leaf has its total of key bytes at
        // offset 4. Integer keys start at offset 8 and take four bytes, plus four for each
        // reference, so a 4096-byte page fits (4096 - 8) / 8 = 511 entries and 512 is one too
        // many. Swapping the first two integer keys turns 0, 1 into 1, 0.
        if (what == "no entries")
            set_u32(pg, 0);
        else if (what == "more entries than fit")
            set_u32(pg, 512);
        else if (what == "key bytes miscounted")
            set_u32(pg + 4, 0);
        else if (c.index == 0)
            swap_keys(pg + 8, pg + 12, 4);
        else
            swap_keys(pg + 8, pg + 16, 8); // two entries trade places, keys and all
        error_log::entries().clear();
        auto* engine = new dbDatabase(dbDatabase::dbAllAccess, error_log::handler, 64);
        // The open has to succeed: the damage sits in a leaf, which is first read by the search.
        ASSERT_TRUE(engine->open(new memory_file(disk_with(damaged))));
        dybase_oid_t* selection;
        // An unbounded search has to pass through the first leaf, the one that was altered.
        int n = dybase_index_search(engine, indexes[c.index], dybase_get_index_type(engine, indexes[c.index]), nullptr,
            0, 1, nullptr, 0, 1, &selection);
        dybase_free_selection(engine, selection, n);
        EXPECT_EQ(error_log::last(), "4 Bad object descriptor") << what << " " << c.index;
        dybase_close(engine);
    }
}

} // namespace
