#pragma once
// The entries of Window.prototype and of its constructor defined outside
// window_frame.cpp: moving and sizing, state, size limits, abilities,
// activation and media variables (window_geometry.cpp); appearance
// (window_appearance.cpp); events, focus, hot keys and dragging out
// (window_events.cpp); modal dialogs and loops (window_modal.cpp); file
// dialogs (window_files.cpp);
// screens and boxes (window_screens.cpp). Window_def and Window_static_def
// (window_frame.cpp) list them with the others in their order.
#include <string_view>
#include "engine/xdomjs/runtime/class_table.h"

namespace qjs {

JSValue window_move(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_move_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_activate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_update(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_media_var(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_media_vars(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

getter_fn window_state, window_min_size, window_max_size, window_is_resizable, window_is_maximizable,
    window_is_minimizable, window_is_topmost, window_is_enabled, window_is_active, window_is_on_active_space,
    window_aspect_ratio;
setter_fn window_set_state, window_set_min_size, window_set_max_size, window_set_resizable,
    window_set_maximizable, window_set_minimizable, window_set_topmost, window_set_enabled,
    window_set_aspect_ratio;

// Appearance.
JSValue window_tray_icon(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_request_attention(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
getter_fn window_caption, window_icon, window_frame_type, window_blur_behind, window_animations_enabled,
    window_graphics_backend;
setter_fn window_set_caption, window_set_icon, window_set_frame_type, window_set_blur_behind,
    window_set_animations_enabled;

// Events, focus and hot keys.
JSValue window_add_event_listener(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_on(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_off(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_dispatch_event(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_post_event(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_xcall(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_focusable(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
// A hot key as menus label it, "Ctrl+Alt+K": modifiers ("Ctrl" or "Control",
// "Shift", "Alt", "Super" or "Meta") joined by "+" before the key, a letter,
// a digit or keyboard events' `code` name ("KeyK", "F5", "Space"); ASCII case
// ignored. The engine key code and modifier bits; false for anything else.
bool parse_key_combination(std::string_view text, unsigned& key, unsigned& alts);
// Registers the handler for the key combination system-wide: its id as a
// BigInt, 0n when the key cannot be had (another program holds it).
JSValue window_add_hot_key_handler(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_remove_hot_key_handler(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
// Drags data out of the window, with an element or an image as what the
// pointer carries.
JSValue window_perform_drag(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
getter_fn window_events_root, window_focus;
setter_fn window_set_events_root, window_set_focus;
// Statics: Window.post (a function to the calling view, an event to every
// view) and Window.send.
JSValue window_post_all(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_send_all(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

// Modal dialogs and the message box, and pumping the event loop
// (window_modal.cpp).
JSValue window_modal(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_do_event(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
// File and folder dialogs (window_files.cpp).
JSValue window_select_file(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_select_folder(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

// Screens and boxes.
JSValue window_box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_screen_box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
getter_fn window_screen;
// Statics: Window.screens, Window.screenBox, Window.elementAt.
getter_fn window_screens;
JSValue Window_screen_box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue window_element_at(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

} // namespace qjs
