// Element sizing and placement: the setters layout places elements with,
// width and height changes (with delayed measuring of scrollers and one
// size notification in flight per element), content alignment of overflowing
// content and the placing of ::marker and ::shade.
#include "html/css/style.h"
#include "html/dom/element_geometry.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/size_change_notifier.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/replace.h"
#include "html/view/airborn_ctx.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

using namespace geometry;

namespace {

constexpr uint32_t DELAYED_MEASURE_MS = 20;

// The horizontal alignment resolved: 1 left, 2 centre, 3 right; start
// (also when unset) and end follow the direction.
int h_align_of(const style& s) {
    int code = s.horizontal_align.val(ALIGN_START);
    bool rtl = s.is_right_to_left();
    if (code == ALIGN_START) return rtl ? ALIGN_RIGHT : ALIGN_LEFT;
    if (code == ALIGN_END) return rtl ? ALIGN_LEFT : ALIGN_RIGHT;
    return code;
}

// The vertical alignment of content: 1 top (also unset), 2 middle, 3 bottom.
int v_align_of(const style& s) {
    int code = s.content_vertical_align.val(VALIGN_TOP);
    return code == VALIGN_MIDDLE || code == VALIGN_BOTTOM ? code : VALIGN_TOP;
}

bool is_cell(const element& el) { return el.style->display.val(0) == DISPLAY_TABLE_CELL; }

int side_sum(const int16_t* b, const int32_t* p, int a, int c) { return length_sum(b[a], b[c], p[a], p[c]); }

// Steps 4 to 6 of a height change, shared with the delayed measure: the
// stacking context, the scrollbars and the size notification.
void after_height(view& v, element& el) {
    layout_data& d = *el.layout;
    // The positioned children place against the new size.
    if (!d.zctx.is_empty()) d.zctx.replace(v, &el);
    int ox = overflow_x(el), oy = overflow_y(el);
    auto bars = [](int o) { return o == OVERFLOW_SCROLL || o == OVERFLOW_AUTO || o == OVERFLOW_SCROLL_INDICATOR; };
    if (bars(ox) || bars(oy) || d.scroll.has_attached_scrollbar()) el.update_scrollbars(v);
    if (d.laid_out_width == d.notified_width && d.laid_out_height == d.notified_height) return;
    d.notified_width = d.laid_out_width;
    d.notified_height = d.laid_out_height;
    el.flags &= ~(element::MARKER_REPLACED | element::SHADE_REPLACED);
    if (v.may_have_on_size_handler(&el)) size_change_notifier::post(v, el);
}

} // namespace

// ---- position and size setters

void element::set_pos(pointi p) {
    if (!has_layout(*this)) return;
    layout->x = p.x;
    layout->y = p.y;
}

void element::set_x_pos(int x) {
    if (has_layout(*this)) layout->x = x;
}

void element::set_y_pos(int y) {
    if (has_layout(*this)) layout->y = y;
}

void element::set_border_pos(pointi& p) {
    if (!has_layout(*this)) return;
    const layout_data& d = *layout;
    p = pointi(length_sum(p.x, d.border_outer[SIDE_LEFT], d.padding_outer[SIDE_LEFT]),
               length_sum(p.y, d.border_outer[SIDE_TOP], d.padding_outer[SIDE_TOP]));
    set_pos(p);
}

void element::set_x_border_pos(int x) {
    if (has_layout(*this)) layout->x = length_sum(x, layout->border_outer[SIDE_LEFT], layout->padding_outer[SIDE_LEFT]);
}

void element::set_y_border_pos(int y) {
    if (has_layout(*this)) layout->y = length_sum(y, layout->border_outer[SIDE_TOP], layout->padding_outer[SIDE_TOP]);
}

void element::set_margin_pos(pointi& p) {
    if (!has_layout(*this)) return;
    const layout_data& d = *layout;
    p = pointi(length_sum(p.x, d.border_outer[SIDE_LEFT], d.padding_outer[SIDE_LEFT], d.margin[SIDE_LEFT]),
               length_sum(p.y, d.border_outer[SIDE_TOP], d.padding_outer[SIDE_TOP], d.margin[SIDE_TOP]));
    set_pos(p);
}

void element::set_cell_pos(pointi& p, bool collapsed) {
    if (!has_layout(*this)) return;
    const layout_data& d = *layout;
    if (!is_cell(*this)) {
        p += pointi(d.x, d.y);
        set_pos(p);
        return;
    }
    int bx = d.border_outer[SIDE_LEFT], by = d.border_outer[SIDE_TOP];
    if (collapsed) bx /= 2, by /= 2;
    p = pointi(length_sum(p.x, d.padding_outer[SIDE_LEFT], bx), length_sum(p.y, d.padding_outer[SIDE_TOP], by));
    set_pos(p);
}

void element::set_dim(sizei sz) {
    if (!has_layout(*this)) return;
    layout->width = sz.x;
    layout->height = sz.y;
}

void element::set_border_dim(sizei& sz) {
    if (!has_layout(*this)) return;
    const layout_data& d = *layout;
    sz.x -= side_sum(d.border_outer, d.padding_outer, SIDE_LEFT, SIDE_RIGHT);
    sz.y -= side_sum(d.border_outer, d.padding_outer, SIDE_TOP, SIDE_BOTTOM);
    set_dim(sz);
}

// ---- width and height

int element::set_width(view& v, int width) {
    if (!has_layout(*this)) check_layout(v);
    layout_data& d = *layout;
    int ah = 0;
    bool airborne_h = false;
    if (move_ctx && airborn_ctx::given(move_ctx->width, width)) {
        airborn_ctx::given(move_ctx->height, ah);
        airborne_h = true;
        if (has_layout(*this)) d.height = ah;
    }
    if (width != d.laid_out_width) v.on_element_client_size_changing(this, true, width);
    if (!has_layout(*this)) return 0;
    if (flags & DELAYED_MEASURE_PENDING) {
        d.width = width;
        return d.height;
    }
    int ox = overflow_x(*this), oy = overflow_y(*this);
    bool any_set = style->overflow_x.is_defined() || style->overflow_y.is_defined();
    if (any_set && std::max(ox, oy) > OVERFLOW_VISIBLE && (flags & DELAYED_MEASURE_ALLOWED)) {
        d.width = width;
        flags |= DELAYED_MEASURE_PENDING;
        v.start_timer(this, DELAYED_MEASURE_MS, DELAYED_MEASURE_TIMER, TIMER_INTERNAL);
        if (move_ctx && airborn_ctx::given(move_ctx->height, ah)) d.height = ah;
        return d.height;
    }
    check_layout(v);
    int h = layout_width(v, width);
    if (airborne_h) {
        layout->height = ah;
        return ah;
    }
    return h;
}

int element::set_height(view& v, int height) {
    if (!has_layout(*this)) return 0;
    layout_data& d = *layout;
    if (height != d.notified_height) v.on_element_client_size_changing(this, false, height);
    if (flags & DELAYED_MEASURE_PENDING) {
        d.height = height;
        return d.width;
    }
    int w = layout_height(v, height);
    after_height(v, *this);
    return w;
}

int element::set_border_width(view& v, int width) {
    const layout_data& d = *layout;
    return set_width(v, length_sum(width, -(long long)side_sum(d.border_outer, d.padding_outer, SIDE_LEFT, SIDE_RIGHT)));
}

int element::set_border_height(view& v, int height) {
    const layout_data& d = *layout;
    return set_height(v, length_sum(height, -(long long)side_sum(d.border_outer, d.padding_outer, SIDE_TOP, SIDE_BOTTOM)));
}

namespace {
// The content size of a cell within `size` on one axis.
int cell_inner(const layout_data& d, int size, int a, int b, bool collapsed) {
    int bor = collapsed ? div2u(d.border_outer[a]) + div2d(d.border_outer[b]) : d.border_outer[a] + d.border_outer[b];
    return length_sum(size, -(long long)d.padding_outer[a], -(long long)d.padding_outer[b], -(long long)bor);
}
} // namespace

int element::set_cell_width(view& v, int width, bool collapsed) {
    if (is_cell(*this)) return set_width(v, cell_inner(*layout, width, SIDE_LEFT, SIDE_RIGHT, collapsed));
    return replace_h(v, this, width, true, h_align_of(*style));
}

int element::set_cell_height(view& v, int height, bool collapsed) {
    if (is_cell(*this)) return set_height(v, cell_inner(*layout, height, SIDE_TOP, SIDE_BOTTOM, collapsed));
    return replace_v(v, this, height, true, 0, 0);
}

void element::set_cell_width_nm(view& v, int width, bool collapsed) {
    if (has_layout(*this)) layout->width = cell_inner(*layout, width, SIDE_LEFT, SIDE_RIGHT, collapsed);
}

void element::set_cell_height_nm(view& v, int height, bool collapsed) {
    if (!has_layout(*this)) return;
    layout->height = cell_inner(*layout, height, SIDE_TOP, SIDE_BOTTOM, collapsed);
    do_h_align(v);
}

// ---- alignment of overflowing content

bool element::do_h_align(view& v) {
    if (!has_layout(*this)) return false;
    layout_data& d = *layout;
    if (overflow_x(*this) >= OVERFLOW_SCROLL) {
        d.content_dx = 0;
        return false;
    }
    recti cr = client_rect(v);
    int c = std::abs(cr.e.x - cr.s.x);
    int m = pos_value(d.min_content_width);
    if (c > m) {
        d.content_dx = 0;
        return false;
    }
    switch (h_align_of(*style)) {
    case ALIGN_LEFT:
        d.content_dx = 0;
        break;
    case ALIGN_CENTER:
        d.content_dx = (m - c) / 2;
        break;
    case ALIGN_RIGHT:
        d.content_dx = m - c;
        break;
    default:
        break;
    }
    return true;
}

bool element::do_v_align(view& v) {
    if (!has_layout(*this)) return true;
    layout_data& d = *layout;
    int diff = d.height - pos_value(d.min_content_height);
    int oy = overflow_y(*this);
    if (diff > 0 || oy == OVERFLOW_VISIBLE || oy == OVERFLOW_HIDDEN) {
        switch (v_align_of(*style)) {
        case VALIGN_MIDDLE:
            d.content_dy = -diff / 2;
            break;
        case VALIGN_BOTTOM:
            d.content_dy = -diff;
            break;
        default:
            d.content_dy = 0;
            break;
        }
    }
    return true;
}

// ---- generated parts and delayed measuring

void element::replace_css_element(view& v, element* generated) {
    if (!generated || !generated->is_connected()) return;
    // The part's style may have been dropped since it was last drawn (a
    // restyle of the document): placing by the empty one fills the box.
    tool::handle<html::style> gs(generated->get_style(v));
    recti pb = padding_box(v, TO_SELF);
    replace_h(v, generated, pb.width(), true, h_align_of(*gs));
    replace_v(v, generated, pb.height(), true, v_align_of(*gs), 0);
    const layout_data& d = *layout;
    generated->set_pos(generated->pos(v) - pointi(d.padding_outer[SIDE_LEFT], d.padding_outer[SIDE_TOP]));
    if (gs->position.is_defined() && gs->position.raw() != style::POSITION_STATIC)
        if (element* owner = generated->check_positioned_containment(v)) owner->drop_positioned(nullptr);
}

bool element::do_delayed_measure(view& v) {
    flags &= ~DELAYED_MEASURE_PENDING;
    if (!has_layout(*this)) return true;
    layout_width(v, layout->width);
    layout_height(v, layout->height);
    after_height(v, *this);
    v.refresh(this, recti());
    v.post_behavior_event(event_behavior(this, this, STATE_CHANGE, 0), true);
    return true;
}

} // namespace html
