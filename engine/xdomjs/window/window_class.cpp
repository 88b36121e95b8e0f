// The Window class's registration, its constructor and the one Window object
// of each script-enabled view.
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/view/view.h"
#include "tool/weak.h"

namespace qjs {

JSClassID Window_class_id;

namespace {

tool::weak::proxy* proxy_of(JSValueConst obj) {
    return Window_class_id ? static_cast<tool::weak::proxy*>(JS_GetOpaque(obj, Window_class_id)) : nullptr;
}

void Window_finalizer(JSRuntime*, JSValue obj) {
    if (tool::weak::proxy* p = proxy_of(obj)) p->release();
}

JSClassExoticMethods Window_exotic = [] {
    JSClassExoticMethods m{};
    m.get_own_property = window_get_own_property;
    return m;
}();

// new Window(parameters): a window of its own, whose Window object is the
// new object (of the subclass when a subclass is constructed).
JSValue construct_window(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        if (argc < 1 || !JS_IsObject(argv[0])) throw om::type_error("invalid window creation parameters");
        hvalue obj(new_empty_object(ctx, new_target, Window_class_id));
        if (JS_IsException(obj.raw())) return JS_EXCEPTION;
        xcontext xc(ctx);
        xview* made = create_frame(xc, argv[0], obj.get(), nullptr, html::FRAME_WINDOW);
        if (!made) throw om::error("cannot create the window");
        return wrap_window(ctx, made);
    });
}

} // namespace

member_table Window_constants() {
    static const JSCFunctionListEntry entries[] = {
        constant("WINDOW_STATE_NA", 0),    constant("WINDOW_SHOWN_NA", 0),   constant("WINDOW_SHOWN", 1),
        constant("WINDOW_MINIMIZED", 2),   constant("WINDOW_MAXIMIZED", 3),  constant("WINDOW_HIDDEN", 4),
        constant("WINDOW_FULL_SCREEN", 5), constant("FRAME_WINDOW", html::FRAME_WINDOW),
        constant("DIALOG_WINDOW", html::DIALOG_WINDOW), constant("POPUP_WINDOW", html::POPUP_WINDOW),
        constant("TOOL_WINDOW", html::TOOL_WINDOW),
    };
    return member_table(entries, std::size(entries));
}

void xview::init_class(JSContext* ctx) {
    hvalue ctor = register_class(ctx, {"Window", &Window_class_id, Window_finalizer, Window_def(), Window_constants(),
                                       0, construct_window, JS_PROP_CONFIGURABLE, &Window_exotic});
    member_table statics = Window_static_def();
    if (statics.length) JS_SetPropertyFunctionList(ctx, ctor.get(), statics.start, int(statics.length));
    // The document's scripts find the view's Window object made already; a
    // frame's document does not make its view's.
    context* c = context::inst(ctx);
    auto* v = c ? dynamic_cast<xview*>(c->pview()) : nullptr;
    if (v && c->pdoc() && c->pdoc() == v->doc()) JS_FreeValue(ctx, wrap_window(ctx, v));
}

JSValue wrap_window(JSContext* ctx, xview* view) {
    if (!view) return JS_NULL;
    // The view's Window object is made by its own document, or by the
    // opener for a window made by new Window (its classes' "on ..." members
    // hear the window's events). Documents of that one's trust share it (a
    // dialog sees what its opener wrote on its own); a document of another
    // trust gets one of its own over the same view, so that no object
    // crosses between trusts.
    html::document* caller = document_of(ctx);
    const bool made = view->has_live_window_object();
    if (made ? !same_trust(ctx, view->window_object_features) : caller && caller != view->doc()) {
        context* c = context::inst(ctx);
        if (!c) return JS_NULL;
        for (const hvalue& w : c->own_windows)
            if (window_view_of(w.get()) == view) return w.copy();
        if (!Window_class_id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), Window_class_id)) return JS_NULL;
        hvalue obj(JS_NewObjectClass(ctx, int(Window_class_id)));
        if (JS_IsException(obj.raw())) return JS_EXCEPTION;
        JS_SetOpaque(obj.get(), tool::weakable::get_proxy(view));
        c->own_windows.push(obj);
        return obj.tearoff();
    }
    if (!JS_IsObject(view->window_object.get())) {
        if (!Window_class_id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), Window_class_id)) return JS_NULL;
        hvalue obj(JS_NewObjectClass(ctx, int(Window_class_id)));
        if (JS_IsException(obj.raw())) return JS_EXCEPTION;
        adopt_window_object(view, ctx, obj.get());
    }
    return view->window_object.copy();
}

void adopt_window_object(xview* view, JSContext* ctx, JSValueConst obj) {
    if (!view || JS_GetClassID(obj, nullptr) != Window_class_id) return;
    if (tool::weak::proxy* old = proxy_of(obj)) old->release();
    JS_SetOpaque(obj, tool::weakable::get_proxy(view));
    view->window_object = hvalue(ctx, obj);
    view->window_object_features = features_of(ctx);
    view->window_object_doc = document_of(ctx);
    view->window_object_of_doc = view->window_object_doc.ptr() != nullptr;
}

bool xview::has_live_window_object() {
    if (!JS_IsObject(window_object.get())) return false;
    if (!window_object_of_doc) return true;
    html::document* d = window_object_doc.ptr();
    // A document that left its view let go of its script context.
    if (d && context::inst(d)) return true;
    window_object.clear();
    window_object_doc = nullptr;
    window_object_of_doc = false;
    return false;
}

bool may_change_window(JSContext* ctx, const html::view* v) {
    html::document* d = v ? v->doc() : nullptr;
    return !d || may_hold(ctx, html::document_features(d));
}

xview* own_window_ptr_of(JSContext* ctx, JSValueConst self) {
    xview* v = window_ptr_of(self);
    require_window_change(ctx, v);
    return v;
}

void require_window_change(JSContext* ctx, const html::view* v) {
    if (!may_change_window(ctx, v)) throw om::type_error(refusal_window);
}

void require_focus_move(JSContext* ctx, html::view* v, const html::element* to) {
    if (may_change_window(ctx, v)) return;
    const html::document* mine = document_of(ctx);
    if ((to && !to->belongs_to(mine, true)) || !v->focus_within(mine)) throw om::type_error(refusal_focus);
}

bool take_window_gesture(JSContext* ctx) {
    if (features_of(ctx) & html::LOCAL_ORIGIN) return false;
    if (!html::take_gesture(document_of(ctx)))
        throw om::type_error("a document of lower trust opens a window only on the user's gesture");
    return true;
}

bool may_read_input(JSContext* ctx, html::view* v) {
    return may_change_window(ctx, v) || (v->is_active() && v->focus_within(document_of(ctx)));
}

xview* window_view_of(JSValueConst obj) {
    tool::weak::proxy* p = proxy_of(obj);
    if (!p || !p->target) return nullptr;
    return dynamic_cast<xview*>(static_cast<html::pump*>(p->target));
}

} // namespace qjs
