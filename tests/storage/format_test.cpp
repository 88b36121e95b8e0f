/*
 * Pins down the bytes of the storage format: packed values, string marks, the file header and the
 * layout of a new file. Expected bytes are written out by hand, so a change to the format fails
 * here even when packing and unpacking still agree with each other. A value starts with one byte
 * that has the type code in its low four bits and, for strings and collections, a short length in
 * its high four. Compact files also use the high bits to shorten integers.
 */
#include "storage/format.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> pack(int type, const void* value, size_t length)
{
    // The buffer has exactly the size that dbPackedSize predicts, and the check below holds
    // dbPackValue to the same count.
    std::vector<uint8_t> out(dbPackedSize(type, length));
    size_t n = dbPackValue(out.data(), type, value, length);
    EXPECT_EQ(n, out.size());
    return out;
}

std::vector<uint8_t> bytes(std::initializer_list<int> list) { return std::vector<uint8_t>(list.begin(), list.end()); }

TEST(StorageFormat, PacksValuesByteExact)
{
    // High bits of 0 mean that a four-byte length follows, so an empty string takes five bytes
    // rather than one.
    EXPECT_EQ(pack(dbString, "", 0), bytes({ 0x07, 0, 0, 0, 0 }));
    // 0x37 is length 3 in the high bits and the string code 7 in the low ones.
    EXPECT_EQ(pack(dbString, "abc", 3), bytes({ 0x37, 'a', 'b', 'c' }));
    std::string s15(15, 'x'), s16(16, 'y');
    auto p15 = pack(dbString, s15.data(), 15);
    EXPECT_EQ(p15.size(), 16u);
    EXPECT_EQ(p15[0], 0xF7);
    auto p16 = pack(dbString, s16.data(), 16);
    // Length 16 no longer fits in four bits: 1 byte of code, 4 of length and 16 of text make 21.
    EXPECT_EQ(p16.size(), 21u);
    EXPECT_EQ(std::vector<uint8_t>(p16.begin(), p16.begin() + 5), bytes({ 0x07, 0x10, 0, 0, 0 }));
    EXPECT_EQ(pack(dbArray, nullptr, 0), bytes({ 0x08, 0, 0, 0, 0 }));
    // For a map the length counts entries, and only the header is packed; the keys and values
    // follow as values of their own.
    EXPECT_EQ(pack(dbMap, nullptr, 1), bytes({ 0x19 }));
    EXPECT_EQ(pack(dbBytes, "\1\2", 2), bytes({ 0x2B, 1, 2 }));
    uint8_t yes = 1;
    EXPECT_EQ(pack(dbBoolean, &yes, 0), bytes({ 0x03, 0x01 }));
    int32_t i = -2;
    EXPECT_EQ(pack(dbInt32, &i, 0), bytes({ 0x04, 0xFE, 0xFF, 0xFF, 0xFF }));
    uint32_t ref = 4100;
    // 4100 is 0x1004, stored with the lowest byte first.
    EXPECT_EQ(pack(dbObjectRef, &ref, 0), bytes({ 0x00, 0x04, 0x10, 0, 0 }));
    double d = 1.5;
    int64_t big = 1;
    EXPECT_EQ(pack(dbDouble, &d, 0).size(), 9u);
    EXPECT_EQ(pack(dbInt64, &big, 0).size(), 9u);
    int64_t epoch = dbTicksFromUnixMilliseconds(0);
    EXPECT_EQ(epoch, 116444736000000000LL);
    auto date = pack(dbDate, &epoch, 0);
    ASSERT_EQ(date.size(), 9u);
    int64_t back;
    memcpy(&back, date.data() + 1, 8);
    EXPECT_EQ(back, 116444736000000000LL);
    EXPECT_EQ(dbPackedSize(12, 0), 0u); // never written
}

TEST(StorageFormat, UnpacksWhatWasPackedAndStepsOverUnknownCodes)
{
    // A map of one entry ("k" -> 7), a 16-byte string, a code-13 byte, a double.
    std::vector<uint8_t> rec = pack(dbMap, nullptr, 1);
    auto add = [&](std::vector<uint8_t> v) { rec.insert(rec.end(), v.begin(), v.end()); };
    int32_t seven = 7;
    double half = 0.5;
    std::string s16(16, 'q');
    add(pack(dbString, "k", 1));
    add(pack(dbInt32, &seven, 0));
    add(pack(dbString, s16.data(), 16));
    // 0x2D has code 13 in its low bits. The reader must step over this single byte and report
    // length 0, not the 2 in the high bits.
    rec.push_back(0x2D);
    add(pack(dbDouble, &half, 0));

    const uint8_t* p = rec.data();
    const uint8_t* end = rec.data() + rec.size();
    dbValue v;
    static const struct { int type; uint32_t length; } expected[] = {
        { dbMap, 1 }, { dbString, 1 }, { dbInt32, 0 }, { dbString, 16 }, { 13, 0 }, { dbDouble, 0 },
    };
    for (auto& e : expected) {
        p = dbUnpackValue(p, end, v);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(v.type, e.type);
        EXPECT_EQ(v.length, e.length);
    }
    // Ending exactly at the end shows that every step had the right width; one wrong step would
    // also have spoiled the types after it.
    EXPECT_EQ(p, end);
    double got;
    memcpy(&got, v.data, 8);
    EXPECT_EQ(got, 0.5);
    // A value running past the end of the record is refused.
    std::vector<uint8_t> cut(rec.begin(), rec.begin() + 6);
    p = cut.data();
    p = dbUnpackValue(p, cut.data() + cut.size(), v); // map header
    p = dbUnpackValue(p, cut.data() + cut.size(), v); // "k"
    EXPECT_EQ(dbUnpackValue(p, cut.data() + cut.size(), v), nullptr);
}

TEST(StorageFormat, StringEncodingMarks)
{
    // Lengths are given apart from the text because the marks and contents include zero bytes. A
    // first byte of 0, 1 or 2 names the encoding and is not counted as content; text without a
    // mark is UTF-8 as a whole.
    static const struct { const char* in; size_t length; dbStringEncoding encoding; size_t content; } cases[] = {
        { "\0ab", 3, dbStringEncoding::bytes, 2 },
        { "\1ab", 3, dbStringEncoding::utf8, 2 },
        { "\2a\0", 3, dbStringEncoding::utf16le, 2 },
        { "abc", 3, dbStringEncoding::utf8, 3 },
        { "", 0, dbStringEncoding::utf8, 0 },
    };
    for (auto& c : cases) {
        dbStringContent s = dbStringOf(reinterpret_cast<const uint8_t*>(c.in), c.length);
        EXPECT_EQ(s.encoding, c.encoding) << c.length;
        EXPECT_EQ(s.length, c.content);
    }
}

TEST(StorageFormat, HeaderValidity)
{
    dbHeader h {};
    h.initialized = 1;
    dbNewFileLayout g = dbNewFileGeometry(10240);
    // Both roots start out valid. Each check below then spoils one field and restores it, so a
    // refusal can only come from that field.
    for (dbRoot& r : h.root)
        r = { g.size, g.indexA, g.indexB, g.indexSize, g.indexSize, 4099, 0, 4, 0, 0 };
    EXPECT_TRUE(h.isValid());
    h.root[0].indexUsed = 4098;
    EXPECT_FALSE(h.isValid());
    h.root[0].indexUsed = 4099;
    h.dirty = 2;
    EXPECT_FALSE(h.isValid());
    h.dirty = 0;
    h.curr = 2;
    EXPECT_FALSE(h.isValid());
    // In both root checks curr has the number of the spoiled root: 0 with root[0] above, 1 with
    // root[1] here.
    h.curr = 1;
    h.root[1].bitmapEnd = 3;
    EXPECT_FALSE(h.isValid());
    h.root[1].bitmapEnd = 4;
    // A compact file says 2 and carries its mark; the mark alone changes nothing.
    h.format = dbFormatCompact;
    EXPECT_TRUE(h.isValid());
    EXPECT_FALSE(h.isCompact());
    h.initialized = 2;
    EXPECT_TRUE(h.isValid());
    EXPECT_TRUE(h.isCompact());
    // Value 2 without the mark is refused, so the two fields have to agree in a compact file.
    h.format = 0;
    EXPECT_FALSE(h.isValid());
}

TEST(StorageFormat, ShortFormsOfIntegersInCompactFiles)
{
    // value as the code's full width; an empty row: no short form, the full one is written
    static const struct {
        int type;
        int64_t value;
        std::vector<uint8_t> packed;
    } cases[] = {
        { dbInt32, 0, { 0x14 } },
        { dbInt32, -1, { 0x24, 0x01 } },
        { dbInt32, 64, { 0x24, 0x80 } },
        { dbInt32, 100000, { 0x44, 0x40, 0x0D, 0x03 } },
        { dbInt32, -8388608, { 0x44, 0xFF, 0xFF, 0xFF } },
        { dbInt32, 8388608, {} },
        { dbInt32, INT32_MIN, {} },
        { dbObjectRef, 0, { 0x10 } },
        { dbIndexRef, 0xFFFFFF, { 0x42, 0xFF, 0xFF, 0xFF } },
        { dbArrayRef, 0x80000000, {} },
        { dbInt64, -(int64_t(1) << 40), { 0x7A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 } },
        { dbDate, int64_t(1) << 54, { 0x85, 0, 0, 0, 0, 0, 0, 0x80 } },
        { dbDate, int64_t(1) << 55, {} },
        { dbInt64, INT64_MIN, {} },
        { dbDouble, 0, {} },
        { dbBoolean, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.value));
        int32_t narrow = int32_t(c.value);
        // The packer reads as many bytes as the type is wide, so 32-bit codes get a pointer to a
        // 32-bit copy.
        const void* value = c.type == dbInt64 || c.type == dbDate || c.type == dbDouble ? static_cast<const void*>(&c.value) : &narrow;
        uint8_t out[9] = {};
        size_t n = dbPackShortValue(out, c.type, value);
        ASSERT_EQ(std::vector<uint8_t>(out, out + n), c.packed);
        if (n == 0)
            continue;
        dbValue v;
        EXPECT_EQ(dbUnpackValue(out, out + n, v, true), out + n);
        EXPECT_EQ(v.type, c.type);
        int64_t back = 0;
        memcpy(&back, v.slot, c.type == dbInt64 || c.type == dbDate ? 8 : 4);
        // Only the low four bytes of back are filled for 32-bit codes, so -1 comes back as
        // 0xFFFFFFFF and is compared unsigned.
        EXPECT_EQ(back, c.type == dbInt64 || c.type == dbDate ? c.value : int64_t(uint32_t(narrow)));
        EXPECT_EQ(dbUnpackValue(out, out + n - 1, v, true), nullptr); // cut short
    }
}

TEST(StorageFormat, NewFileGeometry)
{
    dbNewFileLayout g = dbNewFileGeometry(10240);
    EXPECT_EQ(g.indexSize, 10240u);
    EXPECT_EQ(g.bitmapPages, 1u);
    // An index entry takes 4 bytes, so each of the two indexes fills 40960 bytes: 4096 + 40960 =
    // 45056, and 45056 + 40960 = 86016 for the bitmap. One bitmap page of 4096 bytes ends the file
    // at 90112.
    EXPECT_EQ(g.indexA, 4096u);
    EXPECT_EQ(g.indexB, 45056u);
    EXPECT_EQ(g.bitmap, 86016u);
    EXPECT_EQ(g.size, 90112u);
    // A page holds 1024 entries, so 4099 is rounded up to five pages, 5120 entries.
    EXPECT_EQ(dbNewFileGeometry(10).indexSize, 5120u); // at least 4099, whole index pages
}

} // namespace
