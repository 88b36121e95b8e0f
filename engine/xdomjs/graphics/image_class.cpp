// The Image class (Graphics.Image): a counted engine image, made by a painter
// drawing into a fresh bitmap, by a snapshot of an element, from encoded
// bytes or by an asynchronous load; read pixel by pixel, repainted, composed,
// cropped and encoded back to bytes.
#include <cmath>
#include "engine/xdomjs/graphics/graphics.h"
#include "engine/xdomjs/graphics/graphics_values.h"
#include "engine/xdomjs/graphics/value_class.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/image.h"
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/paint/element_paint.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "html/view/view.h"

namespace qjs {

// Ties script objects to reference-counted engine images, with the image pointer kept in the
// object's opaque slot under this class id. Whichever way an image comes into being, its object
// owns one reference, which the finalizer gives back. Drawing goes through one painter helper that
// puts the surface back in order before a script exception travels on, while pixel work reads and
// writes bitmap rows directly. Loads finish later, through a completion object that settles a
// promise.
JSClassID Image_class_id;

namespace {
// The slot is still null when construction failed before an image was stored, so an object without
// an image must be accepted here.
void Image_finalizer(JSRuntime*, JSValue obj) {
    if (auto* img = static_cast<gool::image*>(JS_GetOpaque(obj, Image_class_id))) img->release();
}
} // namespace

// Takes a reference of its own, so the caller keeps and releases the one it holds. Each call makes
// a new object: two wraps of the same image are distinct to script but share their pixels.
JSValue wrap_image(JSContext* ctx, gool::image* img) {
    if (!img) return JS_NULL;
    // A context without Graphics still hands images to the engine's members.
    if (!Image_class_id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), Image_class_id))
        add_class(ctx, "Image", &Image_class_id, Image_finalizer);
    JSValue obj = JS_NewObjectClass(ctx, int(Image_class_id));
    if (JS_IsException(obj)) return obj;
    // The reference is taken only once the object exists; taken earlier, a failed allocation would
    // leave the count one too high.
    img->add_ref();
    JS_SetOpaque(obj, img);
    return obj;
}

// Returns a borrowed pointer, or null for a value of another class, because JS_GetOpaque compares
// the class id. A zero id means that no Image class has been registered yet. Callers that go on to
// run script take a handle first.
gool::image* image_ptr_of(JSValueConst v) {
    return Image_class_id ? static_cast<gool::image*>(JS_GetOpaque(v, Image_class_id)) : nullptr;
}

namespace {

using sizef = gool::sizef;
using sizei = gool::sizei;

// The colour a drawing surface over a bitmap takes for "leave the pixels".
constexpr gool::argb no_fill = gool::make_argb(0, 175, 175, 175);

// A body that may call into script: a script exception the call left pending
// stays the exception of the entry function.
template <typename F> JSValue guarded_call(JSContext* ctx, F&& body) {
    // The inner catch turns exec_exception into the plain exception marker before guarded sees it,
    // leaving the pending script exception as it is. Other C++ exceptions pass through to guarded.
    return guarded(ctx, [&]() -> JSValue {
        try {
            return body();
        } catch (const exec_exception&) {
            return JS_EXCEPTION;
        }
    });
}

gool::bitmap* as_bitmap(gool::image* img) { return img && img->is_bitmap() ? static_cast<gool::bitmap*>(img) : nullptr; }

// A bitmap of the size; sizes the graphics layer refuses are a RangeError,
// never an attempt at an unbounded allocation.
tool::handle<gool::bitmap> new_bitmap(sizef size, gool::argb fill) {
    // Fractions are cut off here, so 10.7 becomes 10. The size is checked in 64 bits before it is
    // narrowed to int, so that the check sees the real value and not a wrapped one.
    long long w = (long long)size.x, h = (long long)size.y;
    if (!gool::bitmap::is_acceptable_size(w, h)) throw om::range_error("image is too large");
    tool::handle<gool::bitmap> bmp = new gool::bitmap(sizei(int(w), int(h)), true);
    bmp->fill_color(fill);
    return bmp;
}

} // namespace

// Runs a painter over the surface: a Graphics object bound to it, the
// surface's state restored afterwards. A painter that throws leaves its
// exception pending and throws exec_exception.
void call_image_painter(xcontext& c, gool::graphics* g, sizef scale, JSValueConst painter) {
    // Without a surface or a view the painter is not called at all and no error is raised. The
    // caller still owns the surface, and this function only borrows it for the length of the call.
    html::view* v = c.pview();
    html::document* d = c.pdoc();
    if (!g || !v) return;
    // The painter is arbitrary script, so the document is held until the cleanup below is done.
    tool::handle<html::document> hold(d);
    tool::handle<xgraphics> xg(new xgraphics(v, d, g));
    bool aa = g->set_antialiasing(true);
    int depth = g->push_state();
    if (gool::state_registers* r = g->registers()) r->layer_count = 0;
    xg->setup_state(scale);
    // Taken after setup_state, so the loop further down pops just the layers that the painter
    // itself left open.
    int layers = g->n_layers();
    hvalue self(wrap_element(c.ctx, d));
    hvalue gobj(wrap_graphics(c.ctx, xg));
    JSValueConst args[1] = {gobj.get()};
    // The painter gets the document as its this value and the Graphics object as its only
    // argument. A failure is only remembered here, because the surface has to be restored first.
    hvalue r(JS_Call(c.ctx, painter, self.get(), 1, args));
    c.check_pending_job_status();
    // A painter may push layers and states without popping them. Both loops also stop when a pop
    // reports failure, so a count that no longer falls cannot hang them.
    while (g->n_layers() > layers && g->do_pop_layer()) {}
    while (g->n_states() > depth && g->pop_state()) {}
    g->set_antialiasing(aa);
    g->flush();
    // Script may have stored the Graphics object and can use it after this call. Clearing these
    // pointers keeps it from reaching a surface that may be gone by then.
    xg->surface = nullptr;
    xg->path = nullptr;
    if (JS_IsException(r.raw())) throw exec_exception();
}

namespace {

// The surface never fills: a second fill over the bitmap's own would blend a
// translucent colour with itself.
tool::handle<gool::graphics> surface_over(gool::bitmap* bmp) {
    // The handle is empty when there is no application object. Callers test it and skip the
    // drawing, which leaves the bitmap with its fill.
    gool::application* a = gool::app();
    return a ? a->create_bitmap_bits_graphics(bmp, no_fill, false) : tool::handle<gool::graphics>();
}

// The pixels of a CSS length in the script's document.
float device_pixels(xcontext& c, const html::size_v& len) {
    // With no view to resolve units against, the stored number is read as thousandths: 1500 gives
    // 1.5.
    html::view* v = c.pview();
    if (!v) return float(len.number()) / 1000.f;
    return html::pixels(*v, c.pdoc(), len, {0, 0}).width_f();
}

// The number written in a length: thousandths for lengths with units.
float nominal(const html::size_v& len) {
    auto u = len.units();
    if (u == html::size_v::NONE || u == html::size_v::NUMBER || u == html::size_v::KEYWORD) return float(len.number());
    return float(len.number()) / 1000.f;
}

// Gives device pixels per written unit. A length written as 100 units is stored as 100000, so
// nominal returns 100, and if it resolves to 150 pixels the scale is 1.5. A missing or zero length
// gives 1, which also avoids dividing by zero.
float scale_of(const html::size_v& len, float px) {
    float n = len.is_defined() ? nominal(len) : 0.f;
    return n == 0 ? 1.f : px / n;
}

// Arguments are told apart by kind and not by position. The first two lengths are the image size
// and the next two the box to fit a snapshot into. Of several colours, painters or elements the
// last one counts. An element makes a snapshot, on which the painter may then draw; without one a
// painter is required.
JSValue Image_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    JSValue obj = new_empty_object(ctx, new_target, Image_class_id);
    if (JS_IsException(obj)) return obj;
    // Owns the object until tearoff, so any throw below frees it.
    hvalue result(obj);
    return guarded_call(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        html::size_v len[4];
        int lengths = 0;
        gool::color_v colour;
        bool has_colour = false;
        JSValueConst painter = JS_UNDEFINED;
        tool::handle<html::element> el;
        for (int i = 0; i < argc; ++i) {
            html::size_v l;
            // The length test comes first, so a value that would pass both as a length and as a
            // colour is a length until four have been collected, and only then is tried as a
            // colour.
            if (lengths < 4 && !JS_IsFunction(ctx, argv[i]) && c.is_length(argv[i], l)) {
                len[lengths++] = l;
                continue;
            }
            gool::color_v cv;
            if (c.is_color(argv[i], cv)) colour = cv, has_colour = true;
            else if (JS_IsFunction(ctx, argv[i])) painter = argv[i];
            else if (html::node* n = node_ptr_of(ctx, argv[i]); n && n->is_element())
                el = static_cast<html::element*>(n);
        }
        // An unset colour is transparent white.
        gool::argb fill = has_colour ? colour.to_argb() : gool::make_argb(0, 255, 255, 255);
        html::size_v &lw = len[0], &lh = len[1];
        // The fit box falls back to the size on each axis that was not given, so three lengths set
        // the fit width and reuse the image height.
        html::size_v &fw = lengths > 2 ? len[2] : len[0], &fh = lengths > 3 ? len[3] : len[1];
        html::view* v = c.pview();
        sizef size, fit;
        // One missing or auto length is enough for both dimensions to come from the element's
        // border box; the other length is then not used for the size.
        if (el && v && (lengths < 2 || lw.is_auto() || lh.is_auto())) {
            gool::recti box = el->border_box(*v);
            size = sizef(float(std::abs(box.width())), float(std::abs(box.height())));
            fit = lengths > 2 ? sizef(device_pixels(c, fw), device_pixels(c, fh)) : size;
        } else {
            size = sizef(device_pixels(c, lw), device_pixels(c, lh));
            fit = sizef(device_pixels(c, fw), device_pixels(c, fh));
        }
        // Written as a negated comparison so that NaN is refused too, since every comparison with
        // NaN is false. A size of 0.5 is also refused, as it would be cut to zero pixels.
        if (!(size.x >= 1) || !(size.y >= 1)) throw om::range_error("dimensions are less or equal to zero");
        sizef scale(scale_of(lw, size.x), scale_of(lh, size.y));
        if (!el) {
            if (JS_IsUndefined(painter)) throw om::type_error("no element and no painter callback provided");
            tool::handle<gool::bitmap> bmp = new_bitmap(size, fill);
            bmp->scale = scale;
            if (tool::handle<gool::graphics> g = surface_over(bmp)) call_image_painter(c, g, scale, painter);
            bmp->touch();
            // The handle's own reference moves into the object, which is why no add_ref is needed
            // here, unlike in wrap_image.
            JS_SetOpaque(result.get(), bmp.detach());
            return result.tearoff();
        }
        // A snapshot of the element laid out at the size, fitted when asked.
        gool::sizei prev, req(int(size.x), int(size.y));
        if (v) {
            el->check_layout(*v);
            gool::recti box = el->border_box(*v);
            // Remembered so that restore can undo the temporary size. When it equals the request,
            // the element's size is left alone and the present measure is committed.
            prev = gool::sizei(std::abs(box.width()), std::abs(box.height()));
            if (prev == req) {
                el->commit_measure(*v);
            } else {
                // The borders and intrinsic widths are measured against the parent before the new
                // size is forced on the element.
                if (html::element* parent = el->parent_element(); parent && el->layout) {
                    gool::sizei pc = parent->dim();
                    el->measure_borders_x(*v, pc);
                    el->measure_borders_y(*v, pc);
                    el->calc_intrinsic_widths(*v);
                }
                el->set_border_width(*v, req.x);
                el->set_border_height(*v, req.y);
            }
        }
        float s = 1;
        // One factor for both axes keeps the proportions. A 200×100 element fitted into 100×100
        // gives min(0.5, 1) = 0.5 and a 100×50 bitmap. The factor may exceed 1, so a small element
        // is enlarged to the box. A fit side of zero or less leaves the factor at 1.
        if (lengths > 2 && fit.x > 0 && fit.y > 0 && fit != size) s = std::min(fit.x / size.x, fit.y / size.y);
        tool::handle<gool::bitmap> bmp = new_bitmap(sizef(size.x * s, size.y * s), fill);
        bmp->scale = sizef(s, s);
        if (tool::handle<gool::graphics> g = surface_over(bmp); g && v) {
            gool::pointi at = el->view_pos(*v);
            int depth = g->push_state();
            if (s != 1) g->scale(sizef(s, s), gool::pointf(0, 0));
            // Shifts the element's place in the view to the bitmap's corner. For an element at
            // (40, 30) with a border distance of 2 on both axes, drawing at (42, 32) lands on (2,
            // 2) before the fit factor is applied.
            g->offset(gool::pointi(-at.x, -at.y));
            gool::recti bd = el->border_distance(*v);
            html::draw_element_layers(*el, *v, g, gool::pointi(at.x + bd.s.x, at.y + bd.s.y), false);
            while (g->n_states() > depth && g->pop_state()) {}
            g->offset(gool::pointi(at.x, at.y));
            // The element gets its own size back, whatever the painter does.
            auto restore = [&] {
                if (prev != req) {
                    el->set_border_width(*v, prev.x);
                    el->set_border_height(*v, prev.y);
                }
                // Runs even when the size was not changed, so the content layout used for the
                // snapshot is dropped in both cases.
                el->drop_content_layout(v);
            };
            try {
                if (!JS_IsUndefined(painter)) call_image_painter(c, g, scale, painter);
            } catch (...) {
                // The size is put back before the exception goes on to guarded_call, which hands
                // the pending script error to the caller.
                restore();
                throw;
            }
            restore();
            g->flush();
        }
        bmp->touch();
        JS_SetOpaque(result.get(), bmp.detach());
        return result.tearoff();
    });
}

// Null for a this value that is not an Image or has no image yet. The getters then answer with
// zero sizes or empty text and do not throw.
gool::image* this_image(JSValueConst self) { return image_ptr_of(self); }

JSValue src(JSContext* ctx, JSValueConst self) {
    gool::image* img = this_image(self);
    return conv<tool::string>::wrap(ctx, img ? img->get_url().chars() : tool::chars());
}
JSValue width(JSContext* ctx, JSValueConst self) {
    gool::image* img = this_image(self);
    return JS_NewInt32(ctx, img ? img->dim().x : 0);
}
JSValue height(JSContext* ctx, JSValueConst self) {
    gool::image* img = this_image(self);
    return JS_NewInt32(ctx, img ? img->dim().y : 0);
}
JSValue size(JSContext* ctx, JSValueConst self) {
    gool::image* img = this_image(self);
    sizei d = img ? img->dim() : sizei();
    return conv<sizef>::wrap(ctx, sizef(float(d.x), float(d.y)));
}
JSValue packaging(JSContext* ctx, JSValueConst self) {
    gool::image* img = this_image(self);
    const char* mime = img ? gool::mime_type_of(img->packaging) : nullptr;
    return JS_NewString(ctx, mime ? mime : "");
}

// Missing coordinates count as 0. Anything outside the image gives undefined and not an error: in
// a 10×5 image x = 9 is the last valid column and x = 10 gives undefined.
JSValue color_at(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        int x = argc > 0 ? conv<int>::unwrap(ctx, argv[0]) : 0;
        int y = argc > 1 ? conv<int>::unwrap(ctx, argv[1]) : 0;
        gool::image* img = this_image(self);
        if (!img) return JS_UNDEFINED;
        tool::handle<gool::bitmap> bmp = img->get_bitmap(nullptr, sizei());
        if (!bmp || x < 0 || y < 0 || x >= bmp->dim().x || y >= bmp->dim().y) return JS_UNDEFINED;
        tool::slice<gool::argb> row = bmp->row(y);
        // The row is checked as well as the dimensions, because a row slice can be shorter than
        // the width or empty.
        if (size_t(x) >= row.length) return JS_UNDEFINED;
        return new_color(ctx, row[size_t(x)]);
    });
}

// Paints over the existing pixels, after filling them first when a colour is given. Returns false
// when this is not an Image; a bad painter or an image that is not a bitmap is a TypeError, raised
// before any pixel changes.
JSValue update(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded_call(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        gool::color_v cv;
        bool has_colour = argc > 1 && c.is_color(argv[1], cv);
        gool::image* img = this_image(self);
        if (!img) return JS_FALSE;
        if (argc < 1 || !JS_IsFunction(ctx, argv[0])) throw om::type_error("painter is not a function");
        // This handle keeps the bitmap alive while the painter runs, even if script drops its last
        // reference to the Image.
        tool::handle<gool::bitmap> bmp(as_bitmap(img));
        if (!bmp) throw om::type_error("image is not a bitmap");
        if (has_colour) bmp->fill_color(cv.to_argb());
        if (tool::handle<gool::graphics> g = surface_over(bmp)) call_image_painter(c, g, sizef(0, 0), argv[0]);
        bmp->touch();
        return JS_TRUE;
    });
}

// ---- compose

// x × a / 255, the remainder dropped, without a division.
inline uint32_t mul255(uint32_t x, uint32_t a) {
    // Exact for 8-bit inputs. 200 × 128 = 25600, and (25600 + 1 + 100) >> 8 = 100, while 25600 /
    // 255 is 100.39. The added 1 matters at the top: 255 × 255 would otherwise come out as 254,
    // and opaque pixels would darken.
    uint32_t t = x * a;
    return (t + 1 + (t >> 8)) >> 8;
}
// Alpha is scaled together with the colour channels, as premultiplied pixels need: 0x80808080
// scaled by 128 becomes 0x40404040.
inline uint32_t scaled(uint32_t px, uint32_t a) {
    return mul255(px & 0xFF, a) | mul255((px >> 8) & 0xFF, a) << 8 | mul255((px >> 16) & 0xFF, a) << 16 |
           mul255(px >> 24, a) << 24;
}
// Channel-wise sums masked back to 8 bits each.
inline uint32_t add_px(uint32_t a, uint32_t b) {
    // A sum wraps and does not saturate: 200 + 100 leaves 44. The operators rely on no colour
    // channel exceeding its pixel's alpha, which keeps their sums within 255.
    return (((a & 0xFF) + (b & 0xFF)) & 0xFF) | (((a >> 8 & 0xFF) + (b >> 8 & 0xFF)) & 0xFF) << 8 |
           (((a >> 16 & 0xFF) + (b >> 16 & 0xFF)) & 0xFF) << 16 | (((a >> 24) + (b >> 24)) & 0xFF) << 24;
}
// Replaces the alpha that add_px summed, because that one carries the rounding loss of scaled. For
// two alphas of 128 the sum gives 128 + 63 = 191, while as + ad - mul255(as, ad) gives 192.
inline uint32_t with_alpha(uint32_t px, uint32_t a) { return (px & 0x00FFFFFF) | (a & 0xFF) << 24; }

using compose_op = uint32_t (*)(uint32_t d, uint32_t s);

// Half-transparent grey 0x80808080 over opaque black 0xFF000000: the colours are 128 + 0, the
// alpha is 128 + 255 - 128 = 255, and the result is 0xFF808080.
uint32_t op_src_over(uint32_t d, uint32_t s) {
    uint32_t as = s >> 24, ad = d >> 24;
    return with_alpha(add_px(s, scaled(d, 255 - as)), as + ad - mul255(as, ad));
}
uint32_t op_dst_over(uint32_t d, uint32_t s) {
    uint32_t as = s >> 24, ad = d >> 24;
    return with_alpha(add_px(d, scaled(s, 255 - ad)), as + ad - mul255(as, ad));
}
// The four in and out operators use just the other pixel's alpha, never its colour. Where the
// destination is fully transparent, this one clears the pixel.
uint32_t op_src_in(uint32_t d, uint32_t s) { return scaled(s, d >> 24); }
uint32_t op_dst_in(uint32_t d, uint32_t s) { return scaled(d, s >> 24); }
uint32_t op_src_out(uint32_t d, uint32_t s) { return scaled(s, 255 - (d >> 24)); }
uint32_t op_dst_out(uint32_t d, uint32_t s) { return scaled(d, 255 - (s >> 24)); }
// The result keeps the destination's alpha, so the source shows only where the destination already
// has coverage.
uint32_t op_src_atop(uint32_t d, uint32_t s) {
    return with_alpha(add_px(scaled(s, d >> 24), scaled(d, 255 - (s >> 24))), d >> 24);
}
uint32_t op_dst_atop(uint32_t d, uint32_t s) {
    return with_alpha(add_px(scaled(d, s >> 24), scaled(s, 255 - (d >> 24))), s >> 24);
}
// Each pixel is kept to the extent that the other one is absent. Two opaque pixels cancel out:
// both colours are scaled by 0 and the alpha is 255 + 255 - 2 × 255 = 0.
uint32_t op_xor(uint32_t d, uint32_t s) {
    uint32_t as = s >> 24, ad = d >> 24;
    return with_alpha(add_px(scaled(s, 255 - ad), scaled(d, 255 - as)), as + ad - 2 * mul255(as, ad));
}
uint32_t op_copy(uint32_t, uint32_t s) { return s; }

struct named_op {
    const char* name;
    compose_op op;
};
// These are the names script passes to compose, matched exactly. A new operator has to be listed
// here; a branch in compose_run_with is only needed for speed.
constexpr named_op compose_ops[] = {
    {"src-over", op_src_over}, {"dst-over", op_dst_over}, {"src-in", op_src_in},     {"dst-in", op_dst_in},
    {"src-out", op_src_out},   {"dst-out", op_dst_out},   {"src-atop", op_src_atop}, {"dst-atop", op_dst_atop},
    {"xor", op_xor},           {"copy", op_copy},
};

// One run of pixels: the operator known at compile time inlines into the loop.
template <compose_op Op> void compose_run(uint32_t* d, const uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = Op(d[i], s[i]);
}
// Picks an inlined loop for the operators listed. The others go through the function pointer for
// each pixel, with the same result.
void compose_run_with(compose_op op, uint32_t* d, const uint32_t* s, int n) {
    if (op == op_src_over) compose_run<op_src_over>(d, s, n);
    else if (op == op_dst_over) compose_run<op_dst_over>(d, s, n);
    else if (op == op_src_in) compose_run<op_src_in>(d, s, n);
    else if (op == op_src_out) compose_run<op_src_out>(d, s, n);
    else if (op == op_dst_in) compose_run<op_dst_in>(d, s, n);
    else
        for (int i = 0; i < n; ++i) d[i] = op(d[i], s[i]);
}

// A missing argument becomes no_int, so compose can tell it apart from an explicit 0.
int opt_int(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? to_optional_int(ctx, argv[i]) : no_int;
}
int or_zero(int v) { return v == no_int ? 0 : v; }

// Blends a source image into this one in place. The arguments are the source, the operator name,
// the destination offset x and y, then the source rectangle as x, y, width and height. All
// conversions come before the image pointers are taken and before any pixel is written, so a
// failed call changes nothing.
JSValue compose(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        int dx = opt_int(ctx, argc, argv, 2), dy = opt_int(ctx, argc, argv, 3);
        int sx = opt_int(ctx, argc, argv, 4), sy = opt_int(ctx, argc, argv, 5);
        int sw = opt_int(ctx, argc, argv, 6), sh = opt_int(ctx, argc, argv, 7);
        tool::string name = argc > 1 && !JS_IsUndefined(argv[1]) ? conv<tool::string>::unwrap(ctx, argv[1]) : tool::string();
        tool::handle<gool::image> dst(this_image(self));
        tool::handle<gool::image> src(argc > 0 ? image_ptr_of(argv[0]) : nullptr);
        if (!dst || !src) throw om::type_error("not an image");
        gool::bitmap* db = as_bitmap(dst);
        gool::bitmap* sb = as_bitmap(src);
        if (!db || !sb) throw om::type_error("not a bitmap");
        compose_op op = nullptr;
        for (const named_op& o : compose_ops)
            if (name == tool::chars(o.name)) op = o.op;
        if (!op) throw om::type_error("unknown operation");
        // The offset counts only when both parts are given; a lone x is ignored.
        gool::pointi at = dx != no_int && dy != no_int ? gool::pointi(dx, dy) : gool::pointi(0, 0);
        sizei ss = sb->dim(), ds = db->dim();
        int left = 0, top = 0, right = ss.x, bottom = ss.y;
        // The height is the last argument, so its presence decides whether the source rectangle is
        // used. Without it the whole source is taken, even if x, y or width were passed.
        if (sh != no_int) {
            left = or_zero(sx), top = or_zero(sy);
            right = left + or_zero(sw), bottom = top + or_zero(sh);
        }
        // A rectangle that starts outside the source is cut, and the rest is still placed at the
        // offset: left -5 with width 20 leaves columns 0 to 14.
        left = std::max(left, 0), top = std::max(top, 0);
        right = std::min(right, ss.x), bottom = std::min(bottom, ss.y);
        int run_w = right - left, run_h = bottom - top;
        // A negative offset skips the source's first columns and rows.
        int x0 = std::max(at.x, 0), y0 = std::max(at.y, 0);
        // With an offset of -3, a run of 10 columns and a destination 100 wide, x0 is 0, x1 is 7
        // and src_x is left + 3, so seven columns are drawn starting from the source's fourth. No
        // overlap is not an error; the image stays as it was.
        int x1 = std::min(at.x + run_w, ds.x), y1 = std::min(at.y + run_h, ds.y);
        int src_x = left + (x0 - at.x), src_y = top + (y0 - at.y);
        if (run_w > 0 && run_h > 0 && x1 > x0 && y1 > y0) {
            tool::handle<gool::bitmap> copy;
            // Composing an image onto itself reads from a copy.
            gool::bitmap* from = sb;
            // Otherwise shifted rows would read pixels that this same loop has already written.
            if (sb == db) copy = sb->clone(), from = copy;
            for (int k = y0; k < y1; ++k) {
                gool::argb* d = db->row_pixels(k);
                tool::slice<gool::argb> s = from->row(src_y + (k - y0));
                if (!d || !s.start) continue;
                compose_run_with(op, d + x0, s.start + src_x, x1 - x0);
            }
            db->touch();
        }
        // Script gets a new object for the destination image, not the one the method was called
        // on, though both share the same pixels.
        return wrap_image(ctx, dst);
    });
}

// Takes x, y, width and height and returns an independent copy of those pixels. Missing arguments
// count as 0, so leaving out the width or the height ends in the RangeError.
JSValue crop(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        int v[4];
        for (int i = 0; i < 4; ++i) v[i] = i < argc ? conv<int>::unwrap(ctx, argv[i]) : 0;
        tool::handle<gool::image> img(this_image(self));
        gool::bitmap* bmp = as_bitmap(img);
        if (!bmp) throw om::type_error("not a bitmap");
        if (v[2] <= 0 || v[3] <= 0) throw om::range_error("dimensions are less or equal to zero");
        sizei d = bmp->dim();
        // Fitted into the image: shrunk to its size, then moved (not clipped) inside.
        int w = std::min(v[2], d.x), h = std::min(v[3], d.y);
        int x = v[0], y = v[1];
        // In an image 100 wide, x = 80 with width 50 moves to x = 50, so the result keeps its full
        // 50 columns.
        if (x < 0) x = 0;
        else if (x + w > d.x) x = d.x - w;
        if (y < 0) y = 0;
        else if (y + h > d.y) y = d.y - h;
        // Reached when the image itself is empty, since the minimum above then yields 0 even for a
        // valid request.
        if (w <= 0 || h <= 0) throw om::range_error("dimensions are less or equal to zero");
        tool::handle<gool::bitmap> out = new gool::bitmap(sizei(w, h), bmp->is_transparent());
        for (int r = 0; r < h; ++r) {
            tool::slice<gool::argb> s = bmp->row(y + r);
            gool::argb* o = out->row_pixels(r);
            if (s.start && o) std::copy(s.start + x, s.start + x + w, o);
        }
        out->touch();
        return wrap_image(ctx, out);
    });
}

// Encodes as PNG unless a packaging is named, with a quality of 75 when none is given. An unknown
// name is a TypeError, while an object without an image gives empty bytes.
JSValue to_bytes(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        tool::string name = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        int quality = argc > 1 ? to_optional_int(ctx, argv[1]) : no_int;
        if (quality == no_int) quality = 75;
        tool::handle<gool::image> img(this_image(self));
        if (!img) return conv<tool::array<unsigned char>>::wrap(ctx, tool::bytes());
        gool::image::PACKAGING p;
        bool raw = false;
        if (name.length() == 0 || name == tool::chars("png")) p = gool::image::PNG;
        else if (name == tool::chars("jpeg")) p = gool::image::JPG;
        else if (name == tool::chars("webp")) p = gool::image::WEBP;
        else if (name == tool::chars("raw") || name == tool::chars("bgra")) p = gool::image::BMP, raw = true;
        else throw om::type_error("unknown packaging");
        if (!raw) {
            tool::array<unsigned char> out;
            img->save(out, p, quality);
            return conv<tool::array<unsigned char>>::wrap(ctx, out.items());
        }
        tool::handle<gool::bitmap> bmp = img->get_bitmap(nullptr, img->dim());
        // An image that cannot supply a bitmap hands out its own data in place of raw pixels.
        if (!bmp) return conv<tool::array<unsigned char>>::wrap(ctx, img->get_data());
        if (!bmp->has_pixels()) return conv<tool::array<unsigned char>>::wrap(ctx, tool::bytes());
        tool::slice<gool::argb> px = bmp->pixel_data();
        // The pixels are copied, so script can change the buffer without touching the image. It
        // holds four bytes per pixel: 200 bytes for a 10×5 image.
        return JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(px.start), px.length * sizeof(gool::argb));
    });
}

// Bytes that no decoder accepts give null and not an exception, so script has to test the result.
JSValue from_bytes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::array<unsigned char> bytes;
        if (argc > 0) bytes = conv<tool::array<unsigned char>>::unwrap(ctx, argv[0]);
        tool::handle<gool::image> img = gool::image::create(bytes.items(), tool::chars(), c.pdoc());
        return img ? wrap_image(ctx, img) : JS_NULL;
    });
}

// ---- load

// Settles a load's promise once the request completes; a document that went
// away in the meantime leaves everything as it is.
struct load_completion {
    // Weak, so a pending load does not keep a closed document alive.
    tool::weak_handle<html::document> doc;
    // Shared because the callback is copied when it is set on the request; the two script
    // functions are freed with the last copy.
    std::shared_ptr<hvalue[]> fns; // resolve, reject

    bool operator()(html::request* rq) const {
        html::document* d = doc.ptr();
        if (!d) return false;
        xcontext c(d);
        if (!c.ctx) return false;
        hvalue arg;
        // Starts as reject; only an image that was really decoded switches it to resolve. The
        // rejection reasons are plain strings, not Error objects, and the request's own failure
        // text takes precedence over its status number.
        int which = 1;
        if (rq->succeeded) {
            tool::handle<gool::image> img = gool::image::create(rq->data, rq->url.chars(), d);
            if (img) arg = hvalue(wrap_image(c.ctx, img)), which = 0;
            else arg = hvalue(JS_NewString(c.ctx, "unknown image format"));
        } else if (!rq->failure.is_empty()) {
            arg = hvalue(JS_NewString(c.ctx, rq->failure.c_str()));
        } else if (rq->status) {
            tool::string text;
            text.format("load failure %d", int(rq->status));
            arg = hvalue(JS_NewString(c.ctx, text.c_str()));
        } else {
            arg = hvalue(JS_NewString(c.ctx, "load aborted"));
        }
        JSValueConst args[1] = {arg.get()};
        hvalue r(JS_Call(c.ctx, fns[which].get(), JS_UNDEFINED, 1, args));
        // No script called this function, so an exception from settling has nowhere to propagate
        // and is reported here.
        if (JS_IsException(r.raw())) c.report_exception();
        c.check_pending_job_status();
        return true;
    }
};

// Returns a promise for an image from a URL or from a Request object. Any other argument throws a
// TypeError straight away and does not reject a promise. A Request passed in has its element,
// destination view and callback replaced.
JSValue load(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::handle<html::request> rq;
        if (argc > 0 && JS_IsString(argv[0])) {
            rq = new html::request(conv<tool::string>::unwrap(ctx, argv[0]).chars(), html::RT_DATA_RAW);
        } else if (argc > 0 && Request_class_id && JS_GetOpaque(argv[0], Request_class_id)) {
            // The slot holds an untyped pointer, so it is first read back as the resource base and
            // only then cast down to the request. A direct cast would skip any pointer adjustment
            // between the two types.
            rq = static_cast<html::request*>(static_cast<tool::resource*>(JS_GetOpaque(argv[0], Request_class_id)));
        } else {
            throw om::type_error("url or request expected");
        }
        html::document* d = c.pdoc();
        html::view* v = c.pview();
        rq->element = d;
        rq->destination_view = v;
        // The script reads the pixels: another origin's only when that
        // server shares them.
        html::keep_to_origin_of(rq, d);
        JSValue fns[2];
        JSValue promise = JS_NewPromiseCapability(ctx, fns);
        // On failure the two functions were never filled in, so they must not be wrapped or freed.
        if (JS_IsException(promise)) return promise;
        load_completion done;
        done.doc = d;
        done.fns = std::shared_ptr<hvalue[]>(new hvalue[2]);
        // Each hvalue takes over the reference that JS_NewPromiseCapability returned, so no
        // separate release follows.
        done.fns[0] = hvalue(fns[0]);
        done.fns[1] = hvalue(fns[1]);
        // Set before the fetch starts, so a request that completes at once still settles the
        // promise.
        rq->set_callback(done);
        if (v) v->fetch_request_data(rq, false);
        return promise;
    });
}

member_table Image_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Image"),
        property("src", src),
        property("width", width),
        property("height", height),
        property("size", size),
        property("packaging", packaging),
        method("colorAt", 2, color_at),
        method("update", 2, update),
        method("compose", 8, compose),
        method("toBytes", 2, to_bytes),
        method("crop", 4, crop),
    };
    return member_table(members, std::size(members));
}

} // namespace

// Registers under the same class id that wrap_image uses, so constructed and wrapped images are
// one class to image_ptr_of. The two static functions go on the constructor itself, since they are
// called without an image.
void init_Image_class(JSContext* ctx, JSValueConst ns) {
    // Static storage is required, because QuickJS creates such function properties on first use
    // and reads the entries then.
    static const JSCFunctionListEntry statics[] = {
        method("fromBytes", 1, from_bytes),
        method("load", 1, load),
    };
    hvalue ctor = register_class(
        ctx, graphics_class("Image", "Image", &Image_class_id, Image_finalizer, Image_def(), Image_ctor), ns);
    JS_SetPropertyFunctionList(ctx, ctor.get(), statics, int(std::size(statics)));
}

} // namespace qjs
