#pragma once
// The Window class: one object per script-enabled view, registered in every
// document's context (xview::init_class). A Window object never keeps its
// view alive: its opaque pointer is the view's weak proxy, so once the view
// is gone the object finds no view.
//
// The class's members, its constructor's statics, its own-property query and
// the making of script windows: window_frame.cpp (life, content, statics,
// create_frame) and window_geometry.cpp (placement, state, abilities, media
// variables).
#include "engine/xdomjs/runtime/class_table.h"
#include "html/view/iwindow.h"

namespace html {
struct window_params;
class view;
class element;
}

namespace qjs {

class xview;
class xcontext;

extern JSClassID Window_class_id;

// Integer constants on the Window constructor: window states, then types.
member_table Window_constants();

// The view behind a Window object; null for other values and once the view
// is gone.
xview* window_view_of(JSValueConst obj);
// The object becomes the view's Window object (it must be of the Window
// class): it gets a reference to the view's weak proxy.
void adopt_window_object(xview* view, JSContext* ctx, JSValueConst obj);

// The Window object and the parameters that create_frame put into the
// record (as object proxies) become the view's.
void take_window_params(xview* view, const html::window_params& params);
// The view of `this` for a member; throws om::type_error "Window was deleted"
// for other values and once the view is gone.
xview* window_ptr_of(JSValueConst self);
// A member's body run with the view of `this`, errors turned into script
// exceptions.
template <typename F> JSValue with_view(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue { return body(window_ptr_of(self)); });
}
// The view of `this` for a member that changes what the window does (its
// state, placement, handlers, events root, focus, closing): a script of
// lower trust than the window's document, a network frame of a local page,
// is refused ("a document of lower trust cannot change the window").
xview* own_window_ptr_of(JSContext* ctx, JSValueConst self);
// with_view for such members.
template <typename F> JSValue with_own_view(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue { return body(own_window_ptr_of(ctx, self)); });
}
// Whether the calling script has every feature of the view's document /
// the refusal when it has not.
bool may_change_window(JSContext* ctx, const html::view* v);
void require_window_change(JSContext* ctx, const html::view* v);
// The window's input belongs to its document. A script of lower trust moves
// the focus only among the elements of its own document (`to` null: takes
// it away), and only while the focus is already there; else throws
// om::type_error "a document of lower trust moves the focus only within its
// frame".
void require_focus_move(JSContext* ctx, html::view* v, const html::element* to);
// A script of lower trust than this machine (a network page, in a frame or
// in a window of its own) opens a window or a dialog only on the user's
// gesture in its document, one per gesture, and gives it no caption, state
// or window type of its own: true for such a script, whose gesture it
// takes; throws om::type_error "a document of lower trust opens a window
// only on the user's gesture" when it has none. False for a local script.
bool take_window_gesture(JSContext* ctx);
// Whether the calling script may read the window's input state now (the key
// state): a script of lower trust only while the window is active and the
// focus is in its own document.
bool may_read_input(JSContext* ctx, html::view* v);

// --- The script library's part.
// The members of Window.prototype and the statics of the constructor.
member_table Window_def();
member_table Window_static_def();
// The class's exotic own-property query (a JSClassExoticMethods entry).
int window_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
// Makes a script window from the parameters object; `object` becomes the
// new view's Window object. Throws qjs::om::error for invalid parameters;
// null when no window could be made.
xview* create_frame(xcontext& c, JSValueConst parameters, JSValueConst object, xview* parent,
                    html::WINDOW_TYPE type);
// Reads "screen", "width", "height", "x", "y" and "client" of the
// parameters object into the record, as new Window and modal take them.
void read_window_placement(xcontext& c, JSValueConst parameters, html::window_params& params);

} // namespace qjs
