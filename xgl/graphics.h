#pragma once
// xgl::graphics: the raster drawing surface behind gool::graphics. It draws
// through a raster::canvas that its creator owns (a window frame's image, a
// bitmap, a recording) and keeps the drawing state the canvas does not: the
// brushes, opacity, blend mode and stroke settings of each saved state, and
// the open layers.
//
// note: one canvas save stack carries states, clips and layers: a state adds
// one save, a clip one, a layer two (its clip and the layer itself); callers
// nest them strictly.
#include <climits>
#include <memory>
#include "gool/graphics.h"
#include "platform/cairo/canvas.h"
#include "xgl/brush.h"

namespace xgl {

// One drawing state.
struct state_registers : gool::state_registers {
    state_registers() { paint.anti_alias = true; }

    tool::handle<brush> stroke;
    tool::handle<brush> fill;
    // Stroke settings and anti-aliasing; figure paints start as copies. Image
    // draws leave their opacity and blend mode on it.
    raster::paint paint;
    int image_rendering = 0;
};

raster::blend_mode blend_mode_of(int blend);

class graphics : public gool::graphics {
public:
    using gool::graphics::dash_style;
    using gool::graphics::draw;
    using gool::graphics::draw_line;
    using gool::graphics::draw_path;
    using gool::graphics::draw_rectangle;
    using gool::graphics::fill;
    using gool::graphics::line_join;
    using gool::graphics::cap_style;
    using gool::graphics::screen_to_world;
    using gool::graphics::set_fill;
    using gool::graphics::set_stroke;
    using gool::graphics::transform;
    using gool::graphics::world_to_screen;
    using gool::graphics::image_rendering_mode;

    static constexpr gool::argb no_background = 0x00AFAFAF;

    // Draws into `c`, which must outlive the surface (null: draws nowhere).
    explicit graphics(raster::canvas* c, bool transparent = false, gool::argb background = 0xFF000000);
    // Pops every open state, closing its layers.
    ~graphics() override;

    // With the no-background colour, makes every pixel transparent.
    void begin_paint() override;
    void end_paint() override;
    void clear(const gool::recti& area) override;

    void fill(gool::argb c, const gool::recti& dst) override;
    void fill(gool::argb c, const gool::recti& dst, const gool::sizei& radii) override;
    void fill(gool::argb c, const gool::path* p) override;
    void fill(gool::image* img, const gool::path* p) override;
    void fill(const gool::brush* b, const gool::recti& dst) override;
    void fill(gool::image* img, const gool::recti& dst, const gool::recti& src, gool::pointi origin,
              gool::sizei cell) override;
    void draw(const gool::path* p, gool::argb c, float width) override;
    void draw_line_v(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int> offset) override;
    void draw_line_h(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int> offset) override;
    void draw_line(gool::pointf p1, gool::pointf p2, gool::argb c, int width) override;
    tool::handle<gool::path> create_path() override;
    gool::application* app() override;
    bool push_clip(const gool::recti& r) override;
    bool push_clip(const gool::path* p) override;
    void pop_clip(bool has_path) override;
    void flush() override;
    void image_rendering_mode(gool::IMAGE_RENDERING mode) override { regs.image_rendering = mode; }
    gool::IMAGE_RENDERING image_rendering_mode() const override { return gool::IMAGE_RENDERING(regs.image_rendering); }
    gool::pointi offset(gool::pointi by) override;
    bool set_antialiasing(bool on) override;
    gool::state_registers* registers() override { return &regs; }
    int n_states() const override { return saved_states.size(); }
    int do_push_state() override;
    bool do_pop_state() override;
    void set_clip(const gool::rectf& r) override;
    void set_clip(const gool::path* p) override;
    bool do_push_layer(const gool::rectf& r, uint8_t opacity, gool::filter_fn filter) override;
    bool do_push_layer(const gool::path* p, uint8_t opacity) override;
    bool do_push_layer(const gool::bitmap* mask, bool mask_mode, uint8_t opacity) override;
    bool do_pop_layer() override;
    int n_layers() const override { return layers.size(); }
    gool::CAP_STYLE cap_style() const override;
    void cap_style(gool::CAP_STYLE s) override;
    gool::LINE_JOIN line_join() const override;
    void line_join(gool::LINE_JOIN j, float miter_limit) override;
    void dash_style(gool::DASH_STYLE s) override;
    // Always solid: the style set is not read back.
    gool::DASH_STYLE dash_style() const override { return gool::DASH_SOLID; }
    void custom_dash_style(tool::slice<float> pattern, float offset) override;
    void set_fill(gool::argb c) override;
    void set_fill(const gool::linear_brush& b) override;
    void set_fill(const gool::radial_brush& b) override;
    void set_fill(const gool::image* img) override;
    gool::argb get_fill_color() const override;
    gool::argb get_stroke_color() const override;
    void set_stroke(gool::argb c) override;
    void set_stroke(const gool::linear_brush& b) override;
    void set_stroke(const gool::radial_brush& b) override;
    void set_stroke_width(float w) override { regs.paint.stroke_width = w; }
    void draw_ellipse(gool::pointf centre, gool::sizef radii, bool stroke, bool fill) override;
    void draw_rectangle(gool::pointf origin, gool::sizef size, bool stroke, bool fill) override;
    void draw_line(gool::pointf p1, gool::pointf p2) override;
    void draw_path(const gool::path* p, bool stroke, bool fill) override;
    void draw_path(const gool::geom::polygon_t<float>& polygon, bool stroke, bool fill) override;
    void transform(const gool::geom::trans_affine<float>& m) override;
    gool::geom::trans_affine<float> transform() const override;
    void reset_transform(const gool::geom::trans_affine<float>& m) override;
    void translate(gool::pointf by) override;
    void rotate(float radians, gool::pointf origin) override;
    void scale(gool::sizef by, gool::pointf origin) override;
    void skew(gool::sizef by, gool::pointf origin) override;
    gool::pointf world_to_screen(gool::pointf p) const override;
    // Under a matrix without inverse the point comes back unchanged.
    gool::pointf screen_to_world(gool::pointf p) const override;
    void do_draw(gool::image* img, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) override;

    virtual tool::handle<tool::resource> aux_handle() { return {}; }
    virtual void aux_hook() {}
    virtual raster::canvas* canvas() const { return target_canvas; }

    // The sampling of the current image rendering mode: 1 nearest, 2 cubic, else linear.
    raster::sampling sampling_options() const;

    gool::argb background;
    raster::paint text_paint; // glyph runs draw with it

protected:
    // Fills, then strokes, the figure that `draw` draws, with the current
    // state's brushes; each only when its flag is set and its brush has
    // something to paint with.
    template <typename Draw> void render_figure(bool fill, bool stroke, const Draw& draw);

private:
    struct layer_rec {
        tool::handle<gool::bitmap> mask; // null for plain layers
        int mask_mode = 255;             // 0 keeps what lies outside the mask, 1 what lies inside
    };
    void open_layer(const raster::rect& bounds, uint8_t opacity, const raster::paint* filters);
    void border_segment(gool::pointf from, gool::pointf to, float thickness, float length, gool::argb c, int dash,
                        int period, tool::t_value<int> offset);
    void with_origin(gool::pointf origin, const raster::matrix& m);

    raster::canvas* target_canvas;
    std::unique_ptr<raster::surface_canvas> nowhere; // stands in for a missing canvas
    state_registers regs;
    tool::array<state_registers> saved_states;
    tool::array<layer_rec> layers;
    gool::pointi origin_offset;
};

} // namespace xgl
