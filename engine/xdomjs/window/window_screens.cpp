// Window members about screens and the window's rectangles: which screen
// holds the window, how many there are, each one's frame, work area, name,
// primary flag, pixel ratio and snapshot, the client, border and cursor
// rectangles in client, screen or monitor coordinates, and the element at
// a point. Rectangles leave through the box-part resolver that element boxes
// use.
#include <cstring>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/platform_hooks.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/bitmap.h"
#include "html/dom/element.h"
#include "html/view/screens.h"

namespace qjs {

namespace {

using recti = html::recti;

// Three-state flag: an omitted argument gives no_bool, which is neither 0 nor 1. Callers rely on
// that to pick their own default, so they compare with exactly 0 or exactly 1 and never test for
// truth.
uint8_t tri_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? to_optional_bool(ctx, argv[i]) : no_bool;
}

bool is(const tool::string& s, const char* name) { return s == tool::chars(name); }

// To device-independent pixels with a screen's resolution.
recti to_dips(recti r, gool::geom::size_t<int> ppi) {
    // A resolution of zero or less counts as 96, which avoids a division by zero and leaves the
    // coordinates unchanged. At 144, x = 1920 becomes 1920 * 96 / 144 = 1280; the integer division
    // drops any fraction.
    const int hx = ppi.x > 0 ? ppi.x : 96, vy = ppi.y > 0 ? ppi.y : 96;
    return recti(r.s.x * 96 / hx, r.s.y * 96 / vy, r.e.x * 96 / hx, r.e.y * 96 / vy);
}

// Both corners shift by the same amount, so the size stays the same.
recti moved(recti r, html::pointi by) { return recti(r.s.x + by.x, r.s.y + by.y, r.e.x + by.x, r.e.y + by.y); }

// "device", "isPrimary" and "snapshot" of the screen; false when `what` is
// none of them.
bool screen_detail(JSContext* ctx, const tool::string& what, int index, const html::screen_info& si, JSValue& out) {
    // `out` is written only on the paths that return true; callers leave it uninitialised and must
    // not read it after false.
    if (is(what, "device")) out = conv<tool::ustring>::wrap(ctx, si.name);
    else if (is(what, "isPrimary")) out = JS_NewBool(ctx, si.is_primary);
    else if (is(what, "snapshot")) {
        // A screen that yields no bitmap gives script null rather than an exception.
        tool::handle<gool::bitmap> shot = screens::shot(index);
        out = shot ? wrap_image(ctx, shot.get()) : JS_NULL;
    } else return false;
    return true;
}

} // namespace

JSValue window_screen(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) { return JS_NewInt32(ctx, screens::of(v)); });
}

JSValue window_screens(JSContext* ctx, JSValueConst) { return JS_NewInt32(ctx, screens::count()); }

// Works in two steps: `edge` picks the rectangle and `relative` its coordinate origin, then
// box_part extracts the requested part and settles the units.
JSValue window_box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_view(ctx, self, [&](xview* v) -> JSValue {
        tool::string part = string_arg(ctx, argc, argv, 0), edge = string_arg(ctx, argc, argv, 1),
                     relative = string_arg(ctx, argc, argv, 2);
        uint8_t as_is = tri_arg(ctx, argc, argv, 3);
        const bool on_screen = is(relative, "screen") || is(relative, "desktop"), on_monitor = is(relative, "monitor");
        const html::pointi client_origin = v->client_screen_pos();
        recti r;
        bool screen_coordinates = false;
        // Both rectangles start in screen coordinates and are shifted back unless screen or
        // monitor was asked for. With the window at (100, 100) and its client area at (108, 130),
        // the border box relative to the client starts at (-8, -30).
        if (is(edge, "client") || is(edge, "border")) {
            const bool client = is(edge, "client");
            const html::pointi origin = client ? client_origin : v->screen_pos();
            const html::sizei size = client ? v->client_dim() : v->window_dim();
            r = recti(origin.x, origin.y, origin.x + size.x, origin.y + size.y);
            if (on_screen || on_monitor) screen_coordinates = true;
            else if (client) r = recti(0, 0, size.x, size.y);
            else r = moved(r, html::pointi(-client_origin.x, -client_origin.y));
        } else if (is(edge, "cursor")) {
            // The cursor starts out relative to the client area, so the client origin is added for
            // screen or monitor coordinates.
            html::pointi p = v->cursor_pos();
            if (on_screen || on_monitor) {
                p = html::pointi(p.x + client_origin.x, p.y + client_origin.y);
                screen_coordinates = true;
            }
            // The cursor is a point: both corners are equal.
            r = recti(p.x, p.y, p.x, p.y);
        } else {
            // Any other edge, an omitted one included, means the client area at (0, 0). `relative`
            // has no effect here, because screen_coordinates stays false.
            html::sizei size = v->client_dim();
            r = recti(0, 0, size.x, size.y);
        }
        if (screen_coordinates && on_monitor) {
            html::screen_info si;
            if (screens::info(screens::of(v), si)) {
                // The origin is subtracted before scaling, so only the distance within the monitor
                // is scaled. With a monitor starting at 1920 and a resolution of 144, x = 2070
                // gives 150, then 100.
                r = moved(r, html::pointi(-si.monitor.s.x, -si.monitor.s.y));
                if (as_is != 1) r = to_dips(r, si.ppi);
            }
            // Units are already settled for monitor coordinates, so box_part must not convert a
            // second time.
            as_is = 1;
        }
        xcontext c(ctx);
        return c.box_part(v, part.chars(), r, as_is == 1 ? xcontext::BOX_PIXELS : xcontext::BOX_DIPS).tearoff();
    });
}

JSValue window_screen_box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_view(ctx, self, [&](xview* v) -> JSValue {
        tool::string what = string_arg(ctx, argc, argv, 0), part = string_arg(ctx, argc, argv, 1);
        uint8_t as_is = tri_arg(ctx, argc, argv, 2);
        const int index = screens::of(v);
        html::screen_info si;
        if (!screens::info(index, si)) return JS_UNDEFINED;
        if (is(what, "frame") || is(what, "workarea")) {
            xcontext c(ctx);
            recti r = is(what, "frame") ? si.monitor : si.workarea;
            // Pixels are the default here: only an explicit false converts, whereas window_box
            // converts unless the flag is true.
            return c.box_part(v, part.chars(), r, as_is == 0 ? xcontext::BOX_DIPS : xcontext::BOX_PIXELS).tearoff();
        }
        JSValue out;
        if (screen_detail(ctx, what, index, si, out)) return out;
        throw om::type_error("unknown option");
    });
}

JSValue Window_screen_box(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        // A missing index answers undefined, as does an index that screens::info rejects; only an
        // unknown option name throws.
        if (argc < 1 || JS_IsUndefined(argv[0])) return JS_UNDEFINED;
        const int index = conv<int>::unwrap(ctx, argv[0]);
        tool::string what = string_arg(ctx, argc, argv, 1), part = string_arg(ctx, argc, argv, 2);
        uint8_t as_is = tri_arg(ctx, argc, argv, 3);
        html::screen_info si;
        if (!screens::info(index, si)) return JS_UNDEFINED;
        if (is(what, "frame") || is(what, "workarea")) {
            recti r = is(what, "frame") ? si.monitor : si.workarea;
            // Scaled with the resolution of the screen asked about, which need not be the one
            // holding the calling view. box_part is therefore told the values are pixels, to keep
            // it from scaling again.
            if (as_is == 0) r = to_dips(r, si.ppi);
            xcontext c(ctx);
            context* cc = context::inst(ctx);
            // The calling context may have no view; box_part then receives null.
            return c.box_part(cc ? cc->pview() : nullptr, part.chars(), r, xcontext::BOX_PIXELS).tearoff();
        }
        if (is(what, "devicePixelRatio")) {
            const int ppi = si.ppi.x > 0 ? si.ppi.x : 96;
            // Whole ratios leave as integers, others as doubles: 192 gives 2, 144 gives 1.5.
            if (ppi % 96 == 0) return JS_NewInt32(ctx, ppi / 96);
            return JS_NewFloat64(ctx, double(ppi) / 96.0);
        }
        JSValue out;
        if (screen_detail(ctx, what, index, si, out)) return out;
        throw om::type_error("unknown option");
    });
}

JSValue window_element_at(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        context* c = context::inst(ctx);
        // Being a static, it searches the view of the calling script, and answers null when there
        // is none.
        html::view* v = c ? c->pview() : nullptr;
        if (!v) return JS_NULL;
        // Missing coordinates count as 0, so a call without arguments looks at (0, 0).
        const int x = argc > 0 ? conv<int>::unwrap(ctx, argv[0]) : 0, y = argc > 1 ? conv<int>::unwrap(ctx, argv[1]) : 0;
        html::element* el = v->element_under_cursor(html::pointi(x, y));
        return el ? wrap_element(ctx, el) : JS_NULL;
    });
}

} // namespace qjs
