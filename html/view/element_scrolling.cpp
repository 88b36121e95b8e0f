// The element's default scrolling: scroll requests (home, end, steps, pages,
// positions) from scrollbars, keys and behaviors; the wheel; touch-surface
// gestures (pan follows the fingers, swipe flings, press stops a fling, end
// springs back). Scripts and behaviors see each event first.
#include <algorithm>
#include <cmath>
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/scroll_data.h"
#include "html/layout/layout_class.h"
#include "html/layout/layout_data.h"
#include "html/paint/scroll_animator.h"
#include "html/view/event.h"
#include "html/view/scroll_settings.h"
#include "html/view/view.h"

namespace html {

using geometry::overflow_x;
using geometry::overflow_y;

namespace {

// Request codes as event_code() returns them, with the flags masked off. The first seven choose a
// destination in the scroll handler below.
enum : int {
    SCROLL_HOME = 0,
    SCROLL_END = 1,
    SCROLL_STEP_PLUS = 2,
    SCROLL_STEP_MINUS = 3,
    SCROLL_PAGE_PLUS = 4,
    SCROLL_PAGE_MINUS = 5,
    SCROLL_POS = 6,
    SCROLL_ANIMATION_START = 0xB,
    SCROLL_ANIMATION_END = 0xC,
    SCROLL_NOTIFICATION = 0xD,
};
constexpr unsigned CONTROL_KEY = 0x1, SHIFT_KEY = 0x2;
constexpr int EVENT_SOURCE_MOUSE = 4;

// Relies on the order of the overflow values: everything from OVERFLOW_SCROLL to
// OVERFLOW_SCROLL_INDICATOR counts, both ends included.
bool scrolls(int overflow) { return overflow >= OVERFLOW_SCROLL && overflow <= OVERFLOW_SCROLL_INDICATOR; }

scroll_animator* running_scroll(const element& el) {
    return el.animations ? find_animation<scroll_animator>(el.animations.get()) : nullptr;
}

// The extent of row (column) i, when the layout has one.
bool extent_of(const element& el, bool vertical, int i, gool::geom::range_t<int>& r) {
    return vertical ? el.kind->get_row_y(el, i, r) : el.kind->get_col_x(el, i, r);
}

int count_of(const element& el, bool vertical) { return vertical ? el.kind->n_rows(el) : el.kind->n_cols(el); }

// Finds the row or column at content coordinate `at`. On false the steppers leave i unread and
// move by a plain distance.
bool index_at(view& v, const element& el, bool vertical, int at, int& i) {
    return vertical ? el.kind->get_row_at(v, el, at, i) : el.kind->get_col_at(v, el, at, i);
}

// Ranges are half-open, so 20..45 gives 25; an inverted range counts as 0. It serves for column
// widths too.
int height_of(const gool::geom::range_t<int>& r) { return std::max(0, r.e - r.s); }

// One step forward (back) from y over a viewport of h, snapping to rows when
// `snap`: the next row's top when it is shorter than the viewport.
int step_from(view& v, element& el, bool vertical, bool forward, bool snap, int y, int h) {
    int row;
    if (snap && index_at(v, el, vertical, y, row)) {
        const int n = count_of(el, vertical);
        // The second try covers a start exactly on an edge: with rows 0..20 and 20..45, going back
        // from 20 finds row 1, whose top is not above 20, so row 0 answers 0.
        for (int i = 0; i < 2 && row >= 0 && row < n; ++i) {
            gool::geom::range_t<int> r;
            if (forward) {
                if (row + 1 < n) {
                    if (extent_of(el, vertical, row + 1, r) && r.s > y && height_of(r) < h) return r.s;
                } else {
                    // Past the last row the step goes to its end; the caller clamps that to the
                    // last full viewport.
                    if (extent_of(el, vertical, row, r) && height_of(r) < h) return r.e;
                    break;
                }
                ++row;
            } else {
                if (extent_of(el, vertical, row, r) && r.s < y && height_of(r) < h) return r.s;
                --row;
            }
        }
    }
    // Without snapping or a usable row, a step is a tenth of the viewport: with h 200, 50 goes to
    // 70 or 30.
    return forward ? y + h / 10 : y - h / 10;
}

// One page forward (back) from y, snapping to the row at the far edge.
int page_from(view& v, element& el, bool vertical, bool forward, bool snap, int y, int h) {
    int row;
    // Forward probes the last visible pixel, so a row cut by the far edge becomes the new top:
    // with rows of 30 and h 100, paging from 0 probes 99, finds 90..120 and returns 90.
    if (snap && index_at(v, el, vertical, forward ? y + h - 1 : y - h + 1, row)) {
        const int n = count_of(el, vertical);
        for (int i = 0; i < 2 && row >= 0 && row < n; ++i) {
            gool::geom::range_t<int> r;
            if (!extent_of(el, vertical, row, r)) break;
            if (forward) {
                // Requiring r.s > y guarantees progress; a row already at the top would give back
                // the starting position.
                if (row + 1 < n && r.s > y && height_of(r) < h) return r.s;
                if (row + 1 >= n) {
                    if (height_of(r) < h) return r.e;
                    break;
                }
                ++row;
            } else {
                if (r.s < y && height_of(r) < h) return r.s;
                --row;
            }
        }
    }
    return forward ? y + h : y - h;
}

// Offers a pixel delta to the element's behaviors; true when one scrolled.
bool offer_scroll_by(view& v, element& el, gool::geom::size_t<int> delta) {
    // A positive delta means a growing scroll position, which is why the wheel and pan code negate
    // theirs before calling.
    return ask_behaviors(el.behavior.get(), [&](ctl& c) { return c.scroll_by(v, &el, delta); });
}

} // namespace

// Where y is heading rather than where it is, so quick repeated requests add up: two steps of 40
// from 0 aim at 80 even while the first still animates. An animator in another mode has no such
// target, and the element answers instead.
int target_y_pos(element* el) {
    if (scroll_animator* a = running_scroll(*el); a && a->mode_y == scroll_animator::POSITION) return a->target.y;
    return el->target_scroll_pos().y;
}

int target_x_pos(element* el) {
    if (scroll_animator* a = running_scroll(*el); a && a->mode_x == scroll_animator::POSITION) return a->target.x;
    return el->target_scroll_pos().x;
}

// Once the handlers have declined, this works out a destination on the event's axis, clamps it and
// asks the view to move there. False means unhandled, which includes a request that would change
// nothing.
bool element::on(view& v, event_scroll& e) {
    // Keeps the element alive while handlers run, since they may drop the last other reference to
    // it.
    tool::handle<element> self(this);
    if (v.on_element_event(this, e)) return true;
    if (e.is_sinking() || e.cmd == SCROLL_NOTIFICATION) return false;
    const int code = e.event_code();
    const int ox = overflow_x(*this), oy = overflow_y(*this);
    if (ox <= OVERFLOW_HIDDEN && oy <= OVERFLOW_HIDDEN) return false;
    if (code == SCROLL_ANIMATION_START || code == SCROLL_ANIMATION_END) return false;
    scroll_data d;
    get_scroll_data(v, d);
    const bool vertical = e.vertical;
    const int h = vertical ? d.dim_view.y : d.dim_view.x;
    const int lo = vertical ? d.content_outline.s.y : d.content_outline.s.x;
    // The last content pixel: the outline's end is exclusive.
    const int hi = (vertical ? d.content_outline.e.y : d.content_outline.e.x) - 1;
    const int current = vertical ? d.pos.y : d.pos.x;
    int to = current;
    SCROLL_MANNER manner = SCROLL_IMMEDIATE;
    bool clamp = true;
    // When only the other axis scrolls, the request is ignored here, but the current position
    // still goes through the clamp.
    if ((vertical ? oy : ox) >= OVERFLOW_SCROLL) {
        const scroll_settings st = get_scroll_settings(v, *this, vertical, h);
        const int y = vertical ? target_y_pos(this) : target_x_pos(this);
        auto by = [](bool animate) { return animate ? SCROLL_ANIMATED : SCROLL_IMMEDIATE; };
        switch (code) {
        case SCROLL_HOME: to = lo, manner = by(st.home_animation); break;
        case SCROLL_END: to = hi, manner = by(st.home_animation); break;
        case SCROLL_STEP_PLUS:
        case SCROLL_STEP_MINUS: {
            const bool forward = code == SCROLL_STEP_PLUS;
            if (st.step_kind == scroll_settings::LENGTH) to = forward ? y + st.step : y - st.step;
            else to = step_from(v, *this, vertical, forward, st.step_kind == scroll_settings::AUTO, y, h);
            manner = by(st.step_animation);
            break;
        }
        case SCROLL_PAGE_PLUS:
        case SCROLL_PAGE_MINUS: {
            const bool forward = code == SCROLL_PAGE_PLUS;
            if (st.page_kind == scroll_settings::LENGTH) to = forward ? y + st.page : y - st.page;
            else to = page_from(v, *this, vertical, forward, st.page_kind == scroll_settings::AUTO, y, h);
            manner = by(st.page_animation);
            break;
        }
        // An explicit position is passed on unclamped, so it may lie beyond the content.
        case SCROLL_POS: to = e.position, clamp = false; break;
        default:
            // A slider release and the like bring an overscrolled position back.
            if (!vertical) return false;
            break;
        }
    }
    // hi is inclusive, hence the + 1: content 0..1000 with h 200 gives hi 999 and a last position
    // of 800, where SCROLL_END lands. Applying lo last makes content shorter than the viewport
    // rest at its start.
    if (clamp) to = std::max(lo, std::min(to, hi - h + 1));
    if (to == current) return false;
    pointi p = d.pos;
    (vertical ? p.y : p.x) = to;
    return v.scroll_window(p, this, manner, true, false);
}

// Handlers see the wheel on both paths, but behaviors are offered the delta only on the immediate
// one; the animated path returns earlier.
bool element::on_wheel(view& v, event_mouse& e) {
    tool::handle<element> self(this);
    if (v.on_element_event(this, e)) return true;
    if (e.alts & CONTROL_KEY) return false; // left to zooming
    if (!can_scroll_v(v) && !can_scroll_h(v)) return false;
    scroll_data d;
    get_scroll_data(v, d);
    // The casts restore the sign of each 16-bit half: a low half of 0xFF88 is -120, so dy becomes
    // -1 and the scroll position grows by one wheel step.
    float dy = float(int16_t(e.buttons & 0xFFFF)), dx = float(int16_t(e.buttons >> 16));
    if (e.alts & SHIFT_KEY) std::swap(dx, dy);
    dx /= 120, dy /= 120;
    const int ox = overflow_x(*this), oy = overflow_y(*this);
    // An element that scrolls only sideways takes a vertical wheel sideways.
    if (scrolls(ox) && dx == 0 && !scrolls(oy) && dy != 0) std::swap(dx, dy);
    const scroll_settings sx = get_scroll_settings(v, *this, false, d.dim_view.x);
    const scroll_settings sy = get_scroll_settings(v, *this, true, d.dim_view.y);
    // One event scrolls one wheel step, whatever its magnitude.
    auto sign = [](float f) { return std::fabs(f) <= 0.001f ? 0 : f < 0 ? -1 : 1; };
    int sdx = sign(dx) * sx.wheel_step, sdy = sign(dy) * sy.wheel_step;
    if (!sdx && !sdy) return false;
    // Committing pending layout can change what is scrollable, so both axes are asked again
    // afterwards.
    if (!is_layout_valid()) v.commit_update(false);
    if (!can_scroll_v(v)) sdy = 0;
    if (!can_scroll_h(v)) sdx = 0;
    if (!sdx && !sdy) return false;
    if (sy.wheel_animation) {
        const gool::sizei ppi = v.pixels_per_inch();
        // Steps are rescaled to 96 per inch: 100 at 192 ppi becomes 50. A zero resolution counts
        // as 96, which avoids dividing by zero.
        gool::geom::size_t<float> delta(sdx * 96.0f / float(ppi.x ? ppi.x : 96), sdy * 96.0f / float(ppi.y ? ppi.y : 96));
        // An animator already running takes the new delta, so a second one is not started beside
        // it.
        if (scroll_animator* a = running_scroll(*this)) a->set_scroll_speed(v, this, delta);
        else start_scroll_animation(v, delta, EVENT_SOURCE(EVENT_SOURCE_MOUSE));
        return true;
    }
    // Content smaller than the viewport scrolls within the viewport.
    recti c = d.content_outline;
    if (c.width() < d.dim_view.x) c.s.x = 0, c.e.x = d.dim_view.x;
    if (c.height() < d.dim_view.y) c.s.y = 0, c.e.y = d.dim_view.y;
    auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
    const pointi to(clamp(d.pos.x - sdx, c.s.x, c.e.x - d.dim_view.x),
                    clamp(d.pos.y - sdy, c.s.y, c.e.y - d.dim_view.y));
    if (offer_scroll_by(v, *this, gool::geom::size_t<int>(-sdx, -sdy))) return true;
    // The view sends the "scroll" notifications, from the wheel.
    if (!v.scroll_window_from(to, this, SCROLL_IMMEDIATE, true, false, EVENT_SOURCE_MOUSE))
        return (state & STATE_POPUP) != 0; // a popup swallows wheels it cannot use
    return true;
}

// True when the element has or contains the focus, or when no UI ancestor can scroll vertically
// and so lose the wheel to it. Sideways scrolling ancestors do not count.
bool element::is_safe_to_wheel(view& v) {
    if (element* f = v.focus_element.ptr(); f && (f == this || f->belongs_to(v, this, true))) return true;
    element* p = ui_parent(v);
    if (!p) return true;
    for (; p; p = p->ui_parent(v))
        if (p->can_scroll_v(v)) return false;
    return true;
}

bool element::scroll_to_view(view& v, element* target, bool to_top, SCROLL_MANNER manner, bool no_chain) {
    if (!target) return false;
    return v.scroll_to_view(this, target->border_box(v, TO_VIEW), to_top, manner, no_chain);
}

// The pan flags tie one gesture together: the sinking start clears them, the start on the way up
// sets one per scrollable axis, and later pans and swipes need at least one of them.
bool element::on(view& v, event_gesture& e) {
    tool::handle<element> self(this);
    const int cmd = e.cmd & ~DECLINED;
    const int code = cmd & 0xFFF;
    // A pan over an element that could not scroll at the start is not even delivered.
    if (code == 3 && !(flags & (GESTURE_PAN_X | GESTURE_PAN_Y))) return false;
    if (cmd == SINKING || cmd == (SINKING | HANDLED)) flags &= ~(GESTURE_PAN_X | GESTURE_PAN_Y);
    if (v.on_element_event(this, e)) return true;
    switch (cmd) {
    case 0:
    case HANDLED: {
        uint32_t axes = 0;
        if (can_scroll_h(v)) flags |= GESTURE_PAN_X, axes |= 1;
        if (can_scroll_v(v)) flags |= GESTURE_PAN_Y, axes |= 2;
        // Axes are OR-ed in and false is returned, so other elements on the path can add theirs: a
        // sideways inner and a vertical outer scroller together give 3.
        e.scroll_axes |= axes;
        return false;
    }
    case 1:
    case HANDLED | 1: check_overscroll(v); return false;
    case 2: {
        scroll_animator* a = running_scroll(*this);
        if (!a) return false;
        v.remove_animation(self, a); // a tap stops a fling
        return true;
    }
    case 3: {
        const gool::sizei ppi = v.pixels_per_inch();
        // The delta is scaled from 96 per inch to device pixels: 10 at 192 ppi is 20. The position
        // then drops by 20, so the content moves with the fingers.
        int dx = int(e.delta[0] * ppi.x / 96), dy = int(e.delta[1] * ppi.y / 96);
        scroll_data d;
        get_scroll_data(v, d);
        if (!scrollable_h(v, d)) dx = 0;
        if (!scrollable_v(v, d)) dy = 0;
        if (offer_scroll_by(v, *this, gool::geom::size_t<int>(-dx, -dy))) return true;
        const pointi at = target_scroll_pos();
        if (dx) scroll_pos_x(v, at.x - dx, allow_overscroll_x(v, true));
        if (dy) scroll_pos_y(v, at.y - dy, allow_overscroll_y(v, true));
        v.refresh(this, recti());
        return true;
    }
    case 4: {
        if (!(flags & (GESTURE_PAN_X | GESTURE_PAN_Y))) return false;
        const gool::sizei ppi = v.pixels_per_inch();
        float sx = e.delta_2[0] * (ppi.x / 96.0f) / 1000, sy = e.delta_2[1] * (ppi.y / 96.0f) / 1000;
        scroll_data d;
        get_scroll_data(v, d);
        if (!scrollable_h(v, d)) sx = 0;
        if (!scrollable_v(v, d)) sy = 0;
        // Axes that cannot scroll have lost their velocity by now; with none left no fling starts
        // and the event stays unhandled.
        if (sx == 0 && sy == 0) return false;
        start_scroll_animation(v, gool::geom::size_t<float>(sx, sy), EVENT_SOURCE(e.event_source()));
        return true;
    }
    default: return false;
    }
}

} // namespace html
