/*
 * Casts the opaque pointers of the C interface back to engine objects, forwards each call to
 * dbDatabase, dbBtree or a handle, and turns exceptions into plain return values. A record is
 * written by beginning a store handle, adding values in order and ending it, which is when the
 * record reaches the database. It is read back through a load handle that steps from value to
 * value, with dybase_get_value showing the current one. Index calls name their tree by object
 * identifier and hand results out as a malloc'ed array or through an iterator.
 */
#include "storage/dybase.h"
#include "storage/btree.h"
#include "storage/database.h"
#include "storage/exception.h"
#include "storage/object_store.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// An unchecked cast: the pointer must be one that dybase_open returned and dybase_close has not
// yet taken.
dbDatabase* database(dybase_storage_t storage) { return static_cast<dbDatabase*>(storage); }

// Runs f; any exception becomes the failure value (engine errors were
// reported before they were thrown).
template <class R, class F> R guarded(R failure, F f)
{
    try {
        return f();
    } catch (dbException&) {
    } catch (std::bad_alloc&) {
        // Written to standard error because guarded has no storage at hand and so cannot reach the
        // error handler.
        fprintf(stderr, "Error 5: Out of memory\n");
    } catch (...) {
    }
    return failure;
}

// For calls without a result: a dummy 0 lets the version above do the catching. Work that f
// finished before throwing is not undone here.
template <class F> void guarded(F f)
{
    guarded(0, [&] {
        f();
        return 0;
    });
}

// Without the clamp a length of -1 would turn into the largest size_t and be taken for a huge
// buffer.
size_t length_of(int length) { return length < 0 ? 0 : size_t(length); }

} // namespace

extern "C" {

dybase_storage_t dybase_open(const char* path, size_t pool_size, dybase_error_handler_t handler, int allow_write)
{
    // Both return types are spelled out because a bare nullptr and a dbDatabase pointer would be
    // deduced as different types.
    return guarded<dybase_storage_t>(nullptr, [&]() -> dybase_storage_t {
        // A B-tree operation pins a page per level and a few more: a pool of
        // a handful of pages could not run one.
        size_t pages = pool_size == 0 ? 2048 : std::max<size_t>(pool_size / dbPageSize, 64);
        // The minimum applies only to an explicit size: a pool_size of 1 divides down to 0 and is
        // raised to 64 pages, while 0 itself selects 2048.
        auto* db = new dbDatabase(allow_write ? dbDatabase::dbAllAccess : dbDatabase::dbReadOnly, handler, pages,
            0x80000, 10240);
        if (!db->open(path)) {
            delete db;
            return nullptr;
        }
        return db;
    });
}

void dybase_close(dybase_storage_t storage)
{
    dbDatabase* db = database(storage);
    if (!db)
        return;
    // Guarded apart from the delete, so the object is released even when closing throws. Store
    // handles refer to the database, so they must be ended before this.
    guarded([&] { db->close(); });
    delete db;
}

void dybase_commit(dybase_storage_t storage)
{
    guarded([&] { database(storage)->commit(); });
}

void dybase_rollback(dybase_storage_t storage)
{
    guarded([&] { database(storage)->rollback(); });
}

dybase_oid_t dybase_get_root_object(dybase_storage_t storage)
{
    return database(storage)->getRoot();
}

void dybase_set_root_object(dybase_storage_t storage, dybase_oid_t oid)
{
    guarded([&] { database(storage)->setRoot(oid); });
}

dybase_oid_t dybase_allocate_object(dybase_storage_t storage)
{
    // Identifier 0 is the failure value, so callers can test for it.
    return guarded<dybase_oid_t>(0, [&] { return database(storage)->allocate(); });
}

void dybase_deallocate_object(dybase_storage_t storage, dybase_oid_t oid)
{
    guarded([&] { database(storage)->freeObject(oid); });
}

void dybase_set_gc_threshold(dybase_storage_t storage, int64_t allocated_delta)
{
    dbDatabase* db = database(storage);
    // The field is set directly rather than through a dbDatabase method, so the mutex is taken
    // here.
    std::lock_guard<std::mutex> lock(db->mutex);
    db->gcThreshold = allocated_delta;
}

void dybase_gc(dybase_storage_t storage)
{
    guarded([&] { database(storage)->gc(); });
}

int dybase_is_stopped(dybase_storage_t storage)
{
    return database(storage)->isFailed() ? 1 : 0;
}

int dybase_is_outcome_unknown(dybase_storage_t storage)
{
    return database(storage)->isOutcomeUnknown() ? 1 : 0;
}

void dybase_reachable(dybase_storage_t storage, const dybase_oid_t* oids, int n, char* reached)
{
    // Filled before the attempt so that a failure leaves the cautious answer: an object counted as
    // reached will not be mistaken for garbage.
    std::fill(reached, reached + n, 1);
    guarded([&] {
        // Results are collected aside and copied only after reachable returns, so an exception
        // halfway cannot leave a mix of real and default answers.
        std::unique_ptr<bool[]> r(new bool[size_t(n)]);
        database(storage)->reachable(oids, size_t(n), r.get());
        for (int i = 0; i < n; i++)
            reached[i] = r[i] ? 1 : 0;
    });
}

// ---- storing

dybase_handle_t dybase_begin_store_object(dybase_storage_t storage, dybase_oid_t oid, const char* class_name)
{
    return guarded<dybase_handle_t>(nullptr,
        [&] { return database(storage)->takeStoreHandle(oid, class_name, class_name ? strlen(class_name) : 0); });
}

void dybase_store_object_field(dybase_handle_t handle, const char* field_name, int type, const void* value, int length)
{
    auto* h = static_cast<dbStoreHandle*>(handle);
    if (!h)
        return;
    // The name must precede its value. Both share one guard, so if adding the name throws, no
    // value is added without it.
    guarded([&] {
        h->addField(field_name, field_name ? strlen(field_name) : 0);
        h->addValue(type, value, length_of(length));
    });
}

// Elements carry no name and follow the value that announced them: a field of type 8 with length 3
// is followed by three of these calls.
void dybase_store_array_element(dybase_handle_t handle, int type, const void* value, int length)
{
    auto* h = static_cast<dbStoreHandle*>(handle);
    if (h)
        guarded([&] { h->addValue(type, value, length_of(length)); });
}

void dybase_store_map_entry(dybase_handle_t handle, int key_type, const void* key, int key_length, int value_type,
    const void* value, int value_length)
{
    auto* h = static_cast<dbStoreHandle*>(handle);
    if (!h)
        return;
    // A pair is two plain values, key first, so a map announced with length 2 ends up as four
    // values in the record.
    guarded([&] {
        h->addValue(key_type, key, length_of(key_length));
        h->addValue(value_type, value, length_of(value_length));
    });
}

void dybase_end_store_object(dybase_handle_t handle)
{
    auto* h = static_cast<dbStoreHandle*>(handle);
    if (!h)
        return;
    guarded([&] { h->db.storeObject(*h); });
    // Outside the guard, so the handle goes back to the database whether or not the record could
    // be stored. The caller must not use it afterwards.
    h->db.giveBackStoreHandle(h);
}

// ---- loading

dybase_handle_t dybase_begin_load_object(dybase_storage_t storage, dybase_oid_t oid)
{
    return guarded<dybase_handle_t>(nullptr, [&] { return database(storage)->getLoadHandle(oid); });
}

const char* dybase_get_class_name(dybase_handle_t handle)
{
    return handle ? static_cast<dbLoadHandle*>(handle)->className : nullptr;
}

const char* dybase_next_field(dybase_handle_t handle)
{
    auto* h = static_cast<dbLoadHandle*>(handle);
    if (!h)
        return nullptr;
    const char* name = h->nextFieldName();
    if (!name && h->pos < h->end)
        h->db->handleError(4, "Bad object descriptor"); // more values than the class has fields
    // A missing name and an unreadable value both end the load and release the handle. A caller
    // that stops before null is returned must call dybase_end_load_object itself.
    if (!name || !h->nextValue()) {
        dybase_end_load_object(h);
        return nullptr;
    }
    return name;
}

int dybase_next_element(dybase_handle_t handle)
{
    // Unlike dybase_next_field, this leaves the handle open when it returns 0.
    auto* h = static_cast<dbLoadHandle*>(handle);
    return h && h->nextValue();
}

void dybase_get_value(dybase_handle_t handle, int* type, void** value, int* length)
{
    auto* h = static_cast<dbLoadHandle*>(handle);
    // A negative type marks that no value is available; the outputs are still set, so the caller
    // never reads stale ones.
    if (!h || h->value.type < 0) {
        *type = -1;
        *value = nullptr;
        *length = 0;
        return;
    }
    const dbValue& v = h->value;
    *type = v.type;
    *value = const_cast<uint8_t*>(v.type == dbString || v.type == dbBytes ? v.data : v.slot);
    *length = int(v.length);
}

void dybase_end_load_object(dybase_handle_t handle)
{
    if (auto* h = static_cast<dbLoadHandle*>(handle)) {
        // The destructor is run by hand and the memory given to free, so getLoadHandle has to
        // supply malloc'ed memory; delete would not match.
        h->~dbLoadHandle();
        free(h);
    }
}

// ---- indexes

dybase_oid_t dybase_create_index(dybase_storage_t storage, int key_type, int unique)
{
    return guarded<dybase_oid_t>(0, [&] { return dbBtree::allocate(*database(storage), key_type, unique != 0); });
}

int dybase_insert_in_index(dybase_storage_t storage, dybase_oid_t index, const void* key, int key_type, int key_length,
    dybase_oid_t oid, int replace)
{
    return guarded<int>(0, [&] {
        return int(dbBtree::insert(*database(storage), index, key, key_type, length_of(key_length), oid, replace != 0));
    });
}

int dybase_remove_from_index(dybase_storage_t storage, dybase_oid_t index, const void* key, int key_type, int key_length,
    dybase_oid_t oid)
{
    return guarded<int>(0, [&] { return int(dbBtree::remove(*database(storage), index, key, key_type, length_of(key_length), oid)); });
}

int dybase_is_index_unique(dybase_storage_t storage, dybase_oid_t index)
{
    return guarded<int>(0, [&] { return int(dbBtree::is_unique(*database(storage), index)); });
}

int dybase_get_index_type(dybase_storage_t storage, dybase_oid_t index)
{
    return guarded<int>(0, [&] { return dbBtree::get_type(*database(storage), index); });
}

int dybase_index_search(dybase_storage_t storage, dybase_oid_t index, int key_type, const void* low, int low_length,
    int low_inclusive, const void* high, int high_length, int high_inclusive, dybase_oid_t** selection)
{
    *selection = nullptr;
    return guarded<int>(0, [&] {
        dbSearchContext ctx;
        ctx.type = key_type;
        ctx.low = low;
        ctx.lowLength = length_of(low_length);
        ctx.lowInclusive = low_inclusive != 0;
        ctx.high = high;
        ctx.highLength = length_of(high_length);
        ctx.highInclusive = high_inclusive != 0;
        dbBtree::find(*database(storage), index, ctx);
        // Leaves the selection null, so an empty result needs no release.
        if (ctx.selection.empty())
            return 0;
        // The vector dies with this lambda, so the identifiers are copied out, 4 bytes each: three
        // matches take 12 bytes. It has to be malloc because dybase_free_selection calls free.
        auto* out = static_cast<dybase_oid_t*>(malloc(ctx.selection.size() * sizeof(dybase_oid_t)));
        if (!out)
            throw std::bad_alloc();
        memcpy(out, ctx.selection.data(), ctx.selection.size() * sizeof(dybase_oid_t));
        *selection = out;
        return int(ctx.selection.size());
    });
}

void dybase_free_selection(dybase_storage_t, dybase_oid_t* selection, int)
{
    // Null is accepted by free, so the selection of an empty or failed search may be passed too.
    free(selection);
}

void dybase_drop_index(dybase_storage_t storage, dybase_oid_t index)
{
    guarded([&] { dbBtree::drop(*database(storage), index); });
}

void dybase_clear_index(dybase_storage_t storage, dybase_oid_t index)
{
    guarded([&] { dbBtree::clear(*database(storage), index); });
}

dybase_iterator_t dybase_create_index_iterator(dybase_storage_t storage, dybase_oid_t index, int key_type,
    const void* low, int low_length, int low_inclusive, const void* high, int high_length, int high_inclusive,
    int ascending)
{
    return guarded<dybase_iterator_t>(nullptr, [&] {
        return new dbBtreeIterator(*database(storage), index, key_type, low, length_of(low_length), low_inclusive != 0,
            high, length_of(high_length), high_inclusive != 0, ascending != 0);
    });
}

dybase_oid_t dybase_index_iterator_next(dybase_iterator_t iterator)
{
    auto* it = static_cast<dbBtreeIterator*>(iterator);
    // A 0 can mean a null iterator, the end or a caught failure. The iterator is not released in
    // any of these cases and still needs dybase_free_index_iterator.
    return it ? guarded<dybase_oid_t>(0, [&] { return it->next(); }) : 0;
}

void dybase_free_index_iterator(dybase_iterator_t iterator)
{
    delete static_cast<dbBtreeIterator*>(iterator);
}

} // extern "C"
