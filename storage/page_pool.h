#pragma once
// The page cache between the database engine and its file, and the two record
// pins that give the engine a contiguous view of a record that may cross page
// boundaries. The pool has no lock: it is used under the database mutex.
//
// A dirty page that leaves the cache is written out; when that write fails
// (a full disk), the page waits in memory instead, read from there when it
// is needed again, until a flush writes it. A transaction larger than the
// cache thus never fails halfway through one of its steps: only the flush
// of its commit meets the failure, and a commit can be undone.
#include "storage/format.h"
#include <cstring>
#include <map>
#include <memory>
#include <vector>

class dbFile;
class dbDatabase;

class dbPagePool {
public:
    enum dbPageState { dirtyPage = 1 };

    // Errors are reported through db (code 3) and thrown; without a database
    // they are thrown as they are.
    dbPagePool(size_t poolSizeInPages, dbDatabase* db = nullptr);
    ~dbPagePool();

    // Builds the cache over file; pages at or beyond fileLength read as zeros.
    // False when the buffers cannot be allocated.
    [[nodiscard]] bool open(dbFile* file, size_t fileLength);
    void close(); // dirty pages are not written

    // Pins the page at offset (a multiple of 4096); state dirtyPage announces a change.
    uint8_t* find(offs_t offset, int state = 0)
    {
        uint32_t i = lookup(offset);
        if (i == 0)
            return load(offset, state);
        if (hdr[i].accessCount++ == 0)
            unlinkLRU(i);
        if (state & dirtyPage) {
            if (journaling)
                keepInJournal(i);
            markDirty(i);
        }
        return pageOf(i);
    }
    // The u32 at a file position (not crossing a page), read without a pin:
    // the page counts as used, as after find and unfix.
    uint32_t readU32(offs_t position)
    {
        uint32_t value;
        readInto(position, &value, 4);
        return value;
    }
    void read8(offs_t position, uint8_t* out) { readInto(position, out, 8); } // 8 bytes, not crossing a page, the same way
    // At 0 pins the page becomes most recently used.
    void unfix(const void* page)
    {
        uint32_t i = descriptorOf(page);
        if (--hdr[i].accessCount == 0)
            linkAfter(0, i);
    }
    void unfixLIFO(const void* page); // at 0 pins the page is the first to be reused
    // A cached page that is not pinned becomes the first to be reused, as
    // after a pin released with unfixLIFO; nothing happens to any other.
    void demote(offs_t offset);
    void fix(const void* page);
    void modify(const void* page);
    // A mark for the page's current bytes, cleared whenever the page is read
    // from the file again: the B-tree checks a page once, not on every visit.
    bool isChecked(const void* page) const { return hdr[descriptorOf(page)].checked; }
    void setChecked(const void* page) { hdr[descriptorOf(page)].checked = true; }

    // Copies bytes into the file image through the cache, across pages.
    void put(offs_t offset, const void* bytes, size_t length);
    // Copies length bytes (taken up to a multiple of 4) from one file position to another.
    void copy(offs_t destination, offs_t source, size_t length);
    // Writes the pages waiting in memory, then every dirty page, each in
    // ascending file order, then syncs the file. What it could not write
    // stays to be written.
    void flush();
    size_t waitingPages() const { return waiting.size(); } // written out, refused, held in memory

    // While a journal is kept, the first change of each page saves the page
    // as it was; undoing puts every saved page back, so that a commit that
    // failed leaves the transaction as it found it.
    void keepJournal() { journaling = true; }
    void dropJournal();
    void undoJournal(); // may throw, like find
    size_t fileLength() const { return fileSize; }
    dbFile* getFile() const { return file; }

private:
    struct dbPageHeader {
        uint32_t next, prev;     // LRU links; descriptor 0 is the list head
        uint32_t collisionChain; // next descriptor in the hash chain
        uint32_t accessCount;    // pins
        offs_t offs;
        uint32_t writeQueueIndex;
        uint32_t state;
        bool hashed;
        bool checked;
        bool journaled; // its bytes before the change are in the journal
    };

    uint32_t descriptorOf(const void* page) const
    {
        return uint32_t(size_t(static_cast<const uint8_t*>(page) - buffer) / dbPageSize) + 1;
    }
    void readInto(offs_t position, void* out, size_t n)
    {
        uint32_t i = lookup(position & ~offs_t(dbPageSize - 1));
        if (i == 0)
            return readMissing(position, out, n);
        // An unpinned page moves to the front of the list, unless it is there.
        if (hdr[i].accessCount == 0 && hdr[0].next != i) {
            unlinkLRU(i);
            linkAfter(0, i);
        }
        memcpy(out, pageOf(i) + position % dbPageSize, n);
    }
    void readMissing(offs_t position, void* out, size_t n);
    // The descriptor of a cached page, or 0.
    uint32_t lookup(offs_t offset) const
    {
        for (uint32_t i = hashTable[(offset / dbPageSize) & hashMask]; i != 0; i = hdr[i].collisionChain)
            if (hdr[i].offs == offset)
                return i;
        return 0;
    }
    uint8_t* load(offs_t offset, int state); // find of a page not in the cache
    uint8_t* pageOf(uint32_t i) const { return buffer + size_t(i - 1) * dbPageSize; }
    void unlinkLRU(uint32_t i)
    {
        hdr[hdr[i].prev].next = hdr[i].next;
        hdr[hdr[i].next].prev = hdr[i].prev;
    }
    void linkAfter(uint32_t after, uint32_t i)
    {
        hdr[i].prev = after;
        hdr[i].next = hdr[after].next;
        hdr[hdr[after].next].prev = i;
        hdr[after].next = i;
    }
    void unlinkHash(uint32_t i);
    void markDirty(uint32_t i)
    {
        if (!(hdr[i].state & dirtyPage)) {
            hdr[i].state |= dirtyPage;
            hdr[i].writeQueueIndex = nDirtyPages;
            dirtyPages[nDirtyPages++] = i;
        }
    }
    void pageOut(uint32_t i); // a dirty page about to be reused
    void keepInJournal(uint32_t i);
    // A failed write or sync (ioWrite) goes to the database, which stops or
    // may undo the commit; `sync` tells a failed sync from a failed write.
    [[noreturn]] void fail(const char* message, bool ioWrite, int code = 0, bool sync = false);

    dbFile* file = nullptr;
    dbDatabase* db;
    size_t poolSize;
    uint8_t* buffer = nullptr;
    dbPageHeader* hdr = nullptr; // poolSize + 1 descriptors
    uint32_t* hashTable = nullptr;
    uint32_t hashMask = 0;
    uint32_t nextUnused = 1;     // descriptors above the highest used are fresh
    uint32_t* dirtyPages = nullptr;
    uint32_t nDirtyPages = 0;
    size_t fileSize = 0;
    bool journaling = false;
    std::vector<offs_t> journalOffsets;
    std::vector<uint8_t> journalPages; // a page per offset, in the same order
    // Dirty pages whose write-out failed, by offset; none of them is cached.
    std::map<offs_t, std::unique_ptr<uint8_t[]>> waiting;
};

// Read pin of a record: points into its page, or into a private copy when the
// record crosses a page boundary.
class dbGetTie {
public:
    dbGetTie() = default;
    ~dbGetTie() { reset(); }
    dbGetTie(const dbGetTie&) = delete;
    dbGetTie& operator=(const dbGetTie&) = delete;

    // size: the record's, as dbDatabase::recordSize gives it.
    void set(dbPagePool& pool, offs_t offset, size_t size);
    void reset();
    const uint8_t* get() const { return p; }

private:
    dbPagePool* pool = nullptr;
    const uint8_t* p = nullptr;
    uint8_t* page = nullptr;     // pinned page, or null when copied
    uint8_t* copied = nullptr;
};

// Write pin of a record; a record crossing pages is edited in a private buffer
// that reset writes back across its pages.
class dbPutTie {
public:
    dbPutTie() = default;
    ~dbPutTie(); // a failed write-back here is already reported and fails the database
    dbPutTie(const dbPutTie&) = delete;
    dbPutTie& operator=(const dbPutTie&) = delete;

    void set(dbPagePool& pool, oid_t oid, offs_t offset, size_t size);
    void reset();
    uint8_t* get() const { return p; }
    oid_t getOid() const { return oid; }
    bool isCopied() const { return copied != nullptr; }

private:
    dbPagePool* pool = nullptr;
    uint8_t* p = nullptr;
    uint8_t* page = nullptr;
    uint8_t* copied = nullptr;
    size_t size = 0;
    offs_t pos = 0;
    oid_t oid = 0;
};
