#pragma once
// gool::graphics: the one drawing surface the whole system paints through.
// Back ends implement the primitive operations (pure here); the base supplies
// the composite ones in terms of them: tiling, nine-section expansion, rounded
// rectangles, lines with end markers, stars, arcs, image conveniences and
// length conversion. It also keeps the bookkeeping painting relies on: the
// layers opened in each saved state, the clip bounds with their chain of clip
// scopes, an opaque-background hint and the pixel scale.
//
// note: every figure operation that takes two flags takes the stroke flag
// first and the fill flag second.
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include "sh/shandle.h"
#include "gool/color.h"
#include "gool/geom.h"
#include "gool/path.h"
#include "tool/resource.h"
#include "tool/t_value.h"
#include "tool/weak.h"

namespace html {
class style;
class element;
} // namespace html

namespace gool {

class application;
class bitmap;
class brush;
class filter_graph_builder;
class image;
class linear_brush;
class radial_brush;
class resolution_provider;
class text_layout;
class graphics_state_restorer;

using pointi = geom::point_t<int>;
using sizei = geom::size_t<int>;
using recti = geom::rect_t<int>;

enum CAP_STYLE { CAP_BUTT = 0, CAP_SQUARE = 1, CAP_ROUND = 2 };
enum LINE_JOIN { JOIN_MITER = 0, JOIN_BEVEL = 1, JOIN_ROUND = 2 };
// Dash and gap lengths follow from the stroke width.
enum DASH_STYLE { DASH_SOLID = 0, DASH_DASHED = 1, DASH_DOTTED = 2 };
enum IMAGE_RENDERING { IMAGE_RENDERING_DEFAULT = 0, IMAGE_RENDERING_SPEED = 1, IMAGE_RENDERING_QUALITY = 2 };

// How nine-section expansion draws an image: margins read as left (s.x), top
// (s.y), right (e.x) and bottom (e.y) widths; mode 2 stretches a section, any
// other value tiles it.
struct SECTION_DEFS {
    static constexpr int STRETCH = 2;
    recti margins;
    int top_bottom = 0; // the top and bottom middle sections
    int left_right = 0; // the left and right middle sections
    int spare_a = 0, spare_b = 0; // not read by expansion
    int center = 0;
};

// The first fields of a back end's drawing state; the base reads only these.
struct state_registers {
    int layer_count = 0; // layers opened while this state is current
    // The current computed style; `style_hold` counts it (this layer cannot
    // name html::style as the counted resource it is).
    html::style* style = nullptr;
    tool::handle<tool::resource> style_hold;
    float opacity = 1; // figures' alpha, 0..1
    // The blend code of the "blend-composite-operation" table: 1-15 the blend
    // modes "multiply" to "luminosity", 16-26 "clear", "copy", "source-over"
    // to "xor"; anything else (unset, inherit, normal) draws source-over.
    int blend = INT_MIN;
};

using filter_fn = std::function<bool(filter_graph_builder*)>;
// Draws an image's source rectangle into a destination rectangle.
using image_renderer_fn = std::function<void(const recti& dst, const recti& src)>;

// Nine rectangles of `area` cut by margins, in the order top-left, top,
// top-right, left, centre, right, bottom-left, bottom, bottom-right. Margins
// wider than the area leave the middle empty and the left (top) margin wins.
void split_sections(const recti& area, const recti& margins, recti out[9]);

class graphics : public tool::resource_x<graphics>, public tool::weakable, public sh::shandle<graphics> {
public:
    // An end marker of draw_line: 0 none, 1 arrow, 2 circle.
    struct line_end_style {
        int kind = 0;
        float width = 0;
        float length = 0;
    };

    explicit graphics(bool transparent_target);

    void final_release() override { free_assets(); }

    virtual void begin_paint() { pending_outlines = 0; }
    // Closes whatever painting left open: saved states, then layers.
    virtual void end_paint();
    virtual int reserved_query_a() { return 0; }
    virtual void reserved_hook_a() {}
    virtual int reserved_query_b() { return 0; }
    virtual void set_pixel_scale(sizef scale);
    virtual sizef pixel_scale() const { return px_scale; }
    virtual void clear_previous_content() {}
    virtual void restore_previous_content() {}
    virtual int reserved_query_c() { return 0; }
    virtual void clear(const recti& area) {}
    virtual void reserved_hook_b() {}
    virtual void reserved_hook_c() {}
    virtual void set_opaque_hint() { hint = 1; }
    virtual void reset_opaque_hint() { hint = 255; }
    // Whether painting may treat the background as opaque.
    virtual bool opaque_hint() const { return hint == 255 ? !transparent : hint != 0; }
    virtual bool transparent_target() const { return transparent; }
    virtual bool is_bitmap_surface() const { return false; }
    virtual void reserved_hook_d() {}

    virtual void fill(argb c, const recti& dst) = 0;
    virtual void fill(argb c, const recti& dst, const sizei& radii) = 0;
    virtual void fill(argb c, const path* p) = 0;
    virtual void fill(image* img, const path* p) = 0;
    virtual void fill(const brush* b, const recti& dst) = 0;
    // Tiles the source part of an image over dst from `origin`, each tile
    // `cell` big (the source size when cell is empty); clipped to dst.
    virtual void fill(image* img, const recti& dst, const recti& src, pointi origin, sizei cell);
    virtual void fill(image* img, const recti& area, pointi origin);
    virtual image_renderer_fn image_renderer(image* img);
    virtual void draw(image* img, const recti& dst, const recti& src, uint8_t opacity);
    virtual void draw(image* img, const recti& dst, uint8_t opacity);
    virtual void draw(image* img, const rectf& dst, uint8_t opacity);
    virtual void draw(image* img, pointi dst, uint8_t opacity);
    virtual void draw(image* img, pointf dst, uint8_t opacity);
    // The text layout with its origin at `at` (its own draw).
    virtual void draw(text_layout* text, pointf at, argb c);
    virtual void draw(text_layout* text, pointi at, argb c) { draw(text, pointf(at), c); }
    virtual void draw(const path* p, argb c, float width) = 0;
    // Dashed or dotted border segments along a rectangle.
    virtual void draw_line_v(const recti& r, argb c, int dash, int period, tool::t_value<int> offset) = 0;
    virtual void draw_line_h(const recti& r, argb c, int dash, int period, tool::t_value<int> offset) = 0;
    virtual void draw_line(pointf p1, pointf p2, argb c, int width) = 0;
    virtual tool::handle<path> create_path() = 0;
    virtual application* app() = 0;
    virtual bool push_clip(const recti& r) = 0;
    virtual bool push_clip(const path* p) = 0;
    virtual void pop_clip(bool has_path) = 0;
    virtual void flush() {}
    virtual void image_rendering_mode(IMAGE_RENDERING mode) {}
    virtual IMAGE_RENDERING image_rendering_mode() const { return IMAGE_RENDERING_DEFAULT; }
    // Moves the drawing origin; answers the previous offset.
    virtual pointi offset(pointi by) = 0;
    virtual bool overlapped_sections() const { return false; }
    // Answers the previous setting.
    virtual bool set_antialiasing(bool on) { return false; }
    virtual state_registers* registers() = 0;
    virtual int n_states() const = 0;
    // Saves the drawing state; answers the number saved before.
    virtual int do_push_state() = 0;
    virtual bool do_pop_state() = 0;
    virtual void set_clip(const rectf& r) {}
    virtual void set_clip(const path* p) {}
    virtual bool do_push_layer(const rectf& r, uint8_t opacity, filter_fn filter) = 0;
    virtual bool do_push_layer(const path* p, uint8_t opacity) = 0;
    virtual bool do_push_layer(const bitmap* mask, bool mask_mode, uint8_t opacity) = 0;
    virtual bool do_pop_layer() = 0;
    virtual int n_layers() const = 0;
    virtual CAP_STYLE cap_style() const = 0;
    virtual void cap_style(CAP_STYLE s) = 0;
    virtual LINE_JOIN line_join() const = 0;
    virtual void line_join(LINE_JOIN j, float miter_limit) = 0;
    virtual void dash_style(DASH_STYLE s) = 0;
    virtual DASH_STYLE dash_style() const = 0;
    virtual void custom_dash_style(tool::slice<float> pattern, float offset) {}
    // Colour 0 removes the fill.
    virtual void set_fill(argb c) = 0;
    virtual void set_fill(const linear_brush& b) = 0;
    virtual void set_fill(const radial_brush& b) = 0;
    virtual void set_fill(const image* img) = 0;
    // A null brush removes the fill.
    virtual void set_fill(const brush* b);
    virtual argb get_fill_color() const = 0;
    virtual argb get_stroke_color() const = 0;
    // Colour 0 removes the stroke.
    virtual void set_stroke(argb c) = 0;
    virtual void set_stroke(const linear_brush& b) = 0;
    virtual void set_stroke(const radial_brush& b) = 0;
    virtual void set_stroke_width(float w) = 0;
    // The current computed style of the state, held by `hold` (the same
    // object as a counted resource) until the state changes it or is popped.
    virtual void set_style(html::style* s, tool::resource* hold = nullptr);
    virtual html::style* get_style();
    // A null brush removes the stroke; otherwise the brush and a solid line of these settings.
    virtual void set_stroke(const brush* b, float width, CAP_STYLE cap, LINE_JOIN join, float miter_limit);
    virtual void draw_ellipse(pointf centre, sizef radii, bool stroke, bool fill) = 0;
    virtual void draw_arc(pointf centre, sizef radii, float start_angle, float sweep_angle, bool stroke, bool fill);
    // A star of `rays` rays: outer vertices on radii b, inner ones on radii a.
    virtual void draw_star(pointf centre, sizef a, sizef b, float start_angle, int rays, bool stroke, bool fill);
    virtual void draw_rectangle(pointf origin, sizef size, bool stroke, bool fill) = 0;
    // Radii that do not fit the size shrink together.
    virtual void draw_rectangle(pointf origin, sizef size, sizef top_left, sizef top_right, sizef bottom_right,
                                sizef bottom_left, bool stroke, bool fill);
    virtual void draw_line(pointf p1, pointf p2) = 0;
    virtual void draw_path(const path* p, bool stroke, bool fill) = 0;
    virtual void draw_path(const geom::polygon_t<float>& polygon, bool stroke, bool fill) = 0;
    virtual void draw_line(pointf p1, pointf p2, const line_end_style& start, const line_end_style& end);
    virtual void draw(image* img, const rectf& dst, const recti& src, uint8_t opacity);
    virtual void transform(const geom::trans_affine<float>& m) = 0;
    virtual geom::trans_affine<float> transform() const = 0;
    virtual void reset_transform(const geom::trans_affine<float>& m) = 0;
    virtual void translate(pointf by) = 0;
    virtual void rotate(float radians, pointf origin) = 0;
    virtual void scale(sizef by, pointf origin) = 0;
    virtual void skew(sizef by, pointf origin) = 0;
    virtual pointf world_to_screen(pointf p) const = 0;
    virtual float world_to_screen(float length) const;
    // Maps the origin in place; the size becomes the mapped extent.
    virtual void world_to_screen(pointf& origin, sizef& size) const;
    virtual pointf screen_to_world(pointf p) const = 0;
    virtual float screen_to_world(float length) const;
    virtual void do_draw(image* img, const rectf& dst, const recti& src, uint8_t opacity) = 0;
    // Nine-section expansion of the image's src part over dst.
    virtual void do_expand(image* img, const recti& dst, const SECTION_DEFS& defs, const recti& src);
    virtual void free_assets() {}

    // The provider of the window drawn for, else the desktop's.
    resolution_provider* get_resolution_provider() const;
    // Saves the drawing state and starts it with no layers; answers the number saved before.
    int push_state();
    // Closes the layers of the current state, then restores the state before it.
    bool pop_state();
    bool push_layer(const rectf& r, uint8_t opacity, filter_fn filter);
    // A layer clipped to the path; counted in the current state like the above.
    bool push_layer(const path* p, uint8_t opacity);
    // Where an outlined element met while painting is counted: the innermost
    // open clip scope, else the graphics.
    int& outline_counter();

    // Per paint. The current element and its style, not counted: element
    // painting sets both for the element it paints, and vector images read
    // them for the style they inherit.
    html::style* image_style = nullptr;
    html::element* image_element = nullptr;
    html::element* painted_document = nullptr; // the document (or popup element) this paint is for
    bool backdrop = false;                     // a backdrop is being rendered
    resolution_provider* res_provider = nullptr;
    graphics_state_restorer* clip_scope = nullptr; // the innermost open clip scope
    int pending_outlines = 0; // outlined elements met while no clip scope is open
    bool transparent = false; // the target may stay transparent
    int hint = 255;           // 255 follows the target, 1 treats the background as opaque
    recti clip_bounds;        // the device rectangle painting may touch
    uint64_t uid = 0;
    sizef px_scale = sizef(1, 1);

    static inline std::atomic<uint64_t> _uid_counter{0};
};

// A clip scope of painting code: narrows the clip bounds to a rectangle and
// clips the surface to it while it lives.
class graphics_state_restorer {
public:
    // Mode 0 or -1 also makes the background count as opaque while the scope lives.
    graphics_state_restorer(graphics* g, const recti& clip, bool push = true, int mode = 255);
    ~graphics_state_restorer();
    graphics_state_restorer(const graphics_state_restorer&) = delete;
    graphics_state_restorer& operator=(const graphics_state_restorer&) = delete;

    graphics* gfx;
    recti saved_clip;
    tool::handle<path> clip_path; // pushed as a path clip when set
    bool pushed = false;
    bool linked = false;
    uint8_t mode;
    int outlines = 0; // outlined elements met inside the scope
    bool forced_hint = false;
    graphics_state_restorer* outer = nullptr;
};

// A layer opened with push_layer and closed when this object dies.
class layer : public tool::resource {
public:
    layer(graphics* g, const rectf& r, uint8_t opacity, filter_fn filter = {});
    // A layer clipped to the path.
    layer(graphics* g, const path* p, uint8_t opacity);
    ~layer() override;
    bool is_open() const { return open; }

private:
    tool::handle<graphics> gfx;
    bool open = false;
};

// Anti-aliasing on while it lives.
class graphics_antialiasing_guard {
public:
    explicit graphics_antialiasing_guard(graphics* g);
    ~graphics_antialiasing_guard();
    graphics_antialiasing_guard(const graphics_antialiasing_guard&) = delete;
    graphics_antialiasing_guard& operator=(const graphics_antialiasing_guard&) = delete;

private:
    tool::handle<graphics> gfx;
    bool previous = false;
};

// Pops states saved after it back to the depth it started at.
class graphics_state_depth_guard {
public:
    explicit graphics_state_depth_guard(graphics* g) : gfx(g), depth(g->n_states()) {}
    ~graphics_state_depth_guard() {
        while (gfx->n_states() > depth && gfx->pop_state()) {}
    }
    graphics_state_depth_guard(const graphics_state_depth_guard&) = delete;
    graphics_state_depth_guard& operator=(const graphics_state_depth_guard&) = delete;

private:
    graphics* gfx;
    int depth;
};

} // namespace gool
