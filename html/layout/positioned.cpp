// Positions and used sizes of positioned elements in their container.
#include "html/layout/positioned.h"
#include <algorithm>
#include <cstdlib>
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/spring_list.h"
#include "html/layout/used_size.h"
#include "html/view/airborn_ctx.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using sizei = gool::geom::size_t<int>;

// The values compared with the style's direction in offsets_of; any other value, including the 0
// that stands in for an unset direction, leaves the offsets as given.
enum { DIRECTION_RTL = 1, DIRECTION_TTB = 2 };

bool is_set(const size_v& s) { return s.is_defined(); }
// Auto is itself a defined value, so is_set alone does not mean that a length was given. The
// branches of reposition depend on the difference between the two tests.
bool set_not_auto(const size_v& s) { return s.is_defined() && !s.is_auto(); }
// Anything but a flex length with a positive number weighs 0. An axis can therefore hold a flex
// unit and still have no weight at all, which flex_axis reports by answering false.
int flex_weight(const size_v& s) { return s.is_flex() && s.number() > 0 ? s.number() : 0; }

// The cast cuts toward zero: 10.7 becomes 10 and -10.7 becomes -10.
int px_w(view& v, element* el, const size_v& s, sizei base) { return int(pixels(v, el, s, base).width_f()); }
int px_h(view& v, element* el, const size_v& s, sizei base) { return int(pixels(v, el, s, base).height_f()); }

// The four offsets after the direction: rtl swaps left and right, ttb turns
// them a quarter (top from left, left from bottom, bottom from right, right from top).
struct offsets {
    size_v left, top, right, bottom;
};
offsets offsets_of(const style& s) {
    offsets o{s.left, s.top, s.right, s.bottom};
    const int dir = s.direction.val(0);
    // With left 10px and right unset, a right-to-left element ends up with o.left unset and
    // o.right 10px. Reposition must therefore read offsets from this result and not from the
    // style.
    if (dir == DIRECTION_RTL) std::swap(o.left, o.right);
    else if (dir == DIRECTION_TTB) o = offsets{s.bottom, s.left, s.top, s.right};
    return o;
}

// The element's flow position carried into the container's content
// coordinates, each ancestor's scrolling taken off on the way.
pointi static_position(view& v, element* container, element* el) {
    // The element's own flow position without the shift a relative element's
    // pos carries; its ancestors' shifts move it along.
    pointi p(el->layout->x, el->layout->y);
    element* a = el->owner_or_parent();
    // The row's own position stays out of the sum, so a cell's x and y are taken as counted from
    // the row's parent.
    if (a && a->is_table_row()) a = a->owner_or_parent();
    // The walk stops before the container, whose own position and scroll do not count, or past the
    // root when the container is not among the ancestors. An element at (5, 5) in a parent at (10,
    // 20) scrolled by (0, 8) comes out at (15, 17).
    for (; a && a != container; a = a->owner_or_parent()) p += a->pos(v) - a->offset_scroll_pos();
    return p;
}

// The whole border or padding of a side, outer and inner part together. store_side is its inverse,
// so a total taken here and stored back unchanged leaves the layout data as it was.
int sum_side(const layout_data& d, int side, bool border) {
    return border ? d.border_outer[side] + d.border_inner[side] : length_sum(d.padding_outer[side], d.padding_inner[side]);
}

// Stores a distributed border or padding back, keeping the inner part.
void store_side(layout_data& d, int side, bool border, int total) {
    // All growth lands in the outer part. With inner 2 and outer 3 the spring starts at 5; if it
    // is stretched to 9, the outer part becomes 7 and the inner stays 2.
    if (border) d.border_outer[side] = int16_t(total - d.border_inner[side]);
    else d.padding_outer[side] = total - d.padding_inner[side];
}

// One end of an axis: its offset (or margin) in pixels, its flex weight,
// and the side whose border and padding lie next to it.
struct flex_side {
    int px, weight, side;
};

// The seven springs of one axis (start offset, start border and padding,
// the size, end padding and border, end offset) share `length`; the
// distributed borders and paddings are stored back, and so are the ends
// when they are the margins. False, changing nothing, when no spring is
// flexible.
enum class ends_are { offsets, margins };
bool flex_axis(const style& s, layout_data& d, const flex_side& start, const spring& size, const flex_side& end,
               int length, int& at, int& used, ends_are ends = ends_are::offsets) {
    spring_list list(7);
    auto offset = [&](const flex_side& f) {
        // A weighted end starts from 0 and its measured pixels are ignored, so it can shrink to
        // nothing; an unweighted one keeps its pixels.
        if (f.weight > 0) list.push(0, UNDEFINED_INT, f.weight);
        else list.push(f.px, UNDEFINED_INT, 0);
    };
    auto edge = [&](int side, bool border) {
        const size_v& len = border ? s.border_width[side] : s.padding[side];
        // The measured total is the spring's minimum, so a flexible border or padding starts from
        // what was measured, while its weight comes from the style.
        list.push(sum_side(d, side, border), UNDEFINED_INT, flex_weight(len));
    };
    offset(start);
    edge(start.side, true);
    edge(start.side, false);
    list.push(size.min, size.max, size.weight);
    edge(end.side, false);
    edge(end.side, true);
    offset(end);
    // This test has to come before distribute and the stores. On false, at and used are not
    // assigned either, so the caller must work out both by itself.
    if (list.total_weight == 0) return false;
    list.distribute(length, true);
    // The indices follow the order of the pushes above: 0 to 2 lie before the content, 3 is the
    // content, 4 to 6 lie after it. The sum is thus where the content box starts, past offset,
    // border and padding.
    at = list.value(0) + list.value(1) + list.value(2);
    used = list.value(3);
    store_side(d, start.side, true, list.value(1));
    store_side(d, start.side, false, list.value(2));
    store_side(d, end.side, false, list.value(4));
    store_side(d, end.side, true, list.value(5));
    // Only in this mode are springs 0 and 6 margins. Otherwise they hold the element's offsets,
    // which must not overwrite its margins.
    if (ends == ends_are::margins) d.margin[start.side] = list.value(0), d.margin[end.side] = list.value(6);
    return true;
}

// The used size limited by what is available; nothing limits it when no
// size was available to begin with.
int within(int size, int available, bool given) { return given ? std::min(size, std::max(available, 0)) : size; }

} // namespace

// Settles the horizontal axis completely before the vertical one. On each axis flexible units are
// tried first, then the start offset alone, both offsets, the end offset, and last the static
// position. Besides the used size, the flexible branches can rewrite the element's borders and
// paddings through flex_axis.
pointi reposition(view& v, element* container, element* el) {
    if (!el || !el->parent.ptr()) return {};
    const style& s = *el->style;
    const offsets o = offsets_of(s);
    const sizei zero{0, 0};

    if (s.position == style::POSITION_RELATIVE) {
        pointi p = static_position(v, container, el);
        // Left wins when both are given: left 5px with right 20px moves the element by 5. Right
        // 20px alone moves it by -20.
        if (!is_set(o.left) || o.left.is_auto()) {
            if (set_not_auto(o.right)) p.x = length_sum(p.x, -(long long)px_w(v, el, o.right, zero));
        } else {
            p.x = length_sum(p.x, px_w(v, el, o.left, zero));
        }
        if (!is_set(o.top) || o.top.is_auto()) {
            if (set_not_auto(o.bottom)) p.y = length_sum(p.y, -(long long)px_h(v, el, o.bottom, zero));
        } else {
            p.y = length_sum(p.y, px_h(v, el, o.top, zero));
        }
        return p;
    }

    element* parent = el->owner_or_parent();
    sizei parent_box = parent ? sizei{pos_value(parent->layout->width), pos_value(parent->layout->height)} : zero;
    const int P = premeasure(v, el, el->style.get(), parent_box, {});

    const gool::geom::rect_t<int> client = container ? container->client_rect(v) : gool::geom::rect_t<int>();
    const layout_data* cd = container ? container->layout.get() : nullptr;
    // The client rectangle is widened by the container's padding. A client area from 0 to 180 with
    // 10 px of padding on both sides gives L -10, R 190 and cb.x 200. Widening to long long before
    // the minus keeps the negation defined even for INT_MIN.
    const int L = length_sum(client.s.x, -(long long)(cd ? sum_side(*cd, SIDE_LEFT, false) : 0));
    const int T = length_sum(client.s.y, -(long long)(cd ? sum_side(*cd, SIDE_TOP, false) : 0));
    const int R = length_sum(client.e.x, cd ? sum_side(*cd, SIDE_RIGHT, false) : 0);
    const int B = length_sum(client.e.y, cd ? sum_side(*cd, SIDE_BOTTOM, false) : 0);
    const sizei cb{std::abs(length_sum(R, -(long long)L)), std::abs(length_sum(B, -(long long)T))};

    layout_data& d = *el->layout;
    const int lex = outer_extra(d, SIDE_LEFT), rex = outer_extra(d, SIDE_RIGHT);
    const int tex = outer_extra(d, SIDE_TOP), bex = outer_extra(d, SIDE_BOTTOM);

    pointi stat;
    const bool h_fixed = set_not_auto(o.left) || set_not_auto(o.right);
    const bool v_fixed = set_not_auto(o.top) || set_not_auto(o.bottom);
    if (!(h_fixed && v_fixed)) stat = static_position(v, container, el);

    pointi at;
    int width;
    if (o.left.is_flex() || o.right.is_flex() || s.width.is_flex()) {
        spring size;
        size.max = el->max_width(v, cb.x);
        // An unset or auto width joins the sharing with a weight of 100 and does not leave all the
        // room to the flexible offsets. A width given in other units stays rigid, with P as its
        // minimum.
        if (flex_weight(s.width) > 0) size.min = el->min_width(v, cb.x), size.weight = flex_weight(s.width);
        else if (!is_set(s.width) || s.width.is_auto()) size.min = el->min_width(v, cb.x), size.weight = 100;
        else size.min = P;
        const flex_side start{px_w(v, el, o.left, cb), flex_weight(o.left), SIDE_LEFT};
        const flex_side end{px_w(v, el, o.right, cb), flex_weight(o.right), SIDE_RIGHT};
        if (!flex_axis(s, d, start, size, end, cb.x, at.x, width)) {
            width = computed_width(v, *el, cb.x);
            at.x = stat.x;
        }
    } else if (is_set(o.left) && !set_not_auto(o.right)) {
        at.x = length_sum(L, lex, px_w(v, el, o.left, cb));
        // With a single offset the width does not depend on the containing block's far edge; P is
        // the lower bound of the declared width.
        width = std::max(el->declared_width(v), P);
    } else if (set_not_auto(o.left) && set_not_auto(o.right)) {
        at.x = length_sum(L, lex, px_w(v, el, o.left, cb));
        // The width is what remains between the content's start and the right offset, and it may
        // come out negative: left 150 and right 100 in a 200 px block give -50, which the clamp at
        // set_width turns into 0.
        width = length_sum(R, -(long long)rex, -(long long)px_w(v, el, o.right, cb), -(long long)at.x);
    } else if (is_set(o.right)) {
        width = std::max(el->declared_width(v), P);
        // Here the width must be known first, since the start is counted back from the end. With R
        // 200, no extras, right 10 and width 50 this is 200 - 10 - 50 + 1 = 141.
        at.x = length_sum(R, -(long long)rex, -(long long)px_w(v, el, o.right, cb), -(long long)width, 1);
    } else {
        at.x = stat.x;
        width = P ? P : el->declared_width(v);
    }
    // The width is stored before the vertical axis is worked out, so the height calls below see
    // the element at its new width.
    el->set_width(v, std::max(width, 0));

    int height;
    if (o.top.is_flex() || o.bottom.is_flex() || s.height.is_flex()) {
        spring size;
        size.min = el->min_height(v, cb);
        size.max = el->max_height(v, cb);
        size.weight = flex_weight(s.height);
        const flex_side start{px_h(v, el, o.top, cb), flex_weight(o.top), SIDE_TOP};
        const flex_side end{px_h(v, el, o.bottom, cb), flex_weight(o.bottom), SIDE_BOTTOM};
        if (!flex_axis(s, d, start, size, end, cb.y, at.y, height)) {
            height = computed_height(v, *el, cb);
            at.y = stat.y;
        }
    } else if (is_set(o.top) && !set_not_auto(o.bottom)) {
        at.y = length_sum(T, tex, px_h(v, el, o.top, cb));
        height = computed_height(v, *el, cb);
    } else if (set_not_auto(o.top) && set_not_auto(o.bottom)) {
        at.y = length_sum(T, tex, px_h(v, el, o.top, cb));
        // The minimum height beats the bottom offset. With T 0, B 100, top 30 and bottom 60 only
        // 10 px remain; a minimum of 24 makes the box 24 high and lets it run past that offset.
        height = std::max(el->min_height(v, cb),
                          length_sum(B, -(long long)bex, -(long long)px_h(v, el, o.bottom, cb), -(long long)at.y));
    } else if (is_set(o.bottom)) {
        height = computed_height(v, *el, cb);
        at.y = length_sum(B, -(long long)bex, -(long long)px_h(v, el, o.bottom, cb), -(long long)height, 1);
    } else {
        at.y = stat.y;
        height = computed_height(v, *el, cb);
    }
    el->set_height(v, std::max(height, 0));
    return at;
}

// Follows the plain parent links, unlike static_position, which goes through owner_or_parent.
element* block_parent(view& v, element* el) {
    for (element* e = el; e; e = e->parent.ptr())
        if (e->is_block_element(v) || e->is_inline_block_element(v)) return e;
    return nullptr;
}

void element::measure_oof(view& v, sizei base, sizei available) {
    // Holds a reference to the element for the whole pass, so that it outlives whatever the layout
    // calls release.
    tool::handle<element> self(this);
    check_layout(v);
    if (layout->min_content_width == UNDEFINED_INT) calc_intrinsic_widths(v);
    measure_borders_x(v, base);
    measure_borders_y(v, base);
    // Noted before the borders are taken off. If 20 px are available and the borders need 30,
    // available.x drops to -10 but still counts as given, and within then answers 0 instead of the
    // unlimited size.
    const bool width_given = available.x > 0, height_given = available.y > 0;
    const recti bd = border_distance(v);
    available.x -= bd.s.x + bd.e.x;
    available.y -= bd.s.y + bd.e.y;
    const html::style& s = *style;
    layout_data& d = *layout;
    const sizei zero{0, 0};

    // An end's margin as measured, weighted by its own flex number.
    auto margin_end = [&](int side) { return flex_side{d.margin[side], flex_weight(s.margin[side]), side}; };
    // The smaller of the two limits, where UNDEFINED_INT means no maximum: with 120 available a
    // maximum of 80 stays 80, while 150 or none becomes 120.
    auto lowered = [](int max, int available, bool given) {
        return given && available > 0 && (max == UNDEFINED_INT || available < max) ? available : max;
    };

    // An airborne element given a fixed width keeps it whatever flexes.
    int fixed = 0;
    const bool plain = !horizontal_flex_weight(s) || (move_ctx && airborn_ctx::given(move_ctx->width, fixed));
    int width = 0;
    bool flexed = false;
    if (!plain) {
        spring size;
        size.min = min_width(v, base.x);
        size.max = lowered(max_width(v, base.x), available.x, width_given);
        size.weight = flex_weight(s.width);
        int at = 0;
        // The springs share the whole base, while the available room merely caps the content. The
        // position in at is dropped; what counts is the width and the margins, borders and
        // paddings written to the layout data.
        flexed = flex_axis(s, d, margin_end(SIDE_LEFT), size, margin_end(SIDE_RIGHT), base.x, at, width,
                           ends_are::margins);
    }
    if (!flexed) {
        int want = computed_width(v, *this, 0);
        // Without flex an unset or auto width goes up to its maximum before the available room
        // cuts it: computed 80, maximum 150 and 120 available give 120.
        if (plain && (!is_set(s.width) || s.width.is_auto())) {
            const int max = max_width(v, base.x);
            if (max != UNDEFINED_INT) want = max;
        }
        width = within(want, available.x, width_given);
    }
    set_width(v, std::max(width, 0));

    int height = 0;
    // Must be cleared, as it may still be true from the width; the height would then stay 0.
    flexed = false;
    if (vertical_flex_weight(s)) {
        spring size;
        size.min = min_height(v, zero);
        size.max = lowered(max_height(v, zero), available.y, height_given);
        size.weight = flex_weight(s.height);
        int at = 0;
        flexed = flex_axis(s, d, margin_end(SIDE_TOP), size, margin_end(SIDE_BOTTOM), base.y, at, height,
                           ends_are::margins);
    }
    if (!flexed) height = within(computed_height(v, *this, zero), available.y, height_given);
    set_height(v, std::max(height, 0));
}

// Takes the size as the final content size, and also as the base for borders and paddings.
// Minimum, maximum and flex units of the width and height are not consulted; negative sizes become
// 0.
void element::measure_oof(view& v, sizei size) {
    tool::handle<element> self(this);
    check_layout(v);
    measure_borders_x(v, size);
    measure_borders_y(v, size);
    set_width(v, std::max(size.x, 0));
    set_height(v, std::max(size.y, 0));
}

} // namespace html
