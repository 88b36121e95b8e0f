// Line boxes: one broken line becomes glyph runs in visual order, a line
// record with its height and baseline, and placed inline blocks.
#include <algorithm>
#include <cmath>
#include "gool/font.h"
#include "html/css/keyword_tables.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_setup.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/inline_box.h"
#include "html/layout/text/text_flow.h"
#include "html/layout/used_size.h"
#include "html/view/view.h"

namespace html::tflow {

namespace {

int valign_of(const style* s) {
    int k = s && s->vertical_align.is_defined() ? s->vertical_align.raw() : 0;
    return k >= VA_TOP && k <= VA_TEXT_MIDDLE ? k : VA_BASELINE;
}

// Display codes that keep an inline block's own vertical-align.
bool keeps_valign(const style* s) {
    if (!s || !s->is_displayed()) return false;
    switch (s->display.raw()) {
    case display_code::INLINE:
    case display_code::INLINE_BLOCK:
    case display_code::CONTENTS:
    case display_code::INLINE_TABLE: return true;
    default: return false;
    }
}

bool has_vertical_flex(const style& s) {
    if (s.height.is_flex()) return true;
    for (int side : {SIDE_TOP, SIDE_BOTTOM})
        if (s.margin[side].is_flex() || s.border_width[side].is_flex() || s.padding[side].is_flex()) return true;
    return false;
}

// The ascent and descent of a style's font with its line-height applied.
void line_metrics(view& v, element* el, const style* s, int& a, int& d) {
    gool::font* f = s ? v.get_font(const_cast<style*>(s)) : nullptr;
    a = f ? f->ascent : 0;
    d = f ? f->descent : 0;
    if (!f || !s) return;
    const size_v& lh = s->line_height;
    if (lh.is_undefined() || lh.is_inherit() || lh.is_keyword(5) || lh.is_auto()) return;
    if (lh.units() == size_v::NUMBER) {
        // A plain number m of the font size (m in 1/100000): the extra over
        // the reference height is split in half.
        double m = std::max(0.0, double(lh.number()) * 100.0);
        double half = (m / 100000.0 * f->size - f->ref_height) * 0.5;
        a = int(f->ref_height + half);
        d = int(half);
        return;
    }
    // A percentage (a bare number is read as one: 1.5 is 150%) is of the
    // font size, as em lengths are: 200% of 14px is 28px whatever the
    // font's own box. The font box only places the extra space.
    int box = a + d;
    int size = int(std::lround(f->size));
    int h = lh.is_percent() ? int(double(lh.number()) * f->size / 100000.0)
                            : int(pixels(v, el, lh, {size, size}).height_f());
    a = (h - box) / 2 + a; // the odd pixel goes below
    d = h - a;
}

} // namespace

namespace {

// The sides of the inline boxes around the runs of one line, placed as the
// pen passes: a box's start side before its first run and its end side
// after its last (the other way round in a right-to-left run), and its
// pieces on the line gathered as fragments. Nothing for a flow without
// boxes.
class inline_sides {
public:
    inline_sides(text_flow& f, uint32_t line) : f(f), line(line) {}

    // Before a run whose characters on the line are [from, to): moves the
    // pen past the sides that stand before it.
    void enter(int run, uint32_t from, uint32_t to, float& pen) {
        depth = 0;
        if (!f.inline_set) return;
        const text_run& r = f.runs[run];
        rtl = (r.level() & 1) != 0;
        for (int32_t b = f.box_of_run(run); b >= 0 && depth < max_depth; b = f.inline_set->boxes[b].parent)
            chain[depth++] = b;
        std::reverse(chain, chain + depth);
        // The boxes that start (end) here are the inner ones of the chain.
        opening = closing = depth;
        while (opening > 0 && from == r.start && f.inline_set->boxes[chain[opening - 1]].start == from) --opening;
        while (closing > 0 && to == r.end() && f.inline_set->boxes[chain[closing - 1]].end == to) --closing;
        for (int j = 0; j < depth; ++j) left[j] = pen;
        if (!rtl)
            for (int j = opening; j < depth; ++j) {
                const inline_box& b = f.inline_set->boxes[chain[j]];
                left[j] = pen + b.start_margin;
                pen += b.start_edge;
            }
        else
            for (int j = closing; j < depth; ++j) {
                const inline_box& b = f.inline_set->boxes[chain[j]];
                left[j] = pen + b.end_margin;
                pen += b.end_edge;
            }
    }

    // After the run: moves the pen past the sides that stand after it and
    // adds the run's part to each box's fragment.
    void leave(float& pen) {
        if (!depth) {
            previous = 0;
            return;
        }
        float right[max_depth];
        int far = rtl ? opening : closing;
        for (int j = depth; j-- > far;) {
            const inline_box& b = f.inline_set->boxes[chain[j]];
            float edge = rtl ? b.start_edge : b.end_edge, margin = rtl ? b.start_margin : b.end_margin;
            pen += edge - margin;
            right[j] = pen;
            pen += margin;
        }
        for (int j = 0; j < far; ++j) right[j] = pen;
        int near = rtl ? closing : opening;
        int next_previous = 0;
        piece pieces[max_depth];
        for (int j = 0; j < depth; ++j) {
            int32_t box = chain[j];
            int32_t frag = -1;
            for (int k = 0; k < previous; ++k)
                if (last[k].box == box) frag = last[k].fragment;
            if (frag < 0) {
                inline_fragment nf;
                nf.box = uint32_t(box);
                nf.line = line;
                nf.left = left[j];
                frag = int32_t(f.inline_set->fragments.size());
                f.inline_set->fragments.push(nf);
            }
            inline_fragment& fr = f.inline_set->fragments[frag];
            fr.right = right[j];
            if (j >= near) fr.left_side = true;
            if (j >= far) fr.right_side = true;
            pieces[next_previous++] = {box, frag};
        }
        std::copy(pieces, pieces + next_previous, last);
        previous = next_previous;
    }

private:
    static constexpr int max_depth = 64;
    struct piece {
        int32_t box, fragment;
    };
    text_flow& f;
    uint32_t line;
    bool rtl = false;
    int depth = 0, opening = 0, closing = 0;
    int32_t chain[max_depth];
    float left[max_depth];
    // The boxes of the run before in visual order and their fragments: a
    // box that goes on grows its fragment.
    piece last[max_depth];
    int previous = 0;
};

} // namespace

// The run holding the position before `pos` (pos > 0), searched from `c`.
static int run_before(const text_flow& f, cluster_position_t c, uint32_t pos) {
    f.set_cluster_position(c, pos - 1);
    return c.run;
}

bool text_flow::setup_line(view& v, element& el, bool trim, int y, int left, int right, float line_width,
                           inline_el_list& flexible, const cluster_position_t& start, const cluster_position_t& end,
                           int& line_height) {
    uint32_t line_index = uint32_t(lines.size());
    uint32_t n = uint32_t(chars.size());
    const style* es = el.style.get();

    int first_run = start.run, last_run = end.pos > start.pos ? run_before(*this, start, end.pos) : first_run - 1;
    uint32_t trimmed = end.pos;
    if (trim && !(n && chars[int(n - 1)] == 0x2009))
        while (trimmed > start.pos && is_breakable_space(trimmed - 1)) --trimmed;
    cluster_position_t trimmed_at = start;
    set_cluster_position(trimmed_at, trimmed);

    if (!flexible.is_empty()) flex_children(v, el, left, right, start, end, flexible, line_width);

    unsigned align = es ? used_text_align(*es) : ALIGN_LEFT;
    float pen = float(left);
    switch (align) {
    case ALIGN_CENTER: pen = float(left) + (float(right - left + 1) - line_width) * 0.5f; break;
    case ALIGN_RIGHT: pen = float(right) - line_width; break;
    case ALIGN_JUSTIFY:
        if (end.pos < n) produce_justified_advances(v, el, float(left), float(right), start, trimmed_at);
        else if (es && es->direction.is_defined() && es->direction.raw() == 1) pen = float(right) - line_width;
        break;
    default: break;
    }

    int A = -1000, D = -1000, H = 0;
    bool has_top = false, has_middle = false, has_bottom = false;
    int first_glyph_run = -1, last_glyph_run = -1, inline_blocks = 0;
    // A line of one run (most lines) needs no ordering buffer.
    uint32_t single = uint32_t(first_run);
    tool::slice<uint32_t> order;
    if (last_run == first_run) {
        order = tool::slice<uint32_t>(&single, 1);
    } else if (last_run > first_run) {
        produce_bidi_ordering(uint32_t(first_run), uint32_t(last_run - first_run + 1), run_order);
        order = run_order.items();
    }

    const style* prev_style = nullptr;
    const gool::font* prev_font = nullptr;
    int a = 0, d = 0;
    auto raise = [&](int kind, int ra, int rd, int height, int shift, bool own) {
        switch (kind) {
        case VA_TOP:
        case VA_TEXT_TOP: has_top = true, H = std::max(H, height); break;
        case VA_MIDDLE: has_middle = true, H = std::max(H, height); break;
        case VA_BOTTOM:
        case VA_TEXT_BOTTOM: has_bottom = true, H = std::max(H, height); break;
        default:
            A = std::max(A, own ? ra : ra - shift);
            D = std::max(D, own ? rd : rd + shift);
        }
    };
    inline_sides sides(*this, line_index);
    for (uint32_t ri : order) {
        text_run& r = runs[int(ri)];
        element* re = r.get_element();
        if (!re) break;
        float run_width = 0;
        uint32_t g0 = r.glyph_start, g1 = r.glyph_start + r.glyph_count;
        int kind = VA_BASELINE;
        bool placeholder = is_placeholder(r) && r.node->is_element() && !is_inline_span_element(*re);
        if (placeholder && re->is_out_of_flow(&v)) {
            // Its static place: its margin box starts at the pen on the
            // line's top, so its margins move it as they would in flow.
            const gool::geom::size_t<int> base{pos_value(this->width), 0};
            re->measure_borders_x(v, base);
            re->measure_borders_y(v, base);
            gool::geom::point_t<int> at{saturated_length(pen), y};
            re->set_margin_pos(at);
            continue;
        }
        if (placeholder && re->is_floated(v)) continue;
        sides.enter(int(ri), std::max(r.start, start.pos), std::min(r.end(), end.pos), pen);
        bool glyphs_here = true;
        if (placeholder) {
            int ba = 0, bd = 0, bh = 0;
            re->get_inline_block_metrics(v, ba, bd, bh);
            const style* bs = re->style.get();
            kind = !bs || has_vertical_flex(*bs) || !keeps_valign(bs) || re->is_not_rendered(&v) ? VA_MIDDLE
                                                                                                : valign_of(bs);
            if (kind == VA_SUB || kind == VA_SUPER) raise(kind, ba, bd, bh, re->get_baseline_shift(v, &el), false);
            else if (kind == VA_BASELINE) A = std::max(A, ba), D = std::max(D, bd);
            else if (kind == VA_TEXT_MIDDLE) H = std::max(H, bh);
            else raise(kind, ba, bd, bh, 0, true);
            gool::geom::point_t<int> at{saturated_length(pen), 0};
            re->set_margin_pos(at);
            run_width = float(room_along_line(re->margin_box(v)));
            used_advance_ref(r.glyph_start) = run_width;
            g1 = g0 + 1;
            ++inline_blocks;
        } else {
            const style* st = r.get_style(v);
            const gool::font* uf = r.get_used_font(v);
            if (!(st == prev_style && uf == prev_font)) {
                line_metrics(v, re, st, a, d);
                if (re != &el) kind = valign_of(st);
            }
            prev_style = st, prev_font = uf;
            if (r.start < start.pos) g0 = get_cluster_glyph_start(start);
            if (trimmed < r.end()) g1 = trimmed <= r.start ? g0 : std::max(g0, get_cluster_glyph_start(trimmed_at));
            bool lone_cr = r.length == 1 && chars[int(r.start)] == 0x0D;
            glyphs_here = g1 > g0 || lone_cr;
            if (glyphs_here) {
                g1 = std::max(g0, g1);
                int shift = re == &el ? 0 : re->get_baseline_shift(v, &el);
                raise(kind, a, d, a + d, shift, re == &el);
                run_width = get_cluster_range_width(g0, g1, used_advance_values());
            }
        }
        if (glyphs_here) {
            float x = (r.level() & 1) ? pen + run_width : pen;
            int gi = set_glyph_run(x, uint8_t(kind), g0, g1 - g0, r.node.get(), r.mark ? r.style.get() : nullptr,
                                   r.get_used_font(v), uint8_t(r.level()), (r.level_bits & LEVEL_RUN_FLAG) != 0,
                                   line_index, r.mark);
            if (first_glyph_run < 0) first_glyph_run = gi;
            last_glyph_run = gi;
            pen += run_width;
        }
        sides.leave(pen);
    }

    // Nothing raised a side: it stays at 0 rather than at the search's start.
    if (A == -1000) A = 0;
    if (D == -1000) D = 0;
    if (A + D < H) {
        int g = H - A, c = A + (g - D) / 2;
        if (has_middle || (has_top && has_bottom) || (!has_top && !has_bottom)) A = c, D = H - c;
        else if (has_top) D = g;
        else A = H - D;
    }
    line_info line;
    line.y = y;
    line.baseline = A;
    line.height = A + D;
    line.first_glyph_run = first_glyph_run < 0 ? 0 : uint32_t(first_glyph_run);
    line.last_glyph_run = last_glyph_run < 0 ? 0 : uint32_t(last_glyph_run);
    line.start = start.pos;
    line.end = end.pos;
    lines.push(line);
    line_height = line.height;

    // Inline blocks stand on the finished line.
    int baseline_y = y + A, bottom = y + A + D;
    for (uint32_t ri : order) {
        if (inline_blocks <= 0) break;
        const text_run& r = runs[int(ri)];
        element* e = r.get_element();
        if (!e || !is_placeholder(r) || !r.node->is_element() || is_inline_span_element(*e) || e->is_floated(v))
            continue;
        --inline_blocks;
        e->set_height(v, computed_height(v, *e, inline_block_base(v, el, pos_value(width))));
        gool::geom::rect_t<int> od = e->outer_distance(v);
        int outer_top = od.s.y, outer_bottom = od.e.y;
        int m = e->margin_box(v).height(), lh = line.height, top;
        switch (valign_of(e->style.get())) {
        case VA_TOP:
        case VA_TEXT_TOP: top = y + outer_top; break;
        case VA_MIDDLE: top = y + outer_top + (lh - m) / 2; break;
        case VA_BOTTOM:
        case VA_TEXT_BOTTOM: top = bottom - (pos_value(e->layout->height) + outer_bottom); break;
        case VA_TEXT_MIDDLE: {
            gool::font* pf = e->parent_element() ? v.get_font(e->parent_element()->style.get()) : nullptr;
            int xh = pf ? pf->x_height : 0;
            if (m < lh) {
                int k = A - m / 2 - xh / 2;
                top = y + outer_top + (lh >= m + k ? k : lh - m);
            } else
                top = y + outer_top + (lh - m) / 2;
            break;
        }
        default: {
            int ba = 0, bd = 0, bh = 0;
            e->get_inline_block_metrics(v, ba, bd, bh);
            top = e->get_baseline_shift(v, &el) + baseline_y + outer_top - (ba + bd < bh ? bh : ba);
        }
        }
        e->set_y_pos(top);
    }
    return true;
}

} // namespace html::tflow
