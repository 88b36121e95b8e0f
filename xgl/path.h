#pragma once
// xgl::path: the raster back end's gool::path, its geometry in a raster::path.
// New paths fill by the even-odd rule.
#include "gool/path.h"
#include "platform/cairo/path.h"

namespace xgl {

class path : public gool::path {
public:
    path() { set_even_odd(true); }

    bool is_inside(gool::pointf p) override;
    // 1 when the point lies on the path stroked with `width` (butt caps, miter joins).
    tool::t_value<unsigned, 0, 255, 4294967295u> is_on_stroke(gool::pointf p, float width) override;
    void reset() override { sk_path.reset(); }
    void seal() override {}
    // Moves to the point; earlier contours stay.
    void start(gool::pointf p, bool flag) override;
    void move_to(gool::pointf p, bool relative) override;
    void line_to(gool::pointf p, bool relative) override;
    // Radians, as every angle here.
    void add_arc(gool::pointf centre, gool::sizef radii, float start_angle, float sweep_angle) override;
    void quadratic_to(gool::pointf end, gool::pointf control, bool relative) override;
    void cubic_to(gool::pointf end, gool::pointf control1, gool::pointf control2, bool relative) override;
    void set_even_odd(bool even_odd) override { sk_path.set_even_odd(even_odd); }
    void close() override { sk_path.close(); }
    bool is_empty() const override { return sk_path.is_empty(); }
    // Radii of 0, or an end at the current point, add nothing.
    void arc_to(gool::pointf end, gool::sizef radii, float rotation, bool large_arc, bool sweep, bool relative) override;
    gool::rectf bounds() const override;
    gool::pointf lastp() override;
    void set_lastp(gool::pointf p) override;
    // The pixel-aligned outline of the two filled areas combined: 1
    // intersection, 2 exclusive or, 3 this minus the other, else union.
    tool::handle<gool::path> combine(COMBINE_MODE mode, const gool::path* other) override;

    raster::path sk_path;
};

// An SVG endpoint arc from the path's last point to (x, y) as conic pieces;
// `angle` is the x-axis rotation in degrees. Radii of 0 or an end at the
// last point add nothing; radii too small for the ends grow until they fit.
void arcTo(raster::path& p, float rx, float ry, float angle, bool large_arc, bool counter_clockwise, float x, float y);

// The sine of `angle`, with its cosine through `cos_out` when not null; each
// is exactly 0 within 1/4096 of it.
float SkScalarSinCos(float angle, float* cos_out);

} // namespace xgl
