#pragma once
// html::gradient: a gradient given as a colour value ("background-gradient",
// the gradient forms of the image properties, the fill and stroke gradients).
// Styles hold it by value handle; a gradient is immutable once built and
// shared. "none" is one shared html::null_gradient.
//
// Stops are fractions 0…1 along the gradient; a stop whose position was not
// given holds +∞ until the stops are fixed up (fix_stops), which every
// complete gradient has been. Painting reads the fields named here.
#include <cstdint>
#include "gool/color.h"
#include "html/css/size_v.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/t_value.h"
#include "tool/value.h"
#include "tool/value_handle.h"

namespace html {

// A point of two lengths; empty lengths: not given.
struct length_point {
    size_v x, y;
    bool operator==(const length_point& o) const { return x == o.x && y == o.y; }
};

struct gradient_stop {
    gool::color_v color;
    float position = tool::float_v::undefined_value; // +∞: not given

    bool operator==(const gradient_stop& o) const;
};

class gradient : public tool::resource {
public:
    enum kind_t : unsigned { NONE = 0, LINEAR = 1, RADIAL = 2 };

    virtual kind_t kind() const = 0;
    // Kind, stop count and every stop (+∞ counted as 0), then the geometry.
    virtual unsigned hash() const;
    // Same kind and number of stops, and geometry that can be interpolated:
    // transitions morph only compatible gradients.
    virtual bool is_compatible(const gradient& o) const;
    // No stops, or a stop whose colour now is not fully opaque.
    virtual bool is_transparent() const;
    // Same kind, geometry and stops.
    virtual bool equal(const gradient& o) const;
    bool not_equal(const gradient& o) const { return !equal(o); }
    // A new gradient of the same class with copies of the fields and stops.
    virtual gradient* clone() const = 0;
    // A call named after the kind, without parameters; undefined for none.
    virtual tool::value to_value() const = 0;

    // Fills this gradient (a clone of one end, with as many stops as it is
    // to have) with the state at t of a transition from `from` to `to`, two
    // gradients of this class: stop colours and given positions move, then
    // the stops are fixed up again. The geometry moves in the subclasses.
    virtual void morph(view& v, element* el, const gradient& from, const gradient& to, double t);

    // The style record's comparison.
    bool is_identical(const gradient& o) const { return this == &o || equal(o); }

    // Gives evenly spaced positions to runs of stops without one and keeps
    // positions from going backwards; a first stop without one gets 0, a
    // last one 1.
    void fix_stops();

    tool::array<gradient_stop> stops;
};

// "none": one shared instance for the whole process.
class null_gradient : public gradient {
public:
    static null_gradient* shared();

    kind_t kind() const override { return NONE; }
    gradient* clone() const override { return new null_gradient(); }
    tool::value to_value() const override { return tool::value(); }
};

class linear_gradient : public gradient {
public:
    kind_t kind() const override { return LINEAR; }
    unsigned hash() const override;
    bool is_compatible(const gradient& o) const override;
    bool equal(const gradient& o) const override;
    gradient* clone() const override { return new linear_gradient(*this); }
    tool::value to_value() const override;
    // The points move; the angle stays not given when `from` has none.
    void morph(view& v, element* el, const gradient& from, const gradient& to, double t) override;

    length_point start, end;       // empty lengths: not given
    float angle = tool::float_v::undefined_value; // radians; +∞: not given
};

class radial_gradient : public gradient {
public:
    enum SHAPE : uint32_t { EXPLICIT = 0, CIRCLE = 1, ELLIPSE = 2 };
    enum SIZE : uint32_t { CLOSEST_SIDE = 0, CLOSEST_CORNER = 1, FARTHEST_SIDE = 2, FARTHEST_CORNER = 3 };

    kind_t kind() const override { return RADIAL; }
    unsigned hash() const override;
    bool is_compatible(const gradient& o) const override;
    bool equal(const gradient& o) const override;
    gradient* clone() const override { return new radial_gradient(*this); }
    tool::value to_value() const override;
    // The six lengths move; shape and size stay.
    void morph(view& v, element* el, const gradient& from, const gradient& to, double t) override;

    SHAPE shape = ELLIPSE;
    SIZE size = FARTHEST_CORNER;
    length_point center, radius;
    length_point focus; // never parsed; copied and compared along
};

// A "linear-gradient" or "radial-gradient" call with more than two
// parameters, or none. True for a complete gradient, which then replaces the
// handle's object. A call whose stops fail part-way answers false and leaves
// the handle as it was (the partial gradient is never kept); other values
// answer false too.
bool background_gradient(tool::value_handle<gradient>& out, const tool::value& v);
// A start or end position: one item or a list of at most two ("to" first
// turns the sides into the side the gradient goes to). Coordinates left
// empty become 50%.
bool parse_gradient_position(const tool::value& v, length_point& pt);
// "circle <length>|<size>", "ellipse <length> <length>|<size>", then
// optionally "at <x> <y>".
bool parse_radial(const tool::value& v, radial_gradient::SHAPE& shape, radial_gradient::SIZE& size,
                  length_point& center, length_point& radius);
// The older form: one or two lengths (explicit radii), or a shape keyword and
// a size keyword.
bool parse_radial_size(const tool::value& v, radial_gradient::SHAPE& shape, radial_gradient::SIZE& size,
                       length_point& radius);
// An angle, or a list of an angle and an optional length.
bool parse_angled_gradient(const tool::value& v, tool::float_v& angle, size_v& length);

} // namespace html
