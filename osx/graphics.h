#pragma once
// osx::graphics: the platform drawing surface, a second gool::graphics over
// the same raster canvas as the raster back end's surface, whose brushes,
// clips, layers and transforms it shares. What it adds is its own figure
// model: every shape operation builds a current path and ends in
// render_current_path, which fills, then strokes it with the state's
// brushes; and its own dash, dotted-line and state rules.
//
// osx::path is the platform path (one raster path below it); an
// osx::bitmap_graphics draws into a private copy of a bitmap's pixels and
// hands them to the bitmap only when its last reference goes.
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/graphics.h"
#include "xgl/path.h"

namespace gool {
class bitmap;
}

namespace osx {

class path : public xgl::path {
public:
    using gool::path::set;
    // Outer, then inner as a second contour; an empty inner polygon leaves a
    // degenerate contour at (0, 0). Always even-odd, so the inner one cuts a hole.
    void set(const gool::geom::polygon_t<float>& outer, const gool::geom::polygon_t<float>& inner) override;
    // On an empty path starts it.
    void move_to(gool::pointf p, bool relative) override;
    // Nothing on an empty path: a line needs a start.
    void line_to(gool::pointf p, bool relative) override;
    // {0, 0, 0, 0} unless the box has a positive width and height.
    gool::rectf bounds() const override;
};

class graphics : public xgl::graphics {
public:
    using xgl::graphics::dash_style;
    using xgl::graphics::draw_path;
    using xgl::graphics::fill;

    // Draws into `c`, which must outlive the surface.
    explicit graphics(raster::canvas* c, bool transparent = false);
    ~graphics() override;

    tool::handle<gool::path> create_path() override { return new path(); }
    // Drawing is always anti-aliased here; answers true.
    bool set_antialiasing(bool) override { return true; }
    int do_push_state() override;
    bool do_pop_state() override;

    // Dashed {4w, 4w}; dotted {w, w} with butt caps, else {0.1, 2w} (round or
    // square dots); w is the stroke width at the time of the call.
    void dash_style(gool::DASH_STYLE s) override;
    gool::DASH_STYLE dash_style() const override { return dash; }

    // Dotted border lines: nothing for a transparent colour or an empty
    // rectangle; dashes of `dash` every `period` pixels, ending on a dash.
    void draw_line_v(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int> offset) override;
    void draw_line_h(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int> offset) override;
    // A line of the colour and width.
    void draw_line(gool::pointf p1, gool::pointf p2, gool::argb c, int width) override;

    // Centre and radii are truncated to whole pixels.
    void draw_ellipse(gool::pointf centre, gool::sizef radii, bool stroke, bool fill) override;
    // With a fill brush a pie (from the centre, closed); without, an open arc.
    void draw_arc(gool::pointf centre, gool::sizef radii, float start_angle, float sweep_angle, bool stroke,
                  bool fill) override;
    void draw_rectangle(gool::pointf origin, gool::sizef size, bool stroke, bool fill) override;
    void draw_path(const gool::path* p, bool stroke, bool fill) override;

    // Fills, then strokes, the current path with the state's brushes, each
    // only when its flag and its brush are set; the current path is consumed.
    void render_current_path(bool fill, bool stroke);

    raster::path current; // the figure being built

private:
    gool::DASH_STYLE dash = gool::DASH_SOLID;
    tool::array<gool::DASH_STYLE> saved_dash; // one per saved state
};

namespace detail {
// Constructed before the surface part, so its canvas exists when that part does.
struct bitmap_pixels {
    explicit bitmap_pixels(raster::image* img) : pixels(img), own_canvas(img) {}
    tool::handle<raster::image> pixels;
    raster::surface_canvas own_canvas;
};
} // namespace detail

// Draws into its own copy of a bitmap's pixels; the bitmap gets them when
// the last reference to the surface goes, not before.
class bitmap_graphics : private detail::bitmap_pixels, public graphics {
public:
    // The colour that keeps the bitmap's picture as the starting content.
    static constexpr gool::argb keep_content = 0x00AFAFAF;
    // Transparent when bg's alpha is below 255; starts from the bitmap's
    // picture with keep_content, else filled with bg. Null without a bitmap
    // or with a bitmap too big to draw into.
    static tool::handle<bitmap_graphics> create(gool::bitmap* target, gool::argb bg);
    ~bitmap_graphics() override;
    bool is_bitmap_surface() const override { return true; }
    // Writes the pixels into the bitmap, then goes.
    void final_release() override;

private:
    bitmap_graphics(gool::bitmap* target, raster::image* pixels, bool transparent);
    tool::handle<gool::bitmap> target;
};

} // namespace osx
