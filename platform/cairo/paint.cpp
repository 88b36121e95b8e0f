#include "platform/cairo/paint.h"
#include <algorithm>
#include <cmath>
#include "platform/cairo/cairo_bridge.h"
#include "platform/cairo/image.h"

namespace raster {

namespace {

double channel(color c, int shift) { return double((c >> shift) & 0xFF) / 255; }

void add_stop(cairo_pattern_t* p, double at, color c) {
    cairo_pattern_add_color_stop_rgba(p, at, channel(c, 16), channel(c, 8), channel(c, 0), channel(c, 24));
}

// The colour that a premultiplied blend t of the way from a to b shows, as
// straight ARGB.
color premultiplied_mix(color a, color b, double t) {
    double aa = channel(a, 24), ab = channel(b, 24);
    double alpha = aa + (ab - aa) * t;
    if (alpha <= 0) return 0;
    color out = color(std::lround(alpha * 255)) << 24;
    for (int shift : {16, 8, 0}) {
        double v = (channel(a, shift) * aa * (1 - t) + channel(b, shift) * ab * t) / alpha;
        out |= color(std::lround(std::min(1.0, v) * 255)) << shift;
    }
    return out;
}

// The stops, in order and inside [0, 1]. Colours blend premultiplied, as a
// fade to "transparent" must show the backdrop rather than grey or white:
// the pattern blends straight colours, so a stop that is fully transparent
// takes its neighbour's colour on each side, and a segment between two
// different partial alphas gets in-between stops.
void add_stops(cairo_pattern_t* p, tool::slice<color> colors, tool::slice<float> positions) {
    constexpr int steps = 8; // in-between stops of a partial-alpha segment
    size_t n = colors.length;
    float previous = 0;
    auto position = [&](size_t i) {
        float at = positions.length == n ? positions[i] : n == 1 ? 0 : float(i) / float(n - 1);
        if (!(at >= previous)) at = previous; // NaN and going back stay put
        if (at > 1) at = 1;
        return previous = at;
    };
    const color rgb = 0xFFFFFF;
    float from = position(0);
    if (n == 1) add_stop(p, from, colors[0]);
    for (size_t i = 0; i + 1 < n; ++i) {
        float to = position(i + 1);
        color a = colors[i], b = colors[i + 1];
        bool clear_a = (a >> 24) == 0, clear_b = (b >> 24) == 0;
        if (clear_a && !clear_b) a = b & rgb;
        else if (clear_b && !clear_a) b = a & rgb;
        add_stop(p, from, a);
        if ((a >> 24) != (b >> 24) && !clear_a && !clear_b)
            for (int k = 1; k < steps; ++k)
                add_stop(p, from + (to - from) * k / steps, premultiplied_mix(a, b, double(k) / steps));
        add_stop(p, to, b);
        from = to;
    }
}

// The pattern sees user space through the inverse of the shader's local matrix.
bool set_local(cairo_pattern_t* p, const matrix* local) {
    if (!local) return true;
    matrix inv;
    if (!local->invert(inv)) return false;
    cairo_matrix_t m = to_cairo(inv);
    cairo_pattern_set_matrix(p, &m);
    return true;
}

} // namespace

shader::shader(cairo_pattern_t* p, bool solid, color c, image* img) : pat(p), solid_flag(solid), col(c), img(img) {}

shader::~shader() { cairo_pattern_destroy(pat); }

tool::handle<shader> shader::solid(color c) {
    return new shader(cairo_pattern_create_rgba(channel(c, 16), channel(c, 8), channel(c, 0), channel(c, 24)), true,
                      c, nullptr);
}

// A gradient pattern with its stops and local matrix, clamped at its ends.
tool::handle<shader> shader::gradient(cairo_pattern_t* p, tool::slice<color> colors, tool::slice<float> positions,
                                      const matrix* local) {
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    add_stops(p, colors, positions);
    if (!set_local(p, local)) {
        cairo_pattern_destroy(p);
        return {};
    }
    return new shader(p, false, 0, nullptr);
}

tool::handle<shader> shader::linear(point from, point to, tool::slice<color> colors, tool::slice<float> positions,
                                    const matrix* local) {
    if (colors.is_empty()) return {};
    return gradient(cairo_pattern_create_linear(from.x, from.y, to.x, to.y), colors, positions, local);
}

tool::handle<shader> shader::radial(point centre, float radius, tool::slice<color> colors,
                                    tool::slice<float> positions, const matrix* local) {
    if (colors.is_empty() || !(radius > 0) || !std::isfinite(radius)) return {};
    return gradient(cairo_pattern_create_radial(centre.x, centre.y, 0, centre.x, centre.y, radius), colors, positions,
                    local);
}

tool::handle<shader> shader::tiled(image* img, sampling s, const matrix* local) {
    if (!img || img->width() == 0 || img->height() == 0) return {};
    cairo_pattern_t* p = cairo_pattern_create_for_surface(img->surface());
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, to_cairo(s));
    if (!set_local(p, local)) {
        cairo_pattern_destroy(p);
        return {};
    }
    return new shader(p, false, 0, img);
}

tool::handle<dash> dash::make(tool::slice<float> intervals, float phase) {
    if (intervals.length < 2 || intervals.length % 2 != 0) return {};
    double sum = 0;
    for (float v : intervals) {
        if (!(v >= 0) || !std::isfinite(v)) return {};
        sum += v;
    }
    if (!(sum > 0) || !std::isfinite(phase)) return {};
    auto* d = new dash();
    for (float v : intervals) d->intervals.push(double(v));
    d->phase = phase;
    return d;
}

void paint::set_alphaf(float a) {
    a = a > 1 ? 1 : a >= 0 ? a : 0;
    col = (col & 0x00FFFFFF) | uint32_t(a * 255 + 0.5f) << 24;
}

} // namespace raster
