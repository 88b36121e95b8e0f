#include "storage/database.h"
#include "storage/exception.h"
#include "storage/file.h"
#include "storage/hashtable.h"
#include "storage/object_store.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char* const not_opened = "Database not opened";
const char* const failed_text = "Database stopped after a failed write; reopen it to recover the last commit";
const char* const unknown_text =
    "Database stopped while a commit was written; reopen it to learn whether the file holds that commit or the one before";
const uint32_t max_index_entries = 1u << 29; // a free-list link keeps the identifier in entry >> 3

size_t page_round(size_t bytes) { return (bytes + dbPageSize - 1) & ~(dbPageSize - 1); }
}

dbDatabase::dbDatabase(dbAccessType type, dbErrorHandler handler, size_t poolSize, size_t extensionQuantum, size_t initIndexSize)
    : accessType(type), extensionQuantum(extensionQuantum), initIndexSize(initIndexSize), pool(poolSize, this), errorHandler(handler)
{
    header = static_cast<dbHeader*>(calloc(1, dbPageSize));
    dirtyPagesMap = static_cast<uint32_t*>(calloc(dbDirtyPagesMapSize, sizeof(uint32_t)));
    bitmapPageAvailableSpace = new int[dbFirstUserId];
    classOidHash = hashtable_create();
    classSigHash = hashtable_create();
}

dbDatabase::~dbDatabase()
{
    if (opened) {
        try {
            close();
        } catch (dbException&) {
        }
    }
    delete spareStoreHandle.load();
    freeClassDescriptors();
    hashtable_free(classOidHash);
    hashtable_free(classSigHash);
    delete[] bitmapPageAvailableSpace;
    ::free(dirtyPagesMap);
    ::free(header);
    delete file;
}

// ---- errors

void dbDatabase::handleError(int code, const char* message)
{
    if (errorHandler)
        errorHandler(code, message);
    else
        fprintf(stderr, "Error %d: %s\n", code, message);
}

void dbDatabase::throwException(int code, const char* message)
{
    handleError(code, message);
    throw dbException(code, message);
}

void dbDatabase::throwIOFailure(const char* message, int code, bool sync)
{
    failed = true;
    noRoom = !sync && (code == ENOSPC || code == EDQUOT || code == EFBIG); // a full disk, a quota, a size limit
    if (code == 0)
        throwException(3, message);
    char cause[256];
    dbFile::errorText(code, cause, sizeof cause);
    std::string text = std::string(message) + ": " + cause;
    if (file && file->name())
        text += std::string(" (") + file->name() + ")";
    handleError(3, text.c_str());
    throw dbException(3, message); // the exception carries constant texts only
}

bool dbDatabase::canModify()
{
    if (!opened)
        handleError(1, not_opened);
    else if (failed)
        handleError(3, switchFailed ? unknown_text : failed_text);
    else if (readOnly)
        handleError(3, "Database is opened read only");
    return opened && !failed && !readOnly;
}

void dbDatabase::dbTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

// ---- open and close

bool dbDatabase::open(const char* path, int attributes)
{
    if (opened) {
        handleError(2, "Database is already opened");
        return false;
    }
    if (accessType == dbReadOnly)
        attributes |= dbFile::read_only;
    if (path[0] == '@') {
        const char* error = nullptr;
        file = dbOpenDescribedFile(path + 1, attributes, &error);
        if (!file) {
            handleError(2, error);
            return false;
        }
    } else {
        file = new dbFile;
        if (int rc = file->open(path, attributes); rc != 0) {
            closeFile();
            if (rc == dbFile::in_use || rc == dbFile::in_use_here)
                handleError(2, ("Database file " + std::string(path) + " is in use: it is "
                    + (rc == dbFile::in_use ? "open for writing in another process" : "already open for writing in this process"))
                                   .c_str());
            else {
                // The first sentence is what callers match; the cause follows.
                char cause[256];
                dbFile::errorText(rc, cause, sizeof cause);
                handleError(2, ("Failed to create database file: " + std::string(cause) + " (" + path + ")").c_str());
            }
            return false;
        }
    }
    return openFile(attributes);
}

bool dbDatabase::open(dbFile* f, int attributes)
{
    if (opened) {
        delete f;
        handleError(2, "Database is already opened");
        return false;
    }
    file = f;
    return openFile(attributes);
}

void dbDatabase::closeFile()
{
    if (file) {
        file->close();
        delete file;
        file = nullptr;
    }
}

void dbDatabase::clearDirtyPagesMap()
{
    // The map covers 2^32 identifiers; only the words a transaction touched
    // need clearing.
    memset(dirtyPagesMap, 0, dirtyPagesWords * sizeof(uint32_t));
    dirtyPagesWords = 0;
}

bool dbDatabase::openFile(int attributes)
{
    opened = modified = failed = switchFailed = noRoom = gcDone = gcRequested = false;
    appendHint = {};
    clearDirtyPagesMap();
    reservedChain = nullptr;
    freeClassDescriptors();
    gcThreshold = allocatedDelta = 0;
    for (size_t i = 0; i < dbFirstUserId; i++)
        bitmapPageAvailableSpace[i] = INT_MAX;
    currRBitmapPage = currPBitmapPage = dbFirstBitmapId;
    currRBitmapOffs = currPBitmapOffs = 0;
    readOnly = accessType == dbReadOnly || (attributes & dbFile::read_only);

    auto fail = [&](const char* message) {
        pool.close();
        closeFile();
        handleError(2, message);
        return false;
    };

    memset(header, 0, dbPageSize);
    int rc = file->read(0, header, dbPageSize);
    if (rc != 0 && rc != -1)
        return fail("Failed to read file header");
    // Only a missing or empty file, or one whose creation was cut short, is
    // made anew. Any other file that does not read as a database is damage,
    // refused and left as it is: wiping it would lose the user's data.
    bool empty = rc == -1 && file->isEmpty();
    if (empty || interruptedCreation()) {
        if (readOnly)
            return fail("Can not open uninitialized file in read only mode");
        if (!initializeFile())
            return false;
        currIndexSize = committedIndexSize = dbFirstUserId;
    } else {
        if (uint32_t(header->curr) >= 2)
            return fail("Database file was corrupted: invalid root index");
        useFormat(header->isCompact());
        curr = header->curr;
        const dbRoot& c = header->root[curr];
        uint64_t indexBytes = 4ull * c.indexSize;
        if (!header->isValid() || c.indexSize != c.shadowIndexSize || c.bitmapEnd > dbFirstUserId
            || c.index < dbPageSize || c.shadowIndex < dbPageSize
            || c.index % dbPageSize != 0 || c.shadowIndex % dbPageSize != 0
            || c.index + indexBytes > c.size || c.shadowIndex + indexBytes > c.size
            || (c.index < c.shadowIndex + indexBytes && c.shadowIndex < c.index + indexBytes)
            || uint64_t(c.size) > uint64_t(c.bitmapEnd - dbFirstBitmapId) * bitmapCoverage()
            || c.indexSize > max_index_entries || c.freeList >= c.indexUsed)
            return fail("Header of database file is corrupted");
        // The pool reads every page below the committed size whole, the last
        // one included.
        char last;
        if (file->read(page_round(c.size) - 1, &last, 1) != 0)
            return fail("Database file is shorter than its header says");
        if (!pool.open(file, c.size))
            return fail("Failed to allocate page pool");
        dbRoot& w = header->root[1 - curr];
        if (header->dirty) {
            if (readOnly) {
                // A file that is dirty now belongs to a running writer or to
                // one that stopped without closing it. Callers match the
                // first sentence; the file and the reason follow it.
                std::string name = file->name() ? file->name() : "the database";
                dbFile::holder writer = file->writer();
                std::string message = "Can not open dirty file in read only mode: " + name
                    + (writer == dbFile::holder::other_process ? " is open for writing in another process"
                        : writer == dbFile::holder::this_process
                        ? " is already open for writing in this process"
                        : " was not closed after its last change; a writable open recovers it");
                return fail(message.c_str());
            }
            // The file was not closed after its last change: forget whatever
            // the interrupted transaction wrote by restoring the working index.
            try {
                pool.copy(c.shadowIndex, c.index, page_round(4 * size_t(c.indexUsed)));
            } catch (dbException&) {
                return fail("Failed to read object index");
            }
        }
        // The working root always comes from the committed one, so nothing a
        // transaction left in root[1 - curr] is ever trusted.
        w = c;
        w.index = c.shadowIndex;
        w.shadowIndex = c.index;
        w.indexSize = c.shadowIndexSize;
        w.shadowIndexSize = c.indexSize;
        currIndexSize = committedIndexSize = w.indexUsed;
        if (!bitmapPagesSound())
            return fail("Object index of database file is corrupted");
    }
    try {
        loadScheme();
    } catch (dbException&) {
        freeClassDescriptors();
        return fail("Failed to load class descriptors");
    }
    opened = true;
    return true;
}

void dbDatabase::useFormat(bool compactFile)
{
    compact = compactFile;
    quantumShift = compactFile ? 3 : 5;
    static_assert(dbAllocationQuantum == 1 << 5 && dbCompactQuantum == 1 << 3);
}

// The header of a new file: both roots describe the new layout.
static void newFileHeader(dbHeader& h, const dbNewFileLayout& g, bool initialized, bool compact)
{
    memset(&h, 0, sizeof h);
    h.format = compact ? dbFormatCompact : 0;
    for (int r = 0; r < 2; r++) {
        dbRoot& root = h.root[r];
        root.size = g.size;
        root.index = r == 0 ? g.indexA : g.indexB;
        root.shadowIndex = r == 0 ? g.indexB : g.indexA;
        root.indexSize = root.shadowIndexSize = g.indexSize;
        root.indexUsed = dbFirstUserId;
        root.bitmapEnd = dbFirstBitmapId + g.bitmapPages;
    }
    h.dirty = initialized ? 0 : 1;
    h.initialized = initialized ? (compact ? 2 : 1) : 0;
}

// A new database: first a header that announces the creation, sync; then the
// bitmap and both index copies, sync; then the header that says the file is
// initialised, sync, and the folder's sync. A crash at any point leaves an
// empty file or one whose header announces the creation, and the next open
// creates the database again; every other file is refused.
bool dbDatabase::initializeFile()
{
    useFormat(createCompact);
    dbNewFileLayout g = dbNewFileGeometry(uint32_t(initIndexSize), bitmapCoverage());
    auto fail = [&](const char* message) {
        closeFile();
        handleError(2, message);
        return false;
    };
    curr = 0;
    memset(header, 0, dbPageSize);
    newFileHeader(*header, g, false, compact);
    if (file->write(0, header, dbPageSize) != 0 || file->flush() != 0)
        return fail("Failed to write to the file");
    std::vector<uint8_t> bitmap(size_t(g.bitmapPages) * dbPageSize, 0);
    memset(bitmap.data(), 0xFF, g.size >> quantumShift >> 3);
    if (file->write(g.bitmap, bitmap.data(), bitmap.size()) != 0)
        return fail("Failed to write to the file");
    std::vector<uint32_t> index(g.indexSize, 0);
    index[0] = dbFreeFlag;
    for (uint32_t k = 0; k < g.bitmapPages; k++)
        index[dbFirstBitmapId + k] = (g.bitmap + k * uint32_t(dbPageSize)) | dbPageObjectFlag;
    for (uint32_t i = dbFirstBitmapId + g.bitmapPages; i < dbFirstUserId; i++)
        index[i] = dbFreeFlag;
    if (file->write(g.indexA, index.data(), 4 * index.size()) != 0 || file->write(g.indexB, index.data(), 4 * index.size()) != 0)
        return fail("Failed to write index to the file");
    if (file->flush() != 0)
        return fail("Failed to write to the file");
    newFileHeader(*header, g, true, compact);
    if (file->write(0, header, dbPageSize) != 0)
        return fail("Failed to write to the file");
    if (file->flush() != 0 || file->syncFolder() != 0)
        return fail("Failed to complete file initialization");
    if (!pool.open(file, g.size))
        return fail("Failed to allocate page pool");
    return true;
}

// The header read is the one a creation writes first, and the file holds
// nothing beyond the new layout: the creation was cut short.
bool dbDatabase::interruptedCreation()
{
    uint32_t n = header->root[0].indexSize;
    if (header->initialized != 0 || n < dbFirstUserId || n > max_index_entries / 8)
        return false;
    // Either format's creation may have been cut short.
    bool compactFile = header->format == dbFormatCompact;
    dbNewFileLayout g = dbNewFileGeometry(n, compactFile ? dbPageSize * 8 * dbCompactQuantum : dbBitmapPageCoverage);
    dbHeader expected;
    newFileHeader(expected, g, false, compactFile);
    if (memcmp(header, &expected, sizeof expected) != 0)
        return false;
    const uint8_t* rest = reinterpret_cast<const uint8_t*>(header);
    for (size_t i = sizeof expected; i < dbPageSize; i++)
        if (rest[i] != 0)
            return false;
    char beyond;
    return file->read(g.size, &beyond, 1) == -1;
}

// The allocation bitmap pages are whole pages inside the file, in both the
// committed and the working index.
bool dbDatabase::bitmapPagesSound()
{
    try {
        uint32_t size = committedRoot().size;
        for (oid_t p = dbFirstBitmapId; p < committedRoot().bitmapEnd; p++) {
            for (uint32_t entry : { getCommittedPos(p), getPos(p) }) {
                offs_t pos = entry & ~dbFlagsMask;
                if ((entry & (dbPageObjectFlag | dbFreeFlag)) != dbPageObjectFlag || pos < dbPageSize
                    || pos % dbPageSize != 0 || uint64_t(pos) + dbPageSize > size)
                    return false;
            }
        }
    } catch (dbException&) {
        return false;
    }
    return true;
}

void dbDatabase::writeHeader(const char* message)
{
    if (int rc = file->write(0, header, dbPageSize); rc != 0)
        throwIOFailure(message, rc);
}

void dbDatabase::flushFile(const char* message)
{
    if (int rc = file->flush(); rc != 0)
        throwIOFailure(message, rc, true);
}

void dbDatabase::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened) {
        handleError(1, not_opened);
        return;
    }
    auto release = [&] {
        freeClassDescriptors();
        appendHint = {};
        opened = false;
        pool.close();
        closeFile();
    };
    if (failed) { // the file keeps its last commit; nothing more is written
        release();
        return;
    }
    try {
        if (modified)
            commitTransaction();
        if (header->dirty) {
            writeHeader("Failed to write header to the disk");
            pool.flush();
            header->dirty = 0;
            writeHeader("Failed to write header to the disk");
            flushFile("Failed to write header to the disk");
        }
    } catch (dbException&) {
        release();
        throw;
    }
    release();
}

// ---- class descriptors

void dbDatabase::addClassDescriptor(oid_t oid, const uint8_t* record)
{
    uint32_t size;
    memcpy(&size, record + 4, 4);
    dbClassDescriptor* d = new dbClassDescriptor;
    d->oid = oid;
    d->record = static_cast<uint8_t*>(malloc(size + 1));
    memcpy(d->record, record, size);
    d->record[size] = 0; // the text always ends in a NUL
    d->textLength = size - 12;
    d->className = reinterpret_cast<const char*>(d->record + 12);
    std::vector<const char*> names;
    const char* end = reinterpret_cast<const char*>(d->record + size);
    for (const char* p = d->className + strlen(d->className) + 1; p < end; p += strlen(p) + 1)
        names.push_back(p);
    d->nFields = int(names.size());
    d->fields = new const char*[names.size() + 1];
    std::copy(names.begin(), names.end(), d->fields);
    d->next = nullptr;
    hashtable_put(classOidHash, &d->oid, sizeof(oid_t), d);
    hashtable_put(classSigHash, d->record + 12, int(d->textLength), d);
}

void dbDatabase::freeClassDescriptors()
{
    for (dbClassDescriptor* d = classDescriptors; d;) {
        dbClassDescriptor* next = d->next;
        ::free(d->record);
        delete[] d->fields;
        delete d;
        d = next;
    }
    classDescriptors = nullptr;
    lastStoredClass = nullptr;
    hashtable_clear(classOidHash);
    hashtable_clear(classSigHash);
}

void dbDatabase::loadScheme()
{
    dbClassDescriptor** tail = &classDescriptors;
    size_t count = 0;
    dbRoot& w = workingRoot();
    for (oid_t oid = w.classDescList; oid != 0;) {
        if (oid < dbFirstUserId || oid >= currIndexSize || ++count > currIndexSize)
            throwException(4, "Bad object descriptor");
        uint32_t entry = getPos(oid);
        offs_t pos = entry & ~dbFlagsMask;
        if ((entry & (dbFreeFlag | dbPageObjectFlag)) || pos == 0 || pos >= w.size)
            throwException(4, "Bad object descriptor");
        size_t recordBytes = recordSize(entry); // a damaged size must not make the pin copy gigabytes
        if (recordBytes < 13)
            throwException(4, "Bad object descriptor");
        dbGetTie tie;
        tie.set(pool, pos, recordBytes);
        uint32_t kind, size, next;
        memcpy(&kind, tie.get(), 4);
        memcpy(&size, tie.get() + 4, 4);
        if (kind != dbClassDescKind || size < 13 || size > w.size - pos)
            throwException(4, "Bad object descriptor");
        memcpy(&next, tie.get() + 8, 4);
        addClassDescriptor(oid, tie.get());
        while (*tail)
            tail = &(*tail)->next;
        *tail = static_cast<dbClassDescriptor*>(hashtable_get(classOidHash, &oid, sizeof oid));
        oid = next;
    }
}

dbDatabase::dbClassDescriptor* dbDatabase::findClassDescriptor(oid_t oid)
{
    // Records of one class come in runs, loaded as well as stored.
    if (dbClassDescriptor* last = lastStoredClass; last && last->oid == oid)
        return last;
    auto* d = static_cast<dbClassDescriptor*>(hashtable_get(classOidHash, &oid, sizeof oid));
    if (d)
        lastStoredClass = d;
    return d;
}

dbDatabase::dbClassDescriptor* dbDatabase::findClassDescriptor(const char* text, size_t length)
{
    // Records come in runs of one class: compare with the last before hashing.
    dbClassDescriptor* last = lastStoredClass;
    if (last && last->textLength == length && memcmp(last->record + 12, text, length) == 0)
        return last;
    if (auto* d = static_cast<dbClassDescriptor*>(hashtable_get(classSigHash, text, int(length))))
        return lastStoredClass = d;
    std::vector<uint8_t> record(12 + length);
    uint32_t head[3] = { dbClassDescKind, uint32_t(12 + length), workingRoot().classDescList };
    memcpy(record.data(), head, 12);
    memcpy(record.data() + 12, text, length);
    oid_t oid = allocateObject(record.data());
    workingRoot().classDescList = oid;
    addClassDescriptor(oid, record.data());
    dbClassDescriptor* d = findClassDescriptor(oid);
    d->next = classDescriptors;
    classDescriptors = d;
    return lastStoredClass = d;
}

// ---- index entries

uint32_t dbDatabase::entryAt(offs_t index, oid_t oid)
{
    return pool.readU32(index + 4 * oid);
}

uint32_t dbDatabase::getPos(oid_t oid)
{
    return entryAt(workingRoot().index, oid);
}

uint32_t dbDatabase::getCommittedPos(oid_t oid)
{
    return entryAt(committedRoot().index, oid);
}

void dbDatabase::setPos(oid_t oid, uint32_t entry)
{
    pageChanges++;
    markIndexPageDirty(oid);
    offs_t at = workingRoot().index + 4 * oid;
    uint8_t* page = pool.find(at & ~offs_t(dbPageSize - 1), dbPagePool::dirtyPage);
    memcpy(page + at % dbPageSize, &entry, 4);
    pool.unfix(page);
}

size_t dbDatabase::recordSize(uint32_t entry)
{
    // Positions and sizes come from the file: a damaged one must not make the
    // allocator free, copy or mark space outside the file, in the header page
    // or beyond what the bitmap describes.
    offs_t pos = entry & ~dbFlagsMask;
    uint32_t end = workingRoot().size;
    if (pos < dbPageSize || (pos & (quantum() - 1)) != 0 || pos >= end)
        throwException(4, "Bad object descriptor");
    if (entry & dbPageObjectFlag) {
        if (pos % dbPageSize != 0 || uint64_t(pos) + dbPageSize > end)
            throwException(4, "Bad object descriptor");
        return dbPageSize;
    }
    // Records start on 8-byte boundaries: both header words lie in one page.
    uint8_t head[8];
    pool.read8(pos, head);
    dbRecordHead h = dbRecordHeadOf(head, compact);
    uint32_t size = h.size;
    if (size < h.length || uint64_t(pos) + size > end)
        throwException(4, "Bad object descriptor");
    return size;
}

void dbDatabase::copyIndexPages(offs_t to, offs_t from, size_t entries, bool onlyDirty)
{
    size_t pages = (entries + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage;
    for (size_t p = 0; p < pages; p++)
        if (!onlyDirty || isIndexPageDirty(p))
            pool.copy(offs_t(to + p * dbPageSize), offs_t(from + p * dbPageSize), dbPageSize);
}

// ---- identifiers and records

void dbDatabase::setDirty()
{
    if (!header->dirty) {
        // The dirty mark is durable before the first change can reach the file.
        header->dirty = 1;
        try {
            writeHeader("Failed to write header to the file");
            pool.flush();
        } catch (dbException&) {
            // Nothing has changed yet, in the file or here: after a write
            // refused for room the database goes on, and its next change
            // writes the mark again. A failed sync stops it.
            if (noRoom) {
                header->dirty = 0;
                failed = noRoom = false;
            }
            throw;
        }
    }
    modified = true;
}

oid_t dbDatabase::allocateId()
{
    setDirty();
    dbRoot& w = workingRoot();
    oid_t oid;
    if (w.freeList != 0) {
        oid = w.freeList;
        uint32_t entry = oid >= dbFirstUserId && oid < currIndexSize ? getPos(oid) : 0;
        if (!(entry & dbFreeFlag))
            throwException(4, "Bad object descriptor");
        w.freeList = entry >> 3;
    } else {
        if (currIndexSize + 1 > w.indexSize) {
            if (w.indexSize >= max_index_entries)
                throwException(5, "Out of memory");
            // By half again, not double: the index and its shadow copy both
            // take the new size, and a doubled index may stay almost half
            // unused in both.
            size_t newSize = std::min<size_t>(max_index_entries,
                (size_t(w.indexSize) * 3 / 2 + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage * dbIndexEntriesPerPage);
            offs_t oldIndex = w.index;
            size_t oldSize = w.indexSize;
            offs_t newIndex = allocate(newSize * 4, 0);
            pool.copy(newIndex, oldIndex, currIndexSize * 4);
            w.index = newIndex;
            w.indexSize = uint32_t(newSize);
            free(oldIndex, oldSize * 4);
        }
        oid = oid_t(currIndexSize++);
        w.indexUsed = uint32_t(currIndexSize);
    }
    setPos(oid, 0);
    return oid;
}

void dbDatabase::freeId(oid_t oid)
{
    appendHint = {};
    dbRoot& w = workingRoot();
    setPos(oid, w.freeList * 8 + dbFreeFlag);
    w.freeList = oid;
}

void dbDatabase::freePage(oid_t oid)
{
    uint32_t entry = getPos(oid);
    offs_t pos = entry & ~dbFlagsMask;
    if (entry & dbModifiedFlag)
        free(pos, dbPageSize);
    else
        cloneBitmap(pos, dbPageSize);
    freeId(oid);
}

oid_t dbDatabase::allocateObject(const void* record)
{
    uint32_t size;
    memcpy(&size, static_cast<const uint8_t*>(record) + 4, 4);
    oid_t oid = allocateId();
    offs_t pos = allocate(size, 0);
    setPos(oid, pos | dbModifiedFlag);
    pool.put(pos, record, size);
    return oid;
}

oid_t dbDatabase::allocate()
{
    std::lock_guard<std::mutex> lock(mutex);
    return canModify() ? allocateId() : 0;
}

void dbDatabase::freeObject(oid_t oid)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!canModify())
        return;
    uint32_t entry = oid >= dbFirstUserId && oid < currIndexSize ? getPos(oid) : dbFreeFlag;
    if (entry & dbFreeFlag) {
        handleError(4, "Bad object descriptor");
        return;
    }
    freeRecord(oid);
}

void dbDatabase::freeRecord(oid_t oid)
{
    setDirty();
    uint32_t entry = getPos(oid);
    offs_t pos = entry & ~dbFlagsMask;
    if (pos != 0) {
        size_t size = recordSize(entry);
        if (entry & dbModifiedFlag)
            free(pos, size);
        else
            cloneBitmap(pos, size);
    }
    freeId(oid);
}

oid_t dbDatabase::getRoot()
{
    return opened ? workingRoot().rootObject : 0;
}

void dbDatabase::setRoot(oid_t oid)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!canModify())
        return;
    // A change of the root alone is a change: it must raise the dirty mark
    // and be committed like any other.
    setDirty();
    workingRoot().rootObject = oid;
}

// ---- transactions

void dbDatabase::commit()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!canModify())
        return;
    commitTransaction();
}

// Calls visit(offset, size) for the committed record of every identifier
// whose working entry differs from its committed one.
template <class Visit> void dbDatabase::forEachReleasedRegion(Visit visit)
{
    size_t b = committedIndexSize;
    size_t committedPages = (b + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage;
    for (size_t p = 0; p < committedPages; p++) {
        if (!isIndexPageDirty(p))
            continue;
        size_t end = std::min(b, (p + 1) * dbIndexEntriesPerPage);
        for (oid_t i = oid_t(p * dbIndexEntriesPerPage); i < end; i++) {
            uint32_t old = getCommittedPos(i);
            // An identifier committed without a record (entry 0) owns no space.
            if (old == getPos(i) || (old & dbFreeFlag) || (old & ~dbFlagsMask) == 0)
                continue;
            visit(old & ~dbFlagsMask, recordSize(old));
        }
    }
}

void dbDatabase::commitTransaction()
{
    pageChanges++;
    if (!modified) {
        gcDone = false; // a collection that changed nothing still ends with its transaction
        return;
    }
    // Until the header that switches to the new state is written, the commit
    // can be undone: the pages it changes are kept as they were, and the
    // header and counters here. A commit that cannot write (a full disk)
    // then leaves the transaction pending, to be committed again.
    std::vector<uint8_t> savedHeader(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + dbPageSize);
    int64_t savedDelta = allocatedDelta;
    bool savedRequest = gcRequested, switched = false;
    noRoom = false;
    pool.keepJournal();
    try {
        int c = curr, w = 1 - curr;
        dbRoot& cr = header->root[c];
        dbRoot& wr = header->root[w];
        size_t a = currIndexSize, b = committedIndexSize;
        bool enlarged = cr.indexSize < wr.indexSize;
        if (enlarged) {
            wr.shadowIndex = allocate(4 * size_t(wr.indexSize), 0);
            wr.shadowIndexSize = wr.indexSize;
        }
        // Release the committed versions of records replaced or freed in this
        // transaction (and the committed index when it moved). First every
        // bitmap page involved is made private, which may allocate; then the
        // space is freed, which must not: freed space still holds the
        // committed state until the header switches.
        forEachReleasedRegion([&](offs_t pos, size_t size) { cloneBitmap(pos, size); });
        if (enlarged)
            cloneBitmap(cr.index, 4 * size_t(cr.indexSize));
        releasingSpace = true;
        forEachReleasedRegion([&](offs_t pos, size_t size) { free(pos, size); });
        if (enlarged)
            free(cr.index, 4 * size_t(cr.indexSize));
        releasingSpace = false;
        // No entry of a committed index carries the modified flag.
        size_t usedPages = (a + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage;
        for (size_t p = 0; p < usedPages; p++) {
            if (!(p * dbIndexEntriesPerPage >= b || (p * dbIndexEntriesPerPage + dbIndexEntriesPerPage > b && a > b) || isIndexPageDirty(p)))
                continue;
            offs_t at = offs_t(wr.index + p * dbPageSize);
            uint8_t* page = pool.find(at, dbPagePool::dirtyPage);
            uint32_t* entries = reinterpret_cast<uint32_t*>(page);
            size_t n = std::min(dbIndexEntriesPerPage, a - p * dbIndexEntriesPerPage);
            for (size_t k = 0; k < n; k++)
                entries[k] &= ~uint32_t(dbModifiedFlag);
            pool.unfix(page);
        }
        // The file must hold every byte below the new size, so that the next
        // open can tell a truncated file from a sound one.
        if (pool.fileLength() < wr.size) {
            uint8_t* last = pool.find(offs_t((wr.size - 1) & ~(dbPageSize - 1)), dbPagePool::dirtyPage);
            pool.unfix(last);
        }
        writeHeader("Failed to write header");
        pool.flush();
        pool.dropJournal();
        header->curr = w;
        switched = true;
        writeHeader("Failed to flush changes to the disk");
        flushFile("Failed to flush changes to the disk");
        // The new state is committed. Prepare the next working root from it.
        dbRoot& nc = header->root[w];
        dbRoot& nw = header->root[c];
        nw.size = nc.size;
        nw.indexUsed = uint32_t(a);
        nw.freeList = nc.freeList;
        nw.bitmapEnd = nc.bitmapEnd;
        nw.rootObject = nc.rootObject;
        nw.classDescList = nc.classDescList;
        if (!enlarged) {
            copyIndexPages(nw.index, nc.index, b, true);
            if (a > b) {
                size_t from = b / dbIndexEntriesPerPage, to = (a + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage;
                for (size_t p = from; p < to; p++)
                    pool.copy(offs_t(nw.index + p * dbPageSize), offs_t(nc.index + p * dbPageSize), dbPageSize);
            }
        } else {
            nw.index = nc.shadowIndex;
            nw.shadowIndex = nc.index;
            nw.indexSize = nc.shadowIndexSize;
            nw.shadowIndexSize = nc.indexSize;
            pool.copy(nw.index, nc.index, 4 * a);
        }
        clearDirtyPagesMap();
        curr = w;
        committedIndexSize = a;
        modified = false;
        gcDone = false;
    } catch (...) {
        releasingSpace = false;
        // Once the switching header may have reached the file, which state
        // the file holds is unknown: the database stops.
        // Only a write refused for room is undone: damage found on the way
        // would stop the same commit again, and after a failed sync the
        // pages written before it may be gone whatever a later sync says.
        failed = switched || !noRoom || !undoCommit(savedHeader.data(), savedDelta, savedRequest);
        switchFailed = switched;
        if (failed)
            pool.dropJournal();
        throw;
    }
}

bool dbDatabase::undoCommit(const uint8_t* savedHeader, int64_t savedDelta, bool savedRequest)
{
    try {
        pool.undoJournal();
    } catch (...) {
        pool.dropJournal();
        return false;
    }
    memcpy(header, savedHeader, dbPageSize);
    allocatedDelta = savedDelta;
    gcRequested = savedRequest;
    appendHint = {};
    pageChanges++;
    // The bitmap is back as it was: what the hints learnt may no longer hold.
    currRBitmapPage = currPBitmapPage = dbFirstBitmapId;
    currRBitmapOffs = currPBitmapOffs = 0;
    for (size_t i = 0; i < dbFirstUserId; i++)
        bitmapPageAvailableSpace[i] = INT_MAX;
    return true;
}

void dbDatabase::rollback()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!canModify() || !modified)
        return;
    appendHint = {};
    pageChanges++;
    dbRoot& c = committedRoot();
    dbRoot& w = workingRoot();
    if (c.shadowIndex != w.index)
        copyIndexPages(c.shadowIndex, c.index, committedIndexSize, false);
    else
        copyIndexPages(w.index, c.index, committedIndexSize, true);
    clearDirtyPagesMap();
    w = c;
    w.index = c.shadowIndex;
    w.shadowIndex = c.index;
    w.indexSize = c.shadowIndexSize;
    w.shadowIndexSize = c.indexSize;
    currRBitmapPage = currPBitmapPage = dbFirstBitmapId;
    currRBitmapOffs = currPBitmapOffs = 0;
    // Free space of the committed bitmap may differ from what the hints learnt.
    for (size_t i = 0; i < dbFirstUserId; i++)
        bitmapPageAvailableSpace[i] = INT_MAX;
    currIndexSize = committedIndexSize;
    modified = false;
    gcDone = gcRequested = false; // a collection's changes are undone with the transaction
    while (classDescriptors && classDescriptors->oid != c.classDescList) {
        dbClassDescriptor* d = classDescriptors;
        classDescriptors = d->next;
        hashtable_remove(classOidHash, &d->oid, sizeof d->oid);
        hashtable_remove(classSigHash, d->record + 12, int(d->textLength));
        if (lastStoredClass == d)
            lastStoredClass = nullptr;
        ::free(d->record);
        delete[] d->fields;
        delete d;
    }
}

void dbDatabase::gc()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!canModify() || gcDone)
        return;
    startGC();
}
