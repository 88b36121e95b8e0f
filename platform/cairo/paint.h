#pragma once
// How the raster canvas paints: raster::paint (colour or shader, blend mode,
// anti-aliasing, stroke settings, and for layers a colour and an image
// filter), raster::shader (solid colours, gradients and tiled images, each
// built once and shared by every paint that holds it) and raster::dash.
#include "platform/cairo/filters.h"
#include "platform/cairo/raster.h"
#include "tool/array.h"
#include "tool/resource.h"

struct _cairo_pattern;

namespace raster {

class image;

class shader : public tool::resource {
public:
    static tool::handle<shader> solid(color c);
    // Stops with no positions spread evenly; positions are clamped to 0..1 and
    // never go back. Beyond the ends the end colours continue. No colours, or
    // a local matrix without inverse, give null.
    static tool::handle<shader> linear(point from, point to, tool::slice<color> colors, tool::slice<float> positions,
                                       const matrix* local = nullptr);
    // Circles round `centre`; a radius of 0 or less gives null.
    static tool::handle<shader> radial(point centre, float radius, tool::slice<color> colors,
                                       tool::slice<float> positions, const matrix* local = nullptr);
    // The image repeated in both directions.
    static tool::handle<shader> tiled(image* img, sampling s, const matrix* local = nullptr);
    ~shader() override;

    bool is_solid() const { return solid_flag; }
    color solid_color() const { return col; }
    _cairo_pattern* pattern() const { return pat; }

private:
    shader(_cairo_pattern* p, bool solid, color c, image* img);
    static tool::handle<shader> gradient(_cairo_pattern* p, tool::slice<color> colors, tool::slice<float> positions,
                                         const matrix* local);

    _cairo_pattern* pat;
    bool solid_flag;
    color col;
    tool::handle<image> img; // the tiled image's pixels stay alive
};

class dash : public tool::resource {
public:
    // On and off lengths, in pairs; null for intervals that cannot dash (an
    // odd count, a negative or non-finite length, or all zero).
    static tool::handle<dash> make(tool::slice<float> intervals, float phase);
    tool::array<double> intervals;
    double phase = 0;
};

struct paint {
    enum style_t : uint8_t { fill, stroke };

    // The colour; with a shader only its alpha counts, as the shader's opacity.
    color col = 0xFF000000;
    tool::handle<raster::shader> shader;
    blend_mode blend = blend_mode::src_over;
    bool anti_alias = false;
    style_t style = fill;
    cap line_cap = cap::butt;
    join line_join = join::miter;
    // 0 is a hairline: one device pixel whatever the matrix.
    float stroke_width = 0;
    float miter_limit = 4;
    tool::handle<raster::dash> dash;
    // Glyph draws only: the sigma of an outer blur of the glyphs' mask; 0 none.
    float mask_blur = 0;
    // Layer paints only: applied to a layer's pixels when it closes.
    tool::handle<raster::color_filter> color_filter;
    tool::handle<raster::image_filter> image_filter;

    void set_color(color c) { col = c; }
    // 0..1, clamped, kept as the colour's alpha byte.
    void set_alphaf(float a);
    float alphaf() const { return float(col >> 24) / 255.0f; }
    uint8_t alpha() const { return uint8_t(col >> 24); }
};

} // namespace raster
