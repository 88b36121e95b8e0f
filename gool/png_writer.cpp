/*
 * Encodes an image as a PNG byte stream whose pixel data is stored, not compressed. The write
 * method asks the image for a bitmap at its own size, lays the pixels out as filtered rows in a
 * scratch buffer, wraps them in a zlib stream and appends the signature and chunks to out. Nothing
 * reaches out until every row has been copied, so a return of 0 leaves it unchanged.
 */
#include <algorithm>
#include "gool/bitmap.h"
#include "gool/image_writer.h"
#include "gool/pixels.h"
#include "tool/checksums.h"

namespace gool {

namespace {
void put_u32(tool::array<unsigned char>& a, uint32_t v) {
    // PNG integers and the Adler checksum go out high byte first: 258 becomes 0, 0, 1, 2.
    unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v};
    a.push(b, 4);
}

// Length, type, data and the CRC over type and data.
void put_chunk(tool::array<unsigned char>& out, const char type[4], tool::bytes data) {
    put_u32(out, uint32_t(data.length));
    // Taken after the length is written, because the CRC must cover the type and data but not the
    // length.
    int from = out.size();
    out.push(reinterpret_cast<const unsigned char*>(type), 4);
    out.push(data);
    put_u32(out, tool::crc32(out.sub(from, out.size())));
}

uint32_t adler32(tool::bytes data) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        // Reducing both sums at each byte keeps them below 65521, so neither can overflow and b
        // fits the upper 16 bits of the result.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A zlib stream of stored (uncompressed) deflate blocks.
void put_zlib_stored(tool::array<unsigned char>& out, tool::bytes raw) {
    static const unsigned char header[2] = {0x78, 0x01};
    out.push(header, 2);
    size_t at = 0;
    // The body runs once even for empty input, because the stream needs a block marked as last.
    do {
        // A stored block holds its length in 16 bits, so 70000 bytes are split into blocks of
        // 65535 and 4465.
        size_t n = std::min<size_t>(raw.length - at, 0xFFFF);
        bool last = at + n == raw.length;
        unsigned char block[5] = {(unsigned char)(last ? 1 : 0), (unsigned char)n, (unsigned char)(n >> 8),
                                  (unsigned char)~n, (unsigned char)(~n >> 8)};
        out.push(block, 5);
        out.push(raw.start + at, n);
        at += n;
    } while (at < raw.length);
    put_u32(out, adler32(raw));
}
} // namespace

size_t png_writer::write(image* img, int quality) {
    if (!img || !img->is_valid()) return 0;
    tool::handle<bitmap> bm = img->get_bitmap(nullptr, img->dim());
    if (!bm || !bm->is_bitmap() || !bm->is_valid()) return 0;
    sizei size = bm->dim();

    // Filter byte 0 ("none"), then R, G, B, A of each pixel, for every row.
    tool::array<unsigned char> raw;
    // One filter byte and four per pixel: a row 10 pixels wide takes 41 bytes.
    size_t row_bytes = 1 + size_t(size.x) * 4;
    raw.size((long long)(row_bytes * size_t(size.y)));
    for (int y = 0; y < size.y; ++y) {
        tool::slice<argb> line = bm->row(y);
        if (line.length != size_t(size.x)) return 0;
        unsigned char* d = raw.head() + size_t(y) * row_bytes;
        *d++ = 0;
        for (argb p : line) d = put_rgba(p, d);
    }

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.push(signature, 8);
    tool::array<unsigned char> ihdr;
    put_u32(ihdr, uint32_t(size.x));
    put_u32(ihdr, uint32_t(size.y));
    static const unsigned char rest[5] = {8, 6, 0, 0, 0}; // 8 bits, RGBA, deflate, adaptive filters, no interlace
    ihdr.push(rest, 5);
    put_chunk(out, "IHDR", ihdr.items());
    tool::array<unsigned char> idat;
    put_zlib_stored(idat, raw.items());
    put_chunk(out, "IDAT", idat.items());
    put_chunk(out, "IEND", tool::bytes());
    return size_t(out.size());
}

} // namespace gool
