#pragma once
// The surface's brushes: a gool brush turned into a raster shader once, when
// the brush is installed, and shared by every figure drawn with it. Image
// brushes build their shader for the surface that asks, since the image's
// pixels and the surface's sampling and scale decide it.
#include "gool/color.h"
#include "platform/cairo/paint.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace gool {
class gradient_brush;
class image;
class linear_brush;
class radial_brush;
} // namespace gool

namespace xgl {

class graphics;

class brush : public tool::resource {
public:
    virtual bool is_solid() const { return false; }
    virtual void fill(graphics* g) {}
    virtual void stroke(graphics* g) {}
    // Null when the brush has nothing to paint with: such a figure draws nothing.
    virtual tool::handle<raster::shader> shader(graphics* g) = 0;
};

class solid_brush : public brush {
public:
    explicit solid_brush(gool::argb c) : color(c), sh(raster::shader::solid(c)) {}
    bool is_solid() const override { return true; }
    tool::handle<raster::shader> shader(graphics*) override { return sh; }

    const gool::argb color;

private:
    tool::handle<raster::shader> sh;
};

class gradient_brush : public brush {
public:
    tool::handle<raster::shader> shader(graphics*) override { return sh; }
    // The stops' colours as they are and their positions, +∞ placed at 0.
    static void get_stops(const gool::gradient_brush& b, tool::array<unsigned>& colors, tool::array<float>& positions);

protected:
    tool::handle<raster::shader> sh;
};

// Runs from the brush's start point to the start point plus its offset.
class linear_gradient_brush : public gradient_brush {
public:
    explicit linear_gradient_brush(const gool::linear_brush& b);
};

// An ellipse of the brush's radii round its centre.
class radial_gradient_brush : public gradient_brush {
public:
    explicit radial_gradient_brush(const gool::radial_brush& b);
};

class image_brush : public brush {
public:
    explicit image_brush(const gool::image* img);
    // The image repeated, at the surface's pixel scale and sampling.
    tool::handle<raster::shader> shader(graphics* g) override;

private:
    tool::handle<gool::image> img;
};

} // namespace xgl
