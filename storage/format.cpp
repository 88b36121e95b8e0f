#include "storage/format.h"
#include <cstring>

bool dbHeader::isValid() const
{
    if (initialized != 1 || uint32_t(dirty) >= 2 || uint32_t(curr) >= 2)
        return false;
    const dbRoot& r = root[curr];
    return r.index < r.size && r.shadowIndex < r.size
        && 4 * (uint64_t(r.indexSize) + r.shadowIndexSize) < r.size
        && r.indexUsed <= r.indexSize && r.indexUsed > dbFirstUserId - 1 && r.bitmapEnd > dbFirstBitmapId;
}

dbNewFileLayout dbNewFileGeometry(uint32_t initialIndexSize)
{
    dbNewFileLayout l;
    uint32_t n = initialIndexSize < dbFirstUserId ? dbFirstUserId : initialIndexSize;
    l.indexSize = (n + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage * dbIndexEntriesPerPage;
    // Each bitmap page covers 1 MiB, less the page it takes itself.
    l.bitmapPages = uint32_t((8ull * l.indexSize + dbBitmapPageCoverage - 1) / (dbBitmapPageCoverage - dbPageSize));
    l.indexA = dbPageSize;
    l.indexB = dbPageSize + 4 * l.indexSize;
    l.bitmap = dbPageSize + 8 * l.indexSize;
    l.size = l.bitmap + dbPageSize * l.bitmapPages;
    return l;
}

static bool hasShortLength(int type) { return type == dbString || type == dbArray || type == dbMap || type == dbBytes; }

size_t dbPackedSize(int type, size_t length)
{
    switch (type) {
    case dbObjectRef: case dbArrayRef: case dbIndexRef: case dbInt32: return 5;
    case dbBoolean: return 2;
    case dbDate: case dbDouble: case dbInt64: return 9;
    case dbString: case dbBytes: return (length >= 1 && length <= 15 ? 1 : 5) + length;
    case dbArray: case dbMap: return length >= 1 && length <= 15 ? 1 : 5;
    default: return 0;
    }
}

size_t dbPackValue(uint8_t* out, int type, const void* value, size_t length)
{
    uint8_t* p = out;
    if (hasShortLength(type)) {
        uint32_t n = uint32_t(length);
        if (n >= 1 && n <= 15)
            *p++ = uint8_t(n << 4 | type);
        else {
            *p++ = uint8_t(type);
            memcpy(p, &n, 4);
            p += 4;
        }
        if (type == dbString || type == dbBytes) {
            if (n)
                memcpy(p, value, n);
            p += n;
        }
        return p - out;
    }
    size_t payload = dbPackedSize(type, 0);
    if (payload == 0)
        return 0;
    *p++ = uint8_t(type);
    if (type == dbBoolean)
        *p = *static_cast<const uint8_t*>(value) ? 1 : 0;
    else
        memcpy(p, value, payload - 1);
    return payload;
}

const uint8_t* dbUnpackValue(const uint8_t* p, const uint8_t* end, dbValue& out)
{
    if (p >= end)
        return nullptr;
    uint8_t head = *p++;
    out.type = head & 15;
    out.length = 0;
    out.data = out.slot;
    if (hasShortLength(out.type)) {
        uint32_t n = head >> 4;
        if (n == 0) {
            if (end - p < 4)
                return nullptr;
            memcpy(&n, p, 4);
            p += 4;
        }
        out.length = n;
        if (out.type == dbString || out.type == dbBytes) {
            if (size_t(end - p) < n)
                return nullptr;
            out.data = p;
            p += n;
        } else
            out.data = nullptr;
        return p;
    }
    if (out.type > dbBytes) // never written: stepped over as one byte
        return p;
    size_t payload = dbPackedSize(out.type, 0) - 1;
    if (size_t(end - p) < payload)
        return nullptr;
    memset(out.slot, 0, sizeof out.slot);
    memcpy(out.slot, p, payload);
    return p + payload;
}

dbStringContent dbStringOf(const uint8_t* data, size_t length)
{
    if (length > 0 && data[0] <= 2) {
        static const dbStringEncoding marks[] = { dbStringEncoding::bytes, dbStringEncoding::utf8, dbStringEncoding::utf16le };
        return { marks[data[0]], data + 1, length - 1 };
    }
    return { dbStringEncoding::utf8, data, length };
}
