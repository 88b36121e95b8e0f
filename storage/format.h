#pragma once
// On-disk structures of the object database: pages, the header with its two
// root records, index entry flags, record kinds and packed field values.
// All integers on disk are little-endian; the database is built for
// little-endian hosts only (checked below).
#include <cstddef>
#include <cstdint>
#include <cstring>

typedef uint32_t oid_t;  // object identifier, an index into the object index
typedef uint32_t offs_t; // byte offset in the logical database file

const size_t dbPageSize = 4096;
const size_t dbAllocationQuantum = 32;        // original files: every record starts on a 32-byte boundary
const size_t dbBitmapPageCoverage = 1 << 20;  // original files: bytes of file one bitmap page describes
const size_t dbBitmapIdentifiers = 4096;      // bitmap pages 3 .. 4098: up to 4 GiB (1 GiB compact)
const oid_t dbFirstBitmapId = 3;
const oid_t dbFirstUserId = dbFirstBitmapId + dbBitmapIdentifiers; // 4099
const size_t dbIndexEntriesPerPage = dbPageSize / 4;
const size_t dbHeaderUsedBytes = 96;

// Compact files carry this mark in the header's `format` word and say 2 in
// `initialized`, so that a reader that knows only the original rules refuses
// them instead of allocating over their records. Files with 1 there keep the
// original rules whatever the word holds (files written before it existed
// hold 0). A compact file differs in three ways only:
// - space comes in 8-byte quanta, so a bitmap page describes 256 KiB and a
//   file holds at most 1 GiB;
// - a stored object under 128 bytes whose class descriptor identifier is
//   below 2^24 may have a 4-byte header (dbShortHeaderFlag, below);
// - integer-like values may be packed short (dbPackShortValue).
const uint32_t dbFormatCompact = 0x31504d43; // "CMP1"
const size_t dbCompactQuantum = 8;

// Flags in the low three bits of an index entry.
enum dbIndexFlags : uint32_t {
    dbPageObjectFlag = 1, // a whole page (bitmap or B-tree page); size 4096, not stored
    dbModifiedFlag = 2,   // lives in space allocated by the running transaction
    dbFreeFlag = 4,       // free identifier: entry >> 3 is the next free one
    dbFlagsMask = 7
};

// Record kinds stored in the first u32 of a record; stored objects carry the
// identifier (>= 4099) of their class descriptor instead.
enum dbRecordKind : uint32_t { dbClassDescKind = 1, dbBtreeKind = 2 };

// Root record: the committed (root[curr]) or the working state.
struct dbRoot {
    uint32_t size;            // used length of the file
    uint32_t index;           // offset of the object index of this root
    uint32_t shadowIndex;     // offset of the other index copy
    uint32_t indexSize;       // capacity of index, in entries
    uint32_t shadowIndexSize; // capacity of shadowIndex
    uint32_t indexUsed;       // entries 0 .. indexUsed - 1 are meaningful
    uint32_t freeList;        // first free identifier, 0 = none
    uint32_t bitmapEnd;       // one past the last bitmap page identifier
    uint32_t rootObject;
    uint32_t classDescList;   // newest class descriptor, 0 = none
};

// Page 0 of the file; only the first 96 bytes are used.
struct dbHeader {
    int32_t curr;        // which root holds the last committed state
    int32_t dirty;       // 1 from the first change after an open until a clean close
    int32_t initialized; // once the file was fully initialised: 1, or 2 for a compact file
    dbRoot root[2];
    uint32_t format;     // dbFormatCompact, or the original format

    // The validity test on root[curr] (unsigned comparisons).
    bool isValid() const;
    bool isCompact() const { return initialized == 2 && format == dbFormatCompact; }
};

static_assert(sizeof(dbRoot) == 40 && sizeof(dbHeader) == dbHeaderUsedBytes);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the database format is little-endian");

// Geometry of a new file for a given initial index size.
struct dbNewFileLayout {
    uint32_t indexSize;    // N: entries in each index copy
    uint32_t bitmapPages;  // K
    uint32_t indexA, indexB, bitmap, size;
};
// coverage: the bytes of file one bitmap page describes.
dbNewFileLayout dbNewFileGeometry(uint32_t initialIndexSize, size_t coverage = dbBitmapPageCoverage);

// The header of a record. Kinds 1 and 2 and objects in original files always
// have the 8-byte form (kind, size).
const uint32_t dbShortHeaderFlag = 0x80000000u; // then size in bits 24-30, descriptor in bits 0-23
const uint32_t dbShortHeaderMaxSize = 127;
const uint32_t dbShortHeaderMaxKind = (1u << 24) - 1;
struct dbRecordHead {
    uint32_t kind;
    uint32_t size;   // the whole record, header included
    uint32_t length; // of the header: 4 or 8
};
// Reads the header at p (at least 8 bytes readable unless short).
inline dbRecordHead dbRecordHeadOf(const uint8_t* p, bool compact)
{
    uint32_t word;
    memcpy(&word, p, 4);
    if (compact && (word & dbShortHeaderFlag))
        return { word & dbShortHeaderMaxKind, (word >> 24) & dbShortHeaderMaxSize, 4 };
    uint32_t size;
    memcpy(&size, p + 4, 4);
    return { word, size, 8 };
}

// Packed field values.
enum dbValueType : int {
    dbObjectRef = 0, dbArrayRef = 1, dbIndexRef = 2, dbBoolean = 3, dbInt32 = 4, dbDate = 5,
    dbDouble = 6, dbString = 7, dbArray = 8, dbMap = 9, dbInt64 = 10, dbBytes = 11
};

// Bytes a value takes when packed; 0 for codes above 11, which are never written.
// For codes 8 and 9 `length` is the element or pair count.
size_t dbPackedSize(int type, size_t length);
// Packs one value (pointer conventions: a u32 identifier for codes 0-2, one byte
// for 3, 4 or 8 bytes for scalars, `length` bytes for 7 and 11, nothing for
// 8 and 9) into out, which holds dbPackedSize bytes; returns the bytes written.
size_t dbPackValue(uint8_t* out, int type, const void* value, size_t length);

// The short form of an integer-like value (codes 0-2, 4, 5, 10) in compact
// files: the type byte's high four bits hold 1 + the count of payload bytes
// that follow, little-endian, fewer than the full width; the signed codes are
// zigzag-encoded (0, -1, 1, -2 ... as 0, 1, 2, 3 ...). Writes it to out (9
// bytes, all written) and returns its length, or 0 when the value has no
// shorter form or the code has none.
size_t dbPackShortValue(uint8_t* out, int type, const void* value);

// One value read back from a packed record.
struct dbValue {
    int type = -1;
    const uint8_t* data = nullptr; // the scalar slot or the bytes inside the record
    uint32_t length = 0;           // bytes for 7 and 11, elements or pairs for 8 and 9
    alignas(8) uint8_t slot[8] = {}; // callers read it as the scalar type
};
// Reads the value at p; returns the position after it, or null when the value
// runs past end. Codes 12-15 are read as one byte without payload. compact:
// short forms are read too (a compact file).
const uint8_t* dbUnpackValue(const uint8_t* p, const uint8_t* end, dbValue& out, bool compact = false);

// The content of a type-7 value: a leading 0, 1 or 2 marks bytes, UTF-8 or
// UTF-16LE; anything else is UTF-8 from the first byte on.
enum class dbStringEncoding { bytes, utf8, utf16le };
struct dbStringContent {
    dbStringEncoding encoding;
    const uint8_t* data;
    size_t length; // in bytes
};
dbStringContent dbStringOf(const uint8_t* data, size_t length);

// Dates are 100-nanosecond ticks since 1601-01-01 00:00 UTC.
const int64_t dbUnixEpochTicks = 116444736000000000LL;
inline int64_t dbTicksFromUnixMilliseconds(int64_t ms) { return dbUnixEpochTicks + ms * 10000; }
inline int64_t dbUnixMillisecondsFromTicks(int64_t ticks) { return (ticks - dbUnixEpochTicks) / 10000; }
