/*
 * Keeps a fixed number of file pages in memory and moves them between one buffer and the file.
 * Descriptor i describes page i of the buffer; descriptor 0 heads the circular list of unpinned
 * pages, so index 0 can also mean "none" in hash chains. A page is pinned while its count is above
 * zero and joins the list when the count falls to zero; load takes its victim from the tail.
 * Changed pages wait in a dirty list for eviction or flush, and while journaling is on their
 * earlier bytes are saved for undoJournal. The ties at the end pin one record, or copy it when it
 * spans pages.
 */
#include "storage/page_pool.h"
#include "storage/database.h"
#include "storage/exception.h"
#include "storage/file.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

// A pool gets at least 8 pages: a request for 3 yields 8. The memory itself is taken by open.
dbPagePool::dbPagePool(size_t poolSizeInPages, dbDatabase* db) : db(db), poolSize(poolSizeInPages < 8 ? 8 : poolSizeInPages) {}

dbPagePool::~dbPagePool()
{
    close();
}

// Drops whatever the pool held before, so dirty pages of an earlier file must be flushed first. If
// one allocation fails, close releases the others and the result is false.
bool dbPagePool::open(dbFile* f, size_t length)
{
    close();
    file = f;
    fileSize = length;
    // Twice the pages the pool holds: chains stay short, and the table
    // stays small enough to remain in the processor's nearest cache.
    size_t hashSize = 1024;
    // The size stays a power of two so that a mask can replace a modulo. A pool of 1000 pages gets
    // 2048 slots and the mask 2047; pools of up to 512 pages keep 1024.
    while (hashSize < 2 * poolSize)
        hashSize <<= 1;
    buffer = static_cast<uint8_t*>(dbFile::allocateBuffer(poolSize * dbPageSize));
    // One descriptor more than there are pages, because entry 0 is the list head.
    hdr = static_cast<dbPageHeader*>(calloc(poolSize + 1, sizeof(dbPageHeader)));
    hashTable = static_cast<uint32_t*>(calloc(hashSize, sizeof(uint32_t)));
    dirtyPages = static_cast<uint32_t*>(calloc(poolSize, sizeof(uint32_t)));
    if (!buffer || !hdr || !hashTable || !dirtyPages) {
        close();
        return false;
    }
    hashMask = uint32_t(hashSize - 1);
    hdr[0].next = hdr[0].prev = 0;
    nextUnused = 1;
    nDirtyPages = 0;
    return true;
}

// Writes nothing: dirty pages, waiting copies and the journal are discarded. The pointers are
// nulled, which makes a second call harmless.
void dbPagePool::close()
{
    if (buffer)
        dbFile::deallocateBuffer(buffer, poolSize * dbPageSize);
    free(hdr);
    free(hashTable);
    free(dirtyPages);
    buffer = nullptr;
    hdr = nullptr;
    hashTable = dirtyPages = nullptr;
    nDirtyPages = 0;
    journaling = false;
    journalOffsets.clear();
    journalPages.clear();
    waiting.clear();
}

// Every path ends in a throw, and callers rely on it: load would otherwise go on with descriptor 0
// as its victim.
void dbPagePool::fail(const char* message, bool ioWrite, int code, bool sync)
{
    if (db) {
        if (ioWrite)
            db->throwIOFailure(message, code, sync);
        db->throwException(3, message);
    }
    throw dbException(3, message);
}

void dbPagePool::unlinkHash(uint32_t i)
{
    // A descriptor whose read failed is in the LRU list but in no chain; searching for it would
    // run past the chain's end.
    if (!hdr[i].hashed)
        return;
    uint32_t* link = &hashTable[(hdr[i].offs / dbPageSize) & hashMask];
    while (*link != i)
        link = &hdr[*link].collisionChain;
    *link = hdr[i].collisionChain;
    hdr[i].hashed = false;
}

void dbPagePool::pageOut(uint32_t i)
{
    // Every page a transaction changes lies outside its last commit, so a
    // write that fails here leaves the file as that commit left it. The
    // write is tried for each page: room may come back during the
    // transaction.
    if (file->write(hdr[i].offs, pageOf(i), dbPageSize) == 0) {
        // load fills pages at or beyond fileSize with zeros instead of reading them, so a new page
        // written here must raise the length or its bytes would be lost on the next load.
        if (hdr[i].offs + dbPageSize > fileSize)
            fileSize = hdr[i].offs + dbPageSize;
    } else {
        // The copy is complete before the dirty bit is cleared; if memory runs out, the exception
        // leaves the page dirty and still in the pool.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[dbPageSize]);
        memcpy(copy.get(), pageOf(i), dbPageSize);
        waiting[hdr[i].offs] = std::move(copy);
    }
    hdr[i].state &= ~dirtyPage;
}

// Only for bytes within one page, and only when that page is not in the pool, since load does not
// check.
void dbPagePool::readMissing(offs_t position, void* out, size_t n)
{
    uint8_t* page = load(position & ~offs_t(dbPageSize - 1), 0);
    memcpy(out, page + position % dbPageSize, n);
    unfix(page);
}

// Brings in a page and returns it pinned once. The caller must have found it absent: a second load
// of the same offset would create two copies that drift apart. Descriptors never used are taken
// first, then the tail of the LRU list.
uint8_t* dbPagePool::load(offs_t offset, int state)
{
    uint32_t h = (offset / dbPageSize) & hashMask;
    uint32_t i;
    if (nextUnused <= poolSize)
        i = nextUnused++;
    else {
        i = hdr[0].prev; // least recently used
        if (i == 0)
            fail("Every page of the page pool is pinned", false);
        if (hdr[i].state & dirtyPage) {
            // Written out before it leaves the hash and the list, so an exception here finds the
            // victim still fully linked.
            pageOut(i);
            // The last entry fills the gap. With 5 dirty pages and the victim at index 1, entry 4
            // moves to index 1 and 4 entries remain.
            uint32_t last = dirtyPages[--nDirtyPages];
            dirtyPages[hdr[i].writeQueueIndex] = last;
            hdr[last].writeQueueIndex = hdr[i].writeQueueIndex;
        }
        unlinkHash(i);
        unlinkLRU(i);
    }
    uint8_t* page = pageOf(i);
    // Waiting copies come before the file, which still holds older bytes for these offsets or none
    // at all.
    auto held = waiting.empty() ? waiting.end() : waiting.find(offset);
    if (held != waiting.end()) {
        memcpy(page, held->second.get(), dbPageSize);
        waiting.erase(held);
        state |= dirtyPage; // still to be written
    } else if (offset < fileSize) {
        // A page below the known length must be read whole: a short read
        // there means the file lost data, never a page of zeros.
        if (file->read(offset, page, dbPageSize) != 0) {
            hdr[i].state = 0;
            hdr[i].accessCount = 0;
            linkAfter(hdr[0].prev, i); // reusable first
            fail("Failed to read page", false);
        }
    } else
        memset(page, 0, dbPageSize);
    hdr[i].accessCount = 1;
    hdr[i].state = 0;
    hdr[i].checked = false;
    hdr[i].journaled = false;
    hdr[i].offs = offset;
    hdr[i].collisionChain = hashTable[h];
    hdr[i].hashed = true;
    hashTable[h] = i;
    if (state & dirtyPage) {
        // The caller has not yet touched the page, so the journal gets the bytes as they were.
        // This needs offs, set above.
        if (journaling)
            keepInJournal(i);
        markDirty(i);
    }
    return page;
}

void dbPagePool::unfixLIFO(const void* page)
{
    uint32_t i = descriptorOf(page);
    if (--hdr[i].accessCount == 0)
        linkAfter(hdr[0].prev, i);
}

// Moves an unpinned page to the tail, where load looks first. Absent or pinned pages are left
// alone; a pinned one is not in the list and must not be linked into it.
void dbPagePool::demote(offs_t offset)
{
    uint32_t i = lookup(offset);
    if (i != 0 && hdr[i].accessCount == 0 && hdr[0].prev != i) {
        unlinkLRU(i);
        linkAfter(hdr[0].prev, i);
    }
}

// Adds a pin to a page that is already pinned. It does not take the page off the LRU list, so with
// a count of zero the page could still be chosen as a victim.
void dbPagePool::fix(const void* page)
{
    hdr[descriptorOf(page)].accessCount++;
}

// Call before changing the bytes: the journal copies the page as it is at this moment.
void dbPagePool::modify(const void* page)
{
    if (journaling)
        keepInJournal(descriptorOf(page));
    markDirty(descriptorOf(page));
}

void dbPagePool::keepInJournal(uint32_t i)
{
    // Only the first change since the page was loaded or the journal dropped is saved. Entry k of
    // journalOffsets belongs to the k-th page-sized block of journalPages.
    if (hdr[i].journaled)
        return;
    hdr[i].journaled = true;
    journalOffsets.push_back(hdr[i].offs);
    journalPages.insert(journalPages.end(), pageOf(i), pageOf(i) + dbPageSize);
}

void dbPagePool::dropJournal()
{
    journaling = false;
    if (journalOffsets.empty())
        return;
    for (uint32_t i = 1; i < nextUnused; i++)
        hdr[i].journaled = false;
    journalOffsets.clear();
    journalPages.clear();
}

void dbPagePool::undoJournal()
{
    // Off before the loop, or the find calls below would append to the journal being replayed.
    journaling = false;
    // Newest first: a page written out and read again was saved twice, and
    // its oldest bytes are the ones to keep.
    for (size_t k = journalOffsets.size(); k-- > 0;) {
        // If one offset was saved as entries 2 and 7, entry 7 is restored first and entry 2 then
        // overwrites it.
        uint8_t* page = find(journalOffsets[k], dirtyPage);
        memcpy(page, journalPages.data() + k * dbPageSize, dbPageSize);
        unfix(page);
    }
    dropJournal();
}

void dbPagePool::put(offs_t offset, const void* bytes, size_t length)
{
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        size_t inPage = offset % dbPageSize;
        // A write of 30 bytes that starts 10 bytes before a page end becomes pieces of 10 and 20.
        size_t n = std::min(length, dbPageSize - inPage);
        uint8_t* page = find(offs_t(offset - inPage), dirtyPage);
        memcpy(page + inPage, src, n);
        unfix(page);
        src += n, offset += offs_t(n), length -= n;
    }
}

void dbPagePool::copy(offs_t dst, offs_t src, size_t length)
{
    // Rounds up to a multiple of 4: 10 becomes 12, 12 stays 12.
    length = (length + 3) & ~size_t(3);
    while (length > 0) {
        size_t srcIn = src % dbPageSize, dstIn = dst % dbPageSize;
        // Each piece stops at the nearer page end of source and target, so only two pages are
        // pinned at a time.
        size_t n = std::min({ length, dbPageSize - srcIn, dbPageSize - dstIn });
        uint8_t* from = find(offs_t(src - srcIn));
        uint8_t* to;
        try {
            to = find(offs_t(dst - dstIn), dirtyPage);
        } catch (...) {
            unfix(from);
            throw;
        }
        // Both ranges can lie in the same page and overlap, hence memmove.
        memmove(to + dstIn, from + srcIn, n);
        unfix(to);
        unfix(from);
        src += offs_t(n), dst += offs_t(n), length -= n;
    }
}

// Writes the waiting copies, then the dirty pages in file order, and asks the file to flush only
// after all writes succeeded. A copy is erased only once written, so a failed flush can be
// repeated.
void dbPagePool::flush()
{
    while (!waiting.empty()) {
        auto first = waiting.begin();
        if (int rc = file->write(first->first, first->second.get(), dbPageSize); rc != 0)
            fail("Failed to write page", true, rc);
        if (first->first + dbPageSize > fileSize)
            fileSize = first->first + dbPageSize;
        waiting.erase(first);
    }
    if (nDirtyPages != 0) {
        // Sorting leaves each writeQueueIndex stale. That is harmless when the list is emptied at
        // the end, but the failure path must renumber, because load uses the index to remove a
        // victim.
        std::sort(dirtyPages, dirtyPages + nDirtyPages, [this](uint32_t a, uint32_t b) { return hdr[a].offs < hdr[b].offs; });
        // Pages that follow each other in the file and in the buffer (as a
        // growing file's new pages mostly do) go out in one write.
        constexpr uint32_t max_run = 256;
        for (uint32_t k = 0; k < nDirtyPages;) {
            uint32_t i = dirtyPages[k];
            if (!(hdr[i].state & dirtyPage)) {
                k++;
                continue;
            }
            uint32_t n = 1;
            while (n < max_run && k + n < nDirtyPages) {
                uint32_t j = dirtyPages[k + n];
                // Descriptors 5, 6 and 7 holding three successive file pages form one run; if
                // descriptor 9 holds the fourth, it starts a new one.
                if (j != i + n || hdr[j].offs != hdr[i].offs + n * dbPageSize || !(hdr[j].state & dirtyPage))
                    break;
                n++;
            }
            if (int rc = file->write(hdr[i].offs, pageOf(i), n * dbPageSize); rc != 0) {
                // The pages not yet written stay in the list for a later flush.
                uint32_t rest = nDirtyPages - k;
                memmove(dirtyPages, dirtyPages + k, rest * sizeof(uint32_t));
                nDirtyPages = rest;
                for (uint32_t j = 0; j < rest; j++)
                    hdr[dirtyPages[j]].writeQueueIndex = j;
                fail("Failed to write page", true, rc);
            }
            for (uint32_t m = 0; m < n; m++)
                hdr[i + m].state &= ~dirtyPage;
            if (hdr[i].offs + n * dbPageSize > fileSize)
                fileSize = hdr[i].offs + n * dbPageSize;
            k += n;
        }
        nDirtyPages = 0;
    }
    if (int rc = file->flush(); rc != 0)
        fail("Failed to flush pages pool", true, rc, true);
}

// ---- record pins

// Copies a record of size bytes that starts at offset and crosses its first
// page (already pinned as `first`, unpinned here) into a new buffer.
static uint8_t* gather(dbPagePool& pool, uint8_t* first, offs_t offset, size_t size)
{
    uint8_t* copy = static_cast<uint8_t*>(malloc(size));
    size_t inPage = offset % dbPageSize;
    if (!copy) {
        pool.unfix(first);
        throw dbException(5, "Out of memory");
    }
    // The record must reach beyond its first page, or this piece would overrun the copy. With 100
    // bytes left in the first page and a size of one page plus 300, the pieces are 100, a full
    // page and 200.
    size_t n = dbPageSize - inPage;
    memcpy(copy, first + inPage, n);
    pool.unfix(first);
    offs_t at = offs_t(offset - inPage + dbPageSize);
    while (n < size) {
        size_t chunk = std::min(size - n, dbPageSize);
        uint8_t* page;
        try {
            page = pool.find(at);
        } catch (...) {
            free(copy);
            throw;
        }
        memcpy(copy + n, page, chunk);
        pool.unfix(page);
        n += chunk;
        at += offs_t(dbPageSize);
    }
    return copy;
}

// Points p at the record inside its pinned page, or at a private copy when it crosses a page end.
// The copy does not follow later changes in the pool.
void dbGetTie::set(dbPagePool& p, offs_t offset, size_t size)
{
    reset();
    pool = &p;
    size_t inPage = offset % dbPageSize;
    uint8_t* first = p.find(offs_t(offset - inPage));
    if (inPage + size <= dbPageSize) {
        page = first;
        this->p = first + inPage;
        return;
    }
    this->p = copied = gather(p, first, offset, size);
}

void dbGetTie::reset()
{
    if (page)
        pool->unfix(page);
    free(copied);
    page = copied = nullptr;
    p = nullptr;
}

void dbPutTie::set(dbPagePool& pl, oid_t id, offs_t offset, size_t recordSize)
{
    reset();
    pool = &pl;
    oid = id;
    size_t inPage = offset % dbPageSize;
    // Requested as dirty before the caller can write through p, so an active journal saves the old
    // bytes first.
    uint8_t* first = pl.find(offs_t(offset - inPage), dbPagePool::dirtyPage);
    if (inPage + recordSize <= dbPageSize) {
        page = first;
        p = first + inPage;
        return;
    }
    // Changes to the copy reach the pool only when reset puts them back, which also marks the
    // record's further pages dirty.
    p = copied = gather(pl, first, offset, recordSize);
    size = recordSize;
    pos = offset;
}

dbPutTie::~dbPutTie()
{
    // An exception leaving a destructor would end the program. reset has already freed the buffer
    // when it throws.
    try {
        reset();
    } catch (...) {
    }
}

void dbPutTie::reset()
{
    if (page)
        pool->unfix(page);
    else if (copied) {
        uint8_t* buffer = copied;
        copied = nullptr; // written once, even when writing fails
        try {
            pool->put(pos, buffer, size);
        } catch (...) {
            free(buffer);
            p = nullptr;
            throw;
        }
        free(buffer);
    }
    page = nullptr;
    p = nullptr;
}
