/*
 * Follows the main mouse button over an element and turns its movement into scrolling, inertia or
 * a swipe notification. A press captures the mouse and empties the sample ring; each move adds a
 * sample, tests for a swipe while tracking is on and then scrolls; the release adds a last sample
 * and may start the scroll animator. The three steps share the ring and the flags tracking, swiped
 * and dragged, so a swipe reported during a press also rules out a fling at its end.
 */
#include "html/behaviors/swipe.h"
#include <algorithm>
#include <cstdlib>
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/scroll_animator.h"
#include "html/view/event.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"

namespace html {

namespace behavior {

tool::handle<swipe_ctl_factory> _swipe_ctl_factory;
tool::handle<swipe_touch_ctl_factory> _swipe_touch_ctl_factory;

namespace {

enum : uint64_t { SWIPE_LEFT = 4, SWIPE_RIGHT = 6, SWIPE_UP = 8, SWIPE_DOWN = 2 };
constexpr int H_PAUSE_MS = 800, V_PAUSE_MS = 200, MIN_SAMPLES = 4, FLING_SAMPLES = 3;
constexpr float MAX_SPEED = 3.f; // pixels per millisecond
constexpr int TOUCH_SOURCE = 2;

// One component clearly dominates the other: three times as large.
bool dominates(int a, int b) { return 3 * std::abs(b) < std::abs(a); }

} // namespace

const char* swipe_touch_ctl::behavior_name() const {
    return factory_name(_swipe_touch_ctl_factory, "swipe-touch");
}

const char* swipe_ctl::behavior_name() const { return factory_name(_swipe_ctl_factory, "swipe"); }

void swipe_touch_ctl::take_sample(view& v, pointi p) {
    const uint32_t now = v.get_ticks();
    // head starts at 15, so the first sample lands in slot 0; after 16 samples the oldest is
    // overwritten. clear_samples resets only the count, since head may start anywhere.
    head = (head + 1) % RING;
    // The tick difference is taken unsigned, so it stays right when the counter wraps around.
    ring[head] = {last_x - p.x, last_y - p.y, int32_t(now - last_tick)};
    if (count < RING) ++count;
    last_x = p.x, last_y = p.y;
    last_tick = now;
}

bool swipe_ctl::on(view& v, element* el, event_mouse& e) {
    // Capture is released before the button test, so the release of another button ends it as
    // well.
    if (e.event_code() == MOUSE_UP && !e.is_sinking()) v.release_capture(el);
    if (e.get_button() != 1 || e.is_sinking()) return false;
    // Keeps this object alive while the notification or the scrolling below runs, even if the
    // behavior is detached meanwhile.
    tool::handle<swipe_ctl> hold(this);
    switch (e.event_code()) {
    case MOUSE_DOWN:
    case MOUSE_DCLICK:
        tracking = true;
        swiped = false;
        v.set_focus(el, 1, false);
        v.set_capture(el);
        source = e.target;
        clear_samples();
        last_tick = v.get_ticks();
        last_x = e.pos_local.x, last_y = e.pos_local.y;
        return false;
    case MOUSE_MOVE: {
        take_sample(v, e.pos_local);
        const bool can_h = el->can_scroll_h(v), can_v = el->can_scroll_v(v);
        if (tracking && test_swipe(v, el, can_h, can_v)) {
            // One press reports at most one swipe. The source is dropped only now because
            // test_swipe sends it with the notification.
            tracking = false;
            source.reset();
        }
        drag_scroll(v, el, can_h, can_v);
        return false;
    }
    case MOUSE_UP:
        take_sample(v, e.pos_local);
        tracking = false;
        source.reset();
        fling(v, el);
        return false;
    default: return false;
    }
}

bool swipe_ctl::test_swipe(view& v, element* el, bool can_h, bool can_v) {
    const int n = sample_count();
    if (n < MIN_SAMPLES) return false;
    // A stroke needs every recorded sample to be quick and to run along the axis; one pause or one
    // slanted move spoils it. Since dx is old minus new position, subtracting it sums the
    // pointer's own travel: four moves from x 100 to 60 give dx 10 each and a sum of -40, a swipe
    // to the left.
    auto stroke = [&](int pause, bool horizontal, int& sum) {
        sum = 0;
        for (int i = 0; i < n; ++i) {
            const swipe_sample& s = sample(i);
            if (s.dt > pause || !(horizontal ? dominates(s.dx, s.dy) : dominates(s.dy, s.dx))) return false;
            sum -= horizontal ? s.dx : s.dy;
        }
        return true;
    };
    int sum;
    uint64_t reason = 0;
    if (!can_h && stroke(H_PAUSE_MS, true, sum)) reason = sum <= 0 ? SWIPE_LEFT : SWIPE_RIGHT;
    else if (!can_v && stroke(V_PAUSE_MS, false, sum)) reason = sum <= 0 ? SWIPE_UP : SWIPE_DOWN;
    if (!reason) return false;
    post_event(v, source.get(), el, SWIPE, reason, true);
    swiped = true;
    return true;
}

void swipe_ctl::drag_scroll(view& v, element* el, bool can_h, bool can_v) {
    if (!sample_count()) return;
    const pointi from = el->scroll_pos();
    pointi to = from;
    // Cleared on each move, so at release it tells whether the last move scrolled; a drag that
    // came to rest along the axis is not thrown on.
    dragged = false;
    const swipe_sample& s = sample(0);
    if (can_h && s.dx != 0 && dominates(s.dx, s.dy)) to.x += s.dx;
    if (can_v && s.dy != 0 && dominates(s.dy, s.dx)) to.y += s.dy;
    if (to == from) return;
    v.scroll_window(to, el, SCROLL_IMMEDIATE, true, false);
    v.update_element(el);
    dragged = true;
}

void swipe_ctl::fling(view& v, element* el) {
    if (dragged && !swiped) {
        const int n = std::min(FLING_SAMPLES, sample_count());
        float sx = 0, sy = 0;
        for (int i = 0; i < n; ++i) {
            const swipe_sample& s = sample(i);
            // Intervals below 2 ticks count as 1, which also avoids a division by zero.
            const float d = s.dt < 2 ? 1.f : float(s.dt);
            sx += std::clamp(s.dx / d, -MAX_SPEED, MAX_SPEED);
            sy += std::clamp(s.dy / d, -MAX_SPEED, MAX_SPEED);
        }
        // Movements of 12 in 8 ticks, 30 in 5 and 0 in 1 give speeds 1.5, 3 (clamped from 6) and
        // 0, so the average is 1.5.
        if (n) sx /= float(n), sy /= float(n);
        if (!el->can_scroll_h(v)) sx = 0;
        if (!el->can_scroll_v(v)) sy = 0;
        // The samples grow with the scroll position, the animator's speed
        // (a wheel's sense) shrinks it: negated, the content goes on the
        // way the drag moved it.
        if (sx != 0) scroll_animator::speed_x(v, el, -sx, EVENT_SOURCE(TOUCH_SOURCE));
        if (sy != 0) scroll_animator::speed_y(v, el, -sy, EVENT_SOURCE(TOUCH_SOURCE));
    }
    dragged = false;
    source.reset();
}

void init_swipe_ctl() {
    _swipe_ctl_factory = new swipe_ctl_factory();
    ctl_factory::add(_swipe_ctl_factory.get());
    _swipe_touch_ctl_factory = new swipe_touch_ctl_factory();
    ctl_factory::add(_swipe_touch_ctl_factory.get());
}

void init_gestures() { init_swipe_ctl(); }

} // namespace behavior

ctl* setup_touch_scroll_handler(view& v, element* el) {
    // An element without layout counts as one without scrollbars and loses the behavior.
    const scroll_ctx* sc = el && el->layout ? &el->layout->scroll : nullptr;
    if (sc && (sc->has_v_scrollbar() || sc->has_h_scrollbar())) {
        if (ctl* c = el->get_named_behavior(tool::chars("swipe"))) return c;
        el->attach_behavior(v, tool::chars("swipe"));
        return el->get_named_behavior(tool::chars("swipe"));
    }
    if (el) el->detach_named_behavior(v, tool::chars("swipe"));
    return nullptr;
}

} // namespace html
