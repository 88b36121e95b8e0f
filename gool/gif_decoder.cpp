#include "gool/gif_decoder.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "tool/debug.h"

namespace gool {

namespace {

constexpr int lzw_max_codes = 4096;
constexpr int lzw_stack_size = 8192;
// Indices a file may decode in all, cropped ones included: bounds the work a
// small file of long LZW runs can cause.
constexpr long long max_decoded_indices = 4 * bitmap::max_pixels;

struct colour_table {
    unsigned char rgb[256][3];
};

class gif_reader_state {
public:
    gif_reader_state(const unsigned char* p, unsigned long n) : at(p), end(p + n) {}
    bool decode(tool::handle<image>& out);

private:
    // Byte cursor: a read that does not fit moves to the end and fails.
    bool read_bytes(void* to, size_t n);
    int read_byte();
    bool at_end() const { return at >= end; }
    bool read_colour_table(colour_table& t, int entries);
    // One sub-block into `to` (255 bytes at least): its count, 0 for the
    // terminator, -1 when the data ends.
    int read_data_block(unsigned char* to);
    void skip_data_blocks();
    void default_palette(colour_table& t);

    bool read_extension();
    bool decode_frame(tool::handle<image>& out);

    struct lzw_state {
        int code_size, init_code_size, clear_code, end_code, next_code, threshold, first_code, prev_code;
        uint16_t prefix[lzw_max_codes];
        uint16_t suffix[lzw_max_codes];
        uint16_t stack[lzw_stack_size];
        int sp;
        bool fresh;
        unsigned char buf[2 + 255];
        int curbit, lastbit, last_byte;
        bool done;
    };
    void lzw_init(lzw_state& z, int min_code_size);
    int lzw_get_code(lzw_state& z);
    int lzw_read_index(lzw_state& z);

    const unsigned char* at;
    const unsigned char* end;
    sizei screen;
    int global_size = 0;
    colour_table global;
    bool zero_block = false; // the last sub-block read was the terminator

    int delay = -1, disposal = 0, transparent = -1; // from the control extension
    int loop_count = -1;
    int prev_disposal = 0;
    long long decoded = 0;
    tool::handle<animated_image> anim;
};

bool gif_reader_state::read_bytes(void* to, size_t n) {
    if (size_t(end - at) < n) {
        at = end;
        return false;
    }
    std::memcpy(to, at, n);
    at += n;
    return true;
}

int gif_reader_state::read_byte() {
    if (at >= end) return -1;
    return *at++;
}

bool gif_reader_state::read_colour_table(colour_table& t, int entries) {
    std::memset(&t, 0, sizeof t);
    return read_bytes(t.rgb, size_t(entries) * 3);
}

void gif_reader_state::default_palette(colour_table& t) {
    // Eight channel patterns at falling levels: black, grey, red, green, blue,
    // red+green, red+blue, green+blue.
    static const unsigned char mask[8] = {0, 7, 1, 2, 4, 3, 5, 6};
    for (int j = 0; j < 256; ++j) {
        unsigned char level = j < 248 ? (unsigned char)(248 - 8 * (j / 8)) : 4;
        unsigned m = mask[j % 8];
        t.rgb[j][0] = m & 1 ? level : 0;
        t.rgb[j][1] = m & 2 ? level : 0;
        t.rgb[j][2] = m & 4 ? level : 0;
    }
}

int gif_reader_state::read_data_block(unsigned char* to) {
    int count = read_byte();
    if (count < 0) return -1;
    zero_block = count == 0;
    if (count && !read_bytes(to, size_t(count))) return -1;
    return count;
}

void gif_reader_state::skip_data_blocks() {
    unsigned char buf[256];
    while (read_data_block(buf) > 0) {
    }
}

void gif_reader_state::lzw_init(lzw_state& z, int min_code_size) {
    z.init_code_size = min_code_size;
    z.clear_code = 1 << min_code_size;
    z.end_code = z.clear_code + 1;
    z.code_size = min_code_size + 1;
    z.threshold = 2 * z.clear_code;
    z.next_code = z.clear_code + 2;
    z.first_code = z.prev_code = 0;
    z.sp = 0;
    z.fresh = true;
    z.curbit = z.lastbit = 0;
    z.last_byte = 2;
    z.buf[0] = z.buf[1] = 0;
    z.done = false;
}

int gif_reader_state::lzw_get_code(lzw_state& z) {
    if (z.fresh) {
        z.fresh = false;
        return z.clear_code;
    }
    if (z.curbit + z.code_size >= z.lastbit) {
        if (z.done) return -1;
        z.buf[0] = z.buf[z.last_byte - 2];
        z.buf[1] = z.buf[z.last_byte - 1];
        int count = read_data_block(z.buf + 2);
        if (count < 0) return -1;
        if (count == 0) z.done = true;
        z.last_byte = 2 + count;
        z.curbit = z.curbit - z.lastbit + 16;
        z.lastbit = (2 + count) * 8;
        // A code cut by the end of the data is no code.
        if (z.curbit + z.code_size > z.lastbit) return -1;
    }
    int code = 0;
    for (int i = z.curbit, j = 0; j < z.code_size; ++i, ++j)
        code |= ((z.buf[i / 8] >> (i % 8)) & 1) << j;
    z.curbit += z.code_size;
    return code;
}

int gif_reader_state::lzw_read_index(lzw_state& z) {
    if (z.sp > 0) return z.stack[--z.sp];
    int code = lzw_get_code(z);
    if (code < 0) return code;
    if (code == z.clear_code) {
        for (int i = 0; i < lzw_max_codes; ++i) {
            z.prefix[i] = 0;
            z.suffix[i] = i < z.clear_code ? uint16_t(i) : 0;
        }
        z.code_size = z.init_code_size + 1;
        z.threshold = 2 * z.clear_code;
        z.next_code = z.clear_code + 2;
        z.sp = 0;
        do code = lzw_get_code(z);
        while (code == z.clear_code);
        z.first_code = z.prev_code = code;
        return code;
    }
    if (code == z.end_code) {
        if (!zero_block) skip_data_blocks();
        return -2;
    }
    int in_code = code;
    if (code >= z.next_code) {
        z.stack[z.sp++] = uint16_t(z.first_code);
        code = z.prev_code;
    }
    while (code >= z.clear_code) {
        // A chain longer than the table, or one that loops, is a broken stream.
        if (code >= lzw_max_codes || code == z.prefix[code] || z.sp >= lzw_stack_size - 1) return -2;
        z.stack[z.sp++] = z.suffix[code];
        code = z.prefix[code];
    }
    z.first_code = z.suffix[code];
    z.stack[z.sp++] = uint16_t(z.first_code);
    if (z.next_code < lzw_max_codes) {
        z.prefix[z.next_code] = uint16_t(std::max(z.prev_code, 0));
        z.suffix[z.next_code] = uint16_t(z.first_code);
        ++z.next_code;
        if (z.next_code >= z.threshold && z.threshold < lzw_max_codes) {
            z.threshold *= 2;
            ++z.code_size;
        }
    }
    z.prev_code = in_code;
    return z.stack[--z.sp];
}

bool gif_reader_state::read_extension() {
    int label = read_byte();
    if (label < 0) return false;
    unsigned char buf[256];
    switch (label) {
    case 0xFF: { // application: only the looping extension is read
        int n = read_data_block(buf);
        if (n == 11 && std::memcmp(buf, "NETSCAPE2.0", 11) == 0) {
            n = read_data_block(buf);
            if (n == 3 && buf[0] == 1) loop_count = buf[1] | buf[2] << 8;
        }
        if (n > 0) skip_data_blocks();
        return true;
    }
    case 0xF9: { // graphic control
        int n = read_data_block(buf);
        if (n >= 4) {
            disposal = (buf[0] >> 2) & 7;
            delay = buf[1] | buf[2] << 8;
            transparent = buf[0] & 1 ? buf[3] : -1;
        }
        if (n > 0) skip_data_blocks();
        return true;
    }
    case 0x01: // plain text: the control values applied to it
        skip_data_blocks();
        delay = -1, disposal = 0, transparent = -1;
        return true;
    case 0xFE: skip_data_blocks(); return true;
    default: skip_data_blocks(); return false;
    }
}

bool gif_reader_state::decode_frame(tool::handle<image>& out) {
    unsigned char d[9];
    if (!read_bytes(d, 9)) return false;
    int left = d[0] | d[1] << 8, top = d[2] | d[3] << 8, width = d[4] | d[5] << 8, height = d[6] | d[7] << 8;
    int flags = d[8];
    bool has_local = flags & 0x80, interlaced = flags & 0x40;
    int colours = has_local ? 2 << (flags & 7) : global_size;

    // Clip to the screen; the data is still decoded at the frame's full width.
    int cl = std::min(left, screen.x), ct = std::min(top, screen.y);
    int cw = cl + width > screen.x ? screen.x - cl : width;
    int ch = ct + height > screen.y ? screen.y - ct : height;
    if (cw < 1 || ch < 1) return false;
    long long full = (long long)width * height;
    if (full > bitmap::max_pixels || decoded + full > max_decoded_indices) {
        tool::debug_printf(0, 1, "GIF frame of %d x %d pixels refused: too many pixels to decode\n", width, height);
        return false;
    }
    decoded += full;

    colour_table local;
    if (has_local && !read_colour_table(local, colours)) return false;
    const colour_table& table = has_local ? local : global;

    // Rows land in a clear store as they decode, whose pages cost nothing
    // until written: a frame that declares millions of pixels and holds no
    // data for them fails having paid for what it held, not its size.
    tool::handle<bitmap> bm = new bitmap(sizei(cw, ch), true);
    if (!bm->is_valid()) return false;
    int min_code_size = read_byte();
    // Larger code sizes would make codes of more than 12 bits; a frame cut
    // before its data fails like one cut inside it.
    if (min_code_size <= 0 || min_code_size > 11) return false;
    std::unique_ptr<lzw_state> z(new (std::nothrow) lzw_state);
    if (!z) return false;
    lzw_init(*z, min_code_size);
    static const int pass_start[4] = {0, 4, 2, 1}, pass_step[4] = {8, 8, 4, 2};
    int pass = 0, y = 0;
    for (int row = 0; row < height; ++row) {
        argb* px = y < ch ? bm->row_pixels(y) : nullptr;
        if (y < ch && !px) return false;
        for (int x = 0; x < width; ++x) {
            int i = lzw_read_index(*z);
            if (i < 0 || i >= colours) return false;
            if (px && x < cw) {
                const unsigned char* c = table.rgb[i];
                px[x] = i == transparent ? 0u : 0xFF000000u | argb(c[0]) << 16 | argb(c[1]) << 8 | c[2];
            }
        }
        if (!interlaced) {
            ++y;
            continue;
        }
        y += pass_step[pass];
        while (y >= height && pass < 3) y = pass_start[++pass];
    }
    // Drain what is left of the data, one code at a time.
    for (;;) {
        z->sp = 0;
        if (lzw_read_index(*z) < 0) break;
    }
    bm->set_transparent(transparent >= 0);
    bm->touch();

    uint32_t ms = delay > 0 ? uint32_t(delay) * 10 : 100;
    if (!anim) {
        anim = new animated_image(screen, 0);
        if (!anim->add(bm, ms, 0, pointi(cl, ct), animated_image::BLEND_OVER)) return false;
        out = anim.get();
    } else if (!anim->add(bm, ms, uint32_t(prev_disposal), pointi(cl, ct), animated_image::BLEND_OVER)) {
        return false;
    }
    prev_disposal = disposal;
    return true;
}

bool gif_reader_state::decode(tool::handle<image>& out) {
    out.reset();
    unsigned char header[6];
    if (!read_bytes(header, 6) || std::memcmp(header, "GIF", 3) != 0 ||
        (std::memcmp(header + 3, "87a", 3) != 0 && std::memcmp(header + 3, "89a", 3) != 0))
        return false;
    unsigned char sd[7];
    if (!read_bytes(sd, 7)) return false;
    screen = sizei(sd[0] | sd[1] << 8, sd[2] | sd[3] << 8);
    if (!bitmap::is_acceptable_size(screen.x, screen.y)) return false;
    global_size = 2 << (sd[4] & 7);
    if (sd[4] & 0x80) {
        if (!read_colour_table(global, global_size)) return false;
    } else {
        default_palette(global);
    }
    if (at_end()) return false;

    for (;;) {
        int b = read_byte();
        if (b == 0x21) {
            if (!read_extension()) break;
            if (at_end()) return anim != nullptr; // loop count not applied
            continue;
        }
        if (b != 0x2C) break; // the trailer, or anything unknown
        if (!decode_frame(out)) {
            anim.reset();
            out.reset();
            return false;
        }
        delay = -1, disposal = 0, transparent = -1;
        if (at_end()) return true;
    }
    if (!anim) return false;
    if (loop_count >= 0) anim->loop_count = loop_count;
    return true;
}

} // namespace

bool decode_gif(const unsigned char* data, unsigned long length, tool::handle<image>& out) {
    gif_reader_state s(data, length);
    try {
        return s.decode(out);
    } catch (const std::bad_alloc&) {
        out.reset();
        return false;
    }
}

} // namespace gool
