#pragma once
// Builders of small encoded images for the codec tests: GIF files written
// code by code, EXIF blocks and JPEG marker segments.
#include <cstdint>
#include <string>
#include <vector>

namespace test {

using byte_vector = std::vector<unsigned char>;

inline void put16le(byte_vector& o, unsigned v) { o.insert(o.end(), {(unsigned char)v, (unsigned char)(v >> 8)}); }
inline void put_text(byte_vector& o, const char* s) { o.insert(o.end(), s, s + std::char_traits<char>::length(s)); }

// A GIF written piece by piece. Frames are LZW-coded with literal codes only,
// a clear code often enough that the code size never grows.
struct gif_builder {
    byte_vector out;

    // Header and screen; `global_bits` n > 0 adds a table of 2^n colours
    // (entry i = {i, 2i, 3i}), 0 leaves it out (size bits then 7).
    gif_builder(int w, int h, int global_bits) {
        put_text(out, "GIF89a");
        put16le(out, unsigned(w));
        put16le(out, unsigned(h));
        out.push_back(global_bits > 0 ? (unsigned char)(0x80 | (global_bits - 1)) : 7);
        out.push_back(0);
        out.push_back(0);
        for (int i = 0; global_bits > 0 && i < (1 << global_bits); ++i)
            out.insert(out.end(), {(unsigned char)i, (unsigned char)(2 * i), (unsigned char)(3 * i)});
    }
    gif_builder& loop(unsigned count) {
        out.insert(out.end(), {0x21, 0xFF, 11});
        put_text(out, "NETSCAPE2.0");
        out.insert(out.end(), {3, 1});
        put16le(out, count);
        out.push_back(0);
        return *this;
    }
    gif_builder& control(unsigned delay, int transparent = -1, unsigned disposal = 0) {
        out.insert(out.end(), {0x21, 0xF9, 4, (unsigned char)(disposal << 2 | (transparent >= 0 ? 1 : 0))});
        put16le(out, delay);
        out.push_back((unsigned char)(transparent >= 0 ? transparent : 0));
        out.push_back(0);
        return *this;
    }
    // `rows` top-down; an interlaced frame is written in pass order.
    gif_builder& frame(int left, int top, int w, int h, const std::vector<int>& rows, int min_code_size = 8,
                       bool interlaced = false) {
        out.push_back(0x2C);
        put16le(out, unsigned(left));
        put16le(out, unsigned(top));
        put16le(out, unsigned(w));
        put16le(out, unsigned(h));
        out.push_back(interlaced ? 0x40 : 0);
        std::vector<int> order;
        if (!interlaced) {
            order = rows;
        } else {
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = start[p]; y < h; y += step[p])
                    order.insert(order.end(), rows.begin() + y * w, rows.begin() + (y + 1) * w);
        }
        out.push_back((unsigned char)min_code_size);
        lzw(order, min_code_size);
        return *this;
    }
    gif_builder& trailer() {
        out.push_back(0x3B);
        return *this;
    }

    void lzw(const std::vector<int>& indices, int m) {
        int clear = 1 << m, size = m + 1, per_clear = (1 << m) - 2;
        byte_vector bytes;
        unsigned long acc = 0;
        int bits = 0;
        auto code = [&](int c) {
            acc |= (unsigned long)c << bits;
            bits += size;
            while (bits >= 8) {
                bytes.push_back((unsigned char)acc);
                acc >>= 8;
                bits -= 8;
            }
        };
        for (size_t i = 0; i < indices.size(); ++i) {
            if (i % size_t(per_clear < 1 ? 1 : per_clear) == 0) code(clear);
            code(indices[i]);
        }
        code(clear + 1);
        if (bits) bytes.push_back((unsigned char)acc);
        for (size_t at = 0; at < bytes.size(); at += 255) {
            size_t n = bytes.size() - at < 255 ? bytes.size() - at : 255;
            out.push_back((unsigned char)n);
            out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + n));
        }
        out.push_back(0);
    }
};

// An EXIF block (the APP1 content after its length): "Exif\0\0", a TIFF
// header with the given first-directory offset and one directory of the
// given entries {tag, format, count, value (4 bytes, file order)}.
struct exif_entry {
    unsigned tag, format, count;
    uint32_t value;
};

inline byte_vector exif_block(bool big_endian, const std::vector<exif_entry>& entries, uint32_t first = 8) {
    byte_vector o;
    put_text(o, "Exif");
    o.insert(o.end(), {0, 0});
    auto u16 = [&](unsigned v) {
        if (big_endian) o.insert(o.end(), {(unsigned char)(v >> 8), (unsigned char)v});
        else o.insert(o.end(), {(unsigned char)v, (unsigned char)(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
        if (big_endian) u16(v >> 16), u16(v & 0xFFFF);
        else u16(v & 0xFFFF), u16(v >> 16);
    };
    put_text(o, big_endian ? "MM" : "II");
    u16(42);
    u32(first);
    while (o.size() < 6 + first) o.push_back(0);
    u16(unsigned(entries.size()));
    for (const exif_entry& e : entries) {
        u16(e.tag);
        u16(e.format);
        u32(e.count);
        if (e.format == 3 && e.count == 1) u16(e.value), u16(0); // a short sits in the first two bytes
        else u32(e.value);
    }
    u32(0);
    return o;
}

// A marker segment: FF, marker, big-endian length (content + 2), content.
inline byte_vector segment(unsigned char marker, const byte_vector& content) {
    byte_vector o{0xFF, marker, (unsigned char)((content.size() + 2) >> 8), (unsigned char)(content.size() + 2)};
    o.insert(o.end(), content.begin(), content.end());
    return o;
}

// A JPEG file with the segment inserted right after its start marker.
inline byte_vector with_segment(const byte_vector& jpeg, const byte_vector& seg) {
    byte_vector o(jpeg.begin(), jpeg.begin() + 2);
    o.insert(o.end(), seg.begin(), seg.end());
    o.insert(o.end(), jpeg.begin() + 2, jpeg.end());
    return o;
}

} // namespace test
