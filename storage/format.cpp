/*
 * Checks a database header, computes the layout of a new file, and turns field values into packed
 * bytes and back. A packed value starts with a byte holding the type code in its low four bits;
 * the high four carry a small length or the size of a short form. dbPackedSize sets the scalar
 * widths that dbPackValue writes and dbUnpackValue reads, so a change to one affects all three. A
 * record is read by calling dbUnpackValue again at the position it last returned.
 */
#include "storage/format.h"
#include <cstring>

bool dbHeader::isValid() const
{
    // The unsigned casts also refuse negative values, and curr must pass here before it indexes
    // root below.
    if ((initialized != 1 && !isCompact()) || uint32_t(dirty) >= 2 || uint32_t(curr) >= 2)
        return false;
    const dbRoot& r = root[curr];
    return r.index < r.size && r.shadowIndex < r.size
        && 4 * (uint64_t(r.indexSize) + r.shadowIndexSize) < r.size
        && r.indexUsed <= r.indexSize && r.indexUsed > dbFirstUserId - 1 && r.bitmapEnd > dbFirstBitmapId;
}

dbNewFileLayout dbNewFileGeometry(uint32_t initialIndexSize, size_t coverage)
{
    dbNewFileLayout l;
    uint32_t n = initialIndexSize < dbFirstUserId ? dbFirstUserId : initialIndexSize;
    // Rounds up to whole index pages: the minimum of 4099 entries becomes 5120, five pages.
    l.indexSize = (n + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage * dbIndexEntriesPerPage;
    // Each bitmap page covers its coverage, less the page it takes itself.
    l.bitmapPages = uint32_t((8ull * l.indexSize + coverage - 1) / (coverage - dbPageSize));
    // With 5120 entries and the default coverage: copies at 4096 and 24576, one bitmap page at
    // 45056, size 49152.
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
    // A zero in the high bits announces a four-byte count, so an empty value takes the long form,
    // 5 bytes.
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
    // Counts the type byte too, hence the payload - 1 below.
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

// Full width of the codes that have a short form, else 0.
static size_t shortFormWidth(int type)
{
    switch (type) {
    case dbObjectRef: case dbArrayRef: case dbIndexRef: case dbInt32: return 4;
    case dbDate: case dbInt64: return 8;
    default: return 0;
    }
}

static bool isSigned(int type) { return type == dbInt32 || type == dbDate || type == dbInt64; }

size_t dbPackShortValue(uint8_t* out, int type, const void* value)
{
    size_t width = shortFormWidth(type);
    if (width == 0)
        return 0;
    uint64_t v;
    if (width == 4) {
        uint32_t u;
        memcpy(&u, value, 4);
        // Zigzag keeps small negatives short: -3 becomes 0xFFFFFFFA ^ 0xFFFFFFFF = 5.
        v = isSigned(type) ? uint32_t(u << 1) ^ uint32_t(-(u >> 31)) : u;
    } else {
        uint64_t u;
        memcpy(&u, value, 8);
        v = (u << 1) ^ uint64_t(-(u >> 63));
    }
    // Zero is handled apart because __builtin_clzll(0) is undefined. An int32 of 150 zigzags to
    // 300, needs 2 bytes and packs into 3.
    size_t n = v ? (64 - __builtin_clzll(v) + 7) / 8 : 0;
    if (n >= width)
        return 0;
    out[0] = uint8_t((n + 1) << 4 | type);
    memcpy(out + 1, &v, 8); // whole: a fixed-size copy is cheaper than n bytes
    return n + 1;
}

const uint8_t* dbUnpackValue(const uint8_t* p, const uint8_t* end, dbValue& out, bool compact)
{
    if (p >= end)
        return nullptr;
    uint8_t head = *p++;
    out.type = head & 15;
    out.length = 0;
    // For scalars data points into out itself, so a copied dbValue still refers to the original's
    // slot.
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
    // Must precede the full-width path: dbPackedSize gives 0 for these codes, and subtracting 1
    // would wrap.
    if (out.type > dbBytes) // never written: stepped over as one byte
        return p;
    if (compact && (head >> 4) != 0) {
        size_t width = shortFormWidth(out.type), n = (head >> 4) - 1;
        if (n >= width || size_t(end - p) < n)
            return nullptr;
        uint64_t v = 0;
        if (end - p >= 8) { // one load, then only the value's bytes
            memcpy(&v, p, 8);
            // n is below width, so the shift is at most 56 bits.
            v &= (uint64_t(1) << (8 * n)) - 1;
        } else
            for (size_t i = 0; i < n; i++)
                v |= uint64_t(p[i]) << (8 * i);
        if (isSigned(out.type))
            v = (v >> 1) ^ uint64_t(-(v & 1));
        // Undoing the zigzag of a negative sets all upper bits; cutting them leaves the slot as
        // the full form would.
        if (width == 4)
            v = uint32_t(v);
        memcpy(out.slot, &v, 8);
        return p + n;
    }
    size_t payload = dbPackedSize(out.type, 0) - 1;
    if (size_t(end - p) < payload)
        return nullptr;
    memset(out.slot, 0, sizeof out.slot);
    memcpy(out.slot, p, payload);
    return p + payload;
}

dbStringContent dbStringOf(const uint8_t* data, size_t length)
{
    // The mark is cut from the content; empty input has none and counts as UTF-8.
    if (length > 0 && data[0] <= 2) {
        static const dbStringEncoding marks[] = { dbStringEncoding::bytes, dbStringEncoding::utf8, dbStringEncoding::utf16le };
        return { marks[data[0]], data + 1, length - 1 };
    }
    return { dbStringEncoding::utf8, data, length };
}
