#pragma once
// Filters a layer's pixels when it closes: colour matrices on unpremultiplied
// colour, and image filters (Gaussian blur, drop shadow) chained through
// their inputs. They work on premultiplied 0xAARRGGBB words in place.
#include <cstdint>
#include "platform/cairo/raster.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace raster {

// A run of 4×5 colour matrices applied one after the other, each clamping
// its result to 0..1. A matrix is row-major: R, G, B, A rows over
// (R, G, B, A, 1), the fifth column in the 0..1 range of the channel.
class color_filter : public tool::resource {
public:
    static tool::handle<color_filter> make(const float m[20]);
    // This filter's matrices after `inner`'s.
    tool::handle<color_filter> after(const color_filter* inner) const;
    void apply(uint32_t* px, size_t count) const;
    // The result for one plain colour (tests and solid colours).
    color apply(color c) const;
    int matrix_count() const { return matrices.size() / 20; }

private:
    tool::array<float> matrices;
};

// One link of an image-filter chain; its input (null: the layer itself) runs first.
class image_filter : public tool::resource {
public:
    // Gaussian blur; beyond the pixels' edges the edge pixels continue.
    static tool::handle<image_filter> blur(float sigma_x, float sigma_y, image_filter* input);
    // The input's shape in `c`, blurred and offset, under the input itself.
    static tool::handle<image_filter> drop_shadow(float dx, float dy, float sigma_x, float sigma_y, color c,
                                                  image_filter* input);
    // Runs the chain on w × h pixels whose rows are `stride` words apart;
    // `ctm` maps the filter's lengths and offsets to pixels.
    void apply(uint32_t* px, int w, int h, int stride, const matrix& ctm) const;

private:
    enum kind_t : uint8_t { BLUR, DROP_SHADOW };
    image_filter(kind_t k, image_filter* in) : kind(k), input(in) {}
    kind_t kind;
    float sx = 0, sy = 0, dx = 0, dy = 0;
    color shadow = 0;
    tool::handle<image_filter> input;
};

// Gaussian blur in place with clamped edges, sigma in pixels per axis.
void gaussian_blur(uint32_t* px, int w, int h, int stride, float sigma_x, float sigma_y);
// The same over a plane of 8-bit values (a mask's alpha), rows `stride` bytes apart.
void gaussian_blur(uint8_t* alpha, int w, int h, int stride, float sigma_x, float sigma_y);

} // namespace raster
