// Element scrolling: positions, client area and content outline, whether an
// element can scroll and overscroll, and scroll requests that wait for a
// pending layout. Behaviors may answer each request before the element.
#include <cstdlib>
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/scroll_data.h"
#include "html/paint/scroll_animator.h"
#include "html/view/scroll_ctx.h"
#include "html/view/scroll_settings.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"

namespace html {

using namespace geometry;

pointi element::scroll_pos() const { return layout->scroll.scroll_pos(*this); }

pointi element::target_scroll_pos() const { return layout->scroll.target_scroll_pos(*this); }

pointi element::offset_scroll_pos() const {
    return scroll_pos() + pointi(layout->content_dx, layout->content_dy);
}

void element::scroll_pos_x(view& v, int x, bool flag) {
    if (has_layout(*this)) layout->scroll.scroll_pos_x(v, *this, x, flag);
}

void element::scroll_pos_y(view& v, int y, bool flag) {
    if (has_layout(*this)) layout->scroll.scroll_pos_y(v, *this, y, flag);
}

void element::set_scroll_pos_xy(view& v, pointi p, bool x_flag, bool y_flag) {
    scroll_pos_x(v, p.x, x_flag);
    scroll_pos_y(v, p.y, y_flag);
}

pointi element::scroll_translate(view& v, pointi p) const { return p - offset_scroll_pos(); }

recti element::client_rect(view& v) const { return layout->scroll.client_rect(v, *this, dim()); }

recti element::get_content_outline(view& v) const {
    recti r;
    if (kind->get_content_outline(v, *this, r)) return r;
    const layout_data& d = *layout;
    int w = std::max(pos_value(d.min_content_width), pos_value(d.extent_width));
    int h = std::max(pos_value(d.min_content_height), pos_value(d.extent_height));
    return recti(0, 0, w, h);
}

bool element::can_scroll_h(view& v) const {
    return has_layout(*this) && layout->scroll.is_active() && layout->scroll.has_h_scrollbar();
}

bool element::can_scroll_v(view& v) const {
    return has_layout(*this) && layout->scroll.is_active() && layout->scroll.has_v_scrollbar();
}

bool element::scrollable_h(view& v, const scroll_data& d) const {
    if (!can_scroll_h(v) && !is_scrolling_code(overflow_x(*this))) return false;
    return d.dim_view.x < d.content_outline.width();
}

bool element::scrollable_v(view& v, const scroll_data& d) const {
    if (!can_scroll_v(v) && !is_scrolling_code(overflow_y(*this))) return false;
    return d.dim_view.y < d.content_outline.height();
}

namespace {
enum : int { OVERSCROLL_AUTO = 0, OVERSCROLL_CONTAIN = 1, OVERSCROLL_NONE = 2 };

bool allow_overscroll(const code_v& behavior, int overflow, bool flag) {
    if (behavior.is_defined() && behavior.raw() == OVERSCROLL_CONTAIN) return true;
    if (behavior.is_defined() && behavior.raw() == OVERSCROLL_NONE) return false;
    return flag && overflow == OVERFLOW_SCROLL_INDICATOR;
}
} // namespace

bool element::allow_overscroll_x(view& v, bool flag) const {
    return allow_overscroll(style->overscroll_behavior_x, overflow_x(*this), flag);
}

bool element::allow_overscroll_y(view& v, bool flag) const {
    return allow_overscroll(style->overscroll_behavior_y, overflow_y(*this), flag);
}

bool element::get_scroll_data(view& v, scroll_data& d) {
    check_layout(v);
    if (has_layout(*this) &&
        (layout->min_content_width == UNDEFINED_INT || layout->min_content_height == UNDEFINED_INT)) {
        sizei sz = dim();
        layout_width(v, sz.x);
        layout_height(v, sz.y);
    }
    d.content_outline = get_content_outline(v);
    d.pos = target_scroll_pos();
    recti client = client_rect(v);
    d.dim_view = sizei(std::abs(client.e.x - client.s.x), std::abs(client.e.y - client.s.y));
    if (!scrollable_h(v, d)) d.pos.x = d.content_outline.s.x;
    if (!scrollable_v(v, d)) d.pos.y = d.content_outline.s.y;
    ask_behaviors(behavior.get(), [&](ctl& c) { return c.get_scroll_data(v, this, d); });
    return true;
}

unsigned element::is_scroll_over(view& v, pointi* out) {
    scroll_data d;
    get_scroll_data(v, d);
    if (out) *out = d.pos;
    unsigned bits = 0;
    if (scrollable_v(v, d)) {
        int limit = d.content_outline.e.y - d.dim_view.y; // the outline's end is exclusive
        if (d.pos.y < 0) {
            bits |= 1;
            if (out) out->y = 0;
        } else if (d.pos.y > limit) {
            bits |= 2;
            if (out) out->y = limit;
        }
    }
    if (scrollable_h(v, d)) {
        int limit = d.content_outline.e.x - d.dim_view.x;
        if (d.pos.x < 0) {
            bits |= 4;
            if (out) out->x = 0;
        } else if (d.pos.x > limit) {
            bits |= 8;
            if (out) out->x = limit;
        }
    }
    if (!bits) return 0;
    ask_behaviors(behavior.get(), [&](ctl& c) { return c.is_scroll_over(v, this, bits); });
    return bits;
}

bool element::set_scroll_pos(view& v, pointi p, SCROLL_MANNER manner, bool flag) {
    bool minmax_valid = has_layout(*this) && layout->min_content_width != UNDEFINED_INT &&
                        layout->max_content_width != UNDEFINED_INT &&
                        layout->min_content_height != UNDEFINED_INT &&
                        layout->max_content_height != UNDEFINED_INT;
    if (update_queue* q = v.get_update_queue()) {
        tool::handle<element> by;
        if (!minmax_valid || q->is_covered_by(this, by)) {
            q->request_scroll_pos(tool::handle<element>(this), p, manner, flag);
            return true;
        }
    }
    return do_set_scroll_pos(v, p, manner, flag);
}

bool element::do_set_scroll_pos(view& v, pointi p, SCROLL_MANNER manner, bool flag) {
    if (ask_behaviors(behavior.get(), [&](ctl& c) { return c.set_scroll_pos(v, this, p, manner != 0); }))
        return true;
    return v.scroll_window(p, this, manner, true, flag);
}

void element::start_scroll_animation(view& v, gool::geom::size_t<float> delta, EVENT_SOURCE source) {
    if (ask_behaviors(behavior.get(), [&](ctl& c) { return c.start_scroll_animation(v, this, delta, source); }))
        return;
    if (delta.x) scroll_animator::speed_x(v, this, delta.x, source);
    if (delta.y) scroll_animator::speed_y(v, this, delta.y, source);
}

} // namespace html

namespace html {

namespace {

// Wheel scrolling of the vertical axis is animated (and may overscroll):
// "wheel-animation", else "animation", else yes.
bool wheel_animation(const style& s) {
    return manner_flag(s.scroll_manner_y, "wheel-animation", manner_flag(s.scroll_manner_y, "animation", true));
}

} // namespace

bool element::check_overscroll(view& v) {
    if (!style || !wheel_animation(*style)) return false;
    if (find_animation<scroll_animator>(animations.get())) return false;
    pointi to;
    const unsigned over = is_scroll_over(v, &to);
    if (over & (4 | 8)) scroll_animator::position_x(v, this, to.x);
    if (over & (1 | 2)) scroll_animator::position_y(v, this, to.y);
    return over != 0;
}

} // namespace html
