#pragma once
// The value types of the raster canvas adapter: points, rectangles, the 2-D
// matrix, colours and the enumerations of stroking, blending and sampling.
// None of them needs a Cairo header: only the adapter's .cpp files see Cairo.
#include <cstdint>

namespace raster {

// 0xAARRGGBB, not premultiplied; alpha 255 is opaque.
using color = uint32_t;

struct point {
    float x = 0, y = 0;
    constexpr bool operator==(const point&) const = default;
};

// Left, top, right, bottom; right and bottom are exclusive.
struct rect {
    float l = 0, t = 0, r = 0, b = 0;

    static constexpr rect xywh(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    constexpr float width() const { return r - l; }
    constexpr float height() const { return b - t; }
    constexpr bool is_empty() const { return !(l < r && t < b); }
    constexpr bool operator==(const rect&) const = default;
};

// An affine map: x' = xx·x + xy·y + x0, y' = yx·x + yy·y + y0 (Cairo's layout).
struct matrix {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static matrix translate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static matrix rotate(double degrees);
    // x' = x + kx·y, y' = ky·x + y
    static matrix skew(double kx, double ky) { return {1, ky, kx, 1, 0, 0}; }

    // m first, then this: the map of a canvas after concat(m).
    matrix pre(const matrix& m) const;
    // this first, then m.
    matrix post(const matrix& m) const { return m.pre(*this); }
    // False, leaving `out` alone, when the matrix has no inverse.
    bool invert(matrix& out) const;
    point map(point p) const;
    // The linear part only: where a vector goes.
    point map_vector(point v) const;
    bool is_identity() const { return *this == matrix(); }
    bool operator==(const matrix&) const = default;
};

// The Porter-Duff operators, then the separable and non-separable blend modes.
enum class blend_mode : uint8_t {
    clear, src, dst, src_over, dst_over, src_in, dst_in, src_out, dst_out, src_atop, dst_atop, xor_, plus,
    multiply, screen, overlay, darken, lighten, color_dodge, color_burn, hard_light, soft_light, difference,
    exclusion, hue, saturation, color, luminosity,
};

enum class cap : uint8_t { butt, round, square };
enum class join : uint8_t { miter, round, bevel };
enum class sampling : uint8_t { nearest, linear, cubic };

// Premultiplies a plain colour into the word pixels hold.
uint32_t premultiply(color c);
// The plain colour of a premultiplied pixel (channel × 255 / alpha, rounded).
color unpremultiply(uint32_t px);

} // namespace raster
