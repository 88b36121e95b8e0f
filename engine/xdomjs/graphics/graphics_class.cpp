// qjs::xgraphics and the Graphics class: a canvas-like drawing context over
// whatever surface the engine object holds. Without a surface every member
// still converts its arguments and then does nothing.
#include <cmath>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/graphics/graphics.h"
#include "engine/xdomjs/graphics/value_class.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "gool/application.h"
#include "gool/brush.h"
#include "gool/image.h"
#include "html/css/element_context.h"
#include "html/css/keyword_tables.h"
#include "html/css/pixels.h"
#include "html/css/properties.h"
#include "html/css/property_text.h"
#include "html/css/style_prop_list.h"
#include "html/css/value_parser.h"
#include "html/css/variables.h"
#include "html/dom/element.h"
#include "html/paint/gradients.h"
#include "html/view/view.h"

namespace qjs {

// Gives script a canvas-like drawing object backed by a reference-counted xgraphics. Members
// recover the engine object from the script object, convert their arguments, ask get_gfx for a
// surface and then draw; the drawing methods run through chain, which answers a fresh wrapper for
// the same engine object. Path points are stored in the coordinates that were current at
// beginPath, and stroke and fill bring that transformation back while painting. Alignment and
// baseline live in the engine object, whereas colours, line settings, opacity and transformations
// live in the surface's state, which setup_state primes once a surface is bound.
JSClassID Graphics_class_id;

// The drawing of whole objects and the layers (graphics_draw.cpp).
xgraphics* xgraphics_draw(xcontext& c, xgraphics* g, const hvalue& what, const hvalue& options);
xgraphics* xgraphics_draw_image(xcontext& c, xgraphics* g, tool::handle<gool::image> img, const hvalue* args);
xgraphics* xgraphics_push_layer(xcontext& c, xgraphics* g, int argc, JSValueConst* argv);
xgraphics* xgraphics_pop_layer(xcontext& c, xgraphics* g);

// A view at 144 pixels per inch gives 1.5, one at 96 gives 1.
gool::sizef dips_scale(html::view* v) {
    gool::sizei ppi = ppi_of(v);
    return gool::sizef(float(ppi.x) / 96.f, float(ppi.y) / 96.f);
}

namespace {

// The inverse of an affine matrix; the identity when it has none.
affine inverse_of(const affine& m) {
    // For a scale of 2 with a move by (10, 20), det is 4 and the inverse is a scale of 0.5 with a
    // move by (-5, -10), which takes (30, 40) back to (10, 10).
    float det = m.sx * m.sy - m.shy * m.shx;
    // A singular matrix, such as a scale by 0, would otherwise divide by zero and spread
    // infinities or NaN into the path points.
    if (det == 0 || !std::isfinite(det)) return affine();
    return affine(m.sy / det, -m.shy / det, -m.shx / det, m.sx / det, (m.shx * m.ty - m.sy * m.tx) / det,
                  (m.shy * m.tx - m.sx * m.ty) / det);
}

} // namespace

// ---- the engine object

xgraphics::xgraphics(html::view* v, html::element* el, gool::graphics* g) : surface(g), view(v), element(el) {
    // drawing_style stays empty unless both view and element are given and the element has a
    // style; setup_state chooses its branch by that.
    if (v && el)
        if (html::style* st = el->get_style(*v)) drawing_style = html::style::create(st);
}

xgraphics::~xgraphics() = default;

// Unlike finish, this neither flushes the surface nor drops the current path, and it lets go of
// the target image as well.
void xgraphics::drop_surface() {
    surface = nullptr;
    target = nullptr;
}

gool::graphics* xgraphics::get_gfx(xcontext&) { return surface.get(); }

tool::handle<gool::image> xgraphics::finish() {
    path = nullptr;
    // The flush has to come before the handle is cleared, since this may be the last reference to
    // the surface. The target stays held by the engine object after it is returned.
    if (surface) surface->flush();
    surface = nullptr;
    return target;
}

// The answered depth is meant for pop_states_to. Without a surface it is 0, and pop_states_to does
// nothing then.
int xgraphics::push_state() { return surface ? surface->push_state() : 0; }

void xgraphics::pop_states_to(int depth) {
    if (!surface) return;
    // Also stops when pop_state reports failure, so a surface that cannot pop further does not
    // loop forever.
    while (surface->n_states() > depth && surface->pop_state()) {}
}

// Needs a live view and a bound surface, otherwise it returns without calling on_surface_bound.
// The pixel scale is set before the transformation is read or reset and before any length is
// converted.
void xgraphics::setup_state(gool::sizef scale) {
    html::view* v = view.ptr();
    gool::graphics* g = surface.get();
    if (!v || !g) return;
    if (scale.x == 0) scale = dips_scale(v);
    g->set_pixel_scale(scale);
    tool::handle<html::style> st = drawing_style;
    html::element* el = element.ptr();
    // With a drawing style the surface arrives already transformed, and that transformation
    // becomes the base. Without one, the surface is put back to the base matrix kept from an
    // earlier setTransform, recorded path matrices are cleared, and the element's present style is
    // fetched anew.
    if (st) {
        base_mtx = g->transform();
    } else {
        g->reset_transform(base_mtx);
        path_mtx = path_inverse = affine();
        if (el)
            if (html::style* cs = el->get_style(*v)) st = html::style::create(cs);
    }
    // Stroke width and dash offset are divided by scale.x here: a width of 3 device pixels at a
    // scale of 1.5 becomes 2.
    if (st) {
        g->set_stroke(st->stroke.to_argb());
        int cap = st->stroke_linecap.is_defined() ? int(st->stroke_linecap) : 0;
        // Codes outside 0..2 fall back to 0 before the cast, so the enum does not receive a value
        // from an unexpected style code. The join below is treated the same way.
        g->cap_style(gool::CAP_STYLE(cap >= 0 && cap <= 2 ? cap : 0));
        int join = st->stroke_linejoin.is_defined() ? int(st->stroke_linejoin) : 0;
        g->line_join(gool::LINE_JOIN(join >= 0 && join <= 2 ? join : 0), 4);
        // The style's lengths are device pixels; the surface counts CSS pixels now.
        if (st->stroke_width.is_defined())
            g->set_stroke_width(html::pixels(*v, el, st->stroke_width, {0, 0}).width_f() / scale.x);
        if (st->stroke_dasharray.is_array()) {
            tool::array<float> dashes;
            html::floats_from_value(st->stroke_dasharray, dashes);
            const float offset = st->stroke_dashoffset.is_defined()
                                     ? html::pixels(*v, el, st->stroke_dashoffset, {0, 0}).width_f() / scale.x
                                     : 0.0f;
            if (!dashes.is_empty()) g->custom_dash_style(dashes.items(), offset);
        }
        g->set_fill(st->fill.to_argb());
        g->set_style(st.get(), st.get());
    }
    // Runs last, also when no style was found, so an override sees the surface fully primed. The
    // canvas variant resets its draw counter here.
    on_surface_bound();
}

// Leaves path_mtx and path_inverse as they are, so a path started by lineTo without beginPath uses
// the matrices from the last beginPath or setup_state. Answers null when the view is gone and no
// path exists yet.
gool::path* xgraphics::current_path() {
    if (!path)
        if (html::view* v = view.ptr()) path = v->create_path();
    return path.get();
}

// Keeps points right when the transformation changes in the middle of a path. With beginPath under
// the identity and then translate(10, 0), the point (5, 5) is stored as (15, 5). If nothing
// changed since beginPath, the two mappings cancel out.
gool::pointf xgraphics::path_point(gool::pointf p) const {
    if (surface) surface->transform().transform(p.x, p.y);
    path_inverse.transform(p.x, p.y);
    return p;
}

// Answers an empty handle when the view or the surface is missing. It reads the bound surface
// directly instead of calling get_gfx, so callers must have asked for the surface first.
tool::handle<gool::text_layout> xgraphics::text_layout_for(tool::wchars text) {
    html::view* v = view.ptr();
    if (!v || !surface) return {};
    html::style* st = surface->get_style();
    html::element* host = element.ptr();
    for (int i = 0; i < text_cache_used; ++i) {
        cached_text& e = text_cache[i];
        // Text is compared by content, style and host by address. The entry's handle keeps its
        // style alive, so the address cannot be reused by another style while the entry exists.
        if (e.style.get() == st && e.host.ptr() == host && e.text.chars() == text) return e.layout;
    }
    tool::handle<gool::text_layout> t = v->create_text_layout(text);
    if (!t) return {};
    if (st) t->set_style(st);
    t->set_host(host, tool::wchars());
    // Setting the width to the layout's own maximum gives the text its full unwrapped extent.
    t->set_width(t->width_max());
    cached_text& e = text_cache[text_cache_next];
    e.text = tool::ustring(text);
    e.host = host;
    e.style = st;
    e.layout = t;
    // Once all 256 slots are filled, the next index wraps to 0 and the oldest entry is
    // overwritten.
    text_cache_next = (text_cache_next + 1) % text_cache_size;
    if (text_cache_used < text_cache_size) ++text_cache_used;
    return t;
}

// Builds a new layout on each call, outside the cache, because the metrics object keeps it. View
// and document come from the calling context, not from the engine object; the surface is needed
// just for its style, so measuring also works without one.
tool::handle<xtext_metrics> xgraphics::get_text_metrics(xcontext& c, tool::wchars text) {
    html::view* v = c.pview();
    if (!v) return {};
    tool::handle<gool::text_layout> t = v->create_text_layout(text);
    if (!t) return {};
    t->set_host(c.pdoc(), tool::wchars());
    if (gool::graphics* g = get_gfx(c))
        if (html::style* st = g->get_style()) t->set_style(st);
    t->set_width(t->width_max());
    gool::sizef box = t->get_box();
    tool::handle<xtext_metrics> m = new xtext_metrics();
    m->layout = t;
    m->right = box.x;
    m->bottom = box.y;
    // The box starts as 0..width. For a width of 100, code 2 moves it to -50..50 and code 3 to
    // -100..0; other codes leave it.
    switch (text_align) {
    case 2: m->left = -std::fabs(box.x) / 2, m->right = m->left + box.x; break;
    case 3: m->left = -std::fabs(box.x), m->right = m->left + box.x; break;
    }
    // The same for the vertical edges. For a height of 20 and a first-line baseline of 15, codes 2
    // and 9 give -10..10, codes 3 and 8 give -20..0, and code 6 gives -15..5.
    switch (text_baseline) {
    case 2:
    case 9: m->top = -std::fabs(box.y) / 2, m->bottom = m->top + box.y; break;
    case 3:
    case 8: m->top = -std::fabs(box.y), m->bottom = m->top + box.y; break;
    case 6: {
        float a = t->get_line(0).baseline;
        m->top -= a, m->bottom -= a;
        break;
    }
    }
    float k = float(ppi_of(v).x / 96);
    m->left *= k, m->top *= k, m->right *= k, m->bottom *= k;
    return m;
}

// ---- script side

JSValue wrap_graphics(JSContext* ctx, xgraphics* g) {
    if (!g) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(Graphics_class_id));
    if (JS_IsException(obj)) return obj;
    // The script object owns this reference and Graphics_finalizer gives it back. It is taken
    // after the object exists, so a failed allocation leaves the count unchanged.
    g->add_ref();
    JS_SetOpaque(obj, g);
    return obj;
}

xgraphics* graphics_ptr_of(JSContext*, JSValueConst v) {
    // JS_GetOpaque answers null for an object of another class as well as for a Graphics object
    // without an engine object, so both end in the same error.
    auto* g = static_cast<xgraphics*>(JS_GetOpaque(v, Graphics_class_id));
    if (!g) throw om::type_error("Graphics was deleted");
    return g;
}

namespace {

void Graphics_finalizer(JSRuntime*, JSValue obj) {
    auto* g = static_cast<xgraphics*>(JS_GetOpaque(obj, Graphics_class_id));
    if (!g) return;
    // Several wrappers can share one engine object, so this flush may run while others still use
    // it; release then drops just this wrapper's reference. Objects made by the script constructor
    // have no engine object and return earlier.
    if (g->surface) g->surface->flush();
    g->release();
}

using pointf = gool::pointf;
using sizef = gool::sizef;
using rectf = gool::rectf;

pointf point_args(JSContext* ctx, int argc, JSValueConst* argv) { return point_list_arg(ctx, argc, argv); }

// A method body: (context, engine object, surface or null) -> nothing;
// the result is a new Graphics object for the same engine object.
template <typename F> JSValue chain(JSContext* ctx, JSValueConst self, F body) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        // The handle keeps the engine object alive for the whole body, even if script run by an
        // argument conversion lets go of other references.
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        body(c, g.get());
        return wrap_graphics(ctx, g);
    });
}

JSValue clear_rect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        float x = float_arg(ctx, argc, argv, 0), y = float_arg(ctx, argc, argv, 1);
        float w = float_arg(ctx, argc, argv, 2), h = float_arg(ctx, argc, argv, 3);
        gool::graphics* s = g->get_gfx(c);
        if (!s) return;
        // Position and size are rounded separately and then added, so the right edge is not
        // round(x + w). With x 0.4 and w 10.4 the rectangle spans 0 to 10, although x + w would
        // round to 11.
        int l = int(std::lround(x)), t = int(std::lround(y));
        gool::recti r(gool::pointi(l, t), gool::pointi(l + int(std::lround(w)), t + int(std::lround(h))));
        // Called before clearing, while the old pixels are still there, and with the rounded
        // rectangle that is really cleared.
        g->on_clear_rect(r);
        s->clear(r);
    });
}

JSValue begin_path(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        gool::graphics* s = g->get_gfx(c);
        html::view* v = g->view.ptr();
        // Without a surface there is no transformation to record, so the previous path and its
        // matrices stay together unchanged.
        if (!s || !v) return;
        g->path = v->create_path();
        // The matrix and its inverse belong to this path: path_point uses the inverse while points
        // are added, and paint_path uses the matrix when drawing. They must be replaced together
        // with the path.
        g->path_mtx = s->transform();
        g->path_inverse = inverse_of(g->path_mtx);
    });
}

// A path member: its arguments converted first, then the segment added
// when there is a surface.
template <typename Convert, typename Add>
JSValue path_member(JSContext* ctx, JSValueConst self, Convert convert, Add add) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        // Conversion may run script or throw, so it is finished before a surface is requested or
        // the path is touched. A failing argument therefore adds no partial segment.
        auto args = convert();
        if (!g->get_gfx(c)) return;
        if (gool::path* p = g->current_path()) add(g, p, args);
    });
}

// A segment of the shared path steps.
template <path_verb Verb> JSValue add_step(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    // Passing the engine object to add_path_step makes it map the points as path_point does; a
    // plain Path object has no such space.
    return path_member(
        ctx, self, [&] { return read_path_step(ctx, Verb, argc, argv); },
        [](xgraphics* g, gool::path* p, const path_step& s) { add_path_step(*p, s, g); });
}

struct arc_to_args {
    pointf a, b;
    float r = 0;
};

JSValue arc_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return path_member(
        ctx, self,
        [&] {
            arc_to_args q;
            // Four or more arguments mean x1, y1, x2, y2, radius; fewer mean two points and a
            // radius. Points left out are (0, 0).
            if (argc >= 4) {
                q.a = pointf(float_arg(ctx, argc, argv, 0), float_arg(ctx, argc, argv, 1));
                q.b = pointf(float_arg(ctx, argc, argv, 2), float_arg(ctx, argc, argv, 3));
                q.r = float_arg(ctx, argc, argv, 4);
            } else {
                q.a = argc > 0 ? conv<pointf>::unwrap(ctx, argv[0]) : pointf();
                q.b = argc > 1 ? conv<pointf>::unwrap(ctx, argv[1]) : pointf();
                q.r = float_arg(ctx, argc, argv, 2);
            }
            return q;
        },
        [](xgraphics* g, gool::path* p, const arc_to_args& q) {
            // The two points are mapped into path space, while the radius is passed as given.
            p->circ_arc_to(g->path_point(q.a), g->path_point(q.b), q.r, false);
        });
}

JSValue rect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return path_member(
        ctx, self,
        [&] {
            float v[4];
            for (int i = 0; i < 4; ++i) v[i] = float_arg(ctx, argc, argv, i);
            return rectf(pointf(v[0], v[1]), sizef(v[2], v[3]));
        },
        [](xgraphics* g, gool::path* p, const rectf& r) {
            pointf o = g->path_point(r.s);
            sizef sz = r.size();
            p->move_to(o, false);
            p->line_to(pointf(o.x + sz.x, o.y), false);
            p->line_to(pointf(o.x + sz.x, o.y + sz.y), false);
            p->line_to(pointf(o.x, o.y + sz.y), false);
            p->close();
        });
}

JSValue close_path(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return chain(ctx, self, [&](xcontext&, xgraphics* g) {
        // Works on the path at hand without asking for a surface, so it neither binds one nor
        // creates an empty path.
        if (g->path) g->path->close();
    });
}

// "nonzero" and "evenodd" set the path's rule; other text leaves it.
void apply_rule(JSContext* ctx, gool::path* p, JSValueConst rule) {
    tool::string r = conv<tool::string>::unwrap(ctx, rule);
    if (r == tool::chars("nonzero")) p->set_even_odd(false);
    else if (r == tool::chars("evenodd")) p->set_even_odd(true);
}

// stroke, fill and clip: the Path argument's path, else the current one.
enum class paint_op { stroke, fill, clip };

template <paint_op Op> JSValue paint_path(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        gool::path* given = argc > 0 ? path_ptr_of(ctx, argv[0]) : nullptr;
        JSValueConst rule = JS_UNDEFINED;
        // The rule follows the Path argument when there is one, as in fill(path, "evenodd"), and
        // otherwise comes first, as in fill("evenodd"). A first argument that is no Path is read
        // as a rule by fill whatever its type, by clip just when it is a string.
        if (Op != paint_op::stroke) {
            if (given && argc > 1) rule = argv[1];
            else if (!given && argc > 0 && (Op == paint_op::fill || JS_IsString(argv[0]))) rule = argv[0];
        }
        gool::graphics* s = g->get_gfx(c);
        if (!s) return;
        // Held by a handle because converting the rule below may run script that replaces the
        // current path.
        tool::handle<gool::path> p = given ? tool::handle<gool::path>(given) : g->path;
        if (!p) return; // no path paints nothing
        if (!JS_IsUndefined(rule)) apply_rule(ctx, p.get(), rule);
        // Clipping paints nothing, so it leaves before on_draw.
        if (Op == paint_op::clip) {
            s->set_clip(p.get());
            return;
        }
        g->on_draw();
        bool stroke = Op == paint_op::stroke;
        // A Path object's points have not been through path_point, so it is drawn under the
        // transformation in force now.
        if (given) {
            s->draw_path(p.get(), stroke, !stroke);
            return;
        }
        affine saved = s->transform();
        // The stored points already contain transformations made after beginPath. A point stored
        // as (15, 5) under translate(10, 0) would land at (25, 5) if drawn with the present
        // matrix, so the one from beginPath is put in place for the drawing and the present one
        // restored afterwards.
        s->reset_transform(g->path_mtx);
        s->draw_path(p.get(), stroke, !stroke);
        s->reset_transform(saved);
    });
}

template <bool Fill> JSValue paint_rect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        rectf r = argc > 0 ? rect_from_args(ctx, argc, argv) : rectf();
        gool::graphics* s = g->get_gfx(c);
        if (!s) return;
        g->on_draw();
        // Sorts the corners so that negative sizes work: (10, 10, -5, 5) has the corners (10, 10)
        // and (5, 15) and is drawn from (5, 10) with a size of 5 by 5.
        float l = std::min(r.s.x, r.e.x), t = std::min(r.s.y, r.e.y);
        float rr = std::max(r.s.x, r.e.x), b = std::max(r.s.y, r.e.y);
        s->draw_rectangle(pointf(l, t), sizef(rr - l, b - t), !Fill, Fill);
    });
}

JSValue fill_text(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        tool::ustring text = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        float x = float_arg(ctx, argc, argv, 1), y = float_arg(ctx, argc, argv, 2);
        // The fourth argument is converted and its value dropped; a conversion that throws still
        // stops the call before anything is drawn.
        float_arg(ctx, argc, argv, 3);
        gool::graphics* s = g->get_gfx(c);
        if (!s) return;
        tool::handle<gool::text_layout> t = g->text_layout_for(text.chars());
        if (!t) return;
        // The layout may come from the cache and be shared with earlier calls, so its width is set
        // again before the box is measured.
        t->set_width(t->width_max());
        g->on_draw();
        gool::sizef box = t->get_box();
        // Shifts x so that it marks the middle or the right end of the text. At x 200 with a width
        // of 100, code 2 starts the text at 150 and codes 3 and 6 at 100.
        if (g->text_align == 2) x -= std::fabs(box.x) / 2;
        else if (g->text_align == 3 || g->text_align == 6) x -= std::fabs(box.x);
        // Turns y into the top of the box. For y 50, a height of 20 and a baseline of 15, codes 2
        // and 9 give 40, codes 3 and 8 give 30, and code 6 gives 35; other codes take y as the top
        // already.
        switch (g->text_baseline) {
        case 2:
        case 9: y -= std::fabs(box.y) / 2; break;
        case 3:
        case 8: y -= std::fabs(box.y); break;
        case 6: y -= t->get_line(0).baseline; break;
        }
        s->draw(t.get(), pointf(x, y), s->get_fill_color());
    });
}

// ---- paints

// A colour string: CSS colour text, else transparent white.
// A colour in CSS text, its var() references resolved for the Graphics'
// element ("var(--accent)"); text that is no colour gives the no-colour value
// (transparent white).
gool::argb color_of_text(xcontext& c, xgraphics* g, JSValueConst v) {
    const tool::string text = conv<tool::string>::unwrap(c.ctx, v);
    tool::value parsed;
    gool::color_v col;
    if (html::parse_css_value(c, text.chars(), parsed)) {
        html::view* view = g->view.ptr();
        if (view && html::needs_resolving(parsed)) {
            html::element_context ec(view, g->element.ptr());
            parsed = html::resolve_var(ec, parsed);
        }
        // Reset in case from_value wrote part of a colour before failing. Text that does not parse
        // at all skips this block and keeps the default colour.
        if (!gool::color_v::from_value(parsed, col)) col = gool::color_v();
    }
    return col.to_argb();
}

template <bool Stroke> JSValue set_paint(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        gool::graphics* s = g->get_gfx(c);
        if (!s) return JS_UNDEFINED;
        auto set_color = [&](gool::argb col) {
            if (Stroke) s->set_stroke(col);
            else s->set_fill(col);
        };
        void* opaque = nullptr;
        // Before the Color class is registered its id is 0, and the first test keeps that from
        // matching a value whose class id is reported as 0.
        bool is_color = Color_class_id && JS_GetClassID(value, &opaque) == Color_class_id;
        if (is_color || JS_IsString(value)) {
            // Strings go through color_of_text so that var() references can be resolved for the
            // element; Color objects need no such context.
            set_color(JS_IsString(value) ? color_of_text(c, g.get(), value) : conv<gool::argb>::unwrap(ctx, value));
        } else if (gool::brush* b = brush_ptr_of(value)) {
            // The brush test must come before the plain object branch, because a Brush is an
            // object too and would otherwise be searched for width and color.
            if (Stroke) b->stroke(s);
            else b->fill(s);
        } else if (Stroke && JS_IsObject(value) && !JS_IsFunction(ctx, value)) {
            // Both properties are read and converted before anything is set, so a getter that
            // throws leaves the stroke as it was. A missing width becomes NaN, which the finite
            // test below treats as not given.
            hvalue w(JS_GetPropertyStr(ctx, value, "width"));
            double width = JS_IsUndefined(w.get()) ? NAN : conv<double>::unwrap(ctx, w);
            hvalue col(JS_GetPropertyStr(ctx, value, "color"));
            bool has_color = !JS_IsUndefined(col.get());
            gool::argb cv = has_color ? conv<gool::argb>::unwrap(ctx, col) : 0;
            // A width that is no finite number keeps the current one: NaN
            // must reach neither the surface nor the stored length.
            bool has_width = std::isfinite(width);
            if (has_width) s->set_stroke_width(float(width));
            if (has_color) s->set_stroke(cv);
            // The surface's state ends with the surface, so the values are also written to the
            // drawing style, from which setup_state primes the stroke.
            if (g->drawing_style) {
                // The stored length counts thousandths of a DIP: a width of 1.5 becomes 1500.
                if (has_width)
                    g->drawing_style->stroke_width =
                        html::size_v(int(std::lround(width * 1000)), html::size_v::DIP);
                // Alpha sits in the top byte: 0x80FF0000 is split into red 255, green 0, blue 0
                // and alpha 128.
                if (has_color) g->drawing_style->stroke = gool::color_v::literal((cv >> 16) & 255, (cv >> 8) & 255, cv & 255, cv >> 24);
            }
        } else {
            // Null, numbers, functions and, for fills, plain objects end here and set a colour
            // with zero alpha, so later painting with it leaves no mark.
            set_color(0);
        }
        return JS_UNDEFINED;
    });
}

JSValue empty_string(JSContext* ctx, JSValueConst) { return JS_NewString(ctx, ""); }

JSValue line_width(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        graphics_ptr_of(ctx, self)->get_gfx(c);
        return JS_NewInt32(ctx, 0);
    });
}
JSValue set_line_width(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        float w = float(conv<double>::unwrap(ctx, value));
        if (gool::graphics* s = g->get_gfx(c)) s->set_stroke_width(w);
        return JS_UNDEFINED;
    });
}

JSValue set_line_dash(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        tool::array<float> dashes;
        // An absent or undefined list means a solid line, as does an empty array; null is no array
        // and throws.
        bool given = argc > 0 && !JS_IsUndefined(argv[0]);
        if (given) {
            if (!JS_IsArray(ctx, argv[0])) throw om::type_error("Array expected");
            hvalue len(JS_GetPropertyStr(ctx, argv[0], "length"));
            int n = conv<int>::unwrap(ctx, len);
            for (int i = 0; i < n; ++i) {
                hvalue item(JS_GetPropertyUint32(ctx, argv[0], uint32_t(i)));
                dashes.push(float(conv<double>::unwrap(ctx, item)));
            }
        }
        // An offset that is not a number is ignored instead of converted.
        float offset = argc > 1 && JS_IsNumber(argv[1]) ? float(conv<double>::unwrap(ctx, argv[1])) : 0.f;
        gool::graphics* s = g->get_gfx(c);
        // Unlike the chained methods, this answers whether a surface took the setting.
        if (!s) return JS_FALSE;
        if (dashes.size()) s->custom_dash_style(dashes.items(), offset);
        else s->dash_style(gool::DASH_SOLID);
        return JS_TRUE;
    });
}

// ---- keyword properties

constexpr int unset_code = INT32_MIN;
// The two lowest integers mark "no value" and "inherit", and keyword_text tests for them before it
// looks for a keyword name.
constexpr int inherit_code = INT32_MIN + 1;

using keyword_parser = bool(html::code_v&, tool::wchars);
using keyword_printer = tool::value(html::code_v);

int read_keyword(JSContext* ctx, JSValueConst v, keyword_parser* parse) {
    html::code_v code;
    tool::ustring text = to_wstring(ctx, v);
    // Unknown text is not an error. It gives unset_code, which the setters of cap, join, alignment
    // and baseline turn into 0.
    if (!parse(code, text.chars())) return unset_code;
    return int(code);
}

JSValue keyword_text(JSContext* ctx, int code, keyword_printer* print) {
    if (code == unset_code) return JS_NewString(ctx, "");
    if (code == inherit_code) return JS_NewString(ctx, "inherit");
    tool::wchars name = html::keyword_name(print(html::code_v(code)));
    if (!name.length) return JS_NewString(ctx, "{unknown}");
    return conv<tool::ustring>::wrap(ctx, name);
}

// Bundles what one keyword property needs, so that get_keyword and set_keyword can be instantiated
// once per property and still yield plain functions for the member table. The lambdas capture
// nothing, which lets them convert to these pointers.
struct keyword_prop {
    keyword_parser* parse;
    keyword_printer* print;
    // Reads the code (no surface: null s); writes it.
    int (*get)(xgraphics* g, gool::graphics* s);
    void (*set)(xgraphics* g, gool::graphics* s, int code);
};

constexpr keyword_prop cap_prop{
    html::parse_stroke_linecap, html::stroke_linecap_to_value,
    [](xgraphics*, gool::graphics* s) { return s ? int(s->cap_style()) : unset_code; },
    [](xgraphics*, gool::graphics* s, int code) {
        // The range test also catches unset_code and inherit_code, which are far below 0.
        if (s) s->cap_style(gool::CAP_STYLE(code >= 0 && code <= 2 ? code : 0));
    }};
constexpr keyword_prop join_prop{
    html::parse_stroke_linejoin, html::stroke_linejoin_to_value,
    [](xgraphics*, gool::graphics* s) { return s ? int(s->line_join()) : unset_code; },
    [](xgraphics*, gool::graphics* s, int code) {
        if (s) s->line_join(gool::LINE_JOIN(code >= 0 && code <= 2 ? code : 0), 4);
    }};
// Kept in the engine object and not in the surface's state, so save and restore do not affect it
// and it outlives the surface.
constexpr keyword_prop align_prop{
    html::parse_text_align, html::text_align_value, [](xgraphics* g, gool::graphics*) { return g->text_align; },
    [](xgraphics* g, gool::graphics*, int code) { g->text_align = code == unset_code ? 0 : code; }};
constexpr keyword_prop baseline_prop{
    html::parse_vertical_align, html::vertical_align_value,
    [](xgraphics* g, gool::graphics*) { return g->text_baseline; },
    [](xgraphics* g, gool::graphics*, int code) { g->text_baseline = code == unset_code ? 0 : code; }};
constexpr keyword_prop blend_prop{
    html::parse_blend_composite_operation, html::blend_composite_operation_to_value,
    [](xgraphics*, gool::graphics* s) {
        // The blend code lives in the state registers; without a surface or registers it reads as
        // 0 and writing it does nothing.
        gool::state_registers* r = s ? s->registers() : nullptr;
        return r ? r->blend : 0;
    },
    [](xgraphics*, gool::graphics* s, int code) {
        if (gool::state_registers* r = s ? s->registers() : nullptr) r->blend = code;
    }};

template <const keyword_prop& P> JSValue get_keyword(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        // Alignment and baseline need no surface, so get_gfx is not called for them; on a canvas,
        // reading or setting them does not bind one.
        bool own = &P == &align_prop || &P == &baseline_prop;
        return keyword_text(ctx, P.get(g, own ? nullptr : g->get_gfx(c)), P.print);
    });
}
template <const keyword_prop& P> JSValue set_keyword(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        int code = read_keyword(ctx, value, P.parse);
        bool own = &P == &align_prop || &P == &baseline_prop;
        P.set(g, own ? nullptr : g->get_gfx(c), code);
        return JS_UNDEFINED;
    });
}

JSValue measure_text(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        tool::ustring text = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        tool::handle<xtext_metrics> m = g->get_text_metrics(c, text.chars());
        return m ? wrap_text_metrics(ctx, m) : JS_NULL;
    });
}

JSValue global_alpha(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        gool::graphics* s = graphics_ptr_of(ctx, self)->get_gfx(c);
        gool::state_registers* r = s ? s->registers() : nullptr;
        return js_number(ctx, r ? r->opacity : 1.0);
    });
}
JSValue set_global_alpha(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        double a = conv<double>::unwrap(ctx, value);
        gool::graphics* s = g->get_gfx(c);
        gool::state_registers* r = s ? s->registers() : nullptr;
        // Values outside 0..1 are ignored, not clamped: setting 2 keeps the old opacity. NaN fails
        // both comparisons and is ignored too.
        if (r && a >= 0 && a <= 1) r->opacity = float(a);
        return JS_UNDEFINED;
    });
}

// ---- states and transformations

JSValue save(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        if (g->get_gfx(c)) g->push_state();
    });
}
JSValue restore(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        if (gool::graphics* s = g->get_gfx(c)) s->pop_state();
    });
}
JSValue scale(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        sizef by = argc > 0 ? size_from_args(ctx, argc, argv) : sizef(0, 0);
        if (gool::graphics* s = g->get_gfx(c)) s->scale(by, pointf(0, 0));
    });
}
JSValue translate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        pointf by = point_args(ctx, argc, argv);
        if (gool::graphics* s = g->get_gfx(c)) s->translate(by);
    });
}
JSValue rotate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        float angle = float_arg(ctx, argc, argv, 0);
        pointf centre(0, 0);
        // A centre needs the third argument: rotate(a, 10, 20) turns about (10, 20), while
        // rotate(a, 10) turns about the origin.
        if (argc > 2 && JS_IsNumber(argv[2])) {
            centre.y = float(conv<double>::unwrap(ctx, argv[2]));
            centre.x = JS_IsNumber(argv[1]) ? float(conv<double>::unwrap(ctx, argv[1])) : 0.f;
        }
        if (gool::graphics* s = g->get_gfx(c)) s->rotate(angle, centre);
    });
}
// The order is sx, shy, shx, sy, tx, ty, so (2, 0, 0, 2, 10, 20) doubles the size and moves by
// (10, 20).
affine matrix_args(JSContext* ctx, int argc, JSValueConst* argv) {
    float v[6];
    for (int i = 0; i < 6; ++i) v[i] = float_arg(ctx, argc, argv, i);
    return affine(v[0], v[1], v[2], v[3], v[4], v[5]);
}
JSValue transform(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        affine m = matrix_args(ctx, argc, argv);
        if (gool::graphics* s = g->get_gfx(c)) s->transform(m);
    });
}
JSValue set_transform(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        affine m = matrix_args(ctx, argc, argv);
        if (gool::graphics* s = g->get_gfx(c)) {
            // Remembered so that setup_state can start the next pass from the same matrix when
            // there is no drawing style. resetTransform leaves this base alone.
            g->base_mtx = m;
            s->reset_transform(m);
        }
    });
}
JSValue reset_transform(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        if (gool::graphics* s = g->get_gfx(c)) s->reset_transform(affine());
    });
}

JSValue set_font(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<xgraphics> g(graphics_ptr_of(ctx, self));
        tool::ustring text = to_wstring(ctx, value);
        gool::graphics* s = g->get_gfx(c);
        html::view* v = g->view.ptr();
        if (!s || !v) return JS_UNDEFINED;
        html::element* el = g->element.ptr();
        tool::handle<html::style_prop_list> list = new html::style_prop_list();
        html::parse_css_property_as(el ? el->doc() : c.pdoc(), html::cssa::lookup("font"), text.chars(), *list);
        // A new style is built instead of changing the current one. Since cached layouts are
        // matched by style address, texts laid out in the old font are not picked up for the new
        // one.
        tool::handle<html::style> st = html::style::create();
        // Inheriting has to come before apply_to, or the old font values would overwrite the ones
        // just parsed.
        if (html::style* cur = s->get_style()) {
            st->html::char_style::inherit(cur);
            st->html::para_style::inherit(cur);
        }
        html::element_context ec(v, el);
        list->apply_to(ec, *st, 0xFFFFFFFF, false);
        s->set_style(st.get(), st.get());
        return JS_UNDEFINED;
    });
}

JSValue push_layer(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) { xgraphics_push_layer(c, g, argc, argv); });
}
JSValue pop_layer(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) { xgraphics_pop_layer(c, g); });
}
JSValue draw(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        hvalue what(ctx, argc > 0 ? argv[0] : JS_UNDEFINED), options(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
        xgraphics_draw(c, g, what, options);
    });
}
JSValue draw_image(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](xcontext& c, xgraphics* g) {
        tool::handle<gool::image> img(argc > 0 ? image_ptr_of(argv[0]) : nullptr);
        hvalue args[8];
        // The image is argument 0, so args[0] is argv[1] and args[7] is argv[8]. Missing ones
        // become undefined, so the callee can read all eight without a count.
        for (int i = 0; i < 8; ++i) args[i] = hvalue(ctx, i + 1 < argc ? argv[i + 1] : JS_UNDEFINED);
        xgraphics_draw_image(c, g, img, args);
    });
}

JSValue canvas_element(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        // The element is held weakly, so a Graphics that outlives it answers null.
        html::element* el = graphics_ptr_of(ctx, self)->element.ptr();
        return el ? wrap_element(ctx, el) : JS_NULL;
    });
}

JSValue Graphics_ctor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
    // No engine object is attached, so members called on an object made with new throw "Graphics
    // was deleted".
    return new_empty_object(ctx, new_target, Graphics_class_id);
}

member_table Graphics_def() {
    // Static because the returned member_table is built from a pointer and a count, and the
    // entries must outlive this call. Alias names such as lineWidth and strokeWidth share the same
    // functions and so the same state.
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Graphics2D"),
        method("clearRect", 4, clear_rect),
        method("beginPath", 0, begin_path),
        method("moveTo", 1, add_step<path_verb::move>),
        method("lineTo", 1, add_step<path_verb::line>),
        method("quadraticCurveTo", 10, add_step<path_verb::quadratic>),
        method("bezierCurveTo", 10, add_step<path_verb::cubic>),
        method("arcTo", 10, arc_to),
        method("arc", 6, add_step<path_verb::arc>),
        method("ellipse", 8, add_step<path_verb::ellipse>),
        method("rect", 4, rect),
        method("closePath", 0, close_path),
        method("stroke", 1, paint_path<paint_op::stroke>),
        method("fill", 2, paint_path<paint_op::fill>),
        method("clip", 2, paint_path<paint_op::clip>),
        method("fillRect", 1, paint_rect<true>),
        method("fillText", 4, fill_text),
        method("strokeRect", 1, paint_rect<false>),
        method("strokeText", 4, fill_text),
        property("strokeStyle", empty_string, set_paint<true>),
        property("lineWidth", line_width, set_line_width),
        property("strokeWidth", line_width, set_line_width),
        property("fillStyle", empty_string, set_paint<false>),
        method("setLineDash", 2, set_line_dash),
        method("setStrokeDash", 2, set_line_dash),
        property("lineCap", get_keyword<cap_prop>, set_keyword<cap_prop>),
        property("strokeCap", get_keyword<cap_prop>, set_keyword<cap_prop>),
        property("lineJoin", get_keyword<join_prop>, set_keyword<join_prop>),
        property("strokeJoin", get_keyword<join_prop>, set_keyword<join_prop>),
        property("textAlign", get_keyword<align_prop>, set_keyword<align_prop>),
        property("textBaseline", get_keyword<baseline_prop>, set_keyword<baseline_prop>),
        method("measureText", 1, measure_text),
        property("globalAlpha", global_alpha, set_global_alpha),
        property("globalCompositeOperation", get_keyword<blend_prop>, set_keyword<blend_prop>),
        method("save", 0, save),
        method("restore", 0, restore),
        method("scale", 1, scale),
        method("translate", 1, translate),
        method("rotate", 3, rotate),
        method("transform", 6, transform),
        method("setTransform", 6, set_transform),
        method("resetTransform", 0, reset_transform),
        property("font", empty_string, set_font),
        method("createLinearGradient", 4, create_linear_gradient),
        method("createRadialGradient", 3, create_radial_gradient),
        method("pushLayer", 1, push_layer),
        method("popLayer", 0, pop_layer),
        method("draw", 2, draw),
        method("drawImage", 9, draw_image),
        property("canvas", canvas_element),
    };
    return member_table(members, std::size(members));
}

} // namespace

// Graphics has to be registered first, because its constructor is the namespace that the value,
// image, brush, path and text classes are then registered on.
void init_Graphics_class(context& cx) {
    JSContext* ctx = cx.ctx;
    hvalue ctor = register_class(ctx, {.name = "Graphics", .id = &Graphics_class_id, .finalizer = Graphics_finalizer,
                                       .members = Graphics_def(), .statics = {}, .base = 0,
                                       .constructor = Graphics_ctor, .global_flags = JS_PROP_CONFIGURABLE,
                                       .class_name = "Graphics2D"});
    init_graphics_values(ctx, ctor.get());
    init_Image_class(ctx, ctor.get());
    init_Brush_class(ctx, ctor.get());
    init_Path_class(ctx, ctor.get());
    init_Text_class(ctx, ctor.get());
    init_Text_Metrics_class(ctx, ctor.get());
}

} // namespace qjs
