// The canvas behavior ("graphics" in a style's behavior list): an image
// buffer that scripts draw into through a Graphics object and that the
// element paints as its content. And the view's paint hooks: an element's
// script painters drawing one layer during the view's painting.
#include <cmath>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/graphics/graphics.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/application.h"
#include "gool/image.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/layout/layout_validation.h"

namespace qjs {

// Scripts paint in two ways here. With the canvas behavior, getContext or canvasUpdate calls
// graphics(), which makes one lasting context; its get_gfx creates the image buffer and surface
// when drawing first needs them, and draw_content later paints the finished buffer over the
// element's box. With the paint hooks, immediate_draw calls a painter function found on the
// element's script object and gives it a Graphics over the surface the view is painting on, which
// is cut off once the call ends. A new canvas size or a detach drops the buffer's surface but
// keeps the context.
class canvas : public html::ctl {
public:
    canvas(html::view* v, html::element* el) : view(v), element(el) { subscription = 96; }

    const char* behavior_name() const override { return "canvas"; }
    int get_type() const override { return 39; }
    bool get_script_interface(xcontext& c, hvalue& out) override;
    bool attach(html::view& v, html::element* el) override;
    void detach(html::view& v, html::element* el) override;
    bool get_auto_width(html::view& v, html::element* el, int& out) override;
    bool get_auto_height(html::view& v, html::element* el, int& out) override;
    bool draw_content(html::view& v, html::element* el, gool::graphics* g, gool::pointi origin) override;

    // The drawing context, made on first use; null without element or view.
    xgraphics_canvas* graphics();
    // Infinity marks a size that was not given, and 300 by 150 are the usual HTML canvas defaults.
    // The raw field must not reach arithmetic before this test.
    float width_or_default() const { return std::isinf(width) ? 300.f : width; }
    float height_or_default() const { return std::isinf(height) ? 150.f : height; }

    // Weak, like the element below, so the behavior keeps neither alive. graphics() therefore
    // checks both before use.
    tool::weak_handle<html::view> view;
    tool::weak_handle<html::element> element;
    // Set once by graphics() and kept through detach, so a Graphics held by a script and a later
    // getContext share one context.
    tool::handle<xgraphics_canvas> gfx;
    float width = INFINITY; // not given
    float height = INFINITY;
    // The object that carries width, height, getContext and canvasUpdate. It is filled at the
    // first request and cleared by detach.
    hvalue members;
};

tool::handle<html::ctl> create_canvas_for(html::element* el) {
    // Without an element the view is null too, and graphics() then returns null.
    return new canvas(el ? el->pview() : nullptr, el);
}

namespace {

// The canvas behavior of the element; null without one.
canvas* canvas_of(html::element* el) {
    // Behaviors form a chain through next, and the first canvas in it wins. A null element gives
    // an empty chain.
    for (tool::handle<html::ctl> b(el ? el->behavior.get() : nullptr); b; b = b->next)
        if (auto* c = dynamic_cast<canvas*>(b.get())) return c;
    return nullptr;
}

// A leading number of the attribute; not given (infinity) otherwise.
float attribute_number(html::element* el, unsigned name) {
    tool::ustring text = el->atts.get(name);
    tool::string a(text.chars());
    const char* s = a.c_str();
    char* end = nullptr;
    float v = std::strtof(s, &end);
    // strtof leaves end at the start when it finds no number, so "200px" gives 200 and "auto"
    // gives infinity.
    return end == s ? INFINITY : v;
}

} // namespace

bool canvas::attach(html::view&, html::element* el) {
    // The attributes are read at attach. The script setters for width and height change these
    // fields, not the attributes.
    width = attribute_number(el, 9);
    height = attribute_number(el, 10);
    return true;
}

void canvas::detach(html::view&, html::element*) {
    members.clear();
    // The context stays, because a script may still hold it. Only its surface and path go.
    if (gfx) {
        gfx->drop_surface();
        gfx->path = nullptr;
    }
}

bool canvas::get_auto_width(html::view& v, html::element*, int& out) {
    // Converts CSS pixels to device pixels: 300 at 144 ppi gives 300 * 144 / 96 = 450. The
    // fraction is cut off, and a result of zero is reported as no automatic width.
    out = int(width_or_default() * float(ppi_of(&v).x) / 96.f);
    return out != 0;
}

bool canvas::get_auto_height(html::view& v, html::element*, int& out) {
    out = int(height_or_default() * float(ppi_of(&v).y) / 96.f);
    return out != 0;
}

xgraphics_canvas* canvas::graphics() {
    if (gfx) return gfx;
    html::element* el = element.ptr();
    html::view* v = view.ptr();
    if (!el || !v) return nullptr;
    // The element is measured first if its layout is out of date, so the context is not built
    // around a stale box.
    if (!el->is_layout_valid()) html::measure_inplace(*v, *el, false);
    gfx = new xgraphics_canvas(v, el, this);
    return gfx;
}

bool canvas::draw_content(html::view&, html::element* el, gool::graphics* g, gool::pointi origin) {
    // Until a script has asked for the context there is nothing to paint, and painting does not
    // create one.
    if (!gfx) return false;
    tool::handle<gool::image> buffer = gfx->finish();
    if (!buffer) return false;
    gool::sizei d = el->dim();
    // The buffer is fitted to the element's box, so a 300 by 150 buffer in a 600 by 300 box is
    // drawn at twice its size.
    g->draw(buffer.get(), gool::recti(origin, gool::pointi(origin.x + d.x, origin.y + d.y)), uint8_t(255));
    return true;
}

// ---- the drawing context over the buffer

xgraphics_canvas::xgraphics_canvas(html::view* v, html::element* el, canvas* c)
    : xgraphics(v, nullptr, nullptr), owner(c) {
    element = el; // no drawing style: priming reads the element's style each time
}

gool::graphics* xgraphics_canvas::get_gfx(xcontext&) {
    html::view* v = view.ptr();
    html::element* el = element.ptr();
    if (!surface && v && owner) {
        int w = int(owner->width_or_default()), h = int(owner->height_or_default());
        // Sizes are already cut to whole numbers, so 0.5 counts as 0. One bad side replaces both:
        // 500 by 0 becomes 300 by 150.
        if (w <= 0 || h <= 0) w = 300, h = 150;
        gool::application* a = gool::app();
        // A buffer of the right size is reused when only the surface is gone. Another size calls
        // for a new buffer.
        if (a && (!target || target->dim() != gool::sizei(w, h))) target = a->create_image_buffer(gool::sizei(w, h));
        if (a && target) surface = a->create_image_buffer_graphics(v, target, 0x00AFAFAF);
        if (surface) {
            // Maps script units to buffer pixels. It is near 1 unless the fallback above applied:
            // width 500 on a 300 pixel buffer gives 0.6. The zero test avoids a division by zero,
            // and a size not given has scale 1.
            float sx = std::isinf(owner->width) || owner->width == 0 ? 1.f : float(w) / owner->width;
            float sy = std::isinf(owner->height) || owner->height == 0 ? 1.f : float(h) / owner->height;
            setup_state(gool::sizef(sx, sy));
        }
    }
    // Runs on each call, not only when the surface is new, so fetching the surface for a draw also
    // has the element repainted.
    if (el && v) v->refresh(el, gool::recti());
    return surface;
}

void xgraphics_canvas::on_draw() {
    // Only the draw that finds the count at zero brings back the earlier content. The count rises
    // even without a surface.
    if (draws++ == 0 && surface) surface->restore_previous_content();
}

void xgraphics_canvas::on_clear_rect(const gool::recti& r) {
    // Once something has been drawn, the earlier content is already back, so this shortcut no
    // longer applies.
    if (draws != 0 || !target || !surface) return;
    gool::sizei d = target->dim();
    gool::pointf tl = surface->world_to_screen(gool::pointf(r.s));
    gool::pointf br = surface->world_to_screen(gool::pointf(r.e));
    // The rectangle counts as covering the buffer with one pixel to spare on each side: on 300 by
    // 150, a clear from (1, 1) to (299, 149) is enough. A smaller one leaves the earlier content
    // for on_draw to restore.
    if (tl.x <= 1 && tl.y <= 1 && br.x >= d.x - 1 && br.y >= d.y - 1) surface->clear_previous_content();
}

// ---- the canvas members, seen on the element's script object

namespace {

html::element* this_canvas_element(JSContext* ctx, JSValueConst self) {
    html::element* el = conv<html::element*>::unwrap(ctx, self);
    if (!el) throw om::type_error("Element expected");
    return el;
}

// A length of the element on one axis: the canvas's, else its box's in CSS pixels.
template <bool Width> JSValue canvas_size(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        html::element* el = this_canvas_element(ctx, self);
        if (canvas* c = canvas_of(el)) return js_number(ctx, Width ? c->width_or_default() : c->height_or_default());
        xcontext xc(ctx);
        gool::sizei ppi = ppi_of(xc.pview());
        gool::sizei d = el->dim();
        return js_number(ctx, Width ? to_dips(d.x, ppi.x) : to_dips(d.y, ppi.y));
    });
}

template <bool Width> JSValue set_canvas_size(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        html::element* el = this_canvas_element(ctx, self);
        // Converted before the canvas is looked for, so a value that fails to convert raises an
        // error on other elements too. A valid one is ignored there.
        float v = float(conv<double>::unwrap(ctx, value));
        if (canvas* c = canvas_of(el)) {
            (Width ? c->width : c->height) = v;
            // The surface was made for the old size. Dropping it lets the next get_gfx choose a
            // buffer and scale for the new one.
            if (c->gfx) c->gfx->drop_surface();
        }
        return JS_UNDEFINED;
    });
}

JSValue get_context(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::element* el = this_canvas_element(ctx, self);
        tool::string type = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        canvas* c = canvas_of(el);
        // Tested before graphics() is called, so asking for another type creates no context. The
        // match is exact, including case.
        if (type != tool::chars("2d") || !c) return JS_NULL;
        return wrap_graphics(ctx, c->graphics());
    });
}

JSValue canvas_update(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::element* el = this_canvas_element(ctx, self);
        JSValueConst painter = argc > 0 ? argv[0] : JS_UNDEFINED;
        if (!JS_IsFunction(ctx, painter)) throw om::type_error("function expected");
        canvas* c = canvas_of(el);
        // Keeps the context alive while the painter runs, since script code may detach or remove
        // the canvas. The function check above comes first, so a bad argument throws even where
        // there is no canvas.
        tool::handle<xgraphics_canvas> g(c ? c->graphics() : nullptr);
        if (!g) return JS_FALSE;
        xcontext xc(ctx);
        hvalue self_obj(wrap_element(ctx, el));
        hvalue gobj(wrap_graphics(ctx, g));
        JSValueConst args[1] = {gobj.get()};
        hvalue r(JS_Call(ctx, painter, self_obj.get(), 1, args));
        xc.check_pending_job_status();
        // Flushed before the exception test, so what the painter drew before it threw is not left
        // pending.
        if (g->surface) g->surface->flush();
        if (JS_IsException(r.raw())) {
            // The error is reported here and the caller sees false, not an exception.
            xc.report_exception();
            return JS_FALSE;
        }
        el->refresh(xc.pview());
        return JS_TRUE;
    });
}

member_table Element_Canvas_def() {
    static const JSCFunctionListEntry members[] = {
        property("width", canvas_size<true>, set_canvas_size<true>),
        property("height", canvas_size<false>, set_canvas_size<false>),
        method("getContext", 1, get_context),
        method("canvasUpdate", 1, canvas_update),
    };
    return member_table(members, std::size(members));
}

} // namespace

bool canvas::get_script_interface(xcontext& c, hvalue& out) {
    // Made once and handed out again on later requests, so properties a script adds to it last
    // until detach.
    if (members.is_nothing()) {
        members = hvalue(JS_NewObject(c.ctx));
        member_table t = Element_Canvas_def();
        JS_SetPropertyFunctionList(c.ctx, members.get(), t.start, int(t.length));
    }
    out = members;
    return true;
}

// ---- paint hooks

bool immediate_draw(xcontext& c, html::element* el, gool::graphics* g, gool::pointi origin, uint32_t atom) {
    html::view* v = c.pview();
    if (!g || !v) return false;
    tool::handle<xgraphics> xg(new xgraphics(v, el, g));
    hvalue self(wrap_element(c.ctx, el));
    hvalue fn(JS_GetProperty(c.ctx, self.get(), atom));
    if (!JS_IsFunction(c.ctx, fn.get())) {
        // A getter that throws is treated like a missing painter: its exception is dropped so that
        // it does not stay pending during painting.
        if (JS_IsException(fn.raw())) drop_exception(c.ctx);
        return false;
    }
    bool aa = g->set_antialiasing(true);
    // The depth returned is the mark that the loop below pops back to, so states the painter left
    // open do not affect the rest of the view's painting.
    int depth = g->push_state();
    // Lets the painter draw with (0, 0) at the given origin instead of in the view's coordinates.
    g->translate(gool::pointf(origin));
    xg->setup_state(gool::sizef(0, 0));
    // Counted before the call, so only layers the painter opened are closed afterwards.
    int layers = g->n_layers();
    hvalue gobj(wrap_graphics(c.ctx, xg));
    JSValueConst args[1] = {gobj.get()};
    hvalue r(JS_Call(c.ctx, fn.get(), self.get(), 1, args));
    c.check_pending_job_status();
    bool result = false;
    // A painter that throws counts as one that returned false. Otherwise the truth of its return
    // value is the result.
    if (JS_IsException(r.raw())) c.report_exception();
    else result = JS_ToBool(c.ctx, r.get()) > 0;
    // Layers are closed before the states are popped, and the count in the registers is lowered
    // along with them but not below zero. The loop also stops when a pop fails.
    while (g->n_layers() > layers && g->do_pop_layer())
        if (gool::state_registers* regs = g->registers(); regs && regs->layer_count > 0) --regs->layer_count;
    while (g->n_states() > depth && g->pop_state()) {}
    g->set_antialiasing(aa);
    // A Graphics the painter kept draws nothing once the hook is over.
    xg->surface = nullptr;
    xg->path = nullptr;
    return result;
}

namespace {

bool paint_hook(gool::graphics* g, html::element* el, gool::pointi origin, unsigned atom_index) {
    html::document* d = el ? el->doc() : nullptr;
    // Painting comes through here for each layer, so an element without a document or an expando
    // leaves before a script context is set up.
    if (!d || !el->expando) return false;
    xcontext c(d);
    if (!c.ctx) return false;
    return immediate_draw(c, el, g, origin, c.known_atoms()[atom_index]);
}

} // namespace

// The four hooks differ only in the atom that names the painter property on the element.
bool xview::on_element_draw_background(gool::graphics* g, html::element* el, gool::pointi origin) {
    return paint_hook(g, el, origin, hruntime::ATOM_PAINT_BACKGROUND);
}
bool xview::on_element_draw_content(gool::graphics* g, html::element* el, gool::pointi origin) {
    return paint_hook(g, el, origin, hruntime::ATOM_PAINT_CONTENT);
}
bool xview::on_element_draw_foreground(gool::graphics* g, html::element* el, gool::pointi origin) {
    return paint_hook(g, el, origin, hruntime::ATOM_PAINT_FOREGROUND);
}
bool xview::on_element_draw_outline(gool::graphics* g, html::element* el, gool::pointi origin) {
    return paint_hook(g, el, origin, hruntime::ATOM_PAINT_OUTLINE);
}

} // namespace qjs
