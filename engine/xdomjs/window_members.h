#pragma once
// The entries of Window.prototype that window_geometry.cpp defines: moving
// and sizing, state, size limits, abilities, activation and media variables.
// Window_def (window_frame.cpp) lists them with the others in their order.
#include "engine/xdomjs/class_table.h"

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

} // namespace qjs
