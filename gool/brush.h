#pragma once
// gool::brush: a counted paint that installs itself on a surface as its fill
// or its stroke: a solid colour, a linear or radial gradient with colour
// stops, or a tiled image. CSS backgrounds, SVG paints and the script Brush
// class make them; back ends turn gradients and tiles into their own shaders.
#include <cstdint>
#include <limits>
#include "gool/color.h"
#include "gool/geom.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace gool {

class graphics;
class image;

using pointf = geom::point_t<float>;
using sizef = geom::size_t<float>;

struct color_stop {
    argb color = 0xFF000000;
    float position = std::numeric_limits<float>::infinity(); // 0..1 along the gradient
    bool operator==(const color_stop&) const = default;
};

class brush : public tool::resource_x<brush> {
public:
    // The type codes.
    enum TYPE : unsigned { GRADIENT = 0, SOLID = 1, LINEAR = 2, RADIAL = 3, TILE = 4 };

    virtual unsigned type() const = 0;
    // Equal brushes hash alike (a cache of back-end shaders keys on it).
    virtual unsigned hash() const { return type(); }
    virtual void fill(graphics* g) const = 0;
    virtual void stroke(graphics* g) const = 0;
    virtual void set_transform(const geom::trans_affine<float>& m) {}
    virtual geom::trans_affine<float> transform() const { return {}; }
    virtual bool is_gradient() const { return false; }
    // Whether the other brush paints the same; only gradients compare their content.
    virtual bool is_equal(const brush* other) const { return other == this; }
};

class solid_brush : public brush {
public:
    explicit solid_brush(argb color) : color(color) {}
    unsigned type() const override { return SOLID; }
    // The type plus the colour as 0xTTBBGGRR (T = 255 − alpha).
    unsigned hash() const override;
    void fill(graphics* g) const override;
    void stroke(graphics* g) const override;

    const argb color;
};

// A gradient without geometry paints nothing; linear and radial gradients
// derive from it. The stops and the geometry are set before the brush is
// hashed or drawn; each setter forgets the cached hash.
class gradient_brush : public brush {
public:
    explicit gradient_brush(pointf start) : start(start) {}

    unsigned type() const override { return GRADIENT; }
    // Over the type, the start point, the transform, every stop and the kind's
    // own geometry: brushes that is_equal hash alike. Computed once.
    unsigned hash() const override;
    void fill(graphics* g) const override;
    void stroke(graphics* g) const override;
    void set_transform(const geom::trans_affine<float>& m) override;
    geom::trans_affine<float> transform() const override { return mtx; }
    bool is_gradient() const override { return true; }
    bool is_equal(const brush* other) const override;

    void add_stop(argb color, float position);
    void set_stops(tool::slice<color_stop> s);
    // Appends 256 stops at i / 255 going from c1 to c2 through a blend centred
    // in the middle; ratio 0 gives a hard edge between stops 128 and 129,
    // ratio 1 spreads the blend over the whole range.
    void generate_stops(argb c1, argb c2, float ratio);

    tool::slice<color_stop> get_stops() const { return stops.items(); }
    pointf start_point() const { return start; }

protected:
    // The geometry after the start point, for comparing and hashing.
    virtual tool::slice<float> geometry() const { return {}; }
    void forget_hash() { cached_hash = not_hashed; }

private:
    static constexpr uint32_t not_hashed = 0xFFFFFFFF;

    geom::trans_affine<float> mtx = geom::trans_affine<float>(0, 0, 0, 0, 0, 0); // all zero until set
    tool::array<color_stop> stops;
    mutable uint32_t cached_hash = not_hashed;
    pointf start;
};

// Runs from the start point to the start point plus `offset`.
class linear_brush : public gradient_brush {
public:
    linear_brush(pointf start, pointf offset) : gradient_brush(start), line{offset.x, offset.y} {}
    unsigned type() const override { return LINEAR; }
    void fill(graphics* g) const override;
    void stroke(graphics* g) const override;

    pointf offset() const { return pointf(line[0], line[1]); }

protected:
    tool::slice<float> geometry() const override { return tool::slice<float>(line, 2); }

private:
    float line[2];
};

// Around the centre (the start point) with its radii and focus.
class radial_brush : public gradient_brush {
public:
    radial_brush(pointf centre, sizef radii, pointf focus)
        : gradient_brush(centre), shape{radii.x, radii.y, focus.x, focus.y} {}
    unsigned type() const override { return RADIAL; }
    void fill(graphics* g) const override;
    void stroke(graphics* g) const override;

    pointf centre() const { return start_point(); }
    sizef radii() const { return sizef(shape[0], shape[1]); }
    pointf focus() const { return pointf(shape[2], shape[3]); }

protected:
    tool::slice<float> geometry() const override { return tool::slice<float>(shape, 4); }

private:
    float shape[4];
};

// An image repeated over the area; it cannot stroke.
class tile_brush : public brush {
public:
    explicit tile_brush(image* img);
    ~tile_brush() override;
    unsigned type() const override { return TILE; }
    void fill(graphics* g) const override;
    void stroke(graphics* g) const override {}

    image* get_image() const { return img.get(); }

private:
    tool::handle<image> img;
};

} // namespace gool
