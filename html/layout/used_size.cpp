/*
 * Turns the css width and height of an element, with their minimum and maximum, into pixels, and
 * finds the size its ancestors fix ahead of layout. The computed sizes start from the content
 * sizes held in the layout data, let the style or an out-of-flow placement replace them, and are
 * clamped last. The known sizes climb the parents until some length settles the question, and the
 * computed width uses this climb to learn its available space. Order matters: content widths are
 * measured first, and content heights need a width already laid out.
 */
#include "html/layout/used_size.h"
#include <algorithm>
#include <climits>
#include "html/css/keyword_tables.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/view/airborn_ctx.h"
#include "html/view/view.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;

enum : int { KW_AUTO = 11, KW_MIN_CONTENT = 13, KW_MAX_CONTENT = 14 };

// A length's pixels, cut toward zero (set, non-flex lengths only).
int px_w(view& v, element& el, const size_v& len, sizei base) {
    return pos_value(len.pixels_n_spring_w(v, &el, base.x).pixels);
}
int px_h(view& v, element& el, const size_v& len, sizei base) {
    return pos_value(len.pixels_n_spring_h(v, &el, base.y).pixels);
}
bool floats(view& v, element& el) {
    int f = el.float_side(v);
    return f == 1 || f == 2;
}

// The intrinsic widths, measured when unknown.
void ensure_widths(view& v, element& el) {
    // UNDEFINED_INT marks a width not yet measured. The minimum alone is tested and stands for
    // both widths.
    if (el.layout->min_content_width == UNDEFINED_INT) el.kind->calc_intrinsic_widths(v, el);
}

// The horizontal extras of the box as measured into its layout data.
int extras_x(const layout_data& d) {
    return length_sum(outer_extra(d, SIDE_LEFT), outer_extra(d, SIDE_RIGHT),
                      inner_extras(d, SIDE_LEFT, SIDE_RIGHT));
}

// A min-width (min-height): "auto" asks the behaviors, then reads as the
// min-content size like "min-content"; 0 when not set.
int minimum_of(view& v, element& el, const size_v& mn, bool vertical, sizei base, int min_c,
               int max_c) {
    // For a height the caller passes content heights as min_c and max_c. A behavior that supplies
    // an auto size wins over the content size.
    int a = 0;
    if (mn.is_undefined()) return 0;
    if (mn.is_keyword(KW_AUTO) &&
        (vertical ? get_auto_height(v, &el, a) : get_auto_width(v, &el, a)))
        return a;
    if (mn.is_keyword(KW_AUTO) || mn.is_keyword(KW_MIN_CONTENT)) return min_c;
    if (mn.is_keyword(KW_MAX_CONTENT)) return max_c;
    return vertical ? px_h(v, el, mn, base) : px_w(v, el, mn, base);
}

} // namespace

// Widest child in normal flow, its outer extras included: children of 120 plus 10 and 90 plus 50
// give 140. A popup answers its own content width instead, and an element without child elements
// gives 0.
int max_content_width_when_shown(view& v, element& el) {
    if (el.state & element::STATE_POPUP) return el.max_content_width(v);
    int widest = 0;
    for (element* c = el.first_element(); c; c = c->next_sibling_element()) {
        const style& cs = *c->get_style(v);
        if (!cs.is_displayed() || cs.visibility.val(0) == style::VISIBILITY_NONE ||
            cs.position.val(0) > style::POSITION_RELATIVE)
            continue;
        // Layout data and borders must be ready before the extras and content width below are
        // read.
        c->check_layout(v);
        c->measure_borders_x(v, {0, 0});
        int w = c->max_width(v, 0);
        // UNDEFINED_INT and INT_MAX both mean no limit. A child that has a max-width counts at
        // that limit, even if its content is narrower.
        if (w == UNDEFINED_INT || w == INT_MAX) w = c->max_content_width(v);
        widest = std::max(widest, length_sum(c->outer_int_x_extra(v), pos_value(w)));
    }
    return widest;
}

int computed_width(view& v, element& el, int base) {
    ensure_widths(v, el);
    const style& s = *el.style;
    const layout_data& d = *el.layout;
    sizei b{base, base};
    int min_c = pos_value(d.min_content_width), max_c = pos_value(d.max_content_width);
    int avail = known_width_of_parent(v, el);
    // The parent's size still includes this box's own extras, so they come off before the content
    // is fitted.
    avail = length_sum(pos_value(avail), -(long long)extras_x(d));
    // Shrink to fit: with min 100 and max 500, 280 available gives 280 and 60 gives 100. With max
    // 200 the content needs no more, and 200 is used.
    int width = std::max(std::min(max_c, avail), min_c);
    int limit = INT_MAX;
    const size_v& w = s.width;
    int a = 0;
    // A width given by the placing view wins over the style's width, but the minimum and limit
    // below still apply to it.
    if (el.move_ctx && airborn_ctx::given(el.move_ctx->width, a)) {
        width = a; // the view placing the element out of the flow fixes it
    } else if (w.units() == size_v::NONE) {
    } else if (w.is_flex()) {
        // A floating flexible box may not grow past its content. A max-width set below replaces
        // this limit.
        if (floats(v, el)) limit = max_c;
    } else if (w.is_keyword(KW_MAX_CONTENT)) {
        width = max_c;
    } else if (w.is_keyword(KW_MIN_CONTENT)) {
        width = min_c;
    } else if (w.is_keyword(KW_AUTO)) {
        // When no behavior answers, the fitted width from above stays.
        if (get_auto_width(v, &el, a)) width = a;
    } else {
        width = px_w(v, el, w, b);
    }
    int minimum = minimum_of(v, el, s.min_width, false, b, min_c, max_c);
    const size_v& mx = s.max_width;
    if (mx.is_defined()) {
        if (mx.is_keyword(KW_MAX_CONTENT))
            limit = max_c;
        else if (mx.is_keyword(KW_MIN_CONTENT))
            limit = min_c;
        else if (mx.is_keyword(KW_AUTO))
            limit = pos_value(known_width_of_parent(v, el));
        else
            limit = px_w(v, el, mx, b);
    }
    // Applied before the clamp, so a max-width can still cut the box below its content width.
    if (s.overflow_x.val(0) == -1) width = std::max(width, min_c);
    // The minimum is applied last and wins: minimum 200 with limit 150 gives 200.
    return std::max(minimum, std::min(width, limit));
}

int computed_height(view& v, element& el, sizei base) {
    ensure_widths(v, el);
    // Content height depends on where lines break, so the content is laid out at the present width
    // first. The width should therefore be settled before this is called.
    if (el.layout->min_content_height == UNDEFINED_INT) el.layout_width(v, el.layout->width);
    const style& s = *el.style;
    const layout_data& d = *el.layout;
    int min_c = pos_value(d.min_content_height), max_c = pos_value(d.max_content_height);
    // Unlike the width, which fits the available space, an unset height is simply the content
    // height.
    int height = min_c, minimum = 0, limit = INT_MAX, a = 0;
    const size_v& h = s.height;
    if (el.move_ctx && airborn_ctx::given(el.move_ctx->height, a)) {
        height = a;
    } else if (h.units() == size_v::NONE) {
    } else if (h.is_keyword(KW_AUTO)) {
        if (get_auto_height(v, &el, a)) height = a;
    } else if (h.is_flex()) {
        // With a larger overflow_y value the flexible height starts at 0, so the content does not
        // hold the box open; otherwise it starts at the content height.
        height = s.overflow_y.val(0) <= 0 ? min_c : 0;
        if (floats(v, el)) limit = max_c;
    } else if (h.is_keyword(KW_MIN_CONTENT)) {
        height = min_c;
    } else if (h.is_keyword(KW_MAX_CONTENT)) {
        height = max_c;
    } else {
        height = px_h(v, el, h, base);
    }
    minimum = minimum_of(v, el, s.min_height, true, base, min_c, max_c);
    const size_v& mx = s.max_height;
    if (mx.is_defined()) {
        if (mx.is_keyword(KW_AUTO) || mx.is_keyword(KW_MAX_CONTENT))
            limit = max_c;
        else if (mx.is_keyword(KW_MIN_CONTENT))
            limit = min_c;
        else
            limit = px_h(v, el, mx, base);
    }
    if (s.overflow_y.val(0) == -1) height = std::max(height, min_c);
    return std::max(minimum, std::min(height, limit));
}

namespace {

// known_width and known_height: the size as far as the style and the
// ancestors fix it, on one axis.
int known_size(view& v, element& el, bool vertical) {
    // The recursion ends at an element without a parent, which answers its size as laid out.
    element* p = el.parent.ptr();
    const layout_data& d = *el.layout;
    if (!p) return vertical ? d.height : d.width;
    // Leaves a mark on the element that its size was asked for; the climb marks the ancestors it
    // passes too, except the topmost.
    el.flags |= vertical ? element::KNOWN_HEIGHT_ASKED : element::KNOWN_WIDTH_ASKED;
    const style& s = *el.style;
    const size_v& len = vertical ? s.height : s.width;
    auto px = [&](const size_v& l, int base) {
        return vertical ? px_h(v, el, l, {base, base}) : px_w(v, el, l, {base, base});
    };
    int size;
    switch (len.units()) {
    case size_v::NONE:
    case size_v::SP:
    case size_v::PR_WIDTH:
    case size_v::PR_HEIGHT:
    {
        // An element whose content cannot change its size answers that size.
        const int used = vertical ? d.height : d.width;
        const int32_t min_content = vertical ? d.min_content_height : d.min_content_width;
        // Only an element already measured, with a size above zero, can answer for itself. Others
        // pass the question up, and the parent's size comes back whole, without taking off extras.
        if (used > 0 && min_content != UNDEFINED_INT && el.stops_layout_propagation(v)) size = used;
        else size = known_size(v, *p, vertical);
        break;
    }
    case size_v::PR:
        // Relative to the parent's known size: half of a parent of 400 gives 200.
        size = px(len, pos_value(known_size(v, *p, vertical)));
        break;
    default:
        // These lengths do not look at the parent, so the base is 0 and the climb stops here.
        size = px(len, 0);
    }
    const size_v& mn = vertical ? s.min_height : s.min_width;
    const size_v& mx = vertical ? s.max_height : s.max_width;
    if (mn.is_defined() || mx.is_defined()) {
        // The parent is asked only when a limit is set, which spares the climb for other elements.
        int base = pos_value(known_size(v, *p, vertical));
        if (mn.is_defined()) size = std::max(size, px(mn, base));
        if (mx.is_defined()) size = std::min(size, px(mx, base));
    }
    return size;
}

// Tells whether known_size rests on a real length instead of an inherited guess. A relative length
// is as definite as its parent, and a missing parent counts as definite. Minimum and maximum are
// not considered.
bool is_defined_size(view& v, element& el, bool vertical) {
    element* p = el.parent.ptr();
    if (!p) return true;
    switch ((vertical ? el.style->height : el.style->width).units()) {
    case size_v::NONE:
    case size_v::SP:
    case size_v::PR_WIDTH:
    case size_v::PR_HEIGHT:
        return false;
    case size_v::PR:
        return is_defined_size(v, *p, vertical);
    default:
        return true;
    }
}

// Text overflow draws an ellipsis (or a path ellipsis).
bool ellipsis_asked(const style& s) {
    int t = s.text_overflow.val(0);
    return t == 1 || t == 2;
}

} // namespace

int known_width(view& v, element& el) { return known_size(v, el, false); }
int known_height(view& v, element& el) { return known_size(v, el, true); }

// Without a parent the window's client width serves, so a root element is measured against the
// view.
int known_width_of_parent(view& v, element& el) {
    element* p = el.parent.ptr();
    return p ? known_width(v, *p) : v.client_dim().x;
}

int known_height_of_parent(view& v, element& el) {
    element* p = el.parent.ptr();
    return p ? known_height(v, *p) : v.client_dim().y;
}

bool is_defined_width(view& v, element& el) { return is_defined_size(v, el, false); }
bool is_defined_height(view& v, element& el) { return is_defined_size(v, el, true); }

// A root counts as having a definite parent, in step with the client size used above.
bool is_width_of_parent_defined(view& v, element& el) {
    element* p = el.parent.ptr();
    return !p || is_defined_width(v, *p);
}

bool is_height_of_parent_defined(view& v, element& el) {
    element* p = el.parent.ptr();
    return !p || is_defined_height(v, *p);
}

// The single-line case: clipped horizontally, white-space 1 or 2, and content wider than the box.
// It compares laid-out widths, so the answer is good only after layout.
bool element::need_ellipsis(view& v) const {
    const html::style& s = *style;
    int ox = s.overflow_x.val(0), ws = s.white_space.val(0);
    return (ox == OVERFLOW_HIDDEN || ox == OVERFLOW_HIDDEN_SCROLL) && (ws == 1 || ws == 2) &&
           ellipsis_asked(s) && layout->width < pos_value(layout->max_content_width);
}

// The vertical counterpart compares the laid-out height with the content height. White-space 1 is
// excluded, and only OVERFLOW_HIDDEN qualifies here, not the scrolling variant.
bool element::need_multiline_ellipsis(view& v) const {
    const html::style& s = *style;
    return s.overflow_y.val(0) == OVERFLOW_HIDDEN && s.white_space.val(0) != 1 &&
           ellipsis_asked(s) && layout->height < pos_value(layout->min_content_height);
}

} // namespace html
