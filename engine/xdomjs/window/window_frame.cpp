// The Window class's members and statics: making script windows
// (create_frame), their life and content (close, load, isAlive, parameters,
// document, parent), the statics this, share, all and ticks, and the
// window-level behaviors seen as own properties. Geometry, state and media
// variables are in window_geometry.cpp.
#include <cstring>
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/application.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "html/view/window_params.h"
#include "sdk/eom_passport.h"
#include "tool/environment.h"
#include "tool/url.h"

namespace qjs {

namespace {

// ---- life and content

JSValue window_close(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        xview* v = window_view_of(self);
        // Only frames and dialogs close this way, and only for a script that
        // may change the window: a network frame does not end a local page.
        if (v) require_window_change(ctx, v);
        if (!v || (v->window_kind() != 1 && v->window_kind() != 2)) return JS_FALSE;
        v->retval = hvalue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
        v->retval_features = features_of(ctx);
        v->ask_close_window();
        return JS_TRUE;
    });
}

JSValue window_load(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        tool::handle<xview> v(window_ptr_of(self));
        tool::string url = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        // A frame's script of lower trust (a network page in a local one)
        // does not replace the document above it.
        if (v->doc() && !may_hold(ctx, html::document_features(v->doc())))
            throw om::type_error("a document of lower trust cannot replace the window's document");
        // A document that refuses to go stays, with what its user chose to
        // keep: nothing is loaded over it.
        if (v->doc() && !v->unload_doc(false)) return JS_FALSE;
        v->window_object.clear();
        // The page gets no more than the script that asked for it.
        tool::handle<html::request> rq = new html::request(url.chars(), html::RT_DATA_HTML);
        rq->destination_view = v.get();
        rq->features_cap = features_of(ctx);
        if (v->fetch_request_data(rq, false) && !rq->data.is_empty()) v->load(rq);
        return JS_TRUE;
    });
}

JSValue window_is_alive(JSContext* ctx, JSValueConst self) { return JS_NewBool(ctx, window_view_of(self) != nullptr); }

// Documents of the maker's trust read the very value; the window's own
// document of another trust a copy of its plain data, made once (the same
// copy each time); a frame of lower trust than the maker's, to which the
// value was not given, reads null.
JSValue window_parameters(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&]() -> JSValue {
        xview* v = window_ptr_of(self);
        auto* given = dynamic_cast<object_proxy*>(v->parameters.get_proxy());
        if (!given || !given->is_live() || same_trust(ctx, given->context_of())) {
            hvalue own(xcontext(ctx).wrap(v->parameters));
            return own.is_defined() ? own.tearoff() : JS_NULL;
        }
        if (document_of(ctx) != v->doc() && !may_hold(ctx, features_of(given->context_of()))) return JS_NULL;
        context* c = context::inst(ctx);
        if (!c) return JS_NULL;
        for (const context::held_copy& h : c->copies)
            if (h.of.get() == given) return h.copy.is_defined() ? h.copy.copy() : JS_NULL;
        hvalue copy(xcontext(ctx).wrap(v->parameters));
        if (JS_IsException(copy.raw())) return JS_EXCEPTION;
        c->copies.push(context::held_copy{given, copy});
        return copy.is_defined() ? copy.tearoff() : JS_NULL;
    });
}

JSValue window_document(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&]() -> JSValue {
        xview* v = window_ptr_of(self);
        return v->doc() ? wrap_document(ctx, v->doc()) : JS_NULL;
    });
}

JSValue window_parent(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&]() -> JSValue {
        xview* v = window_ptr_of(self);
        return wrap_window(ctx, dynamic_cast<xview*>(v->owner()));
    });
}

// ---- statics

JSValue window_this(JSContext* ctx, JSValueConst) {
    context* c = context::inst(ctx);
    return wrap_window(ctx, c ? dynamic_cast<xview*>(c->pview()) : nullptr);
}

JSValue window_share(JSContext* ctx, JSValueConst) {
    hruntime* rt = hruntime::get(JS_GetRuntime(ctx));
    if (!rt) return JS_UNDEFINED;
    hvalue& shared = rt->share_for(features_of(ctx), document_of(ctx));
    if (!JS_IsObject(shared.get())) shared = hvalue(JS_NewObject(ctx));
    return shared.copy();
}

JSValue window_all(JSContext* ctx, JSValueConst) {
    hvalue list(JS_NewArray(ctx));
    const auto& views = html::view::all.elements();
    uint32_t n = 0;
    for (int i = views.size() - 1; i >= 0; --i) {
        auto* v = dynamic_cast<xview*>(views[i].get());
        JSValue w = v ? wrap_window(ctx, v) : JS_NULL;
        if (JS_IsException(w)) return JS_EXCEPTION;
        if (!JS_IsObject(w)) continue;
        JS_SetPropertyUint32(ctx, list.get(), n++, w);
    }
    return list.tearoff();
}

JSValue window_ticks(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return JS_NewInt32(ctx, int32_t(uint32_t(tool::get_ticks())));
}

int optional_int(xcontext& c, JSValueConst parameters, const char* name) {
    hvalue v(JS_GetPropertyStr(c, parameters, name));
    if (JS_IsException(v.raw())) throw exec_exception();
    return to_optional_int(c, v.get());
}

} // namespace

void read_window_placement(xcontext& c, JSValueConst parameters, html::window_params& params) {
    params.screen = optional_int(c, parameters, "screen");
    params.width = optional_int(c, parameters, "width");
    params.height = optional_int(c, parameters, "height");
    params.x = optional_int(c, parameters, "x");
    params.y = optional_int(c, parameters, "y");
    params.client = c.get_prop_bool(parameters, "client") ? 1 : 0;
}

xview* window_ptr_of(JSValueConst self) {
    xview* v = window_view_of(self);
    if (!v) throw om::type_error("Window was deleted");
    return v;
}

void take_window_params(xview* view, const html::window_params& params) {
    hvalue object = uncarried(params.second_value);
    if (JS_IsObject(object.get())) {
        auto* p = static_cast<object_proxy*>(params.second_value.get_proxy());
        adopt_window_object(view, p->context_of(), object.get());
    }
    if (params.parameters.is_proxy()) view->parameters = params.parameters;
}

int window_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
    xview* v = window_view_of(obj);
    // The window's own behaviors answer only scripts that may change it.
    if (!v || !may_change_window(ctx, v)) return 0;
    for (tool::handle<html::ctl> b = v->view_behaviors; b; b = b->next)
        if (behavior_passport_property(ctx, desc, b.get(), prop)) return 1;
    return 0;
}

xview* create_frame(xcontext& c, JSValueConst parameters, JSValueConst object, xview* parent,
                    html::WINDOW_TYPE type) {
    html::window_params params(type);
    xview* caller = c.pxview();
    // A window of its own would stand outside the frame of a document of
    // lower trust than its window's.
    if (caller && !may_change_window(c, caller)) throw om::type_error(refusal_outside);
    const bool lower = take_window_gesture(c);
    if (!parent) {
        hvalue given(JS_GetPropertyStr(c, parameters, "parent"));
        if (JS_IsException(given.raw())) throw exec_exception();
        if (!JS_IsUndefined(given.get())) parent = window_ptr_of(given.get());
    }
    if (!parent) {
        // The creator's window owns it, but its closing leaves it open.
        parent = caller;
        params.implicit_owner = 1;
    }
    params.second_value = carried(c, object);
    // The window reaches no more than the script that made it.
    params.features = features_of(c);
    html::document* d = c.pdoc();
    params.debug_mode = d ? (d->debug_mode() ? 1 : 0) : (html::view::default_debug_mode ? 1 : 0);
    params.parent = parent;

    params.url = c.get_prop_string(parameters, "url");
    tool::handle<html::request> rq = new html::request(params.url.chars(), html::RT_DATA_HTML);
    hvalue markup(JS_GetPropertyStr(c, parameters, "html"));
    if (JS_IsException(markup.raw())) throw exec_exception();
    if (JS_IsString(markup.get())) {
        tool::string text = conv<tool::string>::unwrap(c, markup.get());
        rq->data = tool::bytes(reinterpret_cast<const unsigned char*>(text.c_str()), size_t(text.length()));
        params.html = rq->data.items();
    } else if (is_vnode(c, markup.get())) {
        params.content = carried(c, markup.get());
    } else if (params.url.is_empty()) {
        throw om::type_error("either url or html are required");
    } else if (parent && parent->doc()) {
        params.url = tool::combine_url(parent->doc()->url, tool::url::escape(params.url.chars()));
    }
    // A page of lower trust names no window: its caption is its document's
    // origin and title.
    params.caption = lower ? tool::ustring() : c.get_prop_wstring(parameters, "caption", u"(no caption)");
    params.alignment = c.get_prop_int(parameters, "alignment", 5);
    read_window_placement(c, parameters, params);
    {
        hvalue v(JS_GetPropertyStr(c, parameters, "direct"));
        if (JS_IsException(v.raw())) throw exec_exception();
        params.direct = to_optional_bool(c, v.get());
    }
    params.window_type = uint16_t(lower ? html::FRAME_WINDOW : c.get_prop_int(parameters, "type", html::FRAME_WINDOW) & 0xFF);
    int state = lower ? no_int : optional_int(c, parameters, "state");
    if (state == no_int) state = 1;
    hvalue given(JS_GetPropertyStr(c, parameters, "parameters"));
    if (JS_IsException(given.raw())) throw exec_exception();
    params.parameters = carried(c, given.get());

    gool::application* app = gool::app();
    html::view* made = app ? app->create_frame(params) : nullptr;
    auto* view = dynamic_cast<xview*>(made);
    if (!view) return nullptr;
    // The markup came as the data of a request: the new view hears of it
    // as data that arrived for the view itself.
    if (params.html.length && rq->add_recipient(nullptr)) view->on_request_data_arrived(nullptr, rq);
    view->set_window_state(state);
    return view;
}

member_table Window_def() {
    static const JSCFunctionListEntry entries[] = {
        method("move", 5, window_move),
        method("moveTo", 6, window_move_to),
        method("close", 1, window_close),
        method("selectFile", 1, window_select_file),
        method("selectFolder", 1, window_select_folder),
        method("mediaVar", 2, window_media_var),
        method("mediaVars", 1, window_media_vars),
        property("graphicsBackend", window_graphics_backend),
        property("parameters", window_parameters),
        method("addEventListener", 3, window_add_event_listener),
        method("dispatchEvent", 2, window_dispatch_event),
        method("postEvent", 1, window_post_event),
        method("on", 2, window_on),
        method("off", 1, window_off),
        method("activate", 1, window_activate),
        method("box", 4, window_box),
        method("xcall", 2, window_xcall),
        method("load", 1, window_load),
        property("isAlive", window_is_alive),
        property("state", window_state, window_set_state),
        property("animationsEnabled", window_animations_enabled, window_set_animations_enabled),
        property("blurBehind", window_blur_behind, window_set_blur_behind),
        property("frameType", window_frame_type, window_set_frame_type),
        property("icon", window_icon, window_set_icon),
        property("caption", window_caption, window_set_caption),
        property("minSize", window_min_size, window_set_min_size),
        property("maxSize", window_max_size, window_set_max_size),
        property("isResizable", window_is_resizable, window_set_resizable),
        property("isMaximizable", window_is_maximizable, window_set_maximizable),
        property("isMinimizable", window_is_minimizable, window_set_minimizable),
        property("isTopmost", window_is_topmost, window_set_topmost),
        property("isEnabled", window_is_enabled, window_set_enabled),
        property("isActive", window_is_active),
        property("isOnActiveSpace", window_is_on_active_space),
        property("aspectRatio", window_aspect_ratio, window_set_aspect_ratio),
        method("trayIcon", 1, window_tray_icon),
        method("requestAttention", 1, window_request_attention),
        property("document", window_document),
        method("screenBox", 3, window_screen_box),
        property("screen", window_screen),
        property("monitor", window_screen),
        method("modal", 1, window_modal),
        method("doEvent", 1, window_do_event),
        property("eventsRoot", window_events_root, window_set_events_root),
        property("parent", window_parent),
        property("focus", window_focus, window_set_focus),
        method("focusable", 2, window_focusable),
        method("performDrag", 5, window_perform_drag),
        method("update", 0, window_update),
        method("addHotKeyHandler", 2, window_add_hot_key_handler),
        method("removeHotKeyHandler", 1, window_remove_hot_key_handler),
    };
    return member_table(entries, std::size(entries));
}

member_table Window_static_def() {
    static const JSCFunctionListEntry entries[] = {
        property("this", window_this),
        property("share", window_share),
        property("all", window_all),
        property("screens", window_screens),
        property("monitors", window_screens),
        method("screenBox", 4, Window_screen_box),
        method("ticks", 0, window_ticks),
        method("post", 2, window_post_all),
        method("send", 2, window_send_all),
        method("elementAt", 2, window_element_at),
    };
    return member_table(entries, std::size(entries));
}

} // namespace qjs
