#pragma once
// Vertex sources: small iterators that turn an arc, a rectangle, a rounded
// rectangle or an elliptical arc into path commands and points. Use one as
// rewind(), then vertex() until it answers path_cmd_stop. Angles are radians;
// the y axis points down, so growing angles turn clockwise on the screen.
#include <cstdint>

namespace gool {

enum path_cmd : unsigned {
    path_cmd_stop = 0,     // no point written
    path_cmd_move_to = 1,
    path_cmd_line_to = 2,
    path_cmd_curve4 = 4,   // a cubic piece: two control points, then its end
    path_cmd_end_poly = 0x0F, // no point written; the flags below may be added
    path_flags_ccw = 0x10,
    path_flags_close = 0x40,
};

// An elliptical arc approximated by line segments.
class arc {
public:
    arc() = default; // not initialised: init() before use
    arc(float x, float y, float rx, float ry, float a1, float a2, bool ccw = true);

    void init(float x, float y, float rx, float ry, float a1, float a2, bool ccw = true);
    void normalize(float a1, float a2, bool ccw);
    // Finer steps for larger scales (the scale of drawing to device pixels).
    void approximation_scale(float s);
    float approximation_scale() const { return scale; }

    void rewind(unsigned = 0);
    unsigned vertex(float* x, float* y);

private:
    float x = 0, y = 0, rx = 0, ry = 0;
    float angle = 0, start = 0, end = 0;
    float scale = 1.0f, da = 0;
    bool ccw = false, initialised = false;
    uint32_t path_cmd = path_cmd_move_to;
};

// Move to (x1, y1), four lines round the rectangle, one closing end_poly.
class plain_rect {
public:
    plain_rect(float x1, float y1, float x2, float y2) { rect(x1, y1, x2, y2); }
    void rect(float x1, float y1, float x2, float y2);
    void rewind(unsigned = 0) { state = 0; }
    unsigned vertex(float* x, float* y);

private:
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t state = 0;
};

// A rectangle with elliptical corners, walked clockwise on the screen from the
// top-left corner; it ends with a closed counter-clockwise end_poly (0x5F).
class rounded_rect {
public:
    rounded_rect(float x1, float y1, float x2, float y2, float r);

    void rect(float x1, float y1, float x2, float y2);
    void radius(float r);
    void radius(float rx, float ry);
    void radius(float rx_top, float ry_top, float rx_bottom, float ry_bottom);
    // Corner order top-left, top-right, bottom-right, bottom-left; negative
    // radii become 0 (only this form clamps).
    void radius(float rx1, float ry1, float rx2, float ry2, float rx3, float ry3, float rx4, float ry4);
    // Scales all radii down together so that no edge is shorter than the radii on it.
    void normalize_radius();

    void rewind(unsigned = 0) { state = 0; }
    unsigned vertex(float* x, float* y);

    float rx1 = 0, ry1 = 0, rx2 = 0, ry2 = 0, rx3 = 0, ry3 = 0, rx4 = 0, ry4 = 0;

private:
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t state = 0;
    arc corner;
};

// One cubic piece for a sweep of at most a quarter turn: writes 8 floats
// (start, two control points, end).
void arc_to_bezier(float cx, float cy, float rx, float ry, float start_angle, float sweep_angle, float* curve);

// An elliptical arc as up to four cubic pieces (13 points).
class bezier_arc {
public:
    static constexpr unsigned max_coords = 26;

    void init(float x, float y, float rx, float ry, float start_angle, float sweep_angle);

    void rewind(unsigned = 0) { vertex_at = 0; }
    unsigned vertex(float* x, float* y);

    unsigned num_vertices() const { return n_coords; } // coordinates in use, two per point
    float* vertices() { return coords; }
    const float* vertices() const { return coords; }

private:
    uint32_t vertex_at = 0;
    uint32_t n_coords = 0;
    float coords[max_coords] = {};
    uint32_t cmd = path_cmd_line_to;
};

// An SVG endpoint arc from (x0, y0) to (x2, y2) as cubic pieces.
class bezier_arc_svg {
public:
    // Answers false when the radii had to grow more than √10 times to span the chord.
    bool calc(float x0, float y0, float rx, float ry, float angle, bool large_arc, bool sweep, float x2, float y2);

    bool radii_ok() const { return radii_are_ok; }
    void rewind(unsigned = 0) { curve.rewind(); }
    unsigned vertex(float* x, float* y) { return curve.vertex(x, y); }
    const bezier_arc& pieces() const { return curve; }

private:
    bezier_arc curve;
    bool radii_are_ok = true;
};

} // namespace gool
