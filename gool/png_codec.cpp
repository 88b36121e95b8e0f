// PNG through libpng: the still and animated reader and the writer.
//
// Debian's libpng has no animated-PNG extension, so an animated file is split
// here: the chunk walker rebuilds every frame as a small still PNG (the
// frame's own IHDR, the chunks the frames share, IDAT from the frame's data)
// and plain libpng decodes each one.
//
// note: libpng reports errors by longjmp. The functions that call setjmp keep
// every C++ object they own in a record of their caller, so nothing with a
// destructor lives in a frame that a longjmp skips, and callbacks never let a
// C++ exception into libpng.
#include <png.h>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "gool/image_reader.h"
#include "gool/image_writer.h"
#include "gool/pixels.h"
#include "tool/checksums.h"
#include "tool/debug.h"

namespace gool {

namespace {

const unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
unsigned be16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

void read_from_slice(png_structp png, png_bytep out, size_t n) {
    auto* in = static_cast<tool::bytes*>(png_get_io_ptr(png));
    if (in->length < n) png_error(png, "PNG read error");
    std::memcpy(out, in->start, n);
    in->prune(n);
}

// What one libpng decode owns, kept outside the function that calls setjmp.
struct png_decode {
    tool::bytes in;
    tool::handle<bitmap> result;
    std::vector<png_bytep> rows;
};

// The store starts clear, whose pages cost nothing until a row lands in
// them: a stream that fails early has not paid for the declared size. Every
// row is written whole (alpha 255 filled in for opaque types), so the
// bitmap becomes opaque once decoding ends.
bool make_target(png_decode& job, sizei size) {
    try {
        job.result = new bitmap(size, true);
        if (!job.result->is_valid()) return false;
        job.rows.resize(size_t(size.y));
        for (int y = 0; y < size.y; ++y) job.rows[size_t(y)] = reinterpret_cast<png_bytep>(job.result->row_pixels(y));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Decodes one complete PNG stream into a premultiplied bitmap (job.result);
// false on any libpng error or a size above the bitmap cap.
bool decode_png_stream(png_decode& job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job.in, read_from_slice);
    png_set_user_limits(png, bitmap::max_side, bitmap::max_side);
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    // Deflate makes at most 1032 bytes of each byte, and a byte holds at
    // most 8 pixels (one bit each): the rest of the stream bounds the size.
    if (!data_can_hold(w, h, job.in.length, 1032 * 8)) png_error(png, "image too large");
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    bool alpha = (type & PNG_COLOR_MASK_ALPHA) || trns;

    png_set_bgr(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (depth < 8) png_set_packing(png);
    double file_gamma = 0;
    png_set_gamma(png, 2.2, png_get_gAMA(png, info, &file_gamma) ? file_gamma : 0.45455);
    // Three channels get a fourth of 255, so every row lands in the bitmap as it is.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected channel count");

    if (!make_target(job, sizei(int(w), int(h)))) png_error(png, "out of memory");
    png_read_image(png, job.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    job.result->set_transparent(alpha);
    return true;
}

tool::handle<bitmap> decode_png(tool::bytes in) {
    png_decode job;
    job.in = in;
    if (!decode_png_stream(job)) return {};
    if (job.result->is_transparent()) premultiply_pixels(job.result);
    job.result->touch();
    return job.result;
}

struct png_chunk {
    const char* type; // four letters
    tool::bytes data;
    bool is(const char* t) const { return std::memcmp(type, t, 4) == 0; }
};

// The chunks after the signature, in order; stops at a chunk cut short.
std::vector<png_chunk> walk_chunks(tool::bytes file) {
    std::vector<png_chunk> chunks;
    size_t at = 8;
    while (at + 12 <= file.length) {
        uint32_t n = be32(file.start + at);
        if (n > 0x7FFFFFFF || n > file.length - at - 12) break;
        chunks.push_back({reinterpret_cast<const char*>(file.start + at + 4), tool::bytes(file.start + at + 8, n)});
        at += 12 + size_t(n);
        if (chunks.back().is("IEND")) break;
    }
    return chunks;
}

void put_u32(std::vector<unsigned char>& out, uint32_t v) {
    out.insert(out.end(), {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v});
}

void put_chunk(std::vector<unsigned char>& out, const char* type, tool::bytes data) {
    put_u32(out, uint32_t(data.length));
    size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, tool::crc32(tool::bytes(out.data() + from, out.size() - from)));
}

struct apng_frame {
    uint32_t width, height, x, y;
    unsigned delay_num, delay_den;
    unsigned dispose, blend;
    std::vector<tool::bytes> data; // zlib stream pieces, in order
};

// Milliseconds: num/den seconds, den 0 meaning hundredths; never 0.
uint32_t apng_delay(unsigned num, unsigned den) {
    if (num == 0) return 1;
    uint32_t ms = den == 0 ? num * 10 : num * 1000 / den;
    return ms ? ms : 1;
}

// Chunks every frame's stream needs besides its own IHDR and data.
bool is_shared_chunk(const png_chunk& c) {
    for (const char* t : {"PLTE", "tRNS", "gAMA", "sRGB", "cHRM", "iCCP", "sBIT"})
        if (c.is(t)) return true;
    return false;
}

// An animated file as an animated image; a file without any frame control
// reads as its still default image.
tool::handle<image> decode_apng(tool::bytes file, const std::vector<png_chunk>& chunks, const png_chunk& ihdr,
                                const png_chunk& actl) {
    uint32_t plays = be32(actl.data.start + 4);
    uint32_t image_w = be32(ihdr.data.start), image_h = be32(ihdr.data.start + 4);
    if (!bitmap::is_acceptable_size(image_w, image_h)) return {};

    std::vector<const png_chunk*> shared;
    std::vector<apng_frame> frames;
    bool seen_idat = false;
    for (const png_chunk& c : chunks) {
        if (c.is("fcTL")) {
            if (c.data.length < 26) return {};
            const unsigned char* d = c.data.start;
            frames.push_back({be32(d + 4), be32(d + 8), be32(d + 12), be32(d + 16), be16(d + 20), be16(d + 22), d[24], d[25], {}});
        } else if (c.is("IDAT")) {
            // The default image is the first frame only when a frame control precedes it.
            if (!frames.empty() && !seen_idat) frames.back().data.push_back(c.data);
            seen_idat = true;
        } else if (c.is("fdAT")) {
            if (!frames.empty() && c.data.length > 4) frames.back().data.push_back(c.data.sub(4));
            seen_idat = true;
        } else if (!seen_idat && is_shared_chunk(c)) {
            shared.push_back(&c);
        }
    }
    uint32_t count = be32(actl.data.start);
    if (frames.size() > count) frames.resize(count);
    if (frames.empty()) return decode_png(file).get();

    tool::handle<animated_image> anim = new animated_image(sizei(int(image_w), int(image_h)),
                                                           int(std::min<uint32_t>(plays, 0x7FFFFFFF)));
    uint32_t prev_disposal = 0;
    std::vector<unsigned char> stream;
    for (const apng_frame& f : frames) {
        uint32_t w = f.width, h = f.height;
        if (w < 1 || h < 1) w = image_w, h = image_h;
        if (!bitmap::is_acceptable_size(w, h) || f.x > uint32_t(bitmap::max_side) || f.y > uint32_t(bitmap::max_side))
            return {};
        stream.assign(png_signature, png_signature + 8);
        // The file's header with the frame's size.
        std::vector<unsigned char> header;
        put_u32(header, w);
        put_u32(header, h);
        header.insert(header.end(), ihdr.data.begin() + 8, ihdr.data.end());
        put_chunk(stream, "IHDR", tool::bytes(header.data(), header.size()));
        for (const png_chunk* c : shared) put_chunk(stream, c->type, c->data);
        for (tool::bytes piece : f.data) put_chunk(stream, "IDAT", piece);
        put_chunk(stream, "IEND", tool::bytes());

        tool::handle<bitmap> b = decode_png(tool::bytes(stream.data(), stream.size()));
        if (!b) return {};
        uint32_t disposal = f.dispose == 1 ? animated_image::DISPOSE_BACKGROUND
                          : f.dispose == 2 ? animated_image::DISPOSE_PREVIOUS
                                           : animated_image::DISPOSE_NONE;
        auto blend = f.blend == 0 ? animated_image::BLEND_SOURCE : animated_image::BLEND_OVER;
        if (!anim->add(b, apng_delay(f.delay_num, f.delay_den), prev_disposal, pointi(int(f.x), int(f.y)), blend)) {
            tool::debug_printf(0, 1, "animated PNG refused: its frames hold too many pixels\n");
            return {};
        }
        prev_disposal = disposal;
    }
    return anim.get();
}

} // namespace

tool::handle<image> png_reader::read(html::document* doc) {
    if (data.length <= 8 || std::memcmp(data.start, png_signature, 8) != 0) return {};
    std::vector<png_chunk> chunks = walk_chunks(data);
    if (chunks.empty() || !chunks[0].is("IHDR") || chunks[0].data.length != 13) return {};
    for (const png_chunk& c : chunks) {
        if (c.is("IDAT")) break;
        if (c.is("acTL") && c.data.length == 8) return decode_apng(data, chunks, chunks[0], c);
    }
    return decode_png(data).get();
}

namespace {

// What one libpng encode owns, kept outside the function that calls setjmp.
struct png_encode {
    tool::array<unsigned char>* out = nullptr;
    std::vector<argb> pixels; // un-premultiplied, rows top-down
    std::vector<png_bytep> rows;
    sizei size;
};

void write_to_array(png_structp png, png_bytep data, size_t n) {
    auto* job = static_cast<png_encode*>(png_get_io_ptr(png));
    try {
        job->out->push(data, n);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flush_nothing(png_structp) {}

bool encode_png_stream(png_encode& job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &job, write_to_array, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(job.size.x), png_uint_32(job.size.y), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, job.rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

size_t png_writer::write(image* img, int quality) {
    if (!img || !img->is_valid()) return 0;
    tool::handle<bitmap> bm = img->get_bitmap(nullptr, img->dim());
    if (!bm || !bm->is_bitmap() || !bm->is_valid()) return 0;
    png_encode job;
    job.out = &out;
    job.size = bm->dim();
    if (!unpremultiplied_pixels(bm, job.pixels)) return 0;
    try {
        job.rows.resize(size_t(job.size.y));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int y = 0; y < job.size.y; ++y) // words are bytes B, G, R, A
        job.rows[size_t(y)] = reinterpret_cast<png_bytep>(job.pixels.data() + size_t(y) * size_t(job.size.x));
    if (!encode_png_stream(job)) return 0;
    return size_t(out.size());
}

} // namespace gool
