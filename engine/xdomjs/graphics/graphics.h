#pragma once
// Drawing from script: qjs::xgraphics, the engine object behind every
// Graphics object (a surface while bound, the element whose style primes it,
// the current path, the text settings and a cache of laid-out texts); the
// holders behind Path, Text and TextMetrics objects; the canvas behavior and
// the element paint hooks.
//
// Files: graphics_class.cpp (xgraphics and the Graphics class),
// path_class.cpp (Path), text_layout_class.cpp (Text and TextMetrics),
// canvas.cpp (the "graphics" behavior and the view's paint hooks),
// element_paint_hooks.cpp (the Element painter properties, flushPaint, xcall
// and the Element class's own-property hooks).
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/hvalue.h"
#include "gool/geom.h"
#include "gool/graphics.h"
#include "gool/path.h"
#include "gool/text_layout.h"
#include "html/css/style.h"
#include "quickjs.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/weak.h"

namespace html {
class view;
class element;
} // namespace html

namespace qjs {

class xcontext;
class canvas;
struct xtext_metrics;

using affine = gool::geom::trans_affine<float>;

class xgraphics : public tool::resource {
public:
    // A paint hook's or an image painter's: bound to `surface` when given.
    xgraphics(html::view* v, html::element* el, gool::graphics* surface);
    ~xgraphics() override;

    // Releases the surface and the target image.
    virtual void drop_surface();
    virtual void on_surface_bound() {}
    // clearRect is about to clear this device rectangle.
    virtual void on_clear_rect(const gool::recti&) {}
    // A member is about to paint.
    virtual void on_draw() {}
    // The surface; empty while unbound (a canvas binds one here).
    virtual gool::graphics* get_gfx(xcontext& c);
    // Ends a drawing pass: the current path and the surface go; answers the
    // target image.
    virtual tool::handle<gool::image> finish();

    // Primes the surface's state: the device scale (sx 0: the view's
    // pixels per inch / 96), the base transformation and the stroke and
    // fill settings of the element's style; then on_surface_bound.
    void setup_state(gool::sizef scale);
    // The current path, made when missing (without recording a transformation).
    gool::path* current_path();
    // A path point: through the surface's transformation, then back through
    // the inverse transformation recorded at beginPath.
    gool::pointf path_point(gool::pointf p) const;
    // A laid-out text for the surface's current style (the cache, else new).
    tool::handle<gool::text_layout> text_layout_for(tool::wchars text);
    // The measured box of the text at (0, 0) placed by the alignment and baseline.
    tool::handle<xtext_metrics> get_text_metrics(xcontext& c, tool::wchars text);
    // Pushes a state whose layer counter starts at 0; answers the depth before.
    int push_state();
    // Pops states back to the depth.
    void pop_states_to(int depth);

    tool::handle<gool::image> target;
    tool::handle<gool::graphics> surface;
    tool::weak_handle<html::view> view;
    tool::weak_handle<html::element> element;
    tool::handle<gool::path> path;
    affine path_mtx;
    affine path_inverse;
    tool::handle<html::style> drawing_style; // none on a canvas
    affine base_mtx;
    int text_align = 1;    // "text-align" code
    int text_baseline = 6; // "vertical-align" code

    // A ring of laid-out texts per text, style and host.
    struct cached_text {
        tool::ustring text;
        tool::weak_handle<html::element> host;
        tool::handle<html::style> style;
        tool::handle<gool::text_layout> layout;
    };
    static constexpr int text_cache_size = 256;
    cached_text text_cache[text_cache_size];
    int text_cache_used = 0;
    int text_cache_next = 0;
};

// The canvas behavior's drawing context: binds a surface over the canvas's
// image buffer on first use in a pass; drawing accumulates over passes.
class xgraphics_canvas : public xgraphics {
public:
    xgraphics_canvas(html::view* v, html::element* el, canvas* owner);
    void on_surface_bound() override { draws = 0; }
    void on_clear_rect(const gool::recti& r) override;
    void on_draw() override;
    gool::graphics* get_gfx(xcontext& c) override;

    canvas* owner;
    uint32_t draws = 0;
};

// A new Graphics object over the engine object (null for none).
JSValue wrap_graphics(JSContext* ctx, xgraphics* g);
// The engine object of a Graphics object; TypeError "Graphics was deleted"
// for anything else or an object without one.
xgraphics* graphics_ptr_of(JSContext* ctx, JSValueConst v);

// The engine path of a Path object; null for other values.
gool::path* path_ptr_of(JSContext* ctx, JSValueConst v);

// The holder behind a TextMetrics object: a layout and its box.
struct xtext_metrics : tool::resource {
    tool::handle<gool::text_layout> layout;
    float left = 0, top = 0, right = 0, bottom = 0;
};
// The layout of a Text object; null for other values.
gool::text_layout* text_ptr_of(JSContext* ctx, JSValueConst v);
JSValue wrap_text_metrics(JSContext* ctx, xtext_metrics* m);

// The registration of a class of the Graphics namespace (register_class with
// the namespace as owner): the runtime's class and its constructor are named
// `class_name`, the constructor is called with new only and is the ordinary
// property `name` of the namespace.
inline class_def graphics_class(const char* name, const char* class_name, JSClassID* id, JSClassFinalizer* fin,
                                member_table members, JSCFunction* ctor) {
    return {.name = class_name, .id = id, .finalizer = fin, .members = members, .statics = {}, .base = 0,
            .constructor = ctor, .global_flags = JS_PROP_C_W_E, .property = name, .how = calls::new_only};
}

// Registrations on the Graphics constructor (the namespace).
void init_Path_class(JSContext* ctx, JSValueConst ns);
void init_Text_class(JSContext* ctx, JSValueConst ns);
void init_Text_Metrics_class(JSContext* ctx, JSValueConst ns);
void init_Image_class(JSContext* ctx, JSValueConst ns);
void init_Brush_class(JSContext* ctx, JSValueConst ns);

// The Brush factories of gradients (also Graphics' members of those names).
JSValue create_linear_gradient(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue create_radial_gradient(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

// Runs an image painter over the surface with a Graphics object bound to it
// (scale: units per device pixel; x 0: the view's resolution decides); the
// surface's states and layers are restored. A painter that throws leaves
// its exception pending and throws exec_exception.
void call_image_painter(xcontext& c, gool::graphics* g, gool::sizef scale, JSValueConst painter);

// Runs the element's painter named by the atom with a Graphics bound to the
// surface, its origin at `origin` and one unit one CSS pixel; the painter's
// truthiness (false when it threw or is no function). States and layers it
// left open are closed.
bool immediate_draw(xcontext& c, html::element* el, gool::graphics* g, gool::pointi origin, uint32_t atom);

// A point argument list of the drawing members; (0, 0) when empty.
gool::pointf point_list_arg(JSContext* ctx, int argc, JSValueConst* argv);

// The segments a Graphics' current path and a Path object both add, read
// from their arguments one way: moveTo and lineTo (a point list);
// quadraticCurveTo and bezierCurveTo (four or six numbers, or points, the
// last a point list); arc (x, y, radius, start, end, anticlockwise); ellipse
// (x, y, radii, rotation, start, end, anticlockwise; the rotation is read,
// not used).
enum class path_verb : uint8_t { move, line, quadratic, cubic, arc, ellipse };
struct path_step {
    path_verb verb;
    gool::pointf p[3]; // the control points, then the end (the centre of arcs)
    float v[4];        // arcs: the radii, then the start and end angles
    bool anticlockwise;
};
// Every argument is converted before anything is added, so a failing one
// leaves the path as it was.
path_step read_path_step(JSContext* ctx, path_verb verb, int argc, JSValueConst* argv);
// Adds the step; with a surface, its points are mapped into the surface's
// path space (radii and angles stay as given).
void add_path_step(gool::path& p, const path_step& s, const xgraphics* space = nullptr);

// The pixels per inch of the view as a scale over 96.
gool::sizef dips_scale(html::view* v);

} // namespace qjs
