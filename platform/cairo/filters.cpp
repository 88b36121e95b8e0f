#include "platform/cairo/filters.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace raster {

// ---- colour matrices

tool::handle<color_filter> color_filter::make(const float m[20]) {
    auto* f = new color_filter();
    f->matrices.push(m, 20);
    return f;
}

tool::handle<color_filter> color_filter::after(const color_filter* inner) const {
    auto* f = new color_filter();
    if (inner) f->matrices.push(inner->matrices.items());
    f->matrices.push(matrices.items());
    return f;
}

namespace {
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; } // NaN ends as 1 here, never out of range

// One pixel through every matrix: in and out plain channels 0..1.
void run_matrices(const tool::array<float>& ms, float c[4]) {
    for (int k = 0; k + 20 <= ms.size(); k += 20) {
        const float* m = ms.head() + k;
        float o[4];
        for (int r = 0; r < 4; ++r)
            o[r] = clamp01(m[r * 5] * c[0] + m[r * 5 + 1] * c[1] + m[r * 5 + 2] * c[2] + m[r * 5 + 3] * c[3] + m[r * 5 + 4]);
        std::copy(o, o + 4, c);
    }
}

unsigned to_byte(float v) { return unsigned(v * 255 + 0.5f); }
} // namespace

void color_filter::apply(uint32_t* px, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = px[i];
        float a = float(p >> 24) / 255;
        float c[4] = {0, 0, 0, a};
        if (a > 0)
            for (int k = 0; k < 3; ++k) c[k] = clamp01(float((p >> (16 - 8 * k)) & 0xFF) / 255 / a);
        run_matrices(matrices, c);
        px[i] = to_byte(c[3]) << 24 | to_byte(c[0] * c[3]) << 16 | to_byte(c[1] * c[3]) << 8 | to_byte(c[2] * c[3]);
    }
}

color color_filter::apply(color col) const {
    float c[4] = {float((col >> 16) & 0xFF) / 255, float((col >> 8) & 0xFF) / 255, float(col & 0xFF) / 255,
                  float(col >> 24) / 255};
    run_matrices(matrices, c);
    return to_byte(c[3]) << 24 | to_byte(c[0]) << 16 | to_byte(c[1]) << 8 | to_byte(c[2]);
}

// ---- blur

namespace {

// Pixels are words of four 8-bit channels or single bytes (alpha planes);
// one blur serves both.
template <typename P> constexpr int channels_of = sizeof(P);
template <typename P> unsigned channel_of(P v, int c) { return (unsigned(v) >> (8 * c)) & 0xFF; }

// A box of `lo` pixels before and `hi` after each pixel, edges clamped.
template <typename P> void box_line(const P* in, P* out, int n, int lo, int hi) {
    constexpr int C = channels_of<P>;
    int d = lo + hi + 1;
    unsigned sum[C] = {};
    auto at = [&](int i) { return in[i < 0 ? 0 : i >= n ? n - 1 : i]; };
    for (int k = -lo; k <= hi; ++k)
        for (int c = 0; c < C; ++c) sum[c] += channel_of(at(k), c);
    // Dividing by d as a multiplication: exact while (sum + d/2) × d stays
    // below 2^32, and sums reach at most 255 × d with d about 1900 at most.
    const uint64_t reciprocal = (uint64_t(1) << 32) / unsigned(d) + 1;
    const unsigned half = unsigned(d) / 2;
    auto step = [&](int i, P add, P drop) {
        uint32_t v = 0;
        for (int c = 0; c < C; ++c) v |= uint32_t(((sum[c] + half) * reciprocal) >> 32) << (8 * c);
        out[i] = P(v);
        for (int c = 0; c < C; ++c) sum[c] += channel_of(add, c) - channel_of(drop, c);
    };
    // Clamped reads only near the ends.
    int inner_from = std::min(lo, n), inner_to = std::max(inner_from, n - hi - 1);
    for (int i = 0; i < inner_from; ++i) step(i, at(i + hi + 1), at(i - lo));
    for (int i = inner_from; i < inner_to; ++i) step(i, in[i + hi + 1], in[i - lo]);
    for (int i = inner_to; i < n; ++i) step(i, at(i + hi + 1), at(i - lo));
}

// Small sigmas: the exact kernel.
template <typename P> void kernel_line(const P* in, P* out, int n, const std::vector<float>& w) {
    constexpr int C = channels_of<P>;
    int r = int(w.size()) / 2;
    for (int i = 0; i < n; ++i) {
        float sum[C] = {};
        for (int k = -r; k <= r; ++k) {
            int j = i + k < 0 ? 0 : i + k >= n ? n - 1 : i + k;
            for (int c = 0; c < C; ++c) sum[c] += w[size_t(k + r)] * float(channel_of(in[j], c));
        }
        uint32_t v = 0;
        for (int c = 0; c < C; ++c) v |= std::min(255u, unsigned(sum[c] + 0.5f)) << (8 * c);
        out[i] = P(v);
    }
}

// One axis of the blur over a line of n pixels in place.
template <typename P> void blur_line(P* line, P* tmp, int n, float sigma, const std::vector<float>& kernel) {
    if (!kernel.empty()) {
        kernel_line(line, tmp, n, kernel);
        std::copy(tmp, tmp + n, line);
        return;
    }
    // Three boxes approximate the Gaussian within a few percent.
    int d = int(std::floor(sigma * 3 * std::sqrt(2 * 3.14159265358979) / 4 + 0.5));
    if (d % 2 == 1) {
        box_line(line, tmp, n, d / 2, d / 2);
        box_line(tmp, line, n, d / 2, d / 2);
        box_line(line, tmp, n, d / 2, d / 2);
    } else {
        box_line(line, tmp, n, d / 2, d / 2 - 1);
        box_line(tmp, line, n, d / 2 - 1, d / 2);
        box_line(line, tmp, n, d / 2, d / 2);
    }
    std::copy(tmp, tmp + n, line);
}

std::vector<float> small_kernel(float sigma) {
    std::vector<float> w;
    if (sigma >= 2) return w;
    int r = int(std::ceil(sigma * 3));
    float sum = 0;
    for (int k = -r; k <= r; ++k) {
        w.push_back(std::exp(-float(k * k) / (2 * sigma * sigma)));
        sum += w.back();
    }
    for (float& v : w) v /= sum;
    return w;
}

// Sigmas too small to move a pixel, or not numbers, blur nothing; huge ones
// are cut to what the pixels can show.
float usable_sigma(float s) { return std::isfinite(s) && s > 0.05f ? std::min(s, 1000.0f) : 0; }

// A shadow offset in whole pixels: one that is not a number is ignored, and
// any beyond the side moves the shadow out of sight just as well.
long long pixel_offset(double d, int side) {
    if (!std::isfinite(d)) return 0;
    double limit = double(side) + 1;
    return std::llround(std::clamp(d, -limit, limit));
}

template <typename P> void blur_plane(P* px, int w, int h, int stride, float sigma_x, float sigma_y) {
    sigma_x = usable_sigma(sigma_x);
    sigma_y = usable_sigma(sigma_y);
    if (w <= 0 || h <= 0) return;
    std::vector<P> line(size_t(std::max(w, h))), tmp(line.size());
    if (sigma_x > 0) {
        std::vector<float> k = small_kernel(sigma_x);
        for (int y = 0; y < h; ++y) blur_line(px + size_t(y) * size_t(stride), tmp.data(), w, sigma_x, k);
    }
    if (sigma_y > 0) {
        std::vector<float> k = small_kernel(sigma_y);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) line[size_t(y)] = px[size_t(y) * size_t(stride) + size_t(x)];
            blur_line(line.data(), tmp.data(), h, sigma_y, k);
            for (int y = 0; y < h; ++y) px[size_t(y) * size_t(stride) + size_t(x)] = line[size_t(y)];
        }
    }
}

} // namespace

void gaussian_blur(uint32_t* px, int w, int h, int stride, float sigma_x, float sigma_y) {
    blur_plane(px, w, h, stride, sigma_x, sigma_y);
}

void gaussian_blur(uint8_t* alpha, int w, int h, int stride, float sigma_x, float sigma_y) {
    blur_plane(alpha, w, h, stride, sigma_x, sigma_y);
}

// ---- image filters

tool::handle<image_filter> image_filter::blur(float sigma_x, float sigma_y, image_filter* input) {
    auto* f = new image_filter(BLUR, input);
    f->sx = sigma_x, f->sy = sigma_y;
    return f;
}

tool::handle<image_filter> image_filter::drop_shadow(float dx, float dy, float sigma_x, float sigma_y, color c,
                                                     image_filter* input) {
    auto* f = new image_filter(DROP_SHADOW, input);
    f->dx = dx, f->dy = dy, f->sx = sigma_x, f->sy = sigma_y, f->shadow = c;
    return f;
}

void image_filter::apply(uint32_t* px, int w, int h, int stride, const matrix& ctm) const {
    if (input) input->apply(px, w, h, stride, ctm);
    float kx = float(std::hypot(ctm.xx, ctm.yx)), ky = float(std::hypot(ctm.xy, ctm.yy));
    if (kind == BLUR) {
        gaussian_blur(px, w, h, stride, sx * kx, sy * ky);
        return;
    }
    // The shadow: the input's coverage in the shadow colour, blurred, moved.
    std::vector<uint32_t> s(size_t(w) * size_t(h));
    unsigned ca = shadow >> 24, cr = (shadow >> 16) & 0xFF, cg = (shadow >> 8) & 0xFF, cb = shadow & 0xFF;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned a = (px[size_t(y) * size_t(stride) + size_t(x)] >> 24) * ca / 255;
            s[size_t(y) * size_t(w) + size_t(x)] = a << 24 | (cr * a / 255) << 16 | (cg * a / 255) << 8 | (cb * a / 255);
        }
    gaussian_blur(s.data(), w, h, w, sx * kx, sy * ky);
    point off = ctm.map_vector({dx, dy});
    long long ox = pixel_offset(off.x, w), oy = pixel_offset(off.y, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long long sxp = x - ox, syp = y - oy;
            uint32_t sh = sxp >= 0 && syp >= 0 && sxp < w && syp < h ? s[size_t(syp) * size_t(w) + size_t(sxp)] : 0;
            uint32_t& d = px[size_t(y) * size_t(stride) + size_t(x)];
            unsigned keep = 255 - (d >> 24); // the content over its shadow
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c)
                v |= (((d >> (8 * c)) & 0xFF) + (((sh >> (8 * c)) & 0xFF) * keep + 127) / 255) << (8 * c);
            d = v;
        }
}

} // namespace raster
