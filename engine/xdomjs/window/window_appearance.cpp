// Window members that set how the window looks and how it draws attention:
// caption, icon, frame type, blur behind, animations, the tray icon, the
// attention request and the name of what draws it.
#include <cstring>
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/image.h"
#include "html/view/blur_behind.h"

namespace qjs {

namespace {

// Frame types by their value.
const char* const frame_type_names[] = {"standard", "transparent", "solid", "solid-with-shadow", "extended"};


} // namespace

JSValue window_caption(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) { return conv<tool::ustring>::wrap(ctx, v->get_window_title()); });
}
// The trust check comes before the conversion: with_own_view refuses a script of lower trust
// before the body looks at the value.
JSValue window_set_caption(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        v->set_window_title(to_wstring(ctx, value).chars());
        return JS_UNDEFINED;
    });
}

JSValue window_icon(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        gool::image* img = v->get_icon();
        return img ? wrap_image(ctx, img) : JS_NULL;
    });
}
JSValue window_set_icon(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        // Anything but an Image removes the icon.
        v->set_icon(image_ptr_of(value));
        return JS_UNDEFINED;
    });
}

JSValue window_frame_type(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        int t = v->get_frame_type();
        // A value outside 1 to 4 reads as "standard", so the index never leaves the table: 3 gives
        // "solid-with-shadow", 7 gives entry 0.
        return JS_NewString(ctx, frame_type_names[t >= 1 && t <= 4 ? t : 0]);
    });
}
JSValue window_set_frame_type(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        tool::string name = conv<tool::string>::unwrap(ctx, value);
        // Exact names only; others change nothing.
        for (int t = 0; t < int(std::size(frame_type_names)); ++t)
            if (name == tool::chars(frame_type_names[t])) {
                v->set_frame_type(t);
                break;
            }
        return JS_UNDEFINED;
    });
}

JSValue window_blur_behind(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        return conv<tool::string>::wrap(ctx, html::format_blur_behind(v->get_blurbehind()));
    });
}
JSValue window_set_blur_behind(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        int32_t code = 0;
        // Text that does not parse throws before the view is touched, so the window keeps the
        // setting it had.
        if (!html::parse_blur_behind(to_wstring(ctx, value).chars(), code))
            throw om::type_error("invalid blurbehind value");
        // The parser can succeed and still leave the code undefined; the view is then given 0
        // instead of that marker.
        v->set_blurbehind(uint32_t(code == html::int_undefined ? 0 : code));
        return JS_UNDEFINED;
    });
}

JSValue window_animations_enabled(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) { return JS_NewBool(ctx, v->animations_enabled()); });
}
JSValue window_set_animations_enabled(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        // The field has the opposite sense of the property, so true stores 0. JS_ToBool answers -1
        // for a failed conversion, and the comparison with 0 counts that as false, which disables
        // animations.
        v->animations_disabled = JS_ToBool(ctx, value) > 0 ? 0 : 1;
        return JS_UNDEFINED;
    });
}

// One method with three forms, chosen by the first argument: an object sets the icon up, "remove"
// takes it away, "place" answers where it is. Any other argument, or none, gives null and changes
// nothing.
JSValue window_tray_icon(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) -> JSValue {
        JSValueConst arg = argc > 0 ? argv[0] : JS_UNDEFINED;
        if (JS_IsObject(arg)) {
            xview::tray_icon_params p;
            hvalue image(JS_GetPropertyStr(ctx, arg, "image"));
            // Reading a property may run a getter of the script's, so each read is checked for an
            // exception before its value is used.
            if (JS_IsException(image.raw())) throw exec_exception();
            p.image = image_ptr_of(image.get());
            hvalue text(JS_GetPropertyStr(ctx, arg, "text"));
            if (JS_IsException(text.raw())) throw exec_exception();
            // A missing text stays empty and is not converted, which lets the next check tell an
            // object without content from one with a caption.
            if (!JS_IsUndefined(text.get())) p.text = to_wstring(ctx, text.get());
            // An image or a text alone is enough; with neither, the tray icon stays as it was.
            if (!p.image && p.text.is_empty()) return JS_NULL;
            v->trayicon_setup(p);
            return JS_TRUE;
        }
        if (!JS_IsString(arg)) return JS_NULL;
        tool::string command = conv<tool::string>::unwrap(ctx, arg);
        if (command == tool::chars("remove")) {
            v->trayicon_remove();
            return JS_TRUE;
        }
        if (command != tool::chars("place")) return JS_NULL;
        html::recti r;
        if (!v->trayicon_place(r)) return JS_NULL;
        JSValue a = JS_NewArray(ctx);
        // The script gets position and size, not two corners: a start of (10, 20) and an end of
        // (34, 44) give [10, 20, 24, 24]. The absolute value keeps the size from going negative if
        // the corners come in the other order.
        const int items[] = {r.s.x, r.s.y, std::abs(r.e.x - r.s.x), std::abs(r.e.y - r.s.y)};
        for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(ctx, a, i, JS_NewInt32(ctx, items[i]));
        return a;
    });
}

JSValue window_request_attention(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        tool::string mode = string_arg(ctx, argc, argv, 0);
        int m = xview::WRA_PLAIN;
        // Only the first four characters count here, so "info" and "informational" mean the same,
        // while "alert" has to match exactly. Any other text leaves the plain request chosen
        // above.
        if (mode.length() >= 4 && std::strncmp(mode.c_str(), "info", 4) == 0) m = xview::WRA_INFORMATIONAL;
        else if (mode == tool::chars("alert")) m = xview::WRA_CRITICAL;
        return JS_NewBool(ctx, v->request_attention(m));
    });
}

JSValue window_graphics_backend(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) { return conv<tool::ustring>::wrap(ctx, v->graphics_backend()); });
}

} // namespace qjs
