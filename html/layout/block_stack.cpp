/*
 * Stacks the children of an element over one another in the same content box, each placed by its x
 * and y attributes or, without them, fitted and aligned in the space inside the extras. Widths
 * come first: the intrinsic pass takes the widest child, and the width pass sets horizontal
 * positions and gathers content heights. The height pass then sets vertical positions and heights.
 * Height layout, drawing and hit testing first put the element's shared child list into z-index
 * order, which drawing and hit testing rely on. Results are written to the element's and
 * children's layout data.
 */
#include "html/layout/block_stack.h"
#include <algorithm>
#include "html/css/pixels.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/replace.h"
#include "html/layout/row_support.h"
#include "html/layout/used_size.h"
#include "html/view/attribute_length.h"
#include "html/view/view.h"

namespace html {

using namespace row;

namespace {

using sizei = gool::geom::size_t<int>;
using pointi = gool::geom::point_t<int>;

// Passed over by the layouts: display unset or none, visibility none or collapse.
bool passed_over(const element& c) { return skipped(c); }

// An unset position reads as 0. Children that fail this test add nothing to the container's
// content sizes.
bool static_or_relative(const element& c) {
    return c.style->position.val(0) <= style::POSITION_RELATIVE;
}

// The exact position the "x" ("y") attribute gives; undefined when the
// attribute is missing or a percentage or flex length (the child is then
// fitted and aligned instead).
size_v placement(const element& c, unsigned id) {
    size_v len = get_attribute_length(c.atts, id, size_v(), SFS_DIP);
    switch (len.units()) {
    case size_v::PR:
    case size_v::SP:
    case size_v::PR_WIDTH:
    case size_v::PR_HEIGHT:
        return size_v();
    default:
        return len;
    }
}

// Truncates toward zero, so 10.7 gives 10 and -10.7 gives -10. The f == f test rejects NaN and the
// bounds keep the value inside int range, since converting anything outside it is undefined; such
// lengths become 0.
int px(view& v, element& c, const size_v& len, sizei box, bool vertical) {
    pixels p(v, &c, len, box);
    float f = vertical ? p.height_f() : p.width_f();
    return f == f && f > -2147483520.0f && f < 2147483520.0f ? int(f) : 0;
}

// The extras inside the declared size count when box-sizing puts them
// there, or, unset, when the axis scrolls.
bool counts_inner(const style& s, bool vertical) {
    if (s.box_sizing.is_defined()) return s.box_sizing.raw() != 0;
    return scrolls(vertical ? s.overflow_y : s.overflow_x);
}

// An unset or inherit z-index ranks as 0, level with an explicit 0; negative values sort below
// both.
int32_t z_of(const element& c) {
    const code_v& z = c.style->z_index;
    return z.is_defined() && z.raw() != INHERIT_INT ? z.raw() : 0;
}

} // namespace

const block_stack& block_stack::instance() {
    static const block_stack k;
    return k;
}

// Sorts the element's own list in place, so every later walk over it sees the new order, lowest
// z-index first.
void block_stack::reorder(view& v, element& el) {
    layout_data* bd = data_of(el);
    if (!bd) return;
    // Styles must be resolved before the sort because z_of reads them. This runs for a single
    // child too, ahead of the early return.
    for (const tool::handle<element>& c : bd->children)
        c->get_style(v);
    if (bd->children.size() < 2) return;
    // The pair keeps equal z-indexes in document order whatever the range
    // of either part.
    std::sort(bd->children.begin(), bd->children.end(),
              [](const tool::handle<element>& a, const tool::handle<element>& b) {
                  // With z-indexes 0, 1, 0 in document order, the children end up first, third,
                  // second.
                  int32_t za = z_of(*a), zb = z_of(*b);
                  return za != zb ? za < zb : a->child_index < b->child_index;
              });
}

// Children overlap, so widths combine by maximum and not by sum: children needing 50 and 80 give
// 80. Both content heights are reset to undefined here and stay so until layout_width fills them
// in again.
void block_stack::calc_intrinsic_widths(view& v, element& el) const {
    html::layout_data& d = *el.layout;
    tool::handle<element> hold(&el);
    d.min_content_height = d.max_content_height = UNDEFINED_INT;
    int lmin = 0, lmax = 0;
    if (layout_data* bd = data_of(el)) {
        element_list kids = bd->children;
        for (const tool::handle<element>& hc : kids) {
            element& c = *hc;
            if (!c.style->is_displayed() || c.style->visibility.val(0) == style::VISIBILITY_NONE)
                continue;
            c.declared_width(v);
            if (c.is_positioned(&v)) c.check_positioned_containment(v);
            // Positioned and collapsed children have had their declared width resolved by now, but
            // they don't widen the container.
            if (!static_or_relative(c) || collapsed(c)) continue;
            int e = c.outer_int_x_extra(v);
            int mx = no_max(c.max_width(v, 0));
            // A usable max-width stands in for the child's max content width, even when it is the
            // smaller of the two.
            if (mx == UNDEFINED_INT) mx = c.max_content_width(v);
            lmin = std::max(lmin, e + c.min_width(v, 0));
            lmax = std::max(lmax, e + pos_value(mx));
        }
    }
    const style& s = *el.style;
    if (counts_inner(s, false)) {
        element* p = el.parent.ptr();
        sizei base = p ? p->dim() : v.client_dim();
        // Borders are measured first because inner() reads its values from the layout data.
        el.measure_borders_x(v, base);
        el.measure_borders_y(v, base);
        int x = length_sum(inner(d, SIDE_LEFT), inner(d, SIDE_RIGHT));
        lmin += x;
        lmax += x;
    }
    d.min_content_width = lmin;
    // Keeps max at or above min: a minimum of 120 with a maximum of 100 yields 120 for both.
    d.max_content_width = std::max(lmin, lmax);
}

int block_stack::layout_width(view& v, element& el, int width) const {
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(el.layout);
    html::layout_data& d = *el.layout;
    const style& s = *el.style;
    d.width = width;
    int U = std::abs(el.client_rect(v).width());
    auto widen = [&] {
        // A horizontally scrolling box lays its children out in at least the minimum content
        // width: 200 available with a 320 minimum gives U = 320. It is called again after the
        // intrinsic pass, as that may have raised the minimum.
        if (scrolls(s.overflow_x)) U = std::max(U, pos_value(d.min_content_width));
    };
    widen();
    width_pass pass = start_width_pass(d, U);
    if (pass == width_pass::cached) return std::max(0, d.min_content_height);
    if (pass == width_pass::fresh || (pass == width_pass::again && (el.flags & element::KNOWN_WIDTH_ASKED))) {
        calc_intrinsic_widths(v, el);
        widen();
    }
    if (d.fctx) d.fctx->reset(v);

    // A is the width left for fitted children: U of 300 with extras of 10 and 20 leaves 270.
    int L = inner(d, SIDE_LEFT), A = length_sum(U, -(long long)L, -(long long)inner(d, SIDE_RIGHT));
    int align = style::get_h_align(s);
    int hmin = 0, hmax = 0;
    layout_data* bd = data_of(el);
    element_list kids;
    if (bd) kids = bd->children;
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (passed_over(c)) continue;
        size_v x = placement(c, ATTR_X);
        // With an explicit x, lengths resolve against the full U, not A, and the left extra is
        // added to the position afterwards.
        if (x.is_defined()) {
            sizei box{U, pos_value(d.height)};
            c.measure_borders_x(v, box);
            c.set_x_border_pos(px(v, c, x, box, false) + L);
            size_v w = get_attribute_length(c.atts, ATTR_WIDTH, size_v(), SFS_DIP);
            c.set_width(v, w.is_defined() ? px(v, c, w, box, false) : computed_width(v, c, U));
        } else {
            replace_h(v, &c, A, true, align);
            // replace_h was given only the inner width A, so its result is shifted past the left
            // extra.
            c.set_x_pos(c.layout->x + L);
        }
        if (c.is_positioned(&v)) c.check_positioned_containment(v);
        if (!static_or_relative(c)) continue;
        int e = c.outer_int_y_extra(v);
        // The container's height is not known during the width pass, so the height basis is 0.
        sizei box{U, 0};
        int mh = no_max(c.max_height(v, box));
        if (mh == UNDEFINED_INT) mh = c.max_content_height(v);
        hmin = std::max(hmin, e + c.min_height(v, box));
        hmax = std::max(hmax, e + pos_value(mh));
    }
    int V = 0;
    if (counts_inner(s, true)) {
        // Width is passed for both dimensions, so vertical extras are measured without needing a
        // height.
        el.measure_borders_y(v, {width, width});
        V = length_sum(inner(d, SIDE_TOP), inner(d, SIDE_BOTTOM));
    }
    d.min_content_height = length_sum(V, hmin);
    d.max_content_height = length_sum(V, hmax);
    return std::max(0, d.min_content_height);
}

int block_stack::layout_height(view& v, element& el, int height) const {
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(el.layout);
    reorder(v, el);
    html::layout_data& d = *el.layout;
    layout_data* bd = data_of(el);
    if (!start_height_pass(v, el, height, bd && bd->children.size())) return d.width;
    recti cr = el.client_rect(v);
    int ch = std::abs(cr.height());
    const style& s = *el.style;
    // B is the vertical counterpart of A: a height of 200 with extras of 10 and 15 leaves 175.
    int T = inner(d, SIDE_TOP), B = height - T - inner(d, SIDE_BOTTOM);
    int align = style::get_v_align(s, VALIGN_TOP);
    sizei box{std::abs(cr.width()), ch};
    element_list kids = bd->children;
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        // Out-of-flow children get no vertical placement here, although layout_width has already
        // given them a horizontal one.
        if (passed_over(c) || c.is_out_of_flow(&v)) continue;
        size_v y = placement(c, ATTR_Y);
        if (y.is_defined()) {
            c.measure_borders_y(v, box);
            c.set_y_border_pos(px(v, c, y, box, true) + T);
            size_v h = get_attribute_length(c.atts, ATTR_HEIGHT, size_v(), SFS_DIP);
            c.set_height(v, h.is_defined() ? px(v, c, h, box, true) : computed_height(v, c, box));
        } else {
            replace_v(v, &c, B, true, align, UNDEFINED_INT);
            c.set_y_pos(c.layout->y + T);
        }
    }
    return d.width;
}

element* block_stack::find_child_element(view& v, element& el, pointi p, FIND_MODE m,
                                         bool exact) const {
    reorder(v, el);
    layout_data* bd = data_of(el);
    if (!bd) return nullptr;
    element_list kids = bd->children;
    // Walks backwards so that the child highest in z-order is tried first; the first hit wins.
    for (int i = kids.size(); i-- > 0;) {
        element& c = *kids[i];
        if ((c.flags & element::DETACHED_FROM_FLOW) || c.is_floated(v) || c.is_positioned(&v))
            continue;
        // The point is made relative to the child before descending into it.
        if (element* hit = c.find_element(v, p - c.pos(v), m, exact)) return hit;
    }
    return nullptr;
}

void block_stack::draw_content(view& v, gool::graphics& g, element& el, pointi p,
                               bool clip) const {
    reorder(v, el);
    draw_content_generic(v, g, el, p, clip);
}

bool block_stack::get_content_outline(view& v, const element& el, recti& r) const {
    // The union starts from a unit box at the origin, so the outline is never empty and always
    // includes that corner: a lone child spanning 20 to 50 on both axes gives 0 to 50.
    r = recti(0, 0, 1, 1);
    if (layout_data* bd = data_of(el))
        for (const tool::handle<element>& c : bd->children) {
            recti b = c->border_box(v, element::TO_PARENT);
            // Boxes with no area are left out, otherwise their position alone could stretch the
            // outline.
            if (b.e.x <= b.s.x || b.e.y <= b.s.y) continue;
            r = {std::min(r.s.x, b.s.x), std::min(r.s.y, b.s.y), std::max(r.e.x, b.e.x),
                 std::max(r.e.y, b.e.y)};
        }
    return true;
}

} // namespace html
