// Hit testing in a block: which child is under a point, and the caret
// position nearest a point.
#include <algorithm>
#include <cmath>
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/element.h"
#include "html/layout/block.h"
#include "html/layout/layout_geometry.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;

// Found through the stacking context (positioned layers), the floats
// context (floats), the view (element windows where it placed them) or not
// at all (popups out of the flow) otherwise.
bool is_candidate(view& v, element& c) {
    return !(c.flags & element::DETACHED_FROM_FLOW) && !c.move_ctx && c.float_side(v) == 0 &&
           !c.is_positioned_layer(v) && c.is_visible(v);
}

recti moved(recti r, pointi d) { return r.offset(d); }

int64_t isqrt(int64_t n) {
    int64_t r = int64_t(std::sqrt(double(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// From the point to the segment a-b: the projection parameter is cut to
// thousandths and kept on the segment.
int64_t distance_to_segment(pointi p, pointi a, pointi b) {
    int64_t dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    int64_t t = len ? ((int64_t(p.x - a.x) * dx + int64_t(p.y - a.y) * dy) * 1000) / len : 0;
    t = std::clamp<int64_t>(t, 0, 1000);
    int64_t qx = a.x + dx * t / 1000 - p.x, qy = a.y + dy * t / 1000 - p.y;
    return isqrt(qx * qx + qy * qy);
}

// 0 inside the box (its edges included), else the distance to the nearest edge.
int64_t distance_to_box(pointi p, const recti& r) {
    if (p.x >= r.s.x && p.x <= r.e.x && p.y >= r.s.y && p.y <= r.e.y) return 0;
    pointi tl = r.s, tr{r.e.x, r.s.y}, br = r.e, bl{r.s.x, r.e.y};
    return std::min({distance_to_segment(p, tl, tr), distance_to_segment(p, tr, br),
                      distance_to_segment(p, br, bl), distance_to_segment(p, bl, tl)});
}

} // namespace

element* block::find_child_element(view& v, element& el, pointi p, FIND_MODE m, bool exact) const {
    return find_child_element_vertical(v, el, p, m, exact);
}

element* block::find_child_element_generic(view& v, element& el, pointi p, FIND_MODE m,
                                           bool exact) const {
    layout_data* bd = data_of(el);
    if (!bd) return nullptr;
    element_list& kids = bd->children;
    if (exact) {
        for (int i = kids.size(); i-- > 0;) {
            element& c = *kids[i];
            if (!is_candidate(v, c) || !is_laid_out_child(el, c)) continue;
            if (element* hit = c.find_element(v, p - c.pos(v), m, true)) return hit;
        }
        return nullptr;
    }
    element* best = nullptr;
    int64_t best_d = INT64_MAX;
    for (int i = kids.size(); i-- > 0;) {
        element& c = *kids[i];
        if (!is_candidate(v, c) || !is_laid_out_child(el, c)) continue;
        const recti r = moved(c.margin_box(v), c.pos(v));
        // The edge distances are rounded (by at most a thousandth of the
        // edge and a pixel): a box whose true distance exceeds the best by
        // more than that cannot win, and a box holding the point ends the
        // search (later children come first and win ties).
        if (best) {
            int64_t ex = std::max({int64_t(r.s.x) - p.x, int64_t(0), int64_t(p.x) - r.e.x});
            int64_t ey = std::max({int64_t(r.s.y) - p.y, int64_t(0), int64_t(p.y) - r.e.y});
            int64_t slack = (int64_t(r.e.x) - r.s.x + int64_t(r.e.y) - r.s.y) / 1000 + 2;
            int64_t reach = best_d + slack;
            if (ex > reach || ey > reach || double(ex) * ex + double(ey) * ey > double(reach) * reach) continue;
        }
        int64_t d = distance_to_box(p, r);
        if (d < best_d) {
            best_d = d;
            best = &c;
            if (d == 0) break;
        }
    }
    return best ? best->find_element(v, p - best->pos(v), m, false) : nullptr;
}

element* block::find_child_element_vertical(view& v, element& el, pointi p, FIND_MODE m,
                                            bool exact) const {
    layout_data* bd = data_of(el);
    if (!bd) return nullptr;
    if (el.flags & element::CHILD_TRANSFORMED) return find_child_element_generic(v, el, p, m, exact);
    element_list& kids = bd->children;
    // Boxes hold their top row and not their bottom one, as a child's own test does.
    auto box = [&](int i) { return moved(kids[i]->hit_box(v), kids[i]->pos(v)); };
    auto candidate = [&](int i) { return is_candidate(v, *kids[i]); };
    int lo = 0, hi = kids.size() - 1;
    while (lo <= hi && !candidate(lo)) ++lo;
    while (hi >= lo && !candidate(hi)) --hi;
    if (lo > hi) return nullptr;
    int spanning = -1;
    while (lo < hi) {
        int mid = (lo + hi) / 2, k = mid;
        while (k > lo && !candidate(k)) --k; // lo is a candidate: one is found
        recti b = box(k);
        if (b.s.y <= p.y && p.y < b.e.y) spanning = k;
        if (b.e.y <= p.y) {
            lo = k + 1;
            while (lo < hi && !candidate(lo)) ++lo;
        } else {
            hi = k;
        }
    }
    recti b = box(lo);
    if (exact) {
        if (p.x < b.s.x || p.x >= b.e.x || p.y < b.s.y || p.y >= b.e.y) return nullptr;
        return kids[lo]->find_element(v, p - kids[lo]->pos(v), m, true);
    }
    int found = lo;
    if (b.s.y <= p.y && p.y < b.e.y) {
        spanning = lo;
    } else if (spanning < 0 && p.y < b.s.y) {
        // In the gap above the child found: the child before it answers
        // when it ends nearer (a tie goes to the later one).
        int k = lo - 1;
        while (k >= 0 && !candidate(k)) --k;
        if (k >= 0 && p.y - box(k).e.y < b.s.y - p.y) found = k;
    }
    element& c = *kids[spanning >= 0 ? spanning : found];
    return c.find_element(v, p - c.pos(v), m, false);
}

bookmark block::find_text_pos(view& v, element& el, pointi p, FIND_MODE m) const {
    element* hit = el.find_element(v, p, m, false);
    for (element* e = hit; e && e != &el; e = e->layout_parent())
        if (e->is_layout_container() || e->is_text_block())
            return e->kind->find_text_pos(v, *e, p - e->rel_pos(v, &el), m);
    if (element* first = el.first_ui_element()) {
        if (p.y < moved(first->hit_box(v), first->pos(v)).s.y) {
            bookmark b = first->kind->find_text_pos(v, *first, p - first->rel_pos(v, &el), m);
            if (b.valid()) return b;
        }
    }
    if (element* last = el.last_ui_element()) {
        if (p.y > moved(last->hit_box(v), last->pos(v)).e.y) {
            bookmark b = last->kind->find_text_pos(v, *last, p - last->rel_pos(v, &el), m);
            if (b.valid()) return b;
        }
    }
    recti hb = el.hit_box(v);
    return bookmark(&el, 0, p.x >= (hb.s.x + hb.e.x) / 2);
}

} // namespace html
