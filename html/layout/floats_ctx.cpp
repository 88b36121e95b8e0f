#include "html/layout/floats_ctx.h"
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/paint/element_painter.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using range = floats_ctx::range;

// The inclusive rows [r1, r2] meet a float's rows [y1, y2): the row at its
// bottom edge y2 is already free.
bool overlaps(int y1, int y2, int r1, int r2) { return std::min(y2 - 1, r2) >= std::max(y1, r1); }

// A left float's clear bit is 1, a right float's 2; right to left swaps them.
int own_clear_bit(const element& f, int side) {
    int bit = side == 1 ? CLEAR_LEFT : CLEAR_RIGHT;
    return f.style->is_right_to_left() ? CLEAR_BOTH - bit : bit;
}

} // namespace

floats_ctx::floats_ctx(view& v, element* c) : container(c) { reset(v); }

floats_ctx::~floats_ctx() {
    left.clear();
    right.clear();
}

void floats_ctx::reset(view& v) {
    x_min = 0;
    x_max = container ? pos_value(container->layout->width) : 0;
    for (auto* list : {&left, &right})
        for (const tool::handle<element>& f : *list)
            for (element* e = f->layout_parent(); e && e != container; e = e->layout_parent())
                e->layout->drop_minmax_dim();
    left.clear();
    right.clear();
    left_boxes.clear();
    right_boxes.clear();
    sides.clear();
}

bool floats_ctx::has(const element* f) const { return sides.find(f) != sides.end(); }

void floats_ctx::take_out(tool::array<tool::handle<element>>& list, placed_list& boxes, int i) {
    list.remove(i);
    boxes.remove(i);
    recompute_reach(boxes, i);
}

void floats_ctx::remove(element* f) {
    auto it = sides.find(f);
    if (it == sides.end()) return;
    auto& list = it->second == 1 ? left : right;
    auto& boxes = it->second == 1 ? left_boxes : right_boxes;
    sides.erase(it);
    // Floats are pushed again mostly right after they were placed: look from the end.
    for (int i = list.size(); i-- > 0;)
        if (list[i].get() == f) {
            take_out(list, boxes, i);
            return;
        }
}

void floats_ctx::recompute_reach(placed_list& boxes, int from) {
    int reach = from > 0 ? boxes[from - 1].reach : INT32_MIN;
    for (int i = from; i < boxes.size(); ++i) {
        reach = std::max(reach, boxes[i].y2);
        boxes[i].reach = reach;
    }
}

int floats_ctx::first_reaching(const placed_list& boxes, int y) {
    // `reach` never decreases along the list.
    int lo = 0, hi = boxes.size();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (boxes[mid].reach < y)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void floats_ctx::push_left(view& v, int y, element* f) { push(v, y, f, 1); }

void floats_ctx::push_right(view& v, int y, element* f) { push(v, y, f, 2); }

void floats_ctx::push(view& v, int y, element* f, int side) {
    if (!f) return;
    remove(f);
    if (f->takes_no_space()) return;
    const layout_data& d = *f->layout;
    gool::geom::rect_t<int> mb = f->margin_box(v);
    // Negative margins may make the margin box narrower than the float, or
    // give it no width at all: then it needs no room beside earlier floats
    // (two columns: a full-width float, then a float whose margin-left of
    // -100% takes it back to the start of the line).
    int w = length_sum(mb.e.x, -(long long)mb.s.x), h = mb.height();
    auto& own = side == 1 ? left : right;
    auto& own_boxes = side == 1 ? left_boxes : right_boxes;
    if ((f->style->clear.val(0) & own_clear_bit(*f, side)) && own_boxes.size())
        y = std::max(y, own_boxes.last().reach);
    // Floats never go above earlier ones, which keeps both lists ordered by top.
    if (left_boxes.size()) y = std::max(y, left_boxes.last().y1);
    if (right_boxes.size()) y = std::max(y, right_boxes.last().y1);
    element* e = f->layout_parent();
    if (!e) e = f->parent.ptr();
    range span = get_space_at(v, {y, length_sum(y, h, -1)}, e);
    if (std::max(0, length_sum(span.e, -(long long)span.s)) < room_along_line(mb)) {
        y = find_free_space(v, {y, length_sum(y, h, -1)}, w, e);
        span = get_space_at(v, {y, length_sum(y, h, -1)}, e);
    }
    int x = side == 1 ? span.s : length_sum(span.e, -(long long)w);
    own.push(tool::handle<element>(f));
    own_boxes.push(placed{x, y, length_sum(x, w), length_sum(y, h), 0});
    recompute_reach(own_boxes, own_boxes.size() - 1);
    sides[f] = side;
    f->set_pos({length_sum(x, outer_extra(d, SIDE_LEFT)), length_sum(y, outer_extra(d, SIDE_TOP))});
}

range floats_ctx::get_space_at(view& v, range rows, element* el) {
    int x1 = x_min, x2 = x_max;
    for (element* e = el; e && e != container; e = e->parent.ptr()) {
        if (e->style->display.val(0) == 1) continue; // inline boxes do not narrow the span
        int ex = e->rel_pos(v, container).x;
        x1 = std::max(x1, ex);
        x2 = std::min(x2, ex + pos_value(e->layout->width));
    }
    x2 = std::max(x2, x1);
    for (int i = first_reaching(left_boxes, rows.s); i < left_boxes.size(); ++i) {
        const placed& b = left_boxes[i];
        if (b.y1 > rows.e) break; // ordered by top: none further down meets the rows
        if (overlaps(b.y1, b.y2, rows.s, rows.e)) x1 = std::max(x1, b.x2);
    }
    for (int i = first_reaching(right_boxes, rows.s); i < right_boxes.size(); ++i) {
        const placed& b = right_boxes[i];
        if (b.y1 > rows.e) break;
        if (overlaps(b.y1, b.y2, rows.s, rows.e)) x2 = std::min(x2, b.x1);
    }
    return {x1, x2};
}

int floats_ctx::find_free_space(view& v, range rows, int width, element* el) {
    if (is_empty()) return rows.s;
    // Candidates are the float edges below the first row (a bottom edge is
    // the first free row under its float); a float that ends above it cannot
    // hold anything up.
    tool::array<int> edges;
    int lowest = INT32_MIN;
    for (const placed_list* boxes : {&left_boxes, &right_boxes}) {
        if (boxes->size()) lowest = std::max(lowest, boxes->last().reach);
        for (int i = first_reaching(*boxes, length_sum(rows.s, 1)); i < boxes->size(); ++i) {
            const placed& b = (*boxes)[i];
            if (b.y2 > rows.s) edges.push(b.y2);
            if (b.y1 > rows.s) edges.push(b.y1);
        }
    }
    std::sort(edges.begin(), edges.end());
    int h = std::max(0, length_sum(rows.e, -(long long)rows.s));
    for (int c : edges) {
        range span = get_space_at(v, {c, length_sum(c, h)}, el);
        if ((span.s == x_min && span.e == x_max) || length_sum(span.e, -(long long)span.s) >= width) return c;
    }
    // No row between the floats has room: below every float the whole
    // extent is free, so a float placed there overlaps none.
    return std::max(rows.s, lowest);
}

int floats_ctx::get_next_y(view& v, int y, int sides_bits) {
    for (int side : {1, 2}) {
        if (!(sides_bits & side)) continue;
        const placed_list& boxes = side == 1 ? left_boxes : right_boxes;
        // Floats before the first one reaching below y cannot span it, and y only grows.
        for (int i = first_reaching(boxes, y + 1); i < boxes.size(); ++i)
            if (boxes[i].y1 <= y && y < boxes[i].y2) y = boxes[i].y2;
    }
    return y;
}

int floats_ctx::get_max_y(view& v, element* el, clear_e clear) {
    if (is_empty()) return 0;
    int b = 0;
    if ((clear & CLEAR_LEFT) && left_boxes.size()) b = std::max(b, left_boxes.last().reach);
    if ((clear & CLEAR_RIGHT) && right_boxes.size()) b = std::max(b, right_boxes.last().reach);
    return b - (el ? el->rel_pos(v, container).y : 0);
}

int floats_ctx::get_min_width(view& v) {
    int m = 0;
    for (auto* list : {&left, &right})
        for (const tool::handle<element>& f : *list)
            m = std::max(m, f->min_width(v, 0) + f->outer_int_x_extra(v));
    return m;
}

int floats_ctx::get_max_width(view& v) {
    int m = 0;
    for (auto* list : {&left, &right})
        for (const tool::handle<element>& f : *list) {
            int mx = f->max_width(v, 0); // none counts 0
            m = std::max(m, (mx == UNDEFINED_INT ? 0 : mx) + f->outer_int_x_extra(v));
        }
    return m;
}

void floats_ctx::draw(view& v, gool::graphics& g, pointi p) {
    for (int side : {1, 2}) {
        auto& list = side == 1 ? left : right;
        auto& boxes = side == 1 ? left_boxes : right_boxes;
        for (int i = 0; i < list.size();) {
            element* f = list[i].get();
            if (!f->doc()) {
                sides.erase(f);
                take_out(list, boxes, i);
                continue;
            }
            ++i;
            // A relative float without a z-index is painted here, moved by
            // its offset (pos() holds it); a stacking context paints the rest.
            if (f->is_positioned_layer(v) || f->takes_no_space()) continue;
            pointi at = p + f->pos(v);
            painter().draw(v, g, *f, at, true);
            painter().draw_outline(v, g, *f, at);
        }
    }
}

element* floats_ctx::find_element(view& v, pointi p, FIND_MODE m) {
    for (auto* list : {&left, &right})
        for (const tool::handle<element>& f : *list)
            if (element* hit = f->find_element(v, p - f->pos(v), m, true)) return hit;
    return nullptr;
}

gool::geom::range_t<int> x_outer_range(view& v, element* el, element* relative_to) {
    const layout_data& d = *el->layout;
    int x = relative_to ? el->rel_pos(v, relative_to).x : el->pos(v).x;
    return {x - outer_extra(d, SIDE_LEFT), x + pos_value(d.width) + outer_extra(d, SIDE_RIGHT)};
}

gool::geom::range_t<int> y_outer_range(view& v, element* el, element* relative_to) {
    const layout_data& d = *el->layout;
    int y = relative_to ? el->rel_pos(v, relative_to).y : el->pos(v).y;
    return {y - outer_extra(d, SIDE_TOP), y + pos_value(d.height) + outer_extra(d, SIDE_BOTTOM)};
}

} // namespace html
