// Collection of records no longer reachable.
//
// A record is freed only when neither the last commit nor the running
// transaction can reach it. Marking therefore runs twice: over the committed
// state from the committed root object, and over the working state from the
// working root and from every identifier the transaction created or changed.
// So an object the transaction unlinked and may link again, one it linked in
// again, and one only a new object refers to all survive. The sweep frees
// unmarked objects and drops unmarked indexes among the identifiers of the
// last commit; class descriptors stay. Its changes belong to the running
// transaction: a commit makes them durable and a rollback undoes them.
//
// Marks are one bit per identifier and the walk keeps an explicit stack:
// nested arrays and maps are flat runs of values inside a record, so nothing
// recurses except the index walk, bounded by the tree height. Any damaged
// record or reference met while marking abandons the collection before the
// sweep: a partial mark must never free what it failed to reach.
#include "storage/btree.h"
#include "storage/database.h"
#include "storage/exception.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char* const bad_record = "Bad object descriptor";

struct marker {
    dbDatabase& db;
    bool committed;
    size_t limit; // identifiers below this exist in the state walked
    std::vector<uint8_t> bits;
    std::vector<oid_t> pending;

    marker(dbDatabase& db, bool committed)
        : db(db), committed(committed), limit(committed ? db.committedIndexSize : db.currIndexSize), bits((limit + 7) / 8, 0)
    {
    }

    bool marked(oid_t oid) const { return oid < limit && ((bits[oid / 8] >> (oid % 8)) & 1); }
    uint32_t entry(oid_t oid) { return committed ? db.getCommittedPos(oid) : db.getPos(oid); }

    // False when already marked; a reference outside the identifiers is damage.
    bool mark(oid_t oid)
    {
        if (oid < dbFirstUserId || oid >= limit)
            db.throwException(4, bad_record);
        if (marked(oid))
            return false;
        bits[oid / 8] |= uint8_t(1 << (oid % 8));
        pending.push_back(oid);
        return true;
    }

    static bool mark_from_index(void* self, oid_t oid) { return static_cast<marker*>(self)->mark(oid); }

    void run()
    {
        while (!pending.empty()) {
            oid_t oid = pending.back();
            pending.pop_back();
            visit(oid);
        }
    }

    void visit(oid_t oid)
    {
        uint32_t e = entry(oid);
        offs_t pos = e & ~dbFlagsMask;
        // Freed or never stored: a dangling reference owns nothing. Index
        // pages were walked with their index.
        if ((e & (dbFreeFlag | dbPageObjectFlag)) || pos == 0)
            return;
        if (pos >= db.workingRoot().size)
            db.throwException(4, bad_record);
        size_t size = db.recordSize(e); // checks the record lies inside the file
        dbGetTie tie;
        tie.set(db.pool, pos, size);
        const uint8_t* record = tie.get();
        dbRecordHead head = db.recordHead(record);
        if (head.kind == dbBtreeKind) {
            tie.reset();
            dbBtree::markIndex(db, oid, committed, mark_from_index, this);
        } else if (head.kind >= dbFirstUserId) {
            const uint8_t* end = record + size;
            dbValue value;
            for (const uint8_t* p = record + head.length; p < end;) {
                p = dbUnpackValue(p, end, value, db.compact);
                if (!p)
                    db.throwException(4, bad_record);
                if (value.type == dbObjectRef || value.type == dbArrayRef || value.type == dbIndexRef) {
                    oid_t ref;
                    memcpy(&ref, value.slot, 4);
                    if (ref != 0)
                        mark(ref);
                }
            }
        }
    }
};

} // namespace

bool dbDatabase::reachable(const oid_t* oids, size_t n, bool* reached)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::fill(reached, reached + n, true);
    if (!opened)
        return false;
    marker now(*this, false);
    try {
        if (oid_t root = workingRoot().rootObject)
            now.mark(root);
        now.run();
    } catch (dbException& e) {
        if (e.getErrCode() != 4)
            throw;
        return false; // damage: count everything as reached
    }
    for (size_t i = 0; i < n; i++)
        reached[i] = now.marked(oids[i]);
    return true;
}

void dbDatabase::collectIfRequested()
{
    if (gcRequested && !gcDone && gcThreshold != 0)
        startGC();
    gcRequested = false;
}

void dbDatabase::startGC()
{
    gcDone = true;
    gcRequested = false;
    allocatedDelta = 0;
    marker old(*this, true), now(*this, false);
    try {
        if (oid_t root = committedRoot().rootObject)
            old.mark(root);
        old.run();
        if (oid_t root = workingRoot().rootObject)
            now.mark(root);
        // Everything the running transaction made or changed is a root too.
        for (oid_t i = dbFirstUserId; i < currIndexSize; i++) {
            if (i < committedIndexSize && !isIndexPageDirty(i / dbIndexEntriesPerPage)) {
                size_t pageEnd = (i / dbIndexEntriesPerPage + 1) * dbIndexEntriesPerPage;
                i = oid_t(std::min(pageEnd, committedIndexSize) - 1); // an unchanged page
                continue;
            }
            uint32_t entry = getPos(i);
            if (!(entry & (dbFreeFlag | dbPageObjectFlag)) && (entry & ~dbFlagsMask) != 0
                && (i >= committedIndexSize || entry != getCommittedPos(i)) && !now.marked(i))
                now.mark(i);
        }
        now.run();
    } catch (dbException& e) {
        if (e.getErrCode() != 4)
            throw;
        return; // reported; nothing is swept
    }
    for (oid_t i = dbFirstUserId; i < committedIndexSize; i++) {
        if (old.marked(i) || now.marked(i))
            continue;
        uint32_t entry = getPos(i);
        offs_t pos = entry & ~dbFlagsMask;
        if ((entry & (dbFreeFlag | dbPageObjectFlag)) || pos == 0 || pos >= workingRoot().size)
            continue;
        try {
            recordSize(entry);
            uint8_t* page = pool.find(pos & ~offs_t(dbPageSize - 1));
            uint32_t kind = recordHead(page + pos % dbPageSize).kind;
            pool.unfix(page);
            if (kind == dbBtreeKind)
                dbBtree::_drop(*this, i);
            else if (kind >= dbFirstUserId)
                freeRecord(i);
        } catch (dbException& e) {
            if (e.getErrCode() != 4)
                throw;
            // a damaged unreachable record is left where it is
        }
    }
    allocatedDelta = 0;
}
