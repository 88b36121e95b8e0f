#pragma once
// The streaming protocol of the object store: a store handle collects a class
// name, field names and packed values and hands them to
// dbDatabase::storeObject; a load handle reads a record back value by value.
#include "storage/format.h"
#include <cstddef>
#include <cstring>

class dbDatabase;

// Bytes that start in a buffer inside the owner and move to the heap when
// they outgrow it.
template <size_t N> class dbSmallBuffer {
public:
    dbSmallBuffer() = default;
    ~dbSmallBuffer();
    dbSmallBuffer(const dbSmallBuffer&) = delete;
    dbSmallBuffer& operator=(const dbSmallBuffer&) = delete;
    // Room for n more bytes, counted as used.
    uint8_t* grow(size_t n)
    {
        if (n > capacity - used)
            return growHeap(n);
        uint8_t* p = bytes + used;
        used += n;
        return p;
    }
    void shrink(size_t n) { used -= n; } // the last n bytes are not used after all
    void clear() { used = 0; }
    size_t reserved() const { return capacity; }
    uint8_t* data() { return bytes; }
    size_t size() const { return used; }

private:
    uint8_t* growHeap(size_t n);

    uint8_t local[N];
    uint8_t* bytes = local;
    size_t used = 0, capacity = N;
};

struct dbStoreHandle {
    dbStoreHandle(dbDatabase& db, oid_t oid, const char* className, size_t length);
    // Starts another record of the same database, keeping the buffers: one
    // handle serves record after record without an allocation.
    void restart(oid_t oid, const char* className, size_t length);
    // Names with a NUL inside are refused: they would shift every later
    // field name. The refusal is reported and the record is not written.
    void addField(const char* name, size_t length);
    // Appends a packed value. The values most records hold (integers,
    // references, short texts and short array or map headers) are packed
    // here at once; the rest, and every value of a compact file, by
    // addOtherValue.
    void addValue(int type, const void* value, size_t length)
    {
        if (!compact) {
            uint8_t* p;
            switch (type) {
            case dbObjectRef: case dbArrayRef: case dbIndexRef: case dbInt32:
                if (!value)
                    break;
                p = body.grow(5);
                p[0] = uint8_t(type);
                memcpy(p + 1, value, 4);
                return;
            case dbString: case dbBytes:
                if (!value || length - 1 >= 15)
                    break;
                p = body.grow(1 + length);
                p[0] = uint8_t(length << 4 | unsigned(type));
                memcpy(p + 1, value, length);
                return;
            case dbArray: case dbMap:
                if (length - 1 >= 15)
                    break;
                *body.grow(1) = uint8_t(length << 4 | unsigned(type));
                return;
            }
        }
        addOtherValue(type, value, length);
    }
    void addOtherValue(int type, const void* value, size_t length);

    dbDatabase& db;
    oid_t oid;
    bool compact; // the database's file is in the compact format
    bool refused = false;
    dbSmallBuffer<256> text; // class name and field names, each with its NUL
    dbSmallBuffer<128> body; // 8 bytes for the record header, then the values
};

struct dbLoadHandle {
    // Reads the next value; false at the end of the record, or (reported)
    // when the value runs out of the record. Short texts and 4-byte values
    // (integers and references) are read here at once; the rest, and every
    // value of a compact file, by nextOtherValue.
    bool nextValue()
    {
        if (pos < end && !compact) {
            uint8_t head = *pos;
            int type = head & 15;
            size_t left = size_t(end - pos) - 1, n = head >> 4;
            if ((type == dbString || type == dbBytes) && n != 0 && n <= left) {
                value.type = type;
                value.length = uint32_t(n);
                value.data = pos + 1;
                pos += 1 + n;
                return true;
            }
            if ((type == dbInt32 || type <= dbIndexRef) && left >= 4) {
                value.type = type;
                value.length = 0;
                value.data = value.slot;
                uint64_t v = 0;
                memcpy(&v, pos + 1, 4);
                memcpy(value.slot, &v, 8);
                pos += 5;
                return true;
            }
        }
        return nextOtherValue();
    }
    bool nextOtherValue();
    const char* nextFieldName(); // null past the descriptor's last field

    dbDatabase* db;
    bool compact; // the database's file is in the compact format
    const uint8_t* pos;
    const uint8_t* end;
    dbValue value;
    int field = -1;
    int nFields = 0;
    const char* className;   // copies, independent of the database
    const char* nextName;
    const char* textEnd;
    // the descriptor text and the record follow the handle in one allocation
};
