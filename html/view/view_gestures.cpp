// Touch-surface gestures: the view adds the press of a resting touch and the
// velocity of a swipe, finds the target as for the mouse and delivers an
// event_gesture. The start's answer tells the platform what the document wants.
#include <cmath>
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/view.h"

namespace html {

namespace {

enum GESTURE_KIND : int32_t { GESTURE_START = 0, GESTURE_END = 1, GESTURE_PRESS = 2, GESTURE_PAN = 3, GESTURE_SWIPE = 4 };
constexpr uint64_t PRESS_TIMER = 15;
constexpr uint32_t PRESS_DELAY_MS = 100;
// A touch that pans further than this is no press.
constexpr float PRESS_SLOP = 10;

} // namespace

bool view::handle_gesture(gesture& g, unsigned source) {
    tool::handle<document> d(doc());
    if (!d || d->pview() != this) return false;
    switch (g.kind) {
    case GESTURE_START:
        gesture_active = 1;
        gesture_start_tick = get_ticks();
        gesture_pan_total = {0, 0};
        start_timer(nullptr, PRESS_DELAY_MS, PRESS_TIMER, TIMER_INTERNAL);
        break;
    case GESTURE_END: gesture_active = 0; break;
    case GESTURE_PAN:
        gesture_pan_total.x += g.dx;
        gesture_pan_total.y += g.dy;
        if (std::sqrt(gesture_pan_total.x * gesture_pan_total.x + gesture_pan_total.y * gesture_pan_total.y) >
            PRESS_SLOP)
            stop_timer(nullptr, PRESS_TIMER, TIMER_INTERNAL);
        break;
    case GESTURE_SWIPE: {
        stop_timer(nullptr, PRESS_TIMER, TIMER_INTERNAL);
        // Pixels per second over the whole gesture; a swipe in the start's
        // own millisecond keeps what the platform reported.
        const float elapsed = float(get_ticks() - gesture_start_tick);
        if (elapsed > 0) {
            g.vx = gesture_pan_total.x / elapsed * 1000;
            g.vy = gesture_pan_total.y / elapsed * 1000;
        }
        break;
    }
    default: break;
    }
    event_gesture e(nullptr, g.kind);
    e.input_source = source;
    e.pos_local = e.pos_in_view = last_mouse_pos;
    e.gesture_kind = uint32_t(g.kind);
    e.gesture_flags = g.flag;
    e.delta[0] = g.dx;
    e.delta[1] = g.dy;
    e.delta_2[0] = g.vx;
    e.delta_2[1] = g.vy;
    e.zoom = g.scale;
    e.rotation = g.rotation;

    bool strict = false;
    tool::handle<element> target(captured_target(last_mouse_pos, strict));
    if (!target) target = hover_element.get();
    target = get_non_scrolling_mouse_target(*this, target);
    bool handled = false;
    if (target && target->pview()) {
        element* ec = event_capture_element.ptr();
        if (ec && !target->belongs_to(*this, ec, true)) target = ec;
        handled = send_gesture_event(target, e);
    }
    if (g.kind == GESTURE_START) {
        // The target's own pan axes (1 horizontal, 2 vertical) count as
        // requested pans: a scrollable element follows the fingers.
        gesture_request_flags = uint8_t(e.gesture_request | (e.scroll_axes & 3));
        return gesture_request_flags != 0;
    }
    return handled;
}

void view::on_gesture_timer() {
    gesture g;
    g.kind = GESTURE_PRESS;
    handle_gesture(g, SOURCE_UNKNOWN);
}

bool view::send_gesture_event(element* target, event_gesture& e) {
    event_dispatch ctx(*this);
    return ctx.send(target, e, true);
}

} // namespace html
