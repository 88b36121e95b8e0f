/*
 * Converts frames from several YUV and RGB layouts into four-byte pixels in memory order blue,
 * green, red, alpha. create picks a converter by kind, and its convert handles the smaller of the
 * frame and the destination. Frame pixels the source is too short for become 0, and destination
 * pixels past the frame are left alone. The planar layouts share convert_planar and differ in the
 * chroma offsets and steps they pass; the simple RGB layouts share each_pixel. The YUV arithmetic
 * reads tables built once, on first use.
 */
#include "gool/color_space.h"
#include <algorithm>
#include <cstring>

namespace gool {

namespace {
// 16.16 fixed-point BT.601 terms, one table per term.
struct yuv_tables {
    int32_t y[256];     // (y − 16) × 1.164, with half a unit for rounding
    int32_t cr_r[256];  // (cr − 128) × 1.596
    int32_t cr_g[256];  // (cr − 128) × 0.813
    int32_t cb_b[256];  // (cb − 128) × 2.017
    int32_t cb_g[256];  // (cb − 128) × 0.392

    yuv_tables() {
        for (int i = 0; i < 256; ++i) {
            // The rounding half sits in y alone because each channel adds y exactly once. Luma 16
            // gives 0 and 235 gives 219 * 76309 + 0x8000, which shifts down to 255.
            y[i] = (i - 16) * 76309 + 0x8000;
            cr_r[i] = (i - 128) * 104597;
            cr_g[i] = (i - 128) * 53279;
            cb_b[i] = (i - 128) * 132201;
            cb_g[i] = (i - 128) * 25675;
        }
    }
};

const yuv_tables& tables() {
    // Built on the first call, once even if several threads arrive together, and only read after
    // that.
    static const yuv_tables t;
    return t;
}

// The sums can leave the byte range on both sides, as with dark luma and strong chroma, so
// clamping comes after the shift and before the cast.
unsigned char clamp_fixed(int32_t s) { return (unsigned char)std::clamp(s >> 16, 0, 255); }

// Calls put(source bytes, destination bytes) for every whole source pixel of
// `bpp` bytes that has a destination pixel; the rest of the frame becomes 0.
template <typename F> void each_pixel(size_t count, size_t bpp, tool::bytes src, tool::tslice<argb> dst, F put) {
    size_t n = std::min(count, dst.length);
    // A trailing partial pixel does not count: 10 source bytes at 3 per pixel give 3 whole pixels,
    // and a fourth frame pixel is zeroed.
    size_t whole = std::min(n, src.length / bpp);
    auto* out = reinterpret_cast<unsigned char*>(dst.start);
    for (size_t i = 0; i < whole; ++i) put(src.start + i * bpp, out + i * 4);
    if (n > whole) std::memset(out + whole * 4, 0, (n - whole) * 4);
}
} // namespace

// ---- the base: a plain copy

tool::handle<color_space_converter> color_space_converter::create(unsigned kind, int width, int height) {
    color_space_converter* c;
    switch (kind) {
    case YV12: c = new YV12_space_converter(width, height); break;
    case YUV420: c = new YUV420_space_converter(width, height); break;
    case NV12: c = new NV12_space_converter(width, height); break;
    case YUY2: c = new YUY2_space_converter(width, height); break;
    case RGB24: c = new RGB24_space_converter(width, height); break;
    case RGB555: c = new RGB555_space_converter(width, height); break;
    case RGB565: c = new RGB565_space_converter(width, height); break;
    case RGB32: c = new RGB32_space_converter(width, height); break;
    case BGR32: c = new BGR32_space_converter(width, height); break;
    // An unknown kind is no error: it gets the base class, which copies pixels as they are.
    default: c = new color_space_converter(width, height); break;
    }
    return tool::handle<color_space_converter>(c);
}

size_t color_space_converter::pixel_count() const {
    // A zero or negative size gives 0 and so an empty conversion. Both factors are widened first,
    // so the product is not computed in int.
    return width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
}

void color_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    each_pixel(pixel_count(), 4, src, dst, [](const unsigned char* s, unsigned char* d) { std::memcpy(d, s, 4); });
}

// ---- YUV

yv_base_converter::yv_base_converter(int width, int height) : color_space_converter(width, height) {
    second_section = pixel_count();
    // Offsets of the two chroma planes after the luma, each a quarter of its size. A 4 by 2 frame
    // has luma at 0..7, the second section at 8 and the third at 10.
    third_section = second_section + second_section / 4;
}

void yv_base_converter::put(unsigned char* px, unsigned y, unsigned cb, unsigned cr) {
    // The three samples index 256-entry tables, so they must be 0..255. Chroma of 128 adds
    // nothing: y, cb and cr all 128 give a grey of 130.
    const yuv_tables& t = tables();
    int32_t l = t.y[y];
    px[0] = clamp_fixed(l + t.cb_b[cb]);
    px[1] = clamp_fixed(l - t.cr_g[cr] - t.cb_g[cb]);
    px[2] = clamp_fixed(l + t.cr_r[cr]);
    px[3] = 255;
}

void yv_base_converter::convert_planar(tool::bytes src, tool::tslice<argb> dst, size_t cb_base, size_t cr_base,
                                       size_t stride, size_t step) const {
    // stride is the byte distance between chroma rows, step that between samples in a row. The
    // fast and the checked path below must give the same pixels.
    size_t n = std::min(pixel_count(), dst.length);
    auto* out = reinterpret_cast<unsigned char*>(dst.start);
    // An odd last row or column shares the chroma of the block before it.
    int cw = width / 2, ch = height / 2;
    // The last test covers the furthest chroma byte. For NV12 at 4 by 2, cr starts at 9 with step
    // 2, so the last sample is byte 11 and the source needs 12 bytes.
    if (cw > 0 && ch > 0 && n == pixel_count() && src.length >= n &&
        src.length > std::max(cb_base, cr_base) + size_t(ch - 1) * stride + size_t(cw - 1) * step) {
        // A whole frame: no sample is missing, so no pixel needs its checks.
        const yuv_tables& t = tables();
        for (int y = 0; y < height; ++y) {
            const size_t row = size_t(std::min(y / 2, ch - 1)) * stride;
            const unsigned char* luma = src.start + size_t(y) * size_t(width);
            const unsigned char* cb = src.start + cb_base + row;
            const unsigned char* cr = src.start + cr_base + row;
            unsigned char* px = out + size_t(y) * size_t(width) * 4;
            for (int x = 0; x < width; ++x, px += 4) {
                const size_t c = size_t(std::min(x / 2, cw - 1)) * step;
                const int32_t l = t.y[luma[x]];
                const unsigned u = cb[c], v = cr[c];
                // The same arithmetic as put, written out with the tables fetched once; a change
                // to either belongs in both.
                px[0] = clamp_fixed(l + t.cb_b[u]);
                px[1] = clamp_fixed(l - t.cr_g[v] - t.cb_g[u]);
                px[2] = clamp_fixed(l + t.cr_r[v]);
                px[3] = 255;
            }
        }
        return;
    }
    // i is both the luma offset and the destination index, so it runs on across rows.
    size_t i = 0;
    for (int y = 0; y < height && i < n; ++y) {
        size_t row = ch > 0 ? size_t(std::min(y / 2, ch - 1)) * stride : 0;
        for (int x = 0; x < width && i < n; ++x, ++i) {
            unsigned char* px = out + i * 4;
            // A frame one pixel wide or high has no chroma block, so all its pixels become 0.
            if (cw > 0 && ch > 0) {
                size_t c = row + size_t(std::min(x / 2, cw - 1)) * step;
                size_t b = cb_base + c, r = cr_base + c;
                // Each sample is tested by itself, so a short source loses only the pixels whose
                // luma or chroma is missing.
                if (i < src.length && b < src.length && r < src.length) {
                    put(px, src[i], src[b], src[r]);
                    continue;
                }
            }
            std::memset(px, 0, 4);
        }
    }
}

void YV12_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    // Here cr comes before cb, so the third section is passed as cb; YUV420 passes them the other
    // way round.
    convert_planar(src, dst, third_section, second_section, size_t(width / 2), 1);
}

void YUV420_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    convert_planar(src, dst, second_section, third_section, size_t(width / 2), 1);
}

void NV12_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    size_t stride = width > 0 ? size_t(width) : 0;
    // cb and cr alternate in one plane, hence the base one byte on, the step of 2 and rows as long
    // as the luma's.
    convert_planar(src, dst, second_section, second_section + 1, stride, 2);
}

void YUY2_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    // Pixel i reads its own luma and the chroma of its pair's 4-byte group.
    size_t n = std::min(pixel_count(), dst.length);
    size_t groups = src.length / 4;
    auto* out = reinterpret_cast<unsigned char*>(dst.start);
    for (size_t i = 0; i < n; ++i) {
        unsigned char* px = out + i * 4;
        if (i / 2 < groups) {
            const unsigned char* g = src.start + (i / 2) * 4;
            // Group bytes are luma, cb, luma, cr. Pixel 5 uses group 2 at byte 8: luma 10, cb 9,
            // cr 11. Pairs are counted through the whole frame, so with an odd width one spans two
            // rows.
            put(px, g[(i & 1) * 2], g[1], g[3]);
        } else {
            std::memset(px, 0, 4);
        }
    }
}

// ---- RGB

void RGB24_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    each_pixel(pixel_count(), 3, src, dst, [](const unsigned char* s, unsigned char* d) {
        // The source has red first, so the outer bytes swap; it carries no alpha, so 255 is set.
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
    });
}

void RGB555_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    each_pixel(pixel_count(), 2, src, dst, [](const unsigned char* s, unsigned char* d) {
        unsigned w = s[0] | unsigned(s[1]) << 8;
        // Blue is the low five bits, then green, then red; the top bit is ignored. The low three
        // bits of each channel stay 0, so 0x7FFF gives 248 per channel.
        d[0] = (w << 3) & 0xFF, d[1] = (w >> 2) & 0xF8, d[2] = (w >> 7) & 0xF8, d[3] = 255;
    });
}

void RGB565_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    each_pixel(pixel_count(), 2, src, dst, [](const unsigned char* s, unsigned char* d) {
        unsigned w = s[0] | unsigned(s[1]) << 8;
        // Green has six bits here and keeps two more steps of precision: 0xFFFF gives 248, 252,
        // 248.
        d[0] = (w << 3) & 0xFF, d[1] = (w >> 3) & 0xFC, d[2] = (w >> 8) & 0xF8, d[3] = 255;
    });
}

void BGR32_space_converter::convert(tool::bytes src, tool::tslice<argb> dst) const {
    each_pixel(pixel_count(), 4, src, dst, [](const unsigned char* s, unsigned char* d) {
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
    });
}

void BGR32_space_converter::convert_back(tool::slice<argb> pixels, tool::tslice<unsigned char> out) const {
    // The frame size plays no part; the shorter buffer sets the count and leftover output bytes
    // stay untouched.
    size_t n = std::min(pixels.length, out.length / 4);
    auto* in = reinterpret_cast<const unsigned char*>(pixels.start);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* s = in + i * 4;
        unsigned char* d = out.start + i * 4;
        // Swapping red and blue again undoes convert. out must not share memory with pixels,
        // because d[0] is written before s[0] is read.
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
    }
}

} // namespace gool
