// Which element lies under a point, and the display and visibility tests
// the searches and keyboard navigation ask.
#include <algorithm>
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/generated_content.h"
#include "html/dom/tag.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_class.h"
#include "html/layout/layout_data.h"
#include "html/paint/animation.h"
#include "html/view/view.h"

namespace html {

namespace {

enum : int { DISPLAY_BLOCK = 3, DISPLAY_TABLE = 6, DISPLAY_INLINE_TABLE = 7 };

bool inside(const recti& r, pointi p) { return p.x >= r.s.x && p.y >= r.s.y && p.x < r.e.x && p.y < r.e.y; }

// Inside the box r with its corners rounded by the four radii (top-left,
// top-right, bottom-right, bottom-left): outside a corner's ellipse misses.
bool inside_rounded(const recti& r, pointi p, const gool::sizei radii[4]) {
    if (!inside(r, p)) return false;
    const pointi centres[4] = {
        {r.s.x + radii[0].x, r.s.y + radii[0].y},
        {r.e.x - radii[1].x, r.s.y + radii[1].y},
        {r.e.x - radii[2].x, r.e.y - radii[2].y},
        {r.s.x + radii[3].x, r.e.y - radii[3].y},
    };
    const bool left[4] = {true, false, false, true}, top[4] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        const gool::sizei rad = radii[i];
        if (rad.x <= 0 || rad.y <= 0) continue;
        const pointi c = centres[i];
        if ((left[i] ? p.x >= c.x : p.x < c.x) || (top[i] ? p.y >= c.y : p.y < c.y)) continue;
        // Measured to the pixel's centre.
        const double dx = (p.x + 0.5 - c.x) / rad.x, dy = (p.y + 0.5 - c.y) / rad.y;
        if (dx * dx + dy * dy > 1) return false;
    }
    return true;
}

bool clips_with_rounded_corners(const element& el) {
    const html::style& s = *el.style;
    if (std::max(s.overflow_x.val(0), s.overflow_y.val(0)) != 1) return false;
    for (const size_v& r : s.border_radius)
        if (!r.is_zero()) return true;
    return false;
}

// On a scrollbar: the point (content coordinates) lies on an internal bar,
// whose box is kept from the border box's corner.
bool on_scrollbar(view& v, const element& el, pointi p) {
    const scroll_ctx& sc = el.layout->scroll;
    if (!sc.has_scrollbar()) return false;
    return sc.is_on_scrollbar(p - el.border_box(v, element::TO_SELF).s);
}

int display_of(const element& el) { return el.style->display.val(0); }

} // namespace

// ---- display and visibility

bool element::is_inline_element(view& v) {
    get_style(v);
    const int d = display_of(*this);
    return d == geometry::DISPLAY_INLINE || d == geometry::DISPLAY_INLINE_BLOCK || d == DISPLAY_INLINE_TABLE;
}

bool element::it_takes_space(view* v) const {
    const html::style& s = *style;
    return s.is_displayed() && s.visibility != html::style::VISIBILITY_NONE;
}

bool element::is_it_visible_for(view& v, FIND_MODE m) const {
    if (!is_it_visible(&v)) return false;
    if (m != FIND_INPUT) return true;
    if ((state & STATE_DISABLED) || style->pointer_events.val(0) != 0) return false;
    const element* p = parent_element();
    return !(p && p->animations && p->animations->type() == ANIMATION_BLOCKS_INPUT);
}

// ---- the point search

element* element::_find_element(view& v, pointi& p, FIND_MODE m, bool exact) {
    const recti hb = hit_box(v, TO_SELF);
    p = inverse_translate(v, p);
    if (inside(hb, p)) {
        if (!clips_with_rounded_corners(*this)) return this; // the view's hit hook takes every point
        const recti bb = border_box(v, TO_SELF);
        gool::sizei radii[4];
        style->get_rounded_corners(v, this, radii[0], radii[1], radii[2], radii[3], bb.size());
        return inside_rounded(bb, p, radii) ? this : nullptr;
    }
    if (!layout->zctx.is_empty()) {
        const pointi content = p - client_rect(v).s + offset_scroll_pos();
        if (element* hit = layout->zctx.find_element(v, content, p, this, m, true)) return hit;
    }
    if (!exact || (flags & HITS_OUTSIDE_BOX) || on_scrollbar(v, *this, p)) return this;
    return nullptr;
}

element* element::find_element(view& v, pointi p, FIND_MODE m, bool exact) {
    if (!is_it_visible_for(v, m)) return nullptr;
    check_layout(v);
    tool::handle<element> self(this);
    pointi local = p;
    if (!_find_element(v, local, m, exact)) return nullptr;
    const pointi content = local - client_rect(v).s + offset_scroll_pos();
    if (!layout->zctx.is_empty())
        if (element* hit = layout->zctx.find_element(v, content, local, this, m, true)) return hit;
    if (generated) {
        // ::after lies over ::before; positioned ones were searched with the stacking context.
        for (element* g : {generated->after.get(), generated->before.get()}) {
            if (!g || g->style->z_index.is_defined() || !inside(g->hit_box(v, TO_PARENT), content)) continue;
            if (g == generated->after.get()) return g;
            element* hit = g->kind->find_child_element(v, *g, content - g->pos(v), m, exact);
            return hit ? hit : g;
        }
    }
    // A point on the element's own bar is the element's, however the search
    // came here: the children lie under the bar.
    if (on_scrollbar(v, *this, local)) return this;
    if (layout->fctx)
        if (element* f = layout->fctx->find_element(v, content, m)) return f;
    if (element* c = kind->find_child_element(v, *this, content, m, exact)) return c;
    return this;
}

pointi element::rel_shift(view& v, const element* el) {
    if (el == this || !is_relative(&v)) return pointi();
    pointi shift = geometry::relative_offset(v, *this, dim());
    if (const element* p = parent_element()) shift += p->kind->child_shift(v, *p, el);
    return shift;
}

} // namespace html
