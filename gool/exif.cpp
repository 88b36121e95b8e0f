/*
 * Finds the orientation by narrowing byte ranges step by step. get_orientation consumes the
 * caller's slice as it moves from marker to marker and hands each APP1 segment that starts with
 * "Exif" to process_EXIF, which settles the byte order and the first directory's offset.
 * process_EXIF_dir then walks the directories recursively, with offsets counted from the TIFF
 * header. The tag count and the directory budget are shared by pointer through one block's
 * recursion.
 */
#include "gool/exif.h"
#include <cstring>

namespace gool {

namespace {
constexpr int bytes_per_format[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr unsigned tag_orientation = 0x0112;
constexpr unsigned tag_exif_dir = 0x8769;
constexpr unsigned tag_interop_dir = 0xA005;
constexpr int max_depth = 5;
} // namespace

unsigned char read_byte(tool::slice<unsigned char>& data) {
    if (data.is_empty()) return 0;
    unsigned char b = data[0];
    data.prune(1);
    return b;
}

unsigned Get16u(const void* p, bool big_endian) {
    auto* b = static_cast<const unsigned char*>(p);
    return big_endian ? unsigned(b[0]) << 8 | b[1] : unsigned(b[1]) << 8 | b[0];
}

unsigned Get32u(const void* p, bool big_endian) {
    auto* b = static_cast<const unsigned char*>(p);
    if (big_endian) return unsigned(b[0]) << 24 | unsigned(b[1]) << 16 | unsigned(b[2]) << 8 | b[3];
    return unsigned(b[3]) << 24 | unsigned(b[2]) << 16 | unsigned(b[1]) << 8 | b[0];
}

int Get32s(const void* p, bool big_endian) { return int(Get32u(p, big_endian)); }

double ConvertAnyFormat(const void* value, int format, bool big_endian) {
    auto* b = static_cast<const unsigned char*>(value);
    switch (format) {
    case 1: return b[0];
    case 3: return Get16u(b, big_endian);
    case 4: return Get32u(b, big_endian);
    case 5:
    case 10: {
        int num = Get32s(b, big_endian), den = Get32s(b + 4, big_endian);
        return den == 0 ? 0.0 : double(num) / double(den);
    }
    case 6: return (signed char)b[0];
    case 8: return (int16_t)Get16u(b, big_endian);
    case 9: return Get32s(b, big_endian);
    case 11: {
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
    case 12: {
        double d;
        std::memcpy(&d, b, 8);
        return d;
    }
    // 100 lies outside 0 to 8, so process_EXIF_dir stores orientation 0 for such a format.
    default: return 100;
    }
}

bool exif::get_orientation(tool::slice<unsigned char>& data, int& orientation) {
    orientation = 0;
    if (data.length < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
    data.prune(2);
    unsigned prev = 0;
    while (!data.is_empty()) {
        unsigned b = read_byte(data);
        // A marker code is the first byte other than FF after an FF: in FF FF E1 the second FF is
        // fill and E1 is the code.
        if (prev != 0xFF || b == 0xFF) {
            prev = b;
            continue;
        }
        unsigned hi = read_byte(data), lo = read_byte(data);
        unsigned length = hi << 8 | lo;
        // The length counts its own two bytes, so 00 10 leaves 14 bytes of content; below 2 the
        // subtraction would wrap.
        if (length < 2) return false;
        if (data.length < length - 2) return false;
        tool::slice<unsigned char> content = data.sub(0, length - 2);
        data.prune(length - 2);
        // prev is still FF here and would turn the byte after the segment into a marker code.
        prev = 0;
        switch (b) {
        case 0xD9: return false; // end of image before any scan
        case 0xDA: return true;
        case 0xE1:
            if (content.length >= 4 && std::memcmp(content.start, "Exif", 4) == 0)
                process_EXIF(content, int(length), &orientation);
            break;
        default: break;
        }
    }
    return false;
}

bool exif::process_EXIF(tool::slice<unsigned char> block, int segment_length, int* orientation) {
    // "Exif", two bytes, then the TIFF header: byte order, 42, first-directory offset.
    if (block.length < 14) return false;
    bool big_endian = !(block[6] == 'I' && block[7] == 'I');
    unsigned long long first = Get32u(block.start + 10, big_endian);
    long long seg = segment_length;
    // Signed 64-bit arithmetic keeps seg - 16 from wrapping for short segments. With seg 100,
    // offsets up to 84 pass; 8 to 16 pass for any seg.
    bool accepted = (first >= 8 && first <= 16) || (long long)first <= seg - 16;
    if (!accepted) return false;
    const unsigned char* tiff = block.start + 6;
    // The directories' own length: what the segment declares, never more than it holds.
    size_t length = block.length - 6;
    if (seg - 8 >= 0 && (unsigned long long)(seg - 8) < length) length = size_t(seg - 8);
    // An offset of 8 to 16 is accepted whatever the length, so it can still lie past the end.
    if (first >= length) return true;
    int count = 0, dirs_left = max_directories;
    process_EXIF_dir(tiff + first, tiff, length, 0, big_endian, &count, orientation, &dirs_left);
    return true;
}

void exif::process_EXIF_dir(const unsigned char* dir, const unsigned char* base, size_t length, int depth,
                            bool big_endian, int* count, int* orientation, int* dirs_left) {
    if (depth >= max_depth || *dirs_left <= 0) return;
    // Depth alone would not bound the work well, as one directory can link to many; this shared
    // budget does.
    --*dirs_left;
    unsigned long long at = (unsigned long long)(dir - base);
    if (at + 2 > length) return;
    unsigned entries = Get16u(dir, big_endian);
    for (unsigned i = 0; i < entries; ++i) {
        unsigned long long entry_at = at + 2 + 12ULL * i;
        if (entry_at + 12 > length) break; // this and every later entry lie outside
        const unsigned char* entry = base + entry_at;
        unsigned tag = Get16u(entry, big_endian);
        unsigned format = Get16u(entry + 2, big_endian);
        unsigned long long components = Get32u(entry + 4, big_endian);
        // The format check also guards the table index below, and the component limit keeps
        // byte_count at 524288 or less.
        if (format > 12 || components > 0x10000) continue;
        unsigned long long byte_count = components * bytes_per_format[format];
        if (byte_count < (unsigned long long)bytes_per_format[format]) continue; // no components: no value
        const unsigned char* value = entry + 8;
        // Up to four bytes sit in the entry itself; longer values are reached by offset. One
        // format 3 component takes 2 bytes and stays inline, three take 6 and do not.
        if (byte_count > 4) {
            unsigned long long off = Get32u(entry + 8, big_endian);
            if (off + byte_count > length) continue;
            value = base + off;
        }
        if (tag == tag_orientation) {
            // The block's first tag settles the result even when its value is out of range; later
            // ones are only counted.
            if (*count == 0) {
                double v = ConvertAnyFormat(value, int(format), big_endian);
                *orientation = v >= 0 && v <= 8 ? int(v) : 0;
            }
            ++*count;
        } else if (tag == tag_exif_dir || tag == tag_interop_dir) {
            unsigned long long sub = Get32u(value, big_endian);
            if (sub < length)
                process_EXIF_dir(base + sub, base, length, depth + 1, big_endian, count, orientation, dirs_left);
        }
    }
}

} // namespace gool
