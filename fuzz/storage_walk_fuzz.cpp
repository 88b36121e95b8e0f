// Database files to object walks: the input is a database file image, kept
// in memory. It is opened for writing, every object reachable from the root
// (and every identifier below a bound) is loaded value by value, every index
// met is searched and iterated both ways, then a collection, an index update,
// a commit and a close run over whatever the file claims.
#include <cstdint>
#include <cstring>
#include <vector>
#include "storage/database.h"
#include "storage/dybase.h"
#include "storage/file.h"

namespace {

class image_file : public dbFile {
public:
    explicit image_file(const uint8_t* data, size_t size) : bytes(data, data + size) {}
    int write(size_t offset, const void* buffer, size_t size) override
    {
        if (offset + size > (64u << 20))
            return 28; // ENOSPC: keeps a file that claims gigabytes from growing so
        if (bytes.size() < offset + size)
            bytes.resize(offset + size);
        memcpy(bytes.data() + offset, buffer, size);
        return 0;
    }
    int read(size_t offset, void* buffer, size_t size) override
    {
        size_t have = offset < bytes.size() ? std::min(size, bytes.size() - offset) : 0;
        if (have)
            memcpy(buffer, bytes.data() + offset, have);
        return have == size ? 0 : -1;
    }
    int flush() override { return 0; }
    int close() override { return 0; }
    int setSize(size_t) override { return 0; }
    int syncFolder() override { return 0; }

private:
    std::vector<uint8_t> bytes;
};

void quiet(int, const char*) {}

void walk_index(dybase_storage_t db, dybase_oid_t index, std::vector<dybase_oid_t>& queue)
{
    int type = dybase_get_index_type(db, index);
    dybase_oid_t* selection = nullptr;
    int n = dybase_index_search(db, index, type, nullptr, 0, 1, nullptr, 0, 1, &selection);
    for (int i = 0; i < n && queue.size() < 2000; i++)
        queue.push_back(selection[i]);
    dybase_free_selection(db, selection, n);
    for (int ascending = 0; ascending < 2; ascending++) {
        dybase_iterator_t it = dybase_create_index_iterator(db, index, type, nullptr, 0, 1, nullptr, 0, 1, ascending);
        for (int i = 0; i < 5000 && dybase_index_iterator_next(it); i++) {
        }
        dybase_free_index_iterator(it);
    }
    uint8_t key[8] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    n = dybase_index_search(db, index, type, key, 1, 0, key, 1, 1, &selection);
    dybase_free_selection(db, selection, n);
}

void walk_object(dybase_storage_t db, dybase_oid_t oid, std::vector<dybase_oid_t>& queue, std::vector<dybase_oid_t>& indexes)
{
    dybase_handle_t h = dybase_begin_load_object(db, oid);
    if (!h)
        return;
    (void)dybase_get_class_name(h);
    auto take = [&] {
        int type, length;
        void* value;
        dybase_get_value(h, &type, &value, &length);
        if (type >= 0 && type <= 2 && queue.size() < 2000) {
            uint32_t ref;
            memcpy(&ref, value, 4);
            (type == 2 ? indexes : queue).push_back(ref);
        }
        if (type == 7 || type == 11) { // touch every byte the handle claims
            volatile uint8_t sum = 0;
            for (int i = 0; i < length; i++)
                sum = uint8_t(sum + static_cast<uint8_t*>(value)[i]);
        }
    };
    for (int fields = 0; fields < 1000; fields++) {
        if (!dybase_next_field(h))
            return; // the handle is released
        take();
        // A few elements after every field: arrays and maps are flat runs.
        for (int i = 0; i < 4 && dybase_next_element(h); i++)
            take();
    }
    dybase_end_load_object(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dbDatabase* engine = new dbDatabase(dbDatabase::dbAllAccess, quiet, 256, 0x80000, 4099);
    if (!engine->open(new image_file(data, size))) {
        delete engine;
        return 0;
    }
    dybase_storage_t db = engine;
    std::vector<dybase_oid_t> queue, indexes;
    queue.push_back(dybase_get_root_object(db));
    for (dybase_oid_t oid = 4099; oid < 4099 + 64; oid++)
        queue.push_back(oid);
    for (dybase_oid_t oid = 4099; oid < 4099 + 64; oid++)
        if (dybase_get_index_type(db, oid) != 0 || dybase_is_index_unique(db, oid))
            indexes.push_back(oid);
    for (size_t i = 0; i < queue.size() && i < 2000; i++)
        walk_object(db, queue[i], queue, indexes);
    for (size_t i = 0; i < indexes.size() && i < 16; i++)
        walk_index(db, indexes[i], queue);
    dybase_gc(db);
    if (!indexes.empty()) {
        int type = dybase_get_index_type(db, indexes[0]);
        uint8_t key[8] = { 7, 0, 0, 0, 0, 0, 0, 0 };
        dybase_insert_in_index(db, indexes[0], key, type, 3, 4099, 1);
        dybase_remove_from_index(db, indexes[0], key, type, 3, 4099);
    }
    dybase_commit(db);
    dybase_close(db);
    return 0;
}
