// Space allocation of dbDatabase: the bitmap search, the two placement
// strategies, growth of the file, release of space, and the copy-on-write of
// bitmap pages and records that keeps every committed byte untouched until
// the next commit.
#include "storage/database.h"
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const size_t quanta_per_page = dbPageSize * 8;               // one bitmap page: 32768 quanta
const int max_hint = int(quanta_per_page);

// Tables over a bitmap byte (bit 0 = lowest quantum): free bits from the low
// end, free bits from the high end, the longest free run and where it starts.
struct bit_tables {
    uint8_t low_zeros[256], high_zeros[256], max_run[256], max_run_pos[256];
    bit_tables()
    {
        for (int b = 0; b < 256; b++) {
            int low = 0;
            while (low < 8 && !(b >> low & 1))
                low++;
            int high = 0;
            while (high < 8 && !(b >> (7 - high) & 1))
                high++;
            int best = 0, best_pos = 0, run = 0;
            for (int i = 0; i < 8; i++) {
                run = (b >> i & 1) ? 0 : run + 1;
                if (run > best)
                    best = run, best_pos = i - run + 1;
            }
            low_zeros[b] = uint8_t(low);
            high_zeros[b] = uint8_t(high);
            max_run[b] = uint8_t(best);
            max_run_pos[b] = uint8_t(best_pos);
        }
    }
};
const bit_tables tables;

void set_bit_range(uint8_t* bits, size_t from, size_t count, bool used)
{
    if (count > 0 && from % 8 + count <= 8) { // within one byte, as most records are
        uint8_t mask = uint8_t(((1u << count) - 1) << from % 8);
        bits[from / 8] = used ? uint8_t(bits[from / 8] | mask) : uint8_t(bits[from / 8] & ~mask);
        return;
    }
    while (count > 0 && from % 8 != 0) {
        if (used)
            bits[from / 8] |= uint8_t(1 << from % 8);
        else
            bits[from / 8] &= uint8_t(~(1 << from % 8));
        from++, count--;
    }
    if (count >= 8) {
        memset(bits + from / 8, used ? 0xFF : 0, count / 8);
        from += count / 8 * 8;
        count %= 8;
    }
    while (count > 0) {
        if (used)
            bits[from / 8] |= uint8_t(1 << from % 8);
        else
            bits[from / 8] &= uint8_t(~(1 << from % 8));
        from++, count--;
    }
}

bool allZero(const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; i += 16) {
        uint64_t w[2];
        memcpy(w, bytes + i, 16);
        if (w[0] | w[1])
            return false;
    }
    return true;
}

} // namespace

bool dbDatabase::isReserved(offs_t pos, size_t size) const
{
    for (const dbReservedRange* r = reservedChain; r; r = r->next)
        if (uint64_t(pos) < uint64_t(r->pos) + r->size && uint64_t(r->pos) < uint64_t(pos) + size)
            return true;
    return false;
}

offs_t dbDatabase::allocate(size_t size, oid_t cloneOid)
{
    if (releasingSpace) {
        // Space released by a commit must not be handed out before the commit
        // is durable: the committed state still lives there.
        failed = true;
        throwException(3, "Space released by a commit was about to be reused");
    }
    setDirty();
    size = roundToQuantum(size);
    allocatedDelta += int64_t(size);
    if (gcThreshold != 0 && gcThreshold < allocatedDelta && !gcDone)
        gcRequested = true;
    bool pageStrategy = size % dbPageSize == 0;
    size_t quanta = size >> quantumShift;
    offs_t pos;
    // A new region is marked by the search, on the bitmap page it holds,
    // when that page is already the transaction's own.
    bool marked = false;
    bool found = findRegion(quanta, pageStrategy, pos, cloneOid == 0 ? &marked : nullptr);
    if (!found && gcThreshold != 0 && !gcDone)
        gcRequested = true; // the file grows now; the collection frees space for later
    if (!found)
        pos = extendFile(size, quanta, pageStrategy);

    dbReservedRange reserved { pos, size, reservedChain };
    reservedChain = &reserved;
    try {
        dbRoot& w = workingRoot();
        if (uint64_t(pos) + size > w.size)
            w.size = uint32_t(pos + size);
        if (cloneOid != 0) {
            uint32_t entry = getPos(cloneOid);
            pool.copy(pos, entry & ~dbFlagsMask, recordSize(entry));
            setPos(cloneOid, pos | (entry & (dbPageObjectFlag | dbFreeFlag)) | dbModifiedFlag);
        }
        if (!marked)
            setBits(pos, size, true);
    } catch (...) {
        reservedChain = reserved.next;
        throw;
    }
    reservedChain = reserved.next;
    return pos;
}

bool dbDatabase::findRegion(size_t quanta, bool pageStrategy, offs_t& pos, bool* marked)
{
    oid_t& cursorPage = pageStrategy ? currPBitmapPage : currRBitmapPage;
    size_t& cursorOffs = pageStrategy ? currPBitmapOffs : currRBitmapOffs;
    oid_t end = workingRoot().bitmapEnd;
    size_t pageBitmapBytes = dbPageSize >> quantumShift >> 3;
    oid_t start = cursorPage;
    size_t startByte = cursorOffs;
    if (start < dbFirstBitmapId || start >= end)
        start = dbFirstBitmapId, startByte = 0;
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1 && start == dbFirstBitmapId)
            break;
        oid_t from = pass == 0 ? start : dbFirstBitmapId;
        oid_t to = pass == 0 ? end : start + 1;
        size_t carried = 0;
        for (oid_t p = from; p < to; p++) {
            size_t firstByte = pass == 0 && p == start ? startByte : 0;
            size_t need = std::min(quanta - carried, quanta_per_page);
            if (need >= size_t(bitmapPageAvailableSpace[p])) {
                carried = 0;
                continue;
            }
            uint32_t entry = getPos(p);
            uint8_t* bits = pool.find(entry & ~dbFlagsMask);
            uint64_t base = uint64_t(p - dbFirstBitmapId) * quanta_per_page;
            bool found = false;
            size_t i;
            uint64_t q = 0;
            if (pageStrategy) {
                // One file page is a run of bitmap bytes; regions start on one.
                size_t step = pageBitmapBytes;
                for (i = firstByte & ~(step - 1); i < dbPageSize; i += step) {
                    if (!allZero(bits + i, step)) {
                        carried = 0;
                        continue;
                    }
                    carried += step * 8;
                    if (carried >= quanta) {
                        q = base + (i + step) * 8 - carried;
                        if (isReserved(offs_t(q << quantumShift), quanta << quantumShift)) {
                            carried = 0;
                            continue;
                        }
                        found = true;
                        break;
                    }
                }
            } else {
                for (i = firstByte; i < dbPageSize; i++) {
                    uint8_t b = bits[i];
                    if (carried + tables.low_zeros[b] >= quanta)
                        q = base + i * 8 - carried;
                    else if (tables.max_run[b] >= quanta)
                        q = base + i * 8 + tables.max_run_pos[b];
                    else {
                        carried = b == 0 ? carried + 8 : tables.high_zeros[b];
                        continue;
                    }
                    if (isReserved(offs_t(q << quantumShift), quanta << quantumShift)) {
                        carried = 0;
                        continue;
                    }
                    found = true;
                    break;
                }
            }
            // Inside page p < bitmapEnd the region is covered; a damaged end
            // is left for setBits to report.
            if (found && marked && (entry & dbModifiedFlag) && q >= base && q - base + quanta <= quanta_per_page
                && end <= dbFirstUserId) {
                pool.modify(bits); // before the change: a commit's journal keeps the page as it was
                set_bit_range(bits, size_t(q - base), quanta, true);
                if (quanta == quanta_per_page)
                    bitmapPageAvailableSpace[p] = 0;
                *marked = true;
            }
            pool.unfix(bits);
            if (found) {
                cursorPage = p;
                cursorOffs = i;
                pos = offs_t(q << quantumShift);
                return true;
            }
            // No region of this many quanta starts in this page.
            if (firstByte == 0 && carried == 0)
                bitmapPageAvailableSpace[p] = std::min(bitmapPageAvailableSpace[p], int(std::min(quanta, quanta_per_page)));
        }
    }
    return false;
}

// Grows the file by new bitmap pages, each covering its share of the file
// less its own page. The region starts in the free run at the end of the
// covered space and continues in the new area; the new bitmap pages follow it
// on the next page boundary.
offs_t dbDatabase::extendFile(size_t size, size_t quanta, bool pageStrategy)
{
    dbRoot& w = workingRoot();
    size_t coverage = bitmapCoverage(), new_area_per_page = coverage - dbPageSize;
    if (w.bitmapEnd >= dbFirstUserId)
        throwException(5, "Out of memory");
    size_t u = (std::max(extensionQuantum, size) + new_area_per_page - 1) / new_area_per_page;
    if (w.bitmapEnd + u > dbFirstUserId)
        u = (size + new_area_per_page - 1) / new_area_per_page;
    if (w.bitmapEnd + u > dbFirstUserId)
        throwException(5, "Out of memory");

    // The free run at the end of the covered space, across bitmap pages
    // that are wholly free.
    size_t tail = 0;
    for (oid_t last = w.bitmapEnd - 1; last >= dbFirstBitmapId && tail < quanta; last--) {
        uint8_t* bits = pool.find(getPos(last) & ~dbFlagsMask);
        size_t pageTail = 0;
        if (pageStrategy) {
            size_t zeroBytes = 0;
            while (zeroBytes < dbPageSize && bits[dbPageSize - 1 - zeroBytes] == 0)
                zeroBytes++;
            size_t pageBitmapBytes = dbPageSize >> quantumShift >> 3;
            pageTail = zeroBytes / pageBitmapBytes * pageBitmapBytes * 8;
        } else {
            for (size_t i = dbPageSize; i-- > 0;) {
                if (bits[i] != 0) {
                    pageTail += tables.high_zeros[bits[i]];
                    break;
                }
                pageTail += 8;
            }
        }
        pool.unfix(bits);
        tail += pageTail;
        if (pageTail < quanta_per_page)
            break;
    }
    uint64_t newBase = uint64_t(w.bitmapEnd - dbFirstBitmapId) * coverage;
    if (tail >= quanta || isReserved(offs_t(newBase - (tail << quantumShift)), tail << quantumShift))
        tail = 0;
    uint64_t pos = newBase - (tail << quantumShift);
    uint64_t regionEnd = pos + size;
    uint64_t pagesPos = (regionEnd + dbPageSize - 1) & ~uint64_t(dbPageSize - 1);
    uint64_t newEnd = pagesPos + u * dbPageSize;
    if (newEnd > newBase + u * coverage || newEnd > UINT32_MAX)
        throwException(5, "Out of memory");
    for (size_t k = 0; k < u; k++) {
        offs_t at = offs_t(pagesPos + k * dbPageSize);
        setPos(oid_t(w.bitmapEnd + k), at | dbPageObjectFlag | dbModifiedFlag);
        uint8_t* page = pool.find(at, dbPagePool::dirtyPage);
        memset(page, 0, dbPageSize);
        pool.unfix(page);
        bitmapPageAvailableSpace[w.bitmapEnd + k] = INT_MAX;
    }
    w.bitmapEnd += uint32_t(u);
    w.size = uint32_t(newEnd);
    // The new pages are private to the transaction, so marking them needs no
    // further allocation.
    setBits(offs_t(newBase), size_t(regionEnd - newBase), true);
    setBits(offs_t(pagesPos), u * dbPageSize, true);
    oid_t& cursorPage = pageStrategy ? currPBitmapPage : currRBitmapPage;
    size_t& cursorOffs = pageStrategy ? currPBitmapOffs : currRBitmapOffs;
    cursorPage = oid_t(dbFirstBitmapId + regionEnd / coverage);
    cursorOffs = 0;
    return offs_t(pos);
}

// Every region the bitmap is asked about must lie in the part of the file
// its pages describe; anything else came from a damaged file.
void dbDatabase::checkCovered(offs_t pos, size_t size)
{
    uint64_t covered = uint64_t(workingRoot().bitmapEnd - dbFirstBitmapId) * bitmapCoverage();
    if (uint64_t(pos) + size > covered || workingRoot().bitmapEnd > dbFirstUserId)
        throwException(4, "Bad object descriptor");
}

void dbDatabase::setBits(offs_t pos, size_t size, bool used)
{
    checkCovered(pos, size);
    uint64_t q = pos >> quantumShift;
    size_t n = roundToQuantum(size) >> quantumShift;
    while (n > 0) {
        oid_t p = oid_t(dbFirstBitmapId + q / quanta_per_page);
        size_t inPage = size_t(q % quanta_per_page);
        size_t m = std::min(n, quanta_per_page - inPage);
        dbPutTie tie;
        uint8_t* bits = put(tie, p);
        set_bit_range(bits, inPage, m, used);
        tie.reset();
        if (!used)
            bitmapPageAvailableSpace[p] = INT_MAX;
        else if (m == quanta_per_page)
            bitmapPageAvailableSpace[p] = 0;
        q += m;
        n -= m;
    }
}

void dbDatabase::makeBitmapPagePrivate(oid_t pageId)
{
    uint32_t entry = getPos(pageId);
    markIndexPageDirty(pageId);
    allocate(dbPageSize, pageId);
    cloneBitmap(entry & ~dbFlagsMask, dbPageSize);
}

uint8_t* dbDatabase::put(dbPutTie& tie, oid_t bitmapPageId)
{
    return put(tie, bitmapPageId, getPos(bitmapPageId));
}

uint8_t* dbDatabase::put(dbPutTie& tie, oid_t bitmapPageId, uint32_t entry)
{
    pageChanges++;
    if (!(entry & dbModifiedFlag)) {
        makeBitmapPagePrivate(bitmapPageId);
        entry = getPos(bitmapPageId);
    }
    tie.set(pool, bitmapPageId, entry & ~dbFlagsMask, dbPageSize);
    return tie.get();
}

void dbDatabase::cloneBitmap(offs_t pos, size_t size)
{
    if (size == 0)
        return;
    checkCovered(pos, size);
    oid_t first = oid_t(dbFirstBitmapId + pos / bitmapCoverage());
    oid_t last = oid_t(dbFirstBitmapId + (uint64_t(pos) + size - 1) / bitmapCoverage());
    for (oid_t p = first; p <= last; p++)
        if (!(getPos(p) & dbModifiedFlag))
            makeBitmapPagePrivate(p);
}

uint8_t* dbDatabase::putObject(dbPutTie& tie, oid_t oid)
{
    pageChanges++;
    uint32_t entry = getPos(oid);
    offs_t pos = entry & ~dbFlagsMask;
    size_t size = recordSize(entry);
    if (!(entry & dbModifiedFlag)) {
        markIndexPageDirty(oid);
        cloneBitmap(pos, size);
        pos = allocate(size, oid);
    }
    tie.set(pool, oid, pos, size);
    return tie.get();
}

void dbDatabase::free(offs_t pos, size_t size)
{
    size = roundToQuantum(size);
    setBits(pos, size, false);
    allocatedDelta -= int64_t(size);
    // A hole in the cursor's own bitmap page, behind the cursor, is where the
    // next search starts; holes in earlier pages are found when the search
    // wraps around, before the file grows. Records take holes through the
    // object cursor, whole pages through the page cursor.
    oid_t p = oid_t(dbFirstBitmapId + pos / bitmapCoverage());
    size_t byte = pos % bitmapCoverage() >> quantumShift >> 3;
    auto rewind = [&](oid_t cursorPage, size_t& cursorOffs) {
        if (cursorPage == p && byte < cursorOffs)
            cursorOffs = byte;
    };
    if (pos % dbPageSize == 0 && size >= dbPageSize)
        rewind(currPBitmapPage, currPBitmapOffs);
    else
        rewind(currRBitmapPage, currRBitmapOffs);
}
