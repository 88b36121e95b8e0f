// JPEG through libjpeg(-turbo): the reader and the writer.
//
// note: libjpeg's fatal errors end in a longjmp back to the function that
// called setjmp; those functions keep their C++ objects in a record of their
// caller, and the destination callback never lets a C++ exception into libjpeg.
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h> // the warning codes
#include <algorithm>
#include <csetjmp>
#include <memory>
#include <new>
#include <vector>
#include "gool/bitmap.h"
#include "gool/image_reader.h"
#include "gool/image_writer.h"
#include "gool/pixels.h"

namespace gool {

namespace {

struct jpeg_failure {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool ended = false; // the data ended before the picture did
};

void on_fatal(j_common_ptr c) { longjmp(reinterpret_cast<jpeg_failure*>(c->err)->jump, 1); }
void on_message(j_common_ptr) {}
// Warnings are dropped; those that say the coded data ran out (the file
// ended, or a marker came before the picture's end) are remembered.
void on_emit(j_common_ptr c, int level) {
    if (level < 0 && (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER))
        reinterpret_cast<jpeg_failure*>(c->err)->ended = true;
}

// libjpeg's error manager with fatal errors jumping back and messages dropped.
jpeg_error_mgr* silent_failure(jpeg_failure& f) {
    jpeg_std_error(&f.mgr);
    f.mgr.error_exit = on_fatal;
    f.mgr.output_message = on_message;
    f.mgr.emit_message = on_emit;
    return &f.mgr;
}

struct jpeg_decode {
    tool::bytes in;
    tool::handle<bitmap> result;
    // Rows of the caller's instead of a new bitmap: a picture of exactly
    // that size only.
    unsigned char* into = nullptr;
    size_t into_stride = 0;
    sizei into_size;
    jpeg_decompress_struct cinfo;
    jpeg_failure err;
};

unsigned char* target_row(jpeg_decode& job, int y) {
    return job.into ? job.into + size_t(y) * job.into_stride : reinterpret_cast<unsigned char*>(job.result->row_pixels(y));
}

// The store starts clear and costs nothing until rows land in it; decoded
// rows are opaque.
bool make_target(jpeg_decode& job, sizei size) {
    if (job.into) return size == job.into_size;
    try {
        job.result = new bitmap(size, true);
        return job.result->is_valid();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool decode_jpeg_stream(jpeg_decode& job) {
    jpeg_decompress_struct& c = job.cinfo;
    c.err = silent_failure(job.err);
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, job.in.start, (unsigned long)job.in.length);
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    // Every 8 x 8 block of the full-resolution component costs at least one
    // coded bit, so a byte holds at most 512 pixels: a few hundred bytes that
    // declare 16k x 16k pixels are refused before anything is allocated.
    // note: arithmetic-coded files could do better; they are held to it too.
    if (!data_can_hold(c.image_width, c.image_height, job.in.length, 512) ||
        !make_target(job, sizei(int(c.image_width), int(c.image_height)))) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    // Straight into the bitmap: bytes B, G, R and 255.
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    if (c.output_width != c.image_width || c.output_height != c.image_height || c.output_components != 4) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    // A stream cut short keeps the rows it held and stops there: the rest
    // stays clear rather than being made up from nothing row by row. (A
    // multi-scan file is read whole before its first row: what it held is
    // then in every row, which all come out.)
    if (jpeg_has_multiple_scans(&c)) job.err.ended = false;
    while (c.output_scanline < c.output_height && !job.err.ended) {
        JSAMPROW row = target_row(job, int(c.output_scanline));
        if (jpeg_read_scanlines(&c, &row, 1) != 1) break;
    }
    bool whole = c.output_scanline >= c.output_height && !job.err.ended;
    if (whole) jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    if (job.result) job.result->set_transparent(!whole);
    return whole || !job.into;
}

} // namespace

tool::handle<image> jpg_reader::read(html::document* doc) {
    if (data.length < 2 || data[0] != 0xFF || data[1] != 0xD8) return {};
    auto job = std::unique_ptr<jpeg_decode>(new (std::nothrow) jpeg_decode());
    if (!job) return {};
    job->in = data;
    if (!decode_jpeg_stream(*job)) return {};
    job->result->touch();
    return job->result.get();
}

bool decode_jpeg_into(tool::bytes data, sizei size, unsigned char* rows, size_t stride) {
    if (data.length < 2 || data[0] != 0xFF || data[1] != 0xD8 || !rows) return false;
    auto job = std::unique_ptr<jpeg_decode>(new (std::nothrow) jpeg_decode());
    if (!job) return false;
    job->in = data;
    job->into = rows;
    job->into_stride = stride;
    job->into_size = size;
    return decode_jpeg_stream(*job);
}

namespace {

// Collects the compressed bytes 256 at a time into the output array.
struct jpeg_encode {
    jpeg_destination_mgr dest; // first: libjpeg hands back this pointer
    tool::array<unsigned char>* out = nullptr;
    JOCTET buffer[256];
    std::vector<unsigned char> row;
    bitmap* source = nullptr;
    int quality = 0;
    jpeg_compress_struct cinfo;
    jpeg_failure err;
};

void dest_init(j_compress_ptr c) {
    auto* job = reinterpret_cast<jpeg_encode*>(c->dest);
    job->dest.next_output_byte = job->buffer;
    job->dest.free_in_buffer = sizeof job->buffer;
}

bool dest_flush(j_compress_ptr c, size_t n) {
    auto* job = reinterpret_cast<jpeg_encode*>(c->dest);
    try {
        job->out->push(job->buffer, n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

boolean dest_empty(j_compress_ptr c) {
    auto* job = reinterpret_cast<jpeg_encode*>(c->dest);
    if (!dest_flush(c, sizeof job->buffer)) longjmp(job->err.jump, 1);
    dest_init(c);
    return TRUE;
}

void dest_term(j_compress_ptr c) {
    auto* job = reinterpret_cast<jpeg_encode*>(c->dest);
    if (!dest_flush(c, sizeof job->buffer - job->dest.free_in_buffer)) longjmp(job->err.jump, 1);
}

bool encode_jpeg_stream(jpeg_encode& job) {
    jpeg_compress_struct& c = job.cinfo;
    c.err = silent_failure(job.err);
    if (setjmp(job.err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    job.dest.init_destination = dest_init;
    job.dest.empty_output_buffer = dest_empty;
    job.dest.term_destination = dest_term;
    c.dest = &job.dest;
    sizei size = job.source->dim();
    c.image_width = JDIMENSION(size.x);
    c.image_height = JDIMENSION(size.y);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, job.quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < size.y; ++y) {
        tool::slice<argb> line = job.source->row(y);
        unsigned char* o = job.row.data();
        for (size_t x = 0; x < line.length; ++x) {
            argb p = unpremultiply(line[x]); // alpha 0 gives black
            *o++ = (unsigned char)red_of(p), *o++ = (unsigned char)green_of(p), *o++ = (unsigned char)blue_of(p);
        }
        JSAMPROW row = job.row.data();
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

} // namespace

size_t jpg_writer::write(image* img, int quality) {
    if (!img || !img->is_valid()) return 0;
    tool::handle<bitmap> bm = img->get_bitmap(nullptr, img->dim());
    if (!bm || !bm->is_valid()) return 0;
    auto job = std::unique_ptr<jpeg_encode>(new (std::nothrow) jpeg_encode());
    if (!job) return 0;
    job->out = &out;
    job->source = bm;
    job->quality = std::clamp(quality, 0, 100);
    try {
        job->row.resize(size_t(bm->dim().x) * 3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!encode_jpeg_stream(*job)) return 0;
    return size_t(out.size());
}

} // namespace gool
