#include "gool/bitmap_filters.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "gool/bitmap.h"
#include "gool/pixels.h"
#include "tool/mutex.h"

namespace gool {

namespace {
unsigned luma(argb c) { return (red_of(c) * 77 + green_of(c) * 151 + blue_of(c) * 28) >> 8; }

// A float argument as an integer in [lo, hi]; NaN gives lo.
int saturate(float f, int lo, int hi) {
    if (!(f >= float(lo))) return lo;
    if (f >= float(hi)) return hi;
    return int(f);
}

// Runs f on every pixel that is not fully transparent, un-premultiplied; its
// answer (plain colour, alpha included) is premultiplied and stored.
template <typename F> void each_color_pixel(bitmap* b, F f) {
    if (!b) return;
    for (argb& p : b->pixels_for_write()) p = alpha_of(p) == 0 ? 0 : premultiply(f(unpremultiply(p)));
}

unsigned channel(argb c, int j) { return (c >> (8 * j)) & 0xFF; }

// One line of a stack blur of radius r: each output is the average of the
// 2r + 1 pixels around it weighted 1, 2, … r + 1 … 2, 1; pixels beyond the
// ends repeat the end pixel. Running sums keep it linear in the line length
// whatever the radius: `sum` is the weighted window, `sum_out` the pixels
// from i − r to i and `sum_in` those from i + 1 to i + r.
void blur_line(argb* p, size_t stride, int n, int r, argb* line) {
    for (int i = 0; i < n; ++i) line[i] = p[size_t(i) * stride];
    auto at = [&](long long i) { return line[i < 0 ? 0 : i >= n ? n - 1 : i]; };
    uint64_t R = uint64_t(r);
    uint64_t sum[4], sum_in[4], sum_out[4];
    for (int j = 0; j < 4; ++j) {
        uint64_t c = channel(line[0], j);
        sum_out[j] = (R + 1) * c;
        sum[j] = c * (R + 1) * (R + 2) / 2;
        sum_in[j] = 0;
    }
    // Right half: pixels 1 … r, those past the end being the last pixel.
    long long inside = std::min<long long>(r, n - 2);
    for (long long k = 1; k <= inside; ++k)
        for (int j = 0; j < 4; ++j) {
            uint64_t c = channel(line[k], j);
            sum_in[j] += c;
            sum[j] += (R + 1 - uint64_t(k)) * c;
        }
    long long k0 = std::max(inside + 1, 1LL);
    if (k0 <= r) {
        uint64_t m = R + 1 - uint64_t(k0); // weights m, m − 1 … 1
        for (int j = 0; j < 4; ++j) {
            uint64_t c = channel(line[n - 1], j);
            sum_in[j] += m * c;
            sum[j] += m * (m + 1) / 2 * c;
        }
    }
    uint64_t div = (R + 1) * (R + 1);
    for (int i = 0; i < n; ++i) {
        argb out = 0;
        for (int j = 0; j < 4; ++j) out |= argb(sum[j] / div) << (8 * j);
        p[size_t(i) * stride] = out;
        argb incoming = at((long long)i + r + 1), outgoing = at((long long)i - r), centre = at(i + 1);
        for (int j = 0; j < 4; ++j) {
            uint64_t in = channel(incoming, j), c = channel(centre, j);
            sum[j] = sum[j] - sum_out[j] + sum_in[j] + in;
            sum_out[j] = sum_out[j] - channel(outgoing, j) + c;
            sum_in[j] = sum_in[j] + in - c;
        }
    }
}
} // namespace

void bitmap::blur(sizei radius) {
    // Radii past the largest side change nothing visible; the cap keeps the sums in range.
    const int cap = 2 * max_side;
    int rx = std::clamp(radius.x, 0, cap), ry = std::clamp(radius.y, 0, cap);
    if (rx == 0 && ry == 0) return;
    bits b = get_bits();
    if (!b.pixels) return;
    touch();
    std::vector<argb> line(size_t(std::max(b.width, b.height)));
    if (rx > 0)
        for (int y = 0; y < b.height; ++y) blur_line(b.pixels + size_t(y) * b.width, 1, b.width, rx, line.data());
    if (ry > 0)
        for (int x = 0; x < b.width; ++x) blur_line(b.pixels + x, size_t(b.width), b.height, ry, line.data());
}

void bitmap::flip_vertically() {
    tool::critical_section cs(tool::lock());
    if (has_pixels()) cvt_flip_y(this);
}

void cvt_grey(bitmap* b, argb c) {
    hsv base;
    base.set(uint8_t(red_of(c)), uint8_t(green_of(c)), uint8_t(blue_of(c)));
    argb shades[5];
    for (int k = 0; k < 5; ++k) {
        hsv s = base;
        s.v = (base.v + float(51 * (k + 1)) / 256) / 2;
        uint8_t r, g, bl;
        s.get(r, g, bl);
        shades[k] = make_argb(255, r, g, bl);
    }
    cvt_grey(b, shades[0], shades[1], shades[2], shades[3], shades[4]);
}

void cvt_grey(bitmap* b, argb c1, argb c2, argb c3, argb c4, argb c5) {
    const argb stops[6] = {0, c1, c2, c3, c4, c5};
    argb palette[256];
    palette[0] = 0;
    for (int seg = 0; seg < 5; ++seg)
        for (int i = 1; i <= 51; ++i) {
            argb lo = stops[seg], hi = stops[seg + 1], c = 0;
            for (int j = 0; j < 4; ++j) {
                int l = int(channel(lo, j)), h = int(channel(hi, j));
                c |= argb(l + (h - l) * i / 51) << (8 * j);
            }
            palette[seg * 51 + i] = c;
        }
    each_color_pixel(b, [&](argb c) {
        int r = int(red_of(c)), g = int(green_of(c)), bl = int(blue_of(c));
        int d = (r - g) * (r - g) + (g - bl) * (g - bl) + (bl - r) * (bl - r);
        int keep = d > 13055 ? 256 : d / 768 * 16; // how much of its own colour a pixel keeps
        argb p = palette[luma(c)];
        auto ch = [keep](int own, int pal) { return unsigned(pal + ((own - pal) * keep >> 8)) & 0xFF; };
        return make_argb(alpha_of(c), ch(r, int(red_of(p))), ch(g, int(green_of(p))), ch(bl, int(blue_of(p))));
    });
}

void cvt_cbg(bitmap* b, float contrast, float brightness, float gamma) {
    int h = saturate(contrast * 256, -(1 << 20), 1 << 20);
    int hb = saturate(brightness * 256, -(1 << 20), 1 << 20);
    uint8_t curve[256];
    for (int x0 = 0; x0 < 256; ++x0) {
        int x = x0;
        if (h != 128) x = h * (x - 128) / 128 + 128;
        x = std::clamp(x + hb - 128, 0, 255);
        if (gamma != 1) x = saturate(std::pow(float(x) / 256, gamma) * 256, 0, 255);
        curve[x0] = uint8_t(x);
    }
    each_color_pixel(b, [&](argb c) {
        return make_argb(alpha_of(c), curve[red_of(c)], curve[green_of(c)], curve[blue_of(c)]);
    });
}

void cvt_opacity(bitmap* b, float opacity) {
    if (!b || std::isnan(opacity)) return;
    unsigned a = unsigned(std::clamp(opacity, 0.0f, 1.0f) * 255);
    if (a == 255) return;
    each_color_pixel(b, [a](argb c) { return (c & 0x00FFFFFF) | argb((a * alpha_of(c)) >> 8) << 24; });
    b->set_transparent(true);
}

void cvt_flip_x(bitmap* b) {
    if (!b) return;
    tool::tslice<argb> px = b->pixels_for_write();
    sizei d = b->dim();
    if (px.length < size_t(d.x) * size_t(d.y)) return;
    for (int y = 0; y < d.y; ++y) std::reverse(px.start + size_t(y) * d.x, px.start + size_t(y + 1) * d.x);
}

void cvt_flip_y(bitmap* b) {
    if (!b) return;
    tool::tslice<argb> px = b->pixels_for_write();
    sizei d = b->dim();
    if (px.length < size_t(d.x) * size_t(d.y)) return;
    for (int top = 0, bottom = d.y - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(px.start + size_t(top) * d.x, px.start + size_t(top + 1) * d.x, px.start + size_t(bottom) * d.x);
}

void cvt_colorize(bitmap* b, argb t) {
    each_color_pixel(b, [t](argb c) {
        unsigned l = luma(c);
        auto ch = [l](unsigned tint) { return (l + ((255 - l) * tint >> 8)) & 0xFF; };
        return make_argb(alpha_of(c), ch(red_of(t)), ch(green_of(t)), ch(blue_of(t)));
    });
}

namespace {
// Runs `change` on the pixel's HSV form.
template <typename F> void each_hsv_pixel(bitmap* b, F change) {
    each_color_pixel(b, [&](argb c) {
        hsv h;
        h.set(uint8_t(red_of(c)), uint8_t(green_of(c)), uint8_t(blue_of(c)));
        change(h);
        uint8_t r, g, bl;
        h.get(r, g, bl);
        return make_argb(alpha_of(c), r, g, bl);
    });
}
} // namespace

void cvt_hue(bitmap* b, float hue) {
    each_hsv_pixel(b, [hue](hsv& h) { h.h = hue; });
}

void cvt_saturation(bitmap* b, float saturation) {
    float s = saturation >= 0 ? std::min(saturation, 1.0f) : 0.0f; // NaN counts as 0
    each_hsv_pixel(b, [s](hsv& h) { h.s = s; });
}

} // namespace gool
