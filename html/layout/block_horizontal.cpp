/*
 * Lays out a container's in-flow children in one row and answers queries about its row and
 * columns. The width pass puts the container's edges, the gaps and the children's parts into one
 * spring list, distributes the width, then reads the list back in the same order to place the
 * children and gather heights and a baseline. The height pass builds on the layout data this
 * leaves: it fits the children vertically and moves them below the top edge. Skipped and
 * out-of-row children take no slots, so the pushing loop and the reading loop must leave out the
 * same ones.
 */
#include "html/layout/block_horizontal.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/replace.h"
#include "html/layout/row_support.h"
#include "html/layout/used_size.h"
#include "html/view/out_of_flow.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace html {

using namespace row;

namespace {

using sizei = gool::geom::size_t<int>;

// Nothing separates a margin on the side from the container's edge, so a
// leading (trailing) margin passes through it instead of making a gap.
bool margin_transparent(view& v, const element& el, int side) {
    // The conditions rule out what would hold the margin in: overflow, floating, a border,
    // padding, a flexible margin, positioning, clearing or a flow of its own. An undefined border
    // style reads as 0 and counts as no border.
    const style& s = *el.style;
    int d = s.display.val(-1);
    bool no_border = s.border_style[side].val(0) == 0 ||
                     (s.border_width[side].is_defined() && s.border_width[side].number() == 0);
    return s.overflow_y.val(0) == 0 && !el.is_floated(v) &&
           (d == display_code::BLOCK || d == display_code::LIST_ITEM) && no_border &&
           el.layout->padding_outer[side] == 0 && !s.margin[side].is_flex() &&
           s.position.val(0) == style::POSITION_STATIC && s.clear.val(0) == 0 &&
           s.flow.code.is_undefined();
}

} // namespace

// ---- shared with the wrap

void calc_margin_left(view& v, element* el, int& margin, int& weight, int& spare) {
    // The margin comes from the layout data, not from the style, so the callers here measure the
    // element's horizontal borders before they ask for a gap.
    margin = el->layout->margin[SIDE_LEFT];
    weight = weight_of(el->style->margin[SIDE_LEFT]);
    spare = 0;
}

void calc_margin_right(view& v, element* el, int& margin, int& weight, int& spare) {
    margin = el->layout->margin[SIDE_RIGHT];
    weight = weight_of(el->style->margin[SIDE_RIGHT]);
    spare = 0;
}

// Positive and negative margins collapse separately: the largest of each kind counts, and the gap
// is their difference. Margins -5 and -8 give 0 - 8 = -8.
size_v::px_spring overlapping_x(view& v, element* container, element* prev, element* next) {
    const size_v::px_spring none{UNDEFINED_INT, UNDEFINED_INT, UNDEFINED_INT};
    if (!prev && !next) return none;
    int pm = 0, pw = 0, qm = 0, qw = 0, spare = 0;
    if (prev) calc_margin_right(v, prev, pm, pw, spare);
    if (next) calc_margin_left(v, next, qm, qw, spare);
    int positive = std::max({0, pm, qm}), negative = std::max({0, -pm, -qm});
    int weight = std::max(pw, qw);
    // Only a rigid gap that really takes space can pass through the container's edge. With `prev`
    // null, `next` is set, and the other way round, because the case of two nulls has already
    // returned.
    if (weight == 0 && length_sum(positive, -(long long)negative) > 0 && container) {
        if (!prev && margin_transparent(v, *container, SIDE_LEFT) &&
            margin_transparent(v, *next, SIDE_LEFT))
            return none;
        if (!next && margin_transparent(v, *container, SIDE_RIGHT) &&
            margin_transparent(v, *prev, SIDE_RIGHT))
            return none;
    }
    if (prev && next && container && container->style->border_spacing_x.is_defined()) {
        size_v::px_spring sp = container->style->border_spacing_x.pixels_n_spring_w(
            v, container, pos_value(container->layout->width));
        int s = pos_value(sp.pixels);
        positive = std::max(positive, s);
        negative = std::max(negative, -s);
        // An undefined weight means the spacing is not flexible, so it must not enter the maximum.
        if (sp.weight != UNDEFINED_INT) weight = std::max(weight, sp.weight);
    }
    return {length_sum(positive, -(long long)negative), UNDEFINED_INT, weight};
}

// Reads seven slots from `k`: gap, left border, left padding, width, right padding, right border,
// next gap. `k` moves on by six only, because the gap after this child is also the gap before the
// next one. False means the child used no slots.
bool row::place_in_row(view& v, element& c, const spring_list& sl, int& k, int& x) {
    html::layout_data& cd = *c.layout;
    if (c.is_out_of_flow(&v)) {
        // A child out of the flow stands where the row has got to, but neither `x` nor `k` moves,
        // so the next child is placed as if it were not there.
        c.set_pos({length_sum(x, outer(cd, SIDE_LEFT)), outer(cd, SIDE_TOP)});
        return false;
    }
    if (c.is_detached()) return false;
    cd.margin[SIDE_LEFT] = sl.value(k);
    cd.border_outer[SIDE_LEFT] = int16_t(sl.value(k + 1));
    cd.padding_outer[SIDE_LEFT] = sl.value(k + 2);
    x = length_sum(x, sl.value(k), sl.value(k + 1), sl.value(k + 2));
    c.set_x_pos(x);
    c.set_width(v, sl.value(k + 3));
    cd.padding_outer[SIDE_RIGHT] = sl.value(k + 4);
    cd.border_outer[SIDE_RIGHT] = int16_t(sl.value(k + 5));
    cd.margin[SIDE_RIGHT] = sl.value(k + 6);
    // The advance uses the width the child holds after set_width. `x` ends at the child's right
    // border edge; the gap that follows is added when the next child is placed.
    x = length_sum(x, pos_value(cd.width), sl.value(k + 4), sl.value(k + 5));
    k += 6;
    return true;
}

void row::baseline_acc::add(view& v, element& c, element& flow, int align) {
    if (align != VALIGN_BASELINE && align != VALIGN_SUB && align != VALIGN_SUPER) return;
    // The width pass has not given the child its height yet: it stands on
    // the baseline at the height its style asks.
    if (c.layout->height <= 0) c.set_height(v, computed_height(v, c, {0, 0}));
    int a = 0, d = 0, h = 0;
    c.get_inline_block_metrics(v, a, d, h);
    if (align != VALIGN_BASELINE) {
        // The shift moves the box against the baseline without changing its total height: ascent
        // 12 and descent 3 with a shift of 4 become 8 and 7.
        int shift = c.get_baseline_shift(v, &flow);
        a -= shift;
        d += shift;
    }
    ascent = std::max(ascent, a);
    descent = std::max(descent, d);
}

// Splits the row's height in the ratio of ascent to descent when there is room to spare: ascent
// 12, descent 4 and `h` 32 give 24. When they do not fit, `h` is raised to their sum, so with `h`
// 10 it becomes 16 and the baseline is 12.
int row::baseline_acc::baseline(int& h) const {
    if (ascent == 0) return UNDEFINED_INT;
    int64_t ad = int64_t(ascent) + descent;
    if (ad < h) return int(int64_t(ascent) * h / ad);
    h = int(ad);
    return ascent;
}

// ---- the kind

const block_horizontal& block_horizontal::instance() {
    // One shared object serves all rows, and is_of_kind compares addresses, so a second instance
    // would not count as the same kind.
    static const block_horizontal k;
    return k;
}

// Adds up the children's minimum and preferred widths, the gaps and the container's edges. Edges
// of 10, minimums 30 and 40 and a gap of 8 give a minimum of 88. Both results stay cached until
// one of them is reset to UNDEFINED_INT.
void block_horizontal::calc_intrinsic_widths(view& v, element& el) const {
    html::layout_data& d = *el.layout;
    if (d.min_content_width != UNDEFINED_INT && d.max_content_width != UNDEFINED_INT) return;
    tool::handle<element> hold(&el);
    el.measure_borders_x(v, el.parent.ptr() ? el.parent.ptr()->dim() : v.client_dim());
    int e = inner(d, SIDE_LEFT) + inner(d, SIDE_RIGHT);
    // The sums are kept in 64 bits and cut to the int range at the end, so many wide children
    // cannot wrap around.
    int64_t mn = e, mx = e;
    sizei box{pos_value(d.width), pos_value(d.height)};
    element_list kids;
    if (layout_data* bd = data_of(el)) snapshot(bd->children, 0, bd->children.size(), false, kids);
    element* prev = nullptr;
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (collapsed(c)) {
            premeasure(v, &c, nullptr, box, {});
            continue;
        }
        // `prev` is left alone here, so the gap is taken between the two children that really
        // stand side by side.
        if (skipped(c) || out_of_row(v, c)) continue;
        c.measure_borders_x(v, {0, 0});
        c.measure_borders_y(v, {0, 0});
        const html::layout_data& cd = *c.layout;
        // The gap already contains the collapsed margins, so only borders and paddings are added
        // for the child itself.
        int extras = outer_bp(cd, SIDE_LEFT) + outer_bp(cd, SIDE_RIGHT) +
                     pos_value(overlapping_x(v, &el, prev, &c).pixels);
        int cmax = no_max(c.max_width(v, 0));
        if (cmax == UNDEFINED_INT) cmax = c.max_content_width(v);
        mn += extras + c.min_width(v, 0);
        mx += extras + pos_value(cmax);
        prev = &c;
    }
    int trailing = prev ? pos_value(overlapping_x(v, &el, prev, nullptr).pixels) : 0;
    d.min_content_width = int(std::clamp<int64_t>(mn + trailing, 0, INT32_MAX));
    d.max_content_width = int(std::clamp<int64_t>(mx + trailing, 0, INT32_MAX));
}

int block_horizontal::layout_width(view& v, element& el, int width) const {
    // The element and its layout data are held for the whole pass, since `d` is a reference into
    // the data and the children are measured and resized meanwhile.
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(el.layout);
    html::layout_data& d = *el.layout;
    const style& s = *el.style;
    d.width = width;
    recti cr = el.client_rect(v);
    int C = std::abs(length_sum(cr.width(), -(long long)inner(d, SIDE_LEFT), -(long long)inner(d, SIDE_RIGHT)));
    width_pass pass = start_width_pass(d, C);
    // The height stored by an earlier pass is the answer. It must be returned before anything is
    // placed or measured again.
    if (pass == width_pass::cached) return std::max(0, d.min_content_height);
    if (pass == width_pass::fresh) calc_intrinsic_widths(v, el);

    layout_data* bd = data_of(el);
    int n = bd ? bd->children.size() : 0;
    element_list kids;
    if (bd) snapshot(bd->children, 0, n, s.is_right_to_left(), kids);
    // Two slots for the container's left edge, six for each child, one for the last gap and two
    // for the right edge make 6n + 5.
    spring_list sl(6 * n + 5);
    push_inner(sl, el, SIDE_LEFT, true);
    element* prev = nullptr;
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (skipped(c)) continue;
        // This comes before the out-of-row test, so that positioned children about to be left out
        // of the row are checked too.
        if (c.is_positioned(&v)) c.check_positioned_containment(v);
        if (out_of_row(v, c)) continue;
        border_maxima bm = c.measure_borders_x(v, {width, 0});
        sl.push_spring(overlapping_x(v, &el, prev, &c));
        push_left_parts(sl, c, bm);
        const style& cs = *c.style;
        int cmin = c.min_width(v, width), cmax = no_max(c.max_width(v, width)), cw = 0;
        if (cs.width.is_defined()) {
            // A child with a min-width but no width takes neither branch: it keeps weight 0 and
            // its own maximum.
            cw = weight_of(cs.width);
        } else if (cs.min_width.is_undefined()) {
            if (cmax == UNDEFINED_INT) cmax = c.max_content_width(v);
            cw = 10000;
        }
        sl.push(cmin, cmax, cw);
        push_right_parts(sl, c, bm);
        prev = &c;
    }
    sl.push_spring(overlapping_x(v, &el, prev, nullptr));
    push_inner(sl, el, SIDE_RIGHT, false);

    d.min_content_width = sl.total_min;
    d.max_content_width = std::max(pos_value(d.max_content_width), sl.total_min);
    // The container's edges are springs in the list, so they are added back to the content width:
    // 300 with edges of 5 and 5 distributes 310.
    int used = sl.distribute(length_sum(C, inner(d, SIDE_LEFT), inner(d, SIDE_RIGHT)), true);
    int F = std::min(length_sum(width, -(long long)std::max(d.min_content_width, used)), sl.free);
    // A row wider than a scrolling container starts at its left edge. With F = -40, centring would
    // otherwise move it 20 pixels to the left.
    if (F < 0 && scrolls(s.overflow_x)) F = 0;
    int align = style::get_h_align(s);
    int offset = align == 2 ? F / 2 : align == 3 ? F : 0;
    known_height(v, el);

    d.border_inner[SIDE_LEFT] = int16_t(sl.value(0));
    d.padding_inner[SIDE_LEFT] = sl.value(1);
    int x = length_sum(offset, sl.value(0), sl.value(1));
    // Slots 0 and 1 were the container's left border and padding, so the first gap is slot 2.
    int k = 2, H = 0, Hmax = 0;
    baseline_acc base;
    sizei box{width, pos_value(d.height)};
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (skipped(c) || !place_in_row(v, c, sl, k, x)) continue;

        // The vertical measures follow place_in_row, which has just given the child its final
        // width.
        c.measure_borders_y(v, box);
        int e = c.outer_int_y_extra(v);
        H = std::max(H, length_sum(c.min_height(v, box), e));
        Hmax = std::max(Hmax, length_sum(pos_value(no_max(c.max_height(v, box))), e));
        const style& cs = *c.style;
        int align_c = cs.vertical_align.is_defined() ? cs.vertical_align.raw()
                                                     : style::get_v_align(s, VALIGN_TOP);
        base.add(v, c, el, align_c);
    }
    // After the loop `k` stands on the last gap, also when no child was placed, so the container's
    // right padding and border are the two slots after it.
    d.padding_inner[SIDE_RIGHT] = sl.value(k + 1);
    d.border_inner[SIDE_RIGHT] = int16_t(sl.value(k + 2));

    // This call may raise `H`, so it must come before the heights below are worked out.
    if (layout_data* b = data_of(el)) b->inline_baseline = base.baseline(H);
    int V = inner(d, SIDE_TOP) + inner(d, SIDE_BOTTOM);
    // With an ascent of 0 the baseline call returns without touching `H`; the maximum still makes
    // room for the descent in that case.
    d.min_content_height = std::max(H, base.ascent + base.descent) + V;
    d.height = std::max(0, d.min_content_height);
    d.max_content_height = std::max(Hmax + V, d.min_content_height);
    return d.height;
}

int block_horizontal::layout_height(view& v, element& el, int height) const {
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(el.layout);
    html::layout_data& d = *el.layout;
    layout_data* bd = data_of(el);
    if (!start_height_pass(v, el, height, bd && bd->children.size())) return d.width;
    d.laid_out_width = std::abs(el.client_rect(v).width());
    const style& s = *el.style;
    int content = height - inner(d, SIDE_TOP) - inner(d, SIDE_BOTTOM);
    int top = inner(d, SIDE_TOP);
    element_list kids;
    snapshot(bd->children, 0, bd->children.size(), false, kids);
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (skipped(c) || c.is_out_of_flow(&v)) continue;
        if (c.is_detached()) {
            measure_out_of_flow(v, &c);
            continue;
        }
        int align = style::get_v_align(s, c.style->vertical_align.val(0));
        // replace_v leaves the child's y counted from the top of the content, and the next line
        // adds the container's top edge.
        replace_v(v, &c, content, true, align, bd->inline_baseline);
        c.set_y_pos(c.layout->y + top);
    }
    return d.width;
}

int block_horizontal::inline_baseline(view& v, element& el) const {
    const html::layout_data& d = *el.layout;
    const style& s = *el.style;
    int top = outer(d, SIDE_TOP);
    bool auto_height = s.height.is_undefined() || s.height.is_auto() ||
                       s.height.is_keyword(tool::value::MIN_CONTENT) ||
                       s.height.is_keyword(tool::value::MAX_CONTENT);
    if (s.overflow_y.val(0) == 0 || auto_height) {
        element_list kids;
        el.collect_ui_children(kids);
        for (const tool::handle<element>& k : kids) {
            element& c = *k;
            if (c.style->position.val(0) > style::POSITION_RELATIVE || c.is_floated(v)) continue;
            int b = c.kind->inline_baseline(v, c);
            // Only the first in-flow child is asked. If it has no baseline, the block's rule
            // answers and later siblings are not tried.
            if (b == UNDEFINED_INT) return block::inline_baseline(v, el);
            // Turns the child's baseline into the container's own measure: y 12, baseline 14,
            // child's top edge 4 and container's top edge 6 give 12 + 14 - 4 + 6 = 28.
            return pos_value(c.layout->y) + b - outer(*c.layout, SIDE_TOP) + top;
        }
        return block::inline_baseline(v, el);
    }
    return top + pos_value(d.height);
}

// ---- rows and columns

void block_horizontal::get_row(const element& el, int row, element_list& out) const {
    // For another row `out` keeps what it held; it is cleared only for row 0.
    if (row != 0) return;
    out.clear();
    if (layout_data* d = data_of(el)) out = d->children.items();
}

void block_horizontal::get_col(const element& el, int col, element_list& out) const {
    // Appends to `out` without clearing it, unlike get_row.
    out.push(tool::handle<element>(ui_child(el, col)));
}

bool block_horizontal::get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const {
    element* c = ui_child(el, col);
    view* v = el.pview();
    if (!c || !v) return false;
    recti mb = c->margin_box(*v, element::TO_PARENT);
    out = {mb.s.x, mb.e.x};
    return true;
}

bool block_horizontal::get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const {
    const html::layout_data& d = *el.layout;
    out = {0, std::max(pos_value(d.height), pos_value(d.min_content_height))};
    return true;
}

bool block_horizontal::get_row_at(view& v, const element& el, int y, int& row) const {
    row = 0;
    return true;
}

bool block_horizontal::get_col_at(view& v, const element& el, int x, int& col) const {
    element& self = const_cast<element&>(el);
    // Probes at half the height for an exact hit. The hit may lie deep inside a child, so the loop
    // climbs to the container's direct child, whose index is the column. In a gap the answer is
    // false and `col` is not written.
    element* hit = find_child_element(v, self, {x, pos_value(el.layout->height) / 2}, FIND_PLAIN, true);
    while (hit && hit->layout_parent() != &el) hit = hit->layout_parent();
    if (!hit) return false;
    col = hit->child_index;
    return true;
}

element* block_horizontal::at(const element& el, int row, int col) const {
    return row == 0 ? ui_child(el, col) : nullptr;
}

} // namespace html
