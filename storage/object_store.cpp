// Storing and loading objects through handles.
#include "storage/object_store.h"
#include "storage/database.h"
#include "storage/exception.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const char* const bad_record = "Bad object descriptor";
}

template <size_t N> dbSmallBuffer<N>::~dbSmallBuffer()
{
    if (bytes != local)
        ::free(bytes);
}

template <size_t N> uint8_t* dbSmallBuffer<N>::growHeap(size_t n)
{
    size_t c = std::max(capacity * 2, used + n);
    uint8_t* b = static_cast<uint8_t*>(bytes == local ? malloc(c) : realloc(bytes, c));
    if (!b)
        throw std::bad_alloc();
    if (bytes == local)
        memcpy(b, local, used);
    bytes = b;
    capacity = c;
    uint8_t* p = bytes + used;
    used += n;
    return p;
}

template class dbSmallBuffer<256>;
template class dbSmallBuffer<128>;

dbStoreHandle::dbStoreHandle(dbDatabase& db, oid_t oid, const char* className, size_t length)
    : db(db), oid(oid), compact(db.compact)
{
    body.grow(8);
    addField(className, length);
}

void dbStoreHandle::restart(oid_t id, const char* className, size_t length)
{
    oid = id;
    compact = db.compact;
    refused = false;
    text.clear();
    body.clear();
    body.grow(8);
    addField(className, length);
}

void dbStoreHandle::addField(const char* name, size_t length)
{
    if (!name || memchr(name, 0, length)) {
        if (!refused)
            db.handleError(4, name ? "Class and field names must not contain NUL characters" : "Bad object descriptor");
        refused = true;
        return;
    }
    uint8_t* p = text.grow(length + 1);
    memcpy(p, name, length);
    p[length] = 0;
}

void dbStoreHandle::addOtherValue(int type, const void* value, size_t length)
{
    size_t n = dbPackedSize(type, length);
    if (n == 0)
        return; // codes above 11 are never written
    bool needsValue = type != dbArray && type != dbMap && ((type != dbString && type != dbBytes) || length > 0);
    if (length > UINT32_MAX || (needsValue && !value)) {
        if (!refused)
            db.handleError(4, "Bad object descriptor");
        refused = true;
        return;
    }
    if (db.compact) {
        size_t k = dbPackShortValue(body.grow(9), type, value);
        body.shrink(9 - k);
        if (k)
            return;
    }
    dbPackValue(body.grow(n), type, value, length);
}

dbStoreHandle* dbDatabase::takeStoreHandle(oid_t oid, const char* className, size_t length)
{
    dbStoreHandle* h = spareStoreHandle.exchange(nullptr, std::memory_order_acquire);
    if (!h)
        return new dbStoreHandle(*this, oid, className, length);
    try {
        h->restart(oid, className, length);
    } catch (...) {
        delete h;
        throw;
    }
    return h;
}

void dbDatabase::giveBackStoreHandle(dbStoreHandle* h)
{
    // The buffers of one large record are not kept for the small ones after it.
    constexpr size_t kept = 16384;
    if (h->body.reserved() > kept || h->text.reserved() > kept) {
        delete h;
        return;
    }
    delete spareStoreHandle.exchange(h, std::memory_order_acq_rel);
}

void dbDatabase::storeObject(dbStoreHandle& handle)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!canModify() || handle.refused)
        return;
    oid_t oid = handle.oid;
    uint32_t entry = oid >= dbFirstUserId && oid < currIndexSize ? getPos(oid) : dbFreeFlag;
    offs_t old = entry & ~dbFlagsMask;
    if ((entry & (dbFreeFlag | dbPageObjectFlag)) || old >= workingRoot().size) {
        handleError(4, bad_record);
        return;
    }
    size_t oldSize = 0;
    if (old != 0) {
        // Only objects are replaced: overwriting a class descriptor or an
        // index header would lose every object that depends on it.
        oldSize = recordSize(entry);
        uint8_t* page = pool.find(old & ~offs_t(dbPageSize - 1));
        uint32_t kind = recordHead(page + old % dbPageSize).kind;
        pool.unfix(page);
        if (kind < dbFirstUserId) {
            handleError(4, bad_record);
            return;
        }
    }
    if (handle.body.size() > UINT32_MAX - dbPageSize) {
        handleError(5, "Out of memory");
        return;
    }
    dbClassDescriptor* d = findClassDescriptor(reinterpret_cast<const char*>(handle.text.data()), handle.text.size());
    // The handle left 8 bytes for the header; a short one takes the last 4.
    uint8_t* body = handle.body.data();
    size_t size = handle.body.size();
    if (compact && size - 4 <= dbShortHeaderMaxSize && d->oid <= dbShortHeaderMaxKind) {
        size -= 4;
        body += 4;
        uint32_t head = dbShortHeaderFlag | uint32_t(size) << 24 | d->oid;
        memcpy(body, &head, 4);
    } else {
        uint32_t head[2] = { d->oid, uint32_t(size) };
        memcpy(body, head, 8);
    }
    offs_t pos;
    auto quanta = [this](size_t bytes) { return roundToQuantum(bytes) >> quantumShift; };
    if (old == 0) {
        pos = allocate(size, 0);
    } else if (entry & dbModifiedFlag) {
        if (quanta(size) == quanta(oldSize))
            pos = old;
        else {
            pos = allocate(size, 0);
            free(old, oldSize);
        }
    } else {
        cloneBitmap(old, oldSize); // the committed version is released by the commit
        pos = allocate(size, 0);
    }
    setPos(oid, pos | dbModifiedFlag);
    pool.put(pos, body, size);
    collectIfRequested();
}

dbLoadHandle* dbDatabase::getLoadHandle(oid_t oid)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened) {
        handleError(1, "Database not opened");
        return nullptr;
    }
    try {
        uint32_t entry = oid >= dbFirstUserId && oid < currIndexSize ? getPos(oid) : dbFreeFlag;
        offs_t pos = entry & ~dbFlagsMask;
        if ((entry & (dbFreeFlag | dbPageObjectFlag)) || pos == 0 || pos >= workingRoot().size)
            throwException(4, bad_record);
        // A scan of records in the order they lie in the file (as objects
        // made one after another are) leaves each page for good when it
        // reaches the next: the page left goes first when the cache needs
        // room, and not the pages of the index and the tree that every
        // step uses, or the ones the scan will meet next. A file larger
        // than the cache is then read once per scan, not once per page met.
        // (Before the record is read: reading it may need room.)
        offs_t page = pos & ~offs_t(dbPageSize - 1);
        if (page != lastLoadPage) {
            if (lastLoadPage != 0 && (page == lastLoadPage + dbPageSize || lastLoadPage == page + dbPageSize))
                pool.demote(lastLoadPage);
            lastLoadPage = page;
        }
        // The record's page is pinned once, for the header and the bytes.
        // Records start on quantum bounds: the header lies in one page.
        if (pos < dbPageSize || (pos & (quantum() - 1)) != 0)
            throwException(4, bad_record);
        dbGetTie tie;
        tie.set(pool, pos, 8);
        dbRecordHead head = recordHead(tie.get());
        size_t size = head.size;
        if (size < head.length || uint64_t(pos) + size > workingRoot().size)
            throwException(4, bad_record);
        if (pos % dbPageSize + size > dbPageSize)
            tie.set(pool, pos, size); // crosses a page bound: copied whole
        dbClassDescriptor* d = head.kind >= dbFirstUserId ? findClassDescriptor(head.kind) : nullptr;
        if (!d)
            throwException(4, bad_record);
        void* memory = malloc(sizeof(dbLoadHandle) + d->textLength + 1 + size);
        if (!memory)
            throwException(5, "Out of memory");
        dbLoadHandle* h = new (memory) dbLoadHandle;
        char* text = reinterpret_cast<char*>(h + 1);
        memcpy(text, d->record + 12, d->textLength);
        text[d->textLength] = 0;
        uint8_t* record = reinterpret_cast<uint8_t*>(text + d->textLength + 1);
        memcpy(record, tie.get(), size);
        h->db = this;
        h->compact = compact;
        h->pos = record + head.length;
        h->end = record + size;
        h->nFields = d->nFields;
        h->className = text;
        h->textEnd = text + d->textLength;
        // The first field name follows the class name; the descriptor knows
        // where, so the name is not measured again for every record.
        h->nextName = text + (d->nFields > 0 ? size_t(d->fields[0] - d->className) : d->textLength);
        return h;
    } catch (dbException& e) {
        if (e.getErrCode() != 4)
            throw;
        return nullptr;
    }
}

bool dbLoadHandle::nextOtherValue()
{
    if (pos >= end)
        return false;
    const uint8_t* p = dbUnpackValue(pos, end, value, db->compact);
    // An element count can never exceed the bytes left: every value takes one.
    size_t left = p ? size_t(end - p) : 0;
    if (!p || (value.type == dbArray && value.length > left) || (value.type == dbMap && value.length > left / 2)) {
        db->handleError(4, bad_record);
        pos = end;
        return false;
    }
    pos = p;
    return true;
}

const char* dbLoadHandle::nextFieldName()
{
    if (field + 1 >= nFields || nextName >= textEnd)
        return nullptr;
    field++;
    const char* name = nextName;
    nextName += strlen(nextName) + 1;
    return name;
}
