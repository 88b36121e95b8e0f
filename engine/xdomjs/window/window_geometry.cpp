// Window members that place the window and change its state: move, moveTo,
// state, size limits, abilities, aspect ratio, activation, update, and the
// view's media variables. Each finds its view (window_ptr_of) and forwards to
// the view's window operations.
#include <cmath>
#include <limits>
#include "engine/xdomjs/window/platform_hooks.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "html/view/screens.h"
#include "tool/value.h"

namespace qjs {

namespace {

// Kinds 1 and 2 are the same two that window_close accepts. The move functions leave a view of
// another kind where it is and report this through their result, without throwing.
bool is_top_level(xview* v) { return v->window_kind() == 1 || v->window_kind() == 2; }

// Script numbers as window coordinates: saturated to 32 bits, NaN is 0.
int saturated(double d) {
    // NaN has to be caught first: it compares false with both bounds, so it would fall through to
    // the cast, and casting NaN to int is undefined. The bounds keep the cast in range as well:
    // 3e9 gives 2147483647, and -1.9 is cut toward zero to -1.
    if (std::isnan(d)) return 0;
    if (d <= double(INT32_MIN)) return INT32_MIN;
    if (d >= double(INT32_MAX)) return INT32_MAX;
    return int(d);
}

// The rectangle at (x, y) of that size, its far edges saturated too.
html::recti rect_at(double x, double y, double w, double h) {
    int left = saturated(x), top = saturated(y);
    // The far edges are summed as doubles, because an int sum could overflow before it is clamped.
    // With left 2147483000 and width 1000 the sum 2147484000 becomes 2147483647.
    return html::recti(left, top, saturated(double(left) + w), saturated(double(top) + h));
}

// An integer argument held to the 32-bit range rather than wrapped round it.
int saturated_int_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    // A missing argument counts as 0, and so does an explicit undefined, which converts to NaN and
    // then saturates to 0. Only a conversion that fails, such as that of a Symbol, throws.
    if (i >= argc) return 0;
    double d = 0;
    if (JS_ToFloat64(ctx, &d, argv[i]) < 0) {
        // The engine's pending exception is dropped before the C++ one is thrown, so that a single
        // error is left to report.
        drop_exception(ctx);
        throw om::type_error("int expected");
    }
    return saturated(d);
}

// An absent, undefined or unconvertible argument is no value.
bool optional_int_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, int& out) {
    // The result tells "not given" apart from 0, which the move functions need in order to keep
    // the current size. Null converts to 0 and text such as "abc" to NaN, so both count as a given
    // 0.
    if (i >= argc || JS_IsUndefined(argv[i])) return false;
    double d = 0;
    if (JS_ToFloat64(ctx, &d, argv[i]) < 0) {
        drop_exception(ctx);
        return false;
    }
    out = saturated(d);
    return true;
}

// Stricter than optional_int_arg: only a real number counts, and a numeric string such as "300" is
// taken as absent. As the value is already a number, the conversion runs no script and cannot
// fail, so it needs no context.
bool optional_number_arg(int argc, JSValueConst* argv, int i, double& out) {
    if (i >= argc || !JS_IsNumber(argv[i])) return false;
    JS_ToFloat64(nullptr, &out, argv[i]);
    return true;
}

// JS_ToBool answers -1 on failure, hence the comparison with 0: a failed conversion reads as
// false.
bool bool_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) { return i < argc && JS_ToBool(ctx, argv[i]) > 0; }

// Without a limit the script gets an empty array and sz is not read. size_limit turns an empty
// array into {0, 0}, so a value read from minSize or maxSize can be assigned back unchanged.
JSValue size_array(JSContext* ctx, bool set, html::sizei sz) {
    JSValue a = JS_NewArray(ctx);
    if (set) {
        JS_SetPropertyUint32(ctx, a, 0, JS_NewInt32(ctx, sz.x));
        JS_SetPropertyUint32(ctx, a, 1, JS_NewInt32(ctx, sz.y));
    }
    return a;
}

// [width, height] sets the limit; any other count of items removes it.
html::sizei size_limit(JSContext* ctx, JSValueConst value) {
    // JS_IsArray can also answer -1 for a failure, so both that and 0 are refused. The length
    // decides before any item is read: [800, 600] gives {800, 600}, while [800] gives {0, 0}
    // without its item being looked at.
    if (JS_IsArray(ctx, value) <= 0) throw om::type_error("Array expected");
    hvalue len(JS_GetPropertyStr(ctx, value, "length"));
    int n = conv<int>::unwrap(ctx, len.get());
    if (n != 2) return {0, 0};
    int items[2];
    for (uint32_t i = 0; i < 2; ++i) {
        hvalue item(JS_GetPropertyUint32(ctx, value, i));
        if (JS_IsException(item.raw())) {
            drop_exception(ctx);
            throw om::type_error("int expected");
        }
        items[i] = conv<int>::unwrap(ctx, item.get());
    }
    return {items[0], items[1]};
}

} // namespace

JSValue window_move(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) -> JSValue {
        // Arguments are converted before the kind of the view is checked, so a bad x or y throws
        // even for a view that would not be moved.
        int x = saturated_int_arg(ctx, argc, argv, 0), y = saturated_int_arg(ctx, argc, argv, 1);
        int w = 0, h = 0;
        bool has_w = optional_int_arg(ctx, argc, argv, 2, w), has_h = optional_int_arg(ctx, argc, argv, 3, h);
        bool client = bool_arg(ctx, argc, argv, 4);
        if (!is_top_level(v)) return JS_FALSE;
        // Width and height count only as a pair; if either is missing, both come from the current
        // size. The client flag picks which size is read, and it must match the flag given to
        // move_window, or a plain move would also change the size.
        if (!has_w || !has_h) {
            html::sizei sz = client ? v->client_dim() : v->window_dim();
            w = sz.x, h = sz.y;
        }
        v->move_window(rect_at(x, y, w, h), client);
        return JS_TRUE;
    });
}

// Coordinates and sizes are in units of 1/96 inch, relative to the chosen monitor's origin, and
// are scaled by that monitor's ppi. At 144 ppi with the monitor's left edge at 1920, x = 100
// becomes 150 pixels and the window's left edge 2070.
JSValue window_move_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) -> JSValue {
        int monitor = saturated_int_arg(ctx, argc, argv, 0);
        double x = number_arg(ctx, argc, argv, 1), y = number_arg(ctx, argc, argv, 2);
        double w = 0, h = 0;
        bool sized = optional_number_arg(argc, argv, 3, w) & optional_number_arg(argc, argv, 4, h);
        bool client = bool_arg(ctx, argc, argv, 5);
        html::screen_info screen;
        bool found = screens::info(monitor, screen);
        // An unknown monitor falls back to screen 0. The window is still moved there, but the
        // result is false, so false does not mean that nothing happened.
        if (!found && !screens::info(0, screen)) return JS_FALSE;
        if (!is_top_level(v)) return JS_NewBool(ctx, found);
        if (!sized) {
            html::sizei sz = client ? v->client_dim() : v->window_dim();
            // The current size is in pixels at the window's own ppi, so it is brought to 1/96 inch
            // units before the target monitor's ppi is applied. A width of 1200 pixels at 144 ppi
            // becomes 800 units, which is 800 pixels on a 96 ppi monitor. A ppi of zero or less is
            // taken as 96, which avoids dividing by zero.
            gool::sizei ppi = v->pixels_per_inch();
            w = double(float(sz.x) * 96.0f / float(ppi.x > 0 ? ppi.x : 96));
            h = double(float(sz.y) * 96.0f / float(ppi.y > 0 ? ppi.y : 96));
        }
        const double hppi = screen.ppi.x, vppi = screen.ppi.y;
        // Offsets are added to the monitor's origin as doubles, and rect_at saturates the sum, so
        // a huge x ends at the 32-bit limit and does not wrap.
        html::recti r = rect_at(double(screen.monitor.s.x) + saturated(std::trunc(x * hppi / 96)),
                                double(screen.monitor.s.y) + saturated(std::trunc(y * vppi / 96)),
                                saturated(std::trunc(hppi * w / 96)), saturated(std::trunc(h * vppi / 96)));
        r.inscribe(screen.workarea);
        v->move_window(r, client);
        return JS_NewBool(ctx, found);
    });
}

JSValue window_activate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) { return JS_NewBool(ctx, v->activate(bool_arg(ctx, argc, argv, 0))); });
}

JSValue window_update(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return with_view(ctx, self, [&](xview* v) {
        v->update();
        return JS_TRUE;
    });
}

JSValue window_state(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) { return JS_NewInt32(ctx, v->get_window_state()); });
}
JSValue window_set_state(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        v->set_window_state(conv<int>::unwrap(ctx, value));
        return JS_UNDEFINED;
    });
}

JSValue window_min_size(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        html::sizei sz;
        bool set = v->get_min_size(sz);
        return size_array(ctx, set, sz);
    });
}
JSValue window_set_min_size(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        v->set_min_size(size_limit(ctx, value));
        return JS_UNDEFINED;
    });
}
JSValue window_max_size(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        html::sizei sz;
        bool set = v->get_max_size(sz);
        return size_array(ctx, set, sz);
    });
}
JSValue window_set_max_size(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        v->set_max_size(size_limit(ctx, value));
        return JS_UNDEFINED;
    });
}

// The abilities: a getter and a setter of the view each.
#define WINDOW_FLAG(getter, setter, get_op, set_op)                                                                 \
    JSValue getter(JSContext* ctx, JSValueConst self) {                                                            \
        return with_view(ctx, self, [&](xview* v) { return JS_NewBool(ctx, v->get_op()); });                      \
    }                                                                                                              \
    JSValue setter(JSContext* ctx, JSValueConst self, JSValueConst value) {                                        \
        return with_own_view(ctx, self, [&](xview* v) {                                                            \
            v->set_op(JS_ToBool(ctx, value) > 0);                                                                  \
            return JS_UNDEFINED;                                                                                   \
        });                                                                                                        \
    }
// Each line defines a getter and a setter for the member table; the last two names are the view's
// own operations. Setters go by script truthiness: 0, null and an empty string turn the ability
// off, while the string "false" turns it on.
WINDOW_FLAG(window_is_resizable, window_set_resizable, get_resizeable, set_resizeable)
WINDOW_FLAG(window_is_maximizable, window_set_maximizable, get_maximizable, set_maximizable)
WINDOW_FLAG(window_is_minimizable, window_set_minimizable, get_minimizable, set_minimizable)
WINDOW_FLAG(window_is_topmost, window_set_topmost, get_topmost, set_topmost)
WINDOW_FLAG(window_is_enabled, window_set_enabled, is_enabled, set_enabled)
#undef WINDOW_FLAG

JSValue window_is_active(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) { return JS_NewBool(ctx, v->is_active()); });
}

JSValue window_is_on_active_space(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        int on = v->is_on_active_space();
        // Only 0 and 1 are answers; any other number from the view reads as undefined and is not
        // passed off as true.
        return on == 0 || on == 1 ? JS_NewBool(ctx, on) : JS_UNDEFINED;
    });
}

JSValue window_aspect_ratio(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) -> JSValue {
        float r = v->aspect_ratio();
        // No ratio reads as infinity here and as NaN in views that keep none.
        if (!std::isfinite(r)) return JS_NULL;
        // Whole ratios go out as integers, so 2.0 reads as 2 and 1.5 stays a double. The bound is
        // 2 to the power 31, beyond which the cast to int would be undefined.
        if (r == std::trunc(r) && std::fabs(r) < 2147483648.0f) return JS_NewInt32(ctx, int(r));
        return JS_NewFloat64(ctx, r);
    });
}
JSValue window_set_aspect_ratio(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        // Infinity stands for no ratio, matching the getter. Anything that is not a number, null
        // and the string "1.5" included, leaves it in place and so removes the ratio.
        double r = std::numeric_limits<double>::infinity();
        if (JS_IsNumber(value)) JS_ToFloat64(ctx, &r, value);
        v->aspect_ratio(float(r));
        return JS_UNDEFINED;
    });
}

// ---- media variables

JSValue window_media_var(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_view(ctx, self, [&](xview* v) -> JSValue {
        tool::string name = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        html::media_variables& vars = v->get_media_vars();
        // An explicit undefined is a read, like a missing argument, so a variable cannot be reset
        // by passing undefined.
        if (argc > 1 && !JS_IsUndefined(argv[1])) {
            // Reading is open to scripts that may not change the window, so the check sits in the
            // writing branch alone. It comes before the conversion and the assignment, so that a
            // refused script changes nothing.
            require_window_change(ctx, v);
            tool::value val = conv<tool::value>::unwrap(ctx, argv[1]);
            vars[name] = val;
            v->update_media_vars(true);
            return JS_UNDEFINED;
        }
        // Asking for a name makes it known, as undefined.
        return conv<tool::value>::wrap(ctx, vars[name]);
    });
}

JSValue window_media_vars(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_view(ctx, self, [&](xview* v) -> JSValue {
        if (argc > 0 && !JS_IsUndefined(argv[0])) {
            require_window_change(ctx, v);
            tool::value map = conv<tool::value>::unwrap(ctx, argv[0]);
            map.resolve_objects();
            v->set_media_vars(map, false, true);
            return JS_UNDEFINED;
        }
        // The script gets a newly built map, so adding an entry to it does not add a variable to
        // the view; that takes a call with an argument.
        tool::value map = tool::value::make_map();
        for (const auto& item : v->get_media_vars()) map.set_item(item.key.c_str(), item.value);
        return conv<tool::value>::wrap(ctx, map);
    });
}

} // namespace qjs
