// The boxes of inline spans: a span with margins, borders or paddings at
// its sides puts them before its first character and after its last, and
// paints its background and border around its text on each line. Most
// flows have none and keep empty arrays.
#include <algorithm>
#include <cmath>
#include "gool/font.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/text_flow.h"

namespace html::tflow {

inline_box::inline_box() = default;
inline_box::inline_box(const inline_box&) = default;
inline_box& inline_box::operator=(const inline_box&) = default;
inline_box::~inline_box() = default;

namespace {

// Deeper nesting than this counts from its outer spans only.
constexpr int max_span_depth = 64;

// A side length in pixels; unset, flexible and keyword lengths are 0.
float span_side(view& v, element& e, const size_v& len, int base) {
    if (len.is_zero() || len.is_flex() || len.units() == size_v::KEYWORD) return 0;
    // The base stands for both dimensions, so a percentage on a top or bottom side is also taken
    // of the flow's width.
    return pixels(v, &e, len, {base, base}).width_f();
}

// True when a colour, image or gradient is set and at least one corner is rounded. A square
// background alone does not give a span a box.
bool has_round_background(const style& s) {
    bool painted = (!s.background_color.is_undefined() && !s.background_color.is_inherit()) ||
                   !s.background.image.is_null() || s.background_gradient.is_defined();
    if (!painted) return false;
    for (int corner = 0; corner < 4; ++corner) {
        // The radii lie in pairs, corner 2 at indexes 4 and 5. A corner with one of its two radii
        // unset or zero does not count as rounded.
        const size_v &rx = s.border_radius[2 * corner], &ry = s.border_radius[2 * corner + 1];
        if (rx.is_defined() && rx.number() != 0 && ry.is_defined() && ry.number() != 0) return true;
    }
    return false;
}

// The span's box when it has one: its side widths resolved against the
// flow's content width.
bool span_box(view& v, element& e, int base, inline_box& b) {
    const style* s = e.style.get();
    if (!s) return false;
    float margin[4];
    bool any = false;
    for (int side = 0; side < 4; ++side) {
        margin[side] = span_side(v, e, s->margin[side], base);
        b.border[side] = span_side(v, e, s->border_width_value(side), base);
        b.padding[side] = span_side(v, e, s->padding[side], base);
        // A top or bottom margin does not count here, so a span with nothing else gets no box.
        // Negative side margins do count.
        any = any || b.border[side] != 0 || b.padding[side] != 0 ||
              ((side == SIDE_LEFT || side == SIDE_RIGHT) && margin[side] != 0);
    }
    if (!any && !has_round_background(*s)) return false;
    // Start and end follow the span's own direction, not the flow's. Subtracting the start from
    // the sum of the two constants leaves the opposite side.
    int start = s->is_right_to_left() ? SIDE_RIGHT : SIDE_LEFT, end = SIDE_LEFT + SIDE_RIGHT - start;
    b.element = &e;
    b.start_margin = margin[start];
    b.end_margin = margin[end];
    // The edge is the whole width put before the first character: margin 2, border 1 and padding 5
    // give 8.
    b.start_edge = margin[start] + b.border[start] + b.padding[start];
    b.end_edge = margin[end] + b.border[end] + b.padding[end];
    return true;
}

// The element a run's characters belong to as text: a placeholder's inline
// block stands in its parent's text.
element* text_parent(view& v, const text_run& r) {
    element* e = r.get_element();
    if (e && r.node->is_element() && !is_inline_span_element(*e)) e = e->ui_parent(v);
    return e;
}

} // namespace

// Walks the runs in order with a stack of the spans open around each one. A box is created at the
// first run inside its span, so an outer box has a lower index than the boxes within it;
// find_node_at relies on this when it takes the highest index as the innermost. inline_set is
// filled only at the end and stays null when no span has a box.
void text_flow::find_inline_boxes(view& v, element& el) {
    inline_set.reset();
    int base = pos_value(width);
    std::unique_ptr<inline_box_set> set;
    // The spans around the previous run, outer first, each with its box or -1.
    struct open_span {
        element* e;
        int32_t box;
    };
    open_span open[max_span_depth];
    int depth = 0;
    element* chain[max_span_depth];
    for (int i = 0; i < runs.size(); ++i) {
        const text_run& r = runs[i];
        int n = 0;
        for (element* e = text_parent(v, r); e && e != &el && is_inline_span_element(*e); e = e->ui_parent(v)) {
            // The chain is gathered from the inside out, so dropping entry 0 drops the innermost
            // span and makes room for the next outer one.
            if (n == max_span_depth) { // the outer ones stay
                std::copy(chain + 1, chain + n, chain);
                --n;
            }
            chain[n++] = e;
        }
        std::reverse(chain, chain + n);
        // Spans shared with the previous run stay open and the others are closed. After a run
        // inside A and B, a run inside A and C gives 1: B is dropped and C is opened.
        int same = 0;
        while (same < depth && same < n && open[same].e == chain[same]) ++same;
        depth = same;
        for (int k = same; k < n; ++k) {
            // The nearest enclosing span that has a box; spans without one are on the stack with
            // -1 and are passed over.
            int32_t parent = -1;
            for (int j = depth; j-- > 0;)
                if (open[j].box >= 0) {
                    parent = open[j].box;
                    break;
                }
            inline_box b;
            int32_t index = -1;
            if (span_box(v, *chain[k], base, b)) {
                // The set is made at the first box, with an entry for every run at once, so the
                // runs already passed read -1.
                if (!set) {
                    set.reset(new inline_box_set());
                    set->run_boxes.size(runs.size());
                    for (int32_t& rb : set->run_boxes) rb = -1;
                }
                b.start = r.start;
                b.parent = parent;
                index = int32_t(set->boxes.size());
                set->boxes.push(std::move(b));
            }
            open[depth++] = {chain[k], index};
        }
        if (!set) continue;
        int32_t innermost = -1;
        for (int j = 0; j < depth; ++j)
            if (open[j].box >= 0) {
                // Each open box is stretched to the end of this run, so its end is final only
                // after the last run inside it.
                set->boxes[open[j].box].end = r.end();
                innermost = open[j].box;
            }
        set->run_boxes[i] = innermost;
    }
    if (!set) return;
    // Where each box starts and ends, merged by position.
    tool::array<inline_edge>& edges = set->edges;
    for (const inline_box& b : set->boxes) {
        // The width at the start counts as opening and the width at the end as closing;
        // edges_between treats the two differently at its limits.
        edges.push({b.start, 0, b.start_edge});
        edges.push({b.end, b.end_edge, 0});
    }
    std::sort(edges.begin(), edges.end(), [](const inline_edge& a, const inline_edge& b) { return a.pos < b.pos; });
    int kept = 0;
    for (const inline_edge& e : edges) {
        // Edges at one position are added up in place: a span closing at 12 with 3 and another
        // opening there with 4 leave one entry, close 3 and open 4. This needs the sort above, but
        // not any order among equal positions.
        if (kept && edges[kept - 1].pos == e.pos) {
            edges[kept - 1].close += e.close;
            edges[kept - 1].open += e.open;
        } else
            edges[kept++] = e;
    }
    edges.size(kept);
    trim_room(set->boxes);
    trim_room(edges);
    inline_set = std::move(set);
}

// The width that span sides add between two text positions. An opening side counts at a but not at
// b, a closing side at b but not at a, so adjoining ranges neither miss a side nor count it twice.
// For a span from 5 to 9, the range 0 to 5 holds neither side and 5 to 9 holds both. The binary
// search needs the edges sorted by position.
float text_flow::edges_between(uint32_t a, uint32_t b) const {
    if (!inline_set || b < a) return 0;
    const tool::array<inline_edge>& edges = inline_set->edges;
    const inline_edge* first = std::lower_bound(edges.begin(), edges.end(), a,
                                                [](const inline_edge& e, uint32_t pos) { return e.pos < pos; });
    float w = 0;
    for (const inline_edge* e = first; e != edges.end() && e->pos <= b; ++e) {
        if (e->pos < b) w += e->open;
        if (e->pos > a) w += e->close;
    }
    return w;
}

namespace {

uint8_t valign_code(const style& st) {
    int k = st.vertical_align.is_defined() ? st.vertical_align.raw() : 0;
    // The range is checked before the narrowing to eight bits, which would turn 258 into 2.
    return uint8_t(k >= 0 && k <= 9 ? k : 0);
}

int whole(float px) { return saturated_length(std::round(px)); }

} // namespace

// The distance from the top of the line down to the baseline of text in font f.
float baseline_offset(view& v, element& el, uint8_t valign, element* owner, const gool::font& f,
                      const line_info& line) {
    switch (valign) {
    case VA_AUTO: case VA_SUB: case VA_SUPER: case VA_BASELINE:
        // Text directly in the flow's element, or without an owner, sits on the line's baseline
        // unshifted.
        return float(line.baseline) + (owner && owner != &el ? float(owner->get_baseline_shift(v, &el)) : 0.f);
    case VA_TOP: case VA_TEXT_TOP:
        return float(f.ascent);
    case VA_MIDDLE:
        return float(f.ascent) + float(line.height - f.ascent - f.descent) / 2;
    case VA_BOTTOM: case VA_TEXT_BOTTOM:
        return float(line.height - f.descent);
    default:
        return 0;
    }
}

// The border box of a span on one line. Its height comes from the font, paddings and borders, not
// from the line's height. The caller must make sure that inline_set exists; a span without a style
// or font, or a line index past the end, gives an empty box.
gool::geom::rect_t<int> text_flow::fragment_box(view& v, element& el, const inline_fragment& fr) const {
    const inline_box& b = inline_set->boxes[int(fr.box)];
    element* e = b.element.get();
    gool::font* f = e && e->style ? v.get_font(e->style.get()) : nullptr;
    if (!f || int(fr.line) >= lines.size()) return {};
    const line_info& line = lines[int(fr.line)];
    int base = whole(float(line.y) + baseline_offset(v, el, valign_code(*e->style), e, *f, line));
    return {whole(fr.left), length_sum(base, -f->ascent, -whole(b.padding[SIDE_TOP]), -whole(b.border[SIDE_TOP])),
            whole(fr.right), length_sum(base, f->descent, whole(b.padding[SIDE_BOTTOM]), whole(b.border[SIDE_BOTTOM]))};
}

bool text_flow::inline_border_box(view& v, element& el, const element& span, gool::geom::rect_t<int>& out) const {
    if (!inline_set) return false;
    bool found = false;
    gool::geom::rect_t<int> r;
    for (const inline_fragment& fr : inline_set->fragments) {
        if (inline_set->boxes[int(fr.box)].element.get() != &span) continue;
        gool::geom::rect_t<int> piece = fragment_box(v, el, fr);
        // The first piece is copied rather than united, so the initial rectangle does not take
        // part.
        if (found) r |= piece;
        else r = piece;
        found = true;
    }
    if (found) out = r;
    return found;
}

} // namespace html::tflow
