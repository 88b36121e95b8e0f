// The scroll animator: smooth scrolling to a position and kinetic scrolling
// at a decaying speed, with the edge hooks and the scroll notifications.
#include "html/paint/scroll_animator.h"
#include <cmath>
#include <cstdlib>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/scroll_data.h"
#include "html/view/event.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"

namespace html {

namespace {

constexpr int SCROLL_ANIMATION_START = 11, SCROLL_ANIMATION_END = 12, SCROLL_POS = 13;
constexpr uint32_t SOURCE_ANIMATOR = 3;
// The pace of both modes; a position catches up at most this many steps
// at once (more than any way takes).
constexpr uint32_t STEP_MS = 16;
constexpr int32_t MAX_STEPS_DUE = 4096;

bool touch_source(EVENT_SOURCE s) { return s == 2 || s == 3 || s == 5; }

void deliver(view& v, element* el, int code, int pos, bool vertical) {
    event_scroll e(el, code, pos, vertical, SOURCE_ANIMATOR, 0);
    el->on(v, e);
}

// Measures what changed and lays out what is queued, so steps see the
// current extent.
void settle(view& v, element* el) {
    el->commit_measure(v);
    if (update_queue* q = v.get_update_queue()) q->update(v);
}

} // namespace

scroll_animator* scroll_animator::of(view& v, element* el) {
    if (scroll_animator* a = find_animation<scroll_animator>(el->animations.get())) return a;
    tool::handle<scroll_animator> a(new scroll_animator());
    if (!v.add_animation(el, a.get())) return nullptr;
    return a.get();
}

void scroll_animator::position_x(view& v, element* el, int x) {
    if (scroll_animator* a = of(v, el)) a->target.x = x, a->mode_x = POSITION;
}

void scroll_animator::position_y(view& v, element* el, int y) {
    if (scroll_animator* a = of(v, el)) a->target.y = y, a->mode_y = POSITION;
}

void scroll_animator::set_speed(float& axis, int32_t& mode, float value, EVENT_SOURCE source) {
    mode = SPEED;
    touch = touch_source(source);
    decay = touch ? 0.97f : 0.86f;
    axis = touch ? value : value / 24.0f;
}

void scroll_animator::speed_x(view& v, element* el, float s, EVENT_SOURCE source) {
    if (scroll_animator* a = of(v, el)) a->set_speed(a->speed.x, a->mode_x, s, source);
}

void scroll_animator::speed_y(view& v, element* el, float s, EVENT_SOURCE source) {
    if (scroll_animator* a = of(v, el)) a->set_speed(a->speed.y, a->mode_y, s, source);
}

bool scroll_animator::allow_overscroll_x(view& v, element* el, bool touch) { return el->allow_overscroll_x(v, touch); }
bool scroll_animator::allow_overscroll_y(view& v, element* el, bool touch) { return el->allow_overscroll_y(v, touch); }

void scroll_animator::set_scroll_speed(view&, element*, gool::geom::size_t<float> s) {
    speed.x += s.x / 24.0f;
    speed.y += s.y / 24.0f;
}

uint32_t scroll_animator::start(view& v, element* el, const style*, const style*) {
    target_element = el;
    last_step_at = started_at;
    pointi p = el->scroll_pos();
    el->state |= element::STATE_SCROLL_ANIMATING;
    v.check_mouse(false);
    v.close_popup_tree(el);
    settle(v, el);
    deliver(v, el, SCROLL_ANIMATION_START, p.y, true);
    return 16;
}

uint32_t scroll_animator::step(view& v, element* el, uint32_t now) {
    if (!el->is_drawable(v)) return 0;
    settle(v, el);
    // Position steps keep to the clock: as many 16 ms steps as have passed
    // since the last one (to the nearest, as the view steps up to half a
    // step early), so a slow frame covers the way of the steps it missed.
    const int32_t late = int32_t(now + STEP_MS / 2 - last_step_at);
    const int due = late <= 0 ? 0 : int(std::min<int32_t>(late / STEP_MS, MAX_STEPS_DUE));
    const bool positioning = mode_x == POSITION || mode_y == POSITION;
    const uint32_t stepped_at = last_step_at;
    uint32_t x = mode_x == SPEED ? step_speed(v, el, now, false) : mode_x == POSITION ? step_position(v, el, due, false) : 0;
    uint32_t y = mode_y == SPEED ? step_speed(v, el, now, true) : mode_y == POSITION ? step_position(v, el, due, true) : 0;
    if (positioning) last_step_at = stepped_at + uint32_t(due) * STEP_MS;
    // An axis that came to rest stays idle.
    if (!x) mode_x = IDLE;
    if (!y) mode_y = IDLE;
    rested = !x && !y;
    return std::max(x, y);
}

void scroll_animator::stop(view& v, element* el) {
    animation::stop(v, el);
    deliver(v, el, SCROLL_ANIMATION_END, el->scroll_pos().y, true);
    el->state &= ~element::STATE_SCROLL_ANIMATING;
    // A kinetic scroll that came to rest beyond an edge springs back. Only
    // then: an animator stopped from outside (the view dropping all of an
    // element's animations) must not start another one, which that drop
    // would stop again without end.
    if (rested && el->check_overscroll(v)) return;
    v.check_mouse(true);
}

uint32_t scroll_animator::step_speed(view& v, element* el, uint32_t now, bool vertical) {
    last_step_at = now;
    v.refresh(el, recti());
    float& s = vertical ? speed.y : speed.x;
    const float delta = -16.0f * s;
    s *= decay;
    float d = delta;
    if (!touch) {
        // Soft limit: |d| stays below twice the element's extent; an element
        // of extent 0 does not move (no 0 / 0).
        const int w = vertical ? el->dim().y : el->dim().x;
        if (w <= 0) return 0;
        const float k = 4.0f * float(w);
        d = float(k / M_PI) * std::atan(delta / k);
    }
    if (!std::isfinite(d)) return 0;
    gool::geom::size_t<int> move = vertical ? gool::geom::size_t<int>(0, int(d)) : gool::geom::size_t<int>(int(d), 0);
    return advance_scroll(v, el, move) ? 16 : 0;
}

uint32_t scroll_animator::step_position(view& v, element* el, int due, bool vertical) {
    const pointi at = el->target_scroll_pos();
    const int from = vertical ? at.y : at.x, to = vertical ? target.y : target.x;
    if (from == to) return 0;
    const gool::sizei ppi = v.pixels_per_inch();
    const double unit = double(vertical ? ppi.y : ppi.x) * 3.0 / 96.0;
    const int extent = vertical ? el->dim().y : el->dim().x;
    // Each step covers about a third of the way left (3 CSS px of it a
    // pixel), at least one pixel and at most the element's extent.
    int pos = from;
    for (int n = 0; n < due && pos != to; ++n) {
        const int diff = to - pos;
        const int k = unit > 0 ? int(std::abs(diff) / unit) : std::abs(diff);
        int step = k >= 2 ? k : 1;
        if (extent < k) step = extent;
        if (extent < 2) step = 1;
        pos += diff < 0 ? -step : step;
    }
    if (pos == from) return STEP_MS; // no step due yet
    if (vertical) el->scroll_pos_y(v, pos, true);
    else el->scroll_pos_x(v, pos, true);
    v.refresh(el, recti());
    const int moved = pos - from;
    notify_scroll_position(v, el, vertical ? gool::geom::size_t<int>(0, moved) : gool::geom::size_t<int>(moved, 0));
    return STEP_MS;
}

bool scroll_animator::advance_scroll(view& v, element* el, gool::geom::size_t<int> delta) {
    const bool ax = allow_overscroll_x(v, el, touch), ay = allow_overscroll_y(v, el, touch);
    scroll_data d;
    if (!el->get_scroll_data(v, d)) return false;
    const pointi before = el->scroll_pos();
    int nx = d.pos.x, ny = d.pos.y;
    for (int pass = 0; pass < 2; ++pass) {
        const bool hooks = pass == 0;
        const int min_x = d.content_outline.s.x, max_x = d.content_outline.e.x - d.dim_view.x;
        const int min_y = d.content_outline.s.y, max_y = d.content_outline.e.y - d.dim_view.y;
        nx = d.pos.x + delta.x;
        ny = d.pos.y + delta.y;
        bool again = false;
        if (el->scrollable_h(v, d)) {
            const bool low = nx < min_x, high = nx > max_x;
            if (low || high) {
                if (hooks && (low ? pump_more_left(v, el) : pump_more_right(v, el))) again = true;
                else if (!ax) nx = low ? min_x : max_x;
                else speed.x *= 0.7f;
            }
        } else {
            nx = d.pos.x;
        }
        if (!again && el->scrollable_v(v, d)) {
            const bool low = ny < min_y, high = ny > max_y;
            if (low || high) {
                if (hooks && (low ? pump_more_top(v, el) : pump_more_bottom(v, el))) again = true;
                else if (!ay) ny = low ? min_y : max_y;
                else speed.y *= 0.7f;
            }
        } else if (!again) {
            ny = d.pos.y;
        }
        if (!again) break;
        if (!el->get_scroll_data(v, d)) return false;
    }
    if (delta.x) el->scroll_pos_x(v, nx, ax);
    if (delta.y) el->scroll_pos_y(v, ny, ay);
    const pointi after = el->scroll_pos();
    const gool::geom::size_t<int> moved(after.x - before.x, after.y - before.y);
    notify_scroll_position(v, el, moved);
    if (moved.x || moved.y) v.refresh(el, recti());
    return moved.x || moved.y;
}

void scroll_animator::notify_scroll_position(view& v, element* el, gool::geom::size_t<int> delta) {
    const pointi p = el->scroll_pos();
    if (delta.x) deliver(v, el, SCROLL_POS, p.x, false);
    if (delta.y) deliver(v, el, SCROLL_POS, p.y, true);
}

} // namespace html
