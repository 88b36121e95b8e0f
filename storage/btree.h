#pragma once
// B-tree indexes: keys of one type mapped to object identifiers, stored as
// 4096-byte page objects under a 28-byte header record whose identifier is the
// index. Every page change goes through the engine's copy-on-write pins, so an
// index takes part in transactions like any record.
//
// Codes 0-2 (references, unsigned), 3 boolean, 4 int32, 5 date, 6 double and
// 10 int64 are fixed-size keys; 7 string and 11 byte string are compared
// bytewise, shorter first, and are at most dbMaxKeyLength bytes.
#include "storage/format.h"
#include <vector>

class dbDatabase;

const size_t dbMaxKeyLength = 2040;

// Bounds and result of a range search; a null bound means none.
struct dbSearchContext {
    const void* low = nullptr;
    size_t lowLength = 0;
    bool lowInclusive = true;
    const void* high = nullptr;
    size_t highLength = 0;
    bool highInclusive = true;
    int type = 0;
    std::vector<oid_t> selection; // in ascending key order
};

// All operations lock the database mutex and report code 1 on a closed
// database; bad keys are reported with code 4 and change nothing.
class dbBtree {
public:
    static oid_t allocate(dbDatabase& db, int type, bool unique);
    static void find(dbDatabase& db, oid_t index, dbSearchContext& context);
    static bool insert(dbDatabase& db, oid_t index, const void* key, int type, size_t length, oid_t oid, bool replace);
    // In a non-unique index oid must name the entry to remove.
    static bool remove(dbDatabase& db, oid_t index, const void* key, int type, size_t length, oid_t oid);
    static bool is_unique(dbDatabase& db, oid_t index);
    static int get_type(dbDatabase& db, oid_t index);
    static void clear(dbDatabase& db, oid_t index);
    static void drop(dbDatabase& db, oid_t index);

    // Unlocked forms for the collector.
    static void _clear(dbDatabase& db, oid_t index);
    static void _drop(dbDatabase& db, oid_t index);
    // Calls mark(oid) for every page and every indexed object of an index,
    // in the working or the committed state; throws code 4 on damage.
    typedef bool (*dbMarkFunction)(void* context, oid_t oid); // false: seen before
    static bool markIndex(dbDatabase& db, oid_t index, bool committed, dbMarkFunction mark, void* context);

    static bool isKeyType(int type);
    // The order of keys: -1, 0 or 1, compared by order and never by difference.
    static int compareKeys(int type, const void* a, size_t alen, const void* b, size_t blen);
};

// Walks a key range in either direction. Holds copies of its bounds and no
// page pins between calls; valid until the next change of its index. Throws
// dbException (code 4) when the key type does not match the index.
class dbBtreeIterator {
public:
    dbBtreeIterator(dbDatabase& db, oid_t index, int type, const void* from, size_t fromLength, bool fromInclusive,
        const void* till, size_t tillLength, bool tillInclusive, bool ascending);
    oid_t next(); // 0 when exhausted

private:
    struct level {
        oid_t page;
        int pos;
    };
    void start(oid_t root);
    void advance();       // to the next entry in the direction; empties the stack at the end
    void checkFarBound(); // empties the stack when the entry lies beyond the far bound
    void checkFarBound(const uint8_t* leafPage); // the same on the leaf, pinned by the caller

    dbDatabase& db;
    int type = 0;
    int height = 0;
    bool ascending;
    bool hasFrom = false, hasTill = false;
    bool fromInclusive, tillInclusive;
    std::vector<uint8_t> from, till;
    std::vector<level> stack; // one level per tree level; empty = exhausted
    // The entries of the leaf that the next steps return, read with the
    // leaf: each lies before the leaf's end and the far bound, so a step
    // that takes one needs neither the page nor a move to another leaf.
    // Good while the database's pageChanges is what it was then. The copy
    // grows while copies are used up, and shrinks to one entry when changes
    // between steps spoil it, so that a scan that writes as it goes does
    // not copy a leaf at every step.
    std::vector<oid_t> ahead;
    size_t aheadNext = 0, aheadWindow = 16;
    uint64_t aheadChanges = 0;
    void readAhead(const uint8_t* leafPage);
};
