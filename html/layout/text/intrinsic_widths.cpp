// The min-content and max-content widths of a flow, and flexible inline
// blocks sharing the free width of their line.
#include <algorithm>
#include <cmath>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/spring_list.h"
#include "html/layout/text/text_flow.h"

namespace html::tflow {

void text_flow::calc_min_max(view& v, element& el, int& min_width, int& max_width) {
    calc_min_max(v, el, 0, uint32_t(chars.size()), min_width, max_width);
}

// Walks the text brick by brick. c is the width of the current line, t its trailing spaces, m the
// widest line closed by a mandatory break and widest the widest single brick. Despite its name, n
// is an end position, not a count.
void text_flow::calc_min_max(view& v, element& el, uint32_t from_pos, uint32_t n, int& min_width, int& max_width) {
    min_width = max_width = 0;
    if (runs.is_empty() || from_pos >= n) return;
    const style* s = el.style.get();
    int ws = s && s->white_space.is_defined() ? s->white_space.raw() : 0;
    bool lines_only = ws == 1 || ws == 2; // nowrap and pre end lines only at mandatory breaks
    bool any_break = s && ((s->word_wrap.is_defined() && s->word_wrap.raw() == 1) ||
                           (s->word_break.is_defined() && s->word_break.raw() == 2));
    // The tab state belongs to the flow, so whatever an earlier walk left there is cleared first.
    tab_column = {};
    cluster_position_t line_start, from, to;
    set_cluster_position(line_start, from_pos);
    from = line_start;
    float c = 0, m = 0, t = 0, widest = 0;
    while (from.pos < n) {
        element* e = nullptr;
        float b = 0, trailing = 0;
        bool mandatory = false;
        if (!advance_cluster_position_next_brick(v, el, line_start, from, to, e, b, trailing, mandatory, 10000.f))
            break;
        c += b + trailing;
        if (lines_only) {
            if (mandatory) m = std::max(m, c), c = 0;
        } else {
            // Trailing spaces are those after the last visible brick: a line
            // feed or a <br> after them (no width) keeps them trailing.
            t = b > 0 ? trailing : t + trailing;
            // Trailing spaces do not widen a line: bricks of 30 and 20, each followed by a space
            // of 4, make c 58 and t 4, so the line counts as 54.
            if (mandatory) m = std::max(m, c - t), c = t = 0;
            widest = std::max(widest, e ? float(e->min_width(v, pos_value(width))) : b);
        }
        // Tab columns start again on every line.
        if (mandatory) line_start = to;
        // A brick that does not move the position forward would repeat for ever.
        if (to.pos <= from.pos) break;
        from = to;
    }
    if (lines_only) {
        // Without soft breaks the text cannot get narrower, so both widths are the longest line,
        // here with its trailing spaces.
        min_width = max_width = saturated_length(std::ceil(std::max(c, m)));
        return;
    }
    max_width = saturated_length(std::ceil(std::max(c - t, m)));
    // With any_break set, the widest brick no longer matters and the minimum is a flat 10.
    min_width = any_break ? 10 : saturated_length(std::ceil(widest));
}

// Each block gets seven springs from left to right: margin, border, padding, width, padding,
// border, margin. The second loop reads the values back by a running index, so both loops must
// keep the same order and count.
void text_flow::flex_children(view& v, element& el, int left, int right, const cluster_position_t& start,
                              const cluster_position_t& end, inline_el_list& flexible, float& line_width) {
    int free = length_sum(right, -(long long)left, -(long long)saturated_length(line_width));
    int base = pos_value(width);
    spring_list springs(flexible.size() * 7);
    for (inline_el_pos& p : flexible) {
        element& e = *p.element;
        const style& s = *e.style;
        auto push = [&](const size_v& len) { springs.push_spring(len.pixels_n_spring_w(v, &e, base)); };
        push(s.margin[SIDE_LEFT]);
        push(s.border_width_value(SIDE_LEFT));
        push(s.padding[SIDE_LEFT]);
        int mn = e.min_width(v, base), mx = e.max_width(v, base);
        // A fixed width gets weight 0 and a flexible one its own number. With only a minimum width
        // set the weight is also 0; with neither, the block may grow to its maximum, or to its
        // content's width where it has none.
        if (s.width.is_defined())
            springs.push(mn, mx, s.width.is_flex() ? std::max(0, s.width.number()) : 0);
        else if (s.min_width.is_defined())
            springs.push(mn, mx, 0);
        else
            springs.push(mn, mx == UNDEFINED_INT ? e.max_content_width(v) : mx, 1000);
        push(s.padding[SIDE_RIGHT]);
        push(s.border_width_value(SIDE_RIGHT));
        push(s.margin[SIDE_RIGHT]);
        // The line width already includes this block, so its share is given back: 500 of room with
        // 460 used, 100 of it by the block, leaves 140 to distribute.
        free = length_sum(free, e.margin_box(v).width()); // the block's whole current share
    }
    springs.distribute(free, true);
    int i = 0;
    for (inline_el_pos& p : flexible) {
        element& e = *p.element;
        // Read before the layout changes, so that line_width moves by the difference only: a block
        // going from 100 to 140 adds 40.
        int before = e.margin_box(v).width();
        int val[7];
        for (int& x : val) x = springs.value(i++);
        long long sum = 0;
        for (int x : val) sum += x;
        used_advance_ref(p.glyph) = float(sum);
        line_width += float(sum - before);
        if (e.layout.get() == layout_data::null_data()) continue; // nothing to store the box in
        layout_data& d = *e.layout;
        d.margin[SIDE_LEFT] = val[0];
        // The border fields take 16 bits, so the value is clamped before the cast. The whole side
        // goes into the outer part and the inner part is zeroed.
        d.border_outer[SIDE_LEFT] = int16_t(std::clamp(val[1], 0, 32767));
        d.border_inner[SIDE_LEFT] = 0;
        d.padding_outer[SIDE_LEFT] = val[2];
        d.padding_inner[SIDE_LEFT] = 0;
        d.padding_outer[SIDE_RIGHT] = val[4];
        d.padding_inner[SIDE_RIGHT] = 0;
        d.border_outer[SIDE_RIGHT] = int16_t(std::clamp(val[5], 0, 32767));
        d.border_inner[SIDE_RIGHT] = 0;
        d.margin[SIDE_RIGHT] = val[6];
        e.set_width(v, val[3]);
    }
}

} // namespace html::tflow
