#pragma once
// The object database engine: one database file with shadow-paged
// transactions over records named by object identifiers.
//
// Every record changed in a transaction is written to newly allocated space;
// the object index and the allocation bitmap exist in a committed and a
// working version, and a commit becomes durable by switching `curr` in the
// header between two root records. After the first change following an open
// the header says `dirty` on disk, so a crash at any later instant leaves
// root[curr] describing the last completed commit, which the next open restores.
//
// A write that fails (a full disk) before a commit's switching header leaves
// the file as its last commit left it and the database going: a page the
// cache writes out during a transaction waits in memory (page_pool.h), a
// dirty mark that cannot be written is written at the next change, and a
// commit that cannot write is undone in memory, the transaction staying open
// to be committed again. Otherwise fail-stop: a failed switch, or a commit
// that cannot be undone, marks the database failed; from then on every
// modifying call reports code 3 and does nothing, and close writes nothing.
// The next open recovers.
//
// Split by topic: database.cpp (open, close, transactions, identifiers,
// class descriptors), allocator.cpp (space allocation and copy-on-write),
// gc.cpp (collection).
#include "storage/format.h"
#include "storage/page_pool.h"
#include <atomic>
#include <mutex>

class dbFile;
struct hashtable;
struct dbStoreHandle;
struct dbLoadHandle;

class dbDatabase {
public:
    enum dbAccessType { dbReadOnly = 0, dbAllAccess = 1 };
    typedef void (*dbErrorHandler)(int code, const char* message);

    dbDatabase(dbAccessType type = dbAllAccess, dbErrorHandler handler = nullptr, size_t poolSize = 2048,
        size_t extensionQuantum = 0x80000, size_t initIndexSize = 10240);
    ~dbDatabase();

    // attributes: dbFile::read_only, dbFile::truncate. A path starting with
    // "@" names a description file listing the segment files.
    bool open(const char* path, int attributes = 0);
    // The same over a file the caller opened (instrumented files); the
    // database takes it over, also when opening fails.
    bool open(dbFile* file, int attributes = 0);
    void close();   // commits pending changes, then marks the file clean
    void commit();
    void rollback();
    oid_t allocate(); // a new identifier with nothing stored for it yet
    void freeObject(oid_t oid);
    oid_t getRoot();
    void setRoot(oid_t oid);
    void gc();
    // Sets reached[i] when the working root reaches oids[i]. False (all set)
    // when a damaged record stops the walk.
    bool reachable(const oid_t* oids, size_t n, bool* reached);
    // Writes the record a store handle built (object_store.cpp).
    void storeObject(dbStoreHandle& handle);
    // A handle for a new record: the one last given back, or a new one.
    dbStoreHandle* takeStoreHandle(oid_t oid, const char* className, size_t length);
    void giveBackStoreHandle(dbStoreHandle* handle); // kept for the next record, or deleted
    // A handle reading the record's values, or null (reported) when the
    // identifier or the record is not sound.
    dbLoadHandle* getLoadHandle(oid_t oid);
    static void dbTrace(const char* format, ...);

    bool isOpened() const { return opened; }
    bool isFailed() const { return failed; }
    // Stopped during the switch to a new state: the file holds that commit or the one before.
    bool isOutcomeUnknown() const { return switchFailed; }

    // Reports to the error handler, or to standard error as "Error %d: %s\n".
    void handleError(int code, const char* message);
    [[noreturn]] void throwException(int code, const char* message);
    // A failed write or sync: marks the database failed, reports, throws.
    // With the system's error code, the message goes on with its text and
    // the file's name ("...: No space left on device (/path/db)").
    [[noreturn]] void throwIOFailure(const char* message, int code = 0, bool sync = false);

    // ---- internals for the B-tree, the object store and the collector; the
    // caller holds the mutex.

    struct dbClassDescriptor {
        oid_t oid;
        uint8_t* record;        // private copy of the descriptor record
        const char* className;  // inside record
        const char** fields;    // field names, inside record
        int nFields;
        size_t textLength;      // class name and field names with their NULs
        dbClassDescriptor* next; // newest first
    };

    void commitTransaction();
    oid_t allocateObject(const void* record); // new identifier + space + copy; size in its second u32
    oid_t allocateId();
    void freeId(oid_t oid);
    void freeRecord(oid_t oid); // its space (now or at commit) and its identifier
    void freePage(oid_t oid);
    void setDirty();
    void loadScheme();
    // The descriptor with this text (class name and field names, each with
    // its NUL), made and stored when it is new.
    dbClassDescriptor* findClassDescriptor(const char* text, size_t length);
    dbClassDescriptor* findClassDescriptor(oid_t oid);

    // Space (allocator.cpp).
    offs_t allocate(size_t size, oid_t cloneOid);
    void free(offs_t pos, size_t size);
    void cloneBitmap(offs_t pos, size_t size);
    uint8_t* put(dbPutTie& tie, oid_t bitmapPageId);
    uint8_t* put(dbPutTie& tie, oid_t pageId, uint32_t entry); // its working entry already read
    uint8_t* putObject(dbPutTie& tie, oid_t oid);

    bool canModify(); // reports a closed, failed or read-only database

    // Collection (gc.cpp). An allocation that crosses the threshold only
    // requests a collection; the public operation runs it once its own
    // changes are complete, so no page or record in use is swept under it.
    void startGC();
    void collectIfRequested();

    // Index entries: working (root[1 - curr]) and committed (root[curr]).
    uint32_t getPos(oid_t oid);
    void setPos(oid_t oid, uint32_t entry); // also marks the entry's index page changed, and counts a page change
    uint32_t getCommittedPos(oid_t oid);
    size_t recordSize(uint32_t entry); // 4096 for page objects, else the stored size
    dbRecordHead recordHead(const uint8_t* record) const { return dbRecordHeadOf(record, compact); }
    size_t quantum() const { return size_t(1) << quantumShift; }
    size_t roundToQuantum(size_t size) const { return (size + quantum() - 1) & ~(quantum() - 1); }
    size_t bitmapCoverage() const { return dbPageSize * 8 << quantumShift; } // file bytes per bitmap page
    dbRoot& workingRoot() { return header->root[1 - curr]; }
    dbRoot& committedRoot() { return header->root[curr]; }

    struct dbReservedRange {
        offs_t pos;
        size_t size;
        dbReservedRange* next;
    };

    dbAccessType accessType;
    // Files this database creates are in the published format; only tests
    // make files of the compact form that an earlier version wrote, which
    // still open, read and take changes in their own form.
    bool createCompact = false;
    bool compact = false;         // the open file is in the compact format
    unsigned quantumShift = 5;    // log2 of the open file's allocation quantum
    size_t extensionQuantum;
    size_t initIndexSize;
    dbHeader* header;             // image of page 0 (4096 bytes)
    uint32_t* dirtyPagesMap;      // one bit per working index page that may differ
    size_t dirtyPagesWords = 0;   // words of the map that may hold a set bit
    int curr = 0;
    oid_t currRBitmapPage = dbFirstBitmapId;
    size_t currRBitmapOffs = 0;   // cursor of the object strategy
    oid_t currPBitmapPage = dbFirstBitmapId;
    size_t currPBitmapOffs = 0;   // cursor of the page strategy
    dbReservedRange* reservedChain = nullptr;
    size_t committedIndexSize = 0;
    size_t currIndexSize = 0;
    dbFile* file = nullptr;
    std::mutex mutex;             // not recursive: internals never lock
    dbPagePool pool;
    int* bitmapPageAvailableSpace; // hint per bitmap page identifier
    bool opened = false;
    bool modified = false;
    bool failed = false;
    // The failure was a write refused for lack of room (a full disk, a quota,
    // the process's file size limit): nothing of it reached
    // the file, and the commit may be undone and tried again. A failed sync
    // is never tried again: the system may have dropped the pages it could
    // not write, and a later sync would report them written.
    bool noRoom = false;
    // Stopped once the header that switches to the new state may have
    // reached the file: which commit the file holds is known only when it
    // is opened again.
    bool switchFailed = false;
    bool readOnly = false;
    hashtable* classOidHash;
    hashtable* classSigHash;
    dbClassDescriptor* classDescriptors = nullptr;
    dbClassDescriptor* lastStoredClass = nullptr; // the one findClassDescriptor answered last
    // The last leaf of the index that took a key last (btree.cpp): keys
    // inserted in ascending order go there directly. Inserts never move the
    // last leaf to another page; anything else that could (a freed
    // identifier, a removal, a rollback) clears it.
    struct dbAppendHint {
        oid_t index = 0, leaf = 0;
        int type = 0;
    } appendHint;
    // Counts the steps that may move or rewrite a page of an index (a
    // changed index entry, a page pinned for writing, a commit, a rollback):
    // while it stays the same, an iterator takes its next entries from what
    // it read of the leaf before.
    uint64_t pageChanges = 0;
    // The page of the record loaded last: loads that move on to the next or
    // the previous page are a scan in file order, which will not come back
    // to the page it left (getLoadHandle).
    offs_t lastLoadPage = 0;
    int64_t gcThreshold = 0;
    int64_t allocatedDelta = 0;
    bool gcDone = false;
    bool gcRequested = false;
    bool releasingSpace = false;  // a commit is freeing committed space: no allocation may reuse it
    dbErrorHandler errorHandler;
    // Handles are built outside the mutex, possibly by several threads.
    std::atomic<dbStoreHandle*> spareStoreHandle { nullptr };

private:
    uint32_t entryAt(offs_t index, oid_t oid);
    bool openFile(int attributes);
    void useFormat(bool compactFile);
    bool initializeFile();
    bool interruptedCreation();
    bool bitmapPagesSound();
    void closeFile();
    void markIndexPageDirty(oid_t oid)
    {
        size_t word = oid / dbIndexEntriesPerPage / 32;
        dirtyPagesMap[word] |= 1u << (oid / dbIndexEntriesPerPage % 32);
        if (word >= dirtyPagesWords)
            dirtyPagesWords = word + 1;
    }
    bool isIndexPageDirty(size_t page) const { return (dirtyPagesMap[page / 32] >> (page % 32)) & 1; }
    void clearDirtyPagesMap();
    void addClassDescriptor(oid_t oid, const uint8_t* record);
    void freeClassDescriptors();
    void writeHeader(const char* message);
    // Puts back what a commit that failed before switching changed; false
    // when that cannot be done.
    bool undoCommit(const uint8_t* savedHeader, int64_t savedDelta, bool savedRequest);
    void flushFile(const char* message);
    void copyIndexPages(offs_t to, offs_t from, size_t entries, bool onlyDirty);
    template <class Visit> void forEachReleasedRegion(Visit visit);

    // allocator.cpp
    // With marked, also marks the region used when it lies in one bitmap
    // page of the transaction's own, and says so.
    bool findRegion(size_t quanta, bool pageStrategy, offs_t& pos, bool* marked = nullptr);
    offs_t extendFile(size_t size, size_t quanta, bool pageStrategy);
    void setBits(offs_t pos, size_t size, bool used);
    void checkCovered(offs_t pos, size_t size);
    void makeBitmapPagePrivate(oid_t pageId);
    bool isReserved(offs_t pos, size_t size) const;
};

const size_t dbDirtyPagesMapSize = 131073; // words: one bit per index page of 2^32 entries
