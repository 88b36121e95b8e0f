/*
 * Breaks a container's children into rows and stacks the rows. The width pass walks the children
 * in order, closes a row when the next child would not fit or a clear asks for it, and has
 * layout_row share the width inside that row. It records each row's child range, heights, baseline
 * and flex. The height pass then shares the height among these rows and fits the children into
 * them. Row and column queries read the same records, so they need the width pass first, and the
 * vertical ones the height pass too.
 */
#include "html/layout/block_horizontal_wrap.h"
#include "html/layout/block_horizontal.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/replace.h"
#include "html/layout/row_support.h"
#include "html/layout/used_size.h"
#include "html/view/view.h"

namespace html {

using namespace row;

namespace {

using sizei = gool::geom::size_t<int>;

enum : int { CLEAR_LEFT = 1, CLEAR_RIGHT = 2, CLEAR_BOTH = 3 };

// An undefined clear reads as 0 and asks for no break.
bool clears_left(const style& s) {
    int c = s.clear.val(0);
    return c == CLEAR_LEFT || c == CLEAR_BOTH;
}
bool clears_right(const style& s) {
    int c = s.clear.val(0);
    return c == CLEAR_RIGHT || c == CLEAR_BOTH;
}

// "clear" asks for a row break before the child.
bool breaks_before(view& v, const element& c) {
    // A left clear acts on the child that has it; a right clear acts on the child after it, which
    // is why the previous sibling's style is looked up.
    return clears_left(*c.style) || clears_right(prev_element_style(v, c));
}

// Margins are left out because the gap between neighbours already contains them.
int x_extras(const layout_data& d) { return length_sum(outer_bp(d, SIDE_LEFT), outer_bp(d, SIDE_RIGHT)); }

int max_or_content(view& v, element& c, int base) {
    int m = no_max(c.max_width(v, base));
    return m == UNDEFINED_INT ? c.max_content_width(v) : m;
}

int clamp32(int64_t n) { return int(std::clamp<int64_t>(n, INT32_MIN + 2, INT32_MAX)); }

} // namespace

// The address of the function's static serves as the type's identity, whatever value it holds.
// wrap_data_of compares it before casting.
const void* block_horizontal_wrap::layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

const block_horizontal_wrap::row_def& block_horizontal_wrap::layout_data::row(int i) const {
    // An index out of range gets a shared default row, so the caller always receives a valid
    // reference.
    static const row_def none;
    return i >= 0 && i < rows.size() ? rows[i] : none;
}

const block_horizontal_wrap& block_horizontal_wrap::instance() {
    static const block_horizontal_wrap k;
    return k;
}

block_horizontal_wrap::layout_data* block_horizontal_wrap::wrap_data_of(const element& el) {
    // The result is null when the element has no layout data or data of another kind, and the
    // callers must test for that.
    return el.layout && el.layout->type_id() == layout_data::class_marker()
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

const style& prev_element_style(view& v, const element& el) {
    element* lp = el.layout_parent();
    element* p = lp && lp->layout ? lp->layout->previous_child(&el) : nullptr;
    // Without a layout parent or a previous child the null style is returned, so callers can read
    // `clear` without a test.
    return p ? *p->style : *element::null_style();
}

// The minimum is the widest single child, since every child may end up in a row of its own. The
// preferred width is the longest run between forced breaks. Children of 100 and 60 with a gap of
// 10 give 170; if the second clears left, the runs are 100 and 70 and the result is 100.
void block_horizontal_wrap::calc_intrinsic_widths(view& v, element& el) const {
    html::layout_data& d = *el.layout;
    if (d.min_content_width != UNDEFINED_INT && d.max_content_width != UNDEFINED_INT) return;
    tool::handle<element> hold(&el);
    // The content heights belong to the previous measurement, so they are dropped along with the
    // old widths.
    d.min_content_height = d.max_content_height = UNDEFINED_INT;
    layout_data* wd = wrap_data_of(el);
    int E = length_sum(inner(d, SIDE_LEFT), inner(d, SIDE_RIGHT));
    int64_t largest_min = 0, largest_run = 0, run = 0;
    int max_min = 0, max_max = 0;
    sizei box{pos_value(d.width), pos_value(d.height)};
    element_list kids;
    if (wd) snapshot(wd->children, 0, wd->children.size(), false, kids);
    element* prev = nullptr;
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (!c.style->is_displayed() || c.style->visibility.val(0) == style::VISIBILITY_NONE) continue;
        if (c.is_out_of_flow(&v) || c.is_floated(v) || collapsed(c)) {
            premeasure(v, &c, nullptr, box, {});
            continue;
        }
        c.measure_borders_x(v, {0, 0});
        c.measure_borders_y(v, {0, 0});
        int g = pos_value(overlapping_x(v, &el, prev, &c).pixels);
        int X = x_extras(*c.layout);
        int m = clamp32(int64_t(c.min_width(v, 0)) + X + g);
        int M = clamp32(int64_t(pos_value(max_or_content(v, c, 0))) + X + g);
        max_min = std::max(max_min, m);
        max_max = std::max(max_max, M);
        if (prev && breaks_before(v, c)) run = 0;
        run += M;
        largest_min = std::max<int64_t>(largest_min, m);
        largest_run = std::max(largest_run, run);
        prev = &c;
    }
    int t = prev ? pos_value(overlapping_x(v, &el, prev, nullptr).pixels) : 0;
    if (wd) {
        // Kept for children whose min-width or max-width is auto. The values include borders,
        // paddings and gap, so whoever uses them subtracts the child's own extras.
        wd->max_child_min = max_min;
        wd->max_child_max = max_max;
    }
    d.min_content_width = clamp32(E + largest_min + t);
    d.max_content_width = clamp32(E + largest_run + t);
}

// Shares the wrap's width among the children from `first` up to but not including `end`, sets
// their horizontal positions and reports the row's heights, baseline and flex. Vertical positions
// are left to the height pass.
void layout_row(view& v, element& wrap, const style& cs, int first, int end, int& height,
                int& max_height, int& baseline, int& flex) {
    block_horizontal_wrap::layout_data* wd = block_horizontal_wrap::wrap_data_of(wrap);
    // The results are set before the early return, so the caller can store them whatever happens.
    // UNDEFINED_INT stands for no maximum, no baseline and no flex.
    height = 0, max_height = UNDEFINED_INT, baseline = UNDEFINED_INT, flex = UNDEFINED_INT;
    if (!wd) return;
    html::layout_data& d = *wd;
    element_list kids;
    snapshot(wd->children, first, end, cs.is_right_to_left(), kids);
    // Six slots for each child and one for the last gap. The container's edges are not in this
    // list, so reading starts at slot 0 and the edges are subtracted from the width to distribute.
    spring_list sl(6 * kids.size() + 1);
    int A = std::abs(wrap.client_rect(v).width());
    sizei box{pos_value(d.width), pos_value(d.height)};
    int child_min = pos_value(wd->max_child_min), child_max = pos_value(wd->max_child_max);
    element* prev = nullptr;
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (skipped(c) || out_of_row(v, c)) continue;
        border_maxima bm = c.measure_borders_x(v, box);
        sl.push_spring(overlapping_x(v, &wrap, prev, &c));
        push_left_parts(sl, c, bm);
        const style& s = *c.style;
        int X = x_extras(*c.layout);
        int cmin = c.min_width(v, A);
        // An auto min-width lines the child up with the widest minimum of all: 120 less 20 of its
        // own borders and paddings leaves 100.
        if (s.width.is_defined() && s.min_width.is_auto()) cmin = length_sum(child_min, -(long long)X);
        int cmax = s.width.is_defined() ? no_max(c.max_width(v, 0)) : max_or_content(v, c, A);
        if (s.max_width.is_auto()) cmax = length_sum(child_max, -(long long)X);
        // A child without a width gets the small weight 1, so it can still grow towards its
        // maximum.
        int w = s.width.is_undefined() ? 1 : weight_of(s.width);
        sl.push(cmin, cmax, w);
        push_right_parts(sl, c, bm);
        prev = &c;
    }
    sl.push_spring(overlapping_x(v, &wrap, prev, nullptr));
    sl.distribute(length_sum(A, -(long long)inner(d, SIDE_LEFT), -(long long)inner(d, SIDE_RIGHT)), true);
    int align = style::get_h_align(cs);
    int x = length_sum(inner(d, SIDE_LEFT), align == 2 ? sl.free / 2 : align == 3 ? sl.free : 0);

    int k = 0, H = 0, Hmax = UNDEFINED_INT, F = 0;
    baseline_acc base;
    for (const tool::handle<element>& hc : kids) {
        element& c = *hc;
        if (skipped(c) || !place_in_row(v, c, sl, k, x)) continue;
        html::layout_data& cd = *c.layout;

        c.measure_borders_y(v, box);
        int V = length_sum(outer(cd, SIDE_TOP), outer(cd, SIDE_BOTTOM));
        H = std::max(H, length_sum(V, computed_height(v, c, box)));
        int mh = no_max(c.max_height(v, box));
        // `Hmax` stays undefined until some child has a maximum height. From then on the tallest
        // height so far is included, so that the maximum does not fall below it.
        if (mh != UNDEFINED_INT) Hmax = std::max({pos_value(Hmax), length_sum(V, mh), H});
        base.add(v, c, wrap, style::get_v_align(*c.style, VALIGN_TOP));
        F = std::max(F, weight_of(c.style->height));
    }
    // The call may raise `H` to fit ascent and descent, so `height` and `max_height` are set after
    // it.
    baseline = base.baseline(H);
    height = H;
    if (Hmax != UNDEFINED_INT) max_height = std::max(Hmax, H);
    if (F > 0) flex = F;
}

int block_horizontal_wrap::layout_width(view& v, element& el, int width) const {
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(el.layout);
    layout_data* wd = wrap_data_of(el);
    if (!wd) return 0;
    html::layout_data& d = *wd;
    const style& s = *el.style;
    d.width = width;
    recti cr = el.client_rect(v);
    int E = length_sum(inner(d, SIDE_LEFT), inner(d, SIDE_RIGHT));
    int C = std::abs(length_sum(cr.width(), -(long long)E)), CH = std::abs(cr.height());
    width_pass pass = start_width_pass(d, C);
    if (pass == width_pass::cached) return std::max(0, d.min_content_height);
    // A repeated pass measures the children again only when the element's known width was asked
    // for; otherwise the stored widths serve.
    if (pass == width_pass::fresh || (pass == width_pass::again && (el.flags & element::KNOWN_WIDTH_ASKED)))
        calc_intrinsic_widths(v, el);
    wd->rows.clear();
    int n = wd->children.size();
    // The old rows are already gone here, so an empty container ends up with no rows at all.
    if (n == 0) return 0;

    int G = 0;
    if (s.border_spacing_y.is_defined())
        G = pos_value(s.border_spacing_y.pixels_n_spring_h(v, &el, CH).pixels);
    int64_t y = inner(d, SIDE_TOP);
    int largest_min = 0;
    int64_t largest_sum = 0, row_sum = 0;
    int child_min = pos_value(wd->max_child_min), child_max = pos_value(wd->max_child_max);
    element_list kids;
    // The order is not mirrored for right-to-left: rows break in document order, and layout_row
    // does the mirroring inside each one.
    snapshot(wd->children, 0, n, false, kids);
    auto close_row = [&](int first, int end) {
        row_def r;
        r.first = first;
        // `end` is exclusive and `last` inclusive: first 0 and end 3 store the range 0 to 2.
        r.last = end - 1;
        layout_row(v, el, s, first, end, r.min_height, r.max_height, r.baseline, r.flex);
        wd->rows.push(r);
        y = length_sum(y, r.min_height);
        largest_sum = std::max(largest_sum, row_sum);
        row_sum = 0;
    };
    int start = 0;
    int64_t R = 0;
    element* prev = nullptr;
    for (int i = 0; i < n; ++i) {
        element& c = *kids[i];
        // A skipped child takes no width but still falls inside its row's index range, so it
        // counts in the row and column queries.
        if (skipped(c)) {
            if (collapsed(c)) premeasure(v, &c, nullptr, {C, CH}, {});
            continue;
        }
        if (c.is_positioned(&v)) c.check_positioned_containment(v);
        if (c.is_out_of_flow(&v)) continue;
        c.measure_borders_x(v, {C, CH});
        int g = pos_value(overlapping_x(v, &el, prev, &c).pixels);
        const html::layout_data& cd = *c.layout;
        const style& cs = *c.style;
        int X = x_extras(cd);
        // `w` is only the width used to decide on a break. A child with a flexible width or none
        // counts with its minimum, so it wraps only when even that does not fit.
        int w = 0;
        if (cs.min_width.is_auto()) w = length_sum(child_min, -(long long)X);
        if (cs.max_width.is_auto()) w = std::max(w, length_sum(child_max, -(long long)X));
        if (w == 0)
            w = cs.width.is_undefined() || weight_of(cs.width) > 0 ? c.min_width(v, width)
                                                                  : computed_width(v, c, width);
        int64_t b = R + g + w + X;
        // Without `prev` there is no break, so a child wider than the container still gets a row.
        // With C 300, a child of 180 and then a gap of 10 and a child of 120 come to 310, and the
        // second child wraps.
        if (prev && (b + cd.margin[SIDE_RIGHT] > C || clears_left(cs) ||
                     clears_right(prev_element_style(v, c)))) {
            close_row(start, i);
            start = i;
            R = 0;
            prev = nullptr;
            // The child is measured again with `prev` null, so its gap becomes a leading one. The
            // null also prevents a second break at the same child, which would loop forever.
            --i; // the child starts the new row
            continue;
        }
        R = b;
        largest_min = std::max(largest_min, length_sum(c.min_width(v, width), c.outer_int_x_extra(v)));
        row_sum += int64_t(pos_value(max_or_content(v, c, width))) + g + c.outer_int_x_extra(v);
        prev = &c;
    }
    // The last row is closed by the end of the list. As `n` is not 0, at least one row exists and
    // the number of gaps below is never negative.
    close_row(start, n);
    // `y` already holds the top edge and the row heights: 5 + 20 + 30, one gap of 4 and a bottom
    // edge of 5 make 64.
    int H = clamp32(y + int64_t(wd->rows.size() - 1) * G + inner(d, SIDE_BOTTOM));
    d.min_content_height = d.max_content_height = H;
    d.min_content_width = clamp32(int64_t(E) + largest_min);
    d.max_content_width = clamp32(E + largest_sum);
    return H;
}

int block_horizontal_wrap::layout_height(view& v, element& el, int height) const {
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(el.layout);
    layout_data* wd = wrap_data_of(el);
    if (!wd) return 0;
    html::layout_data& d = *wd;
    if (!start_height_pass(v, el, height, wd->rows.size())) return d.width;
    const style& s = *el.style;
    int nr = wd->rows.size();
    // Four edge slots, one slot for each row and one for each gap between rows make 2 * nr + 3.
    spring_list sl(2 * nr + 3);
    sl.push(d.border_inner[SIDE_TOP], UNDEFINED_INT, 0);
    sl.push(d.padding_inner[SIDE_TOP], UNDEFINED_INT, 0);
    for (int i = 0; i < nr; ++i) {
        if (i > 0) {
            if (s.border_spacing_y.is_defined())
                sl.push_spring(s.border_spacing_y.pixels_n_spring_h(v, &el, height));
            else
                sl.push(0, UNDEFINED_INT, 0);
        }
        const row_def& r = wd->rows[i];
        // A row competes for spare height with the weight of its most flexible child.
        sl.push(r.min_height, r.max_height, pos_value(r.flex));
    }
    sl.push(d.padding_inner[SIDE_BOTTOM], UNDEFINED_INT, 0);
    sl.push(d.border_inner[SIDE_BOTTOM], UNDEFINED_INT, 0);
    int used = sl.distribute(height, true);
    int F = std::min(sl.free, height - std::max(pos_value(d.min_content_height), used));
    // Content taller than a scrolling container stays at the top instead of being moved up out of
    // reach by the alignment.
    if (F < 0 && scrolls(s.overflow_y)) F = 0;
    int top = sl.value(0) + sl.value(1);
    int disp = s.display.val(0);
    if (disp != display_code::INLINE && disp != display_code::INLINE_BLOCK) {
        int a = style::get_v_align(s, VALIGN_TOP);
        top += a == VALIGN_MIDDLE ? F / 2 : a == VALIGN_BOTTOM ? F : 0;
    }
    // The slots are read in the order they were pushed: the two top edges are done, and a gap
    // comes before every row but the first.
    int k = 2;
    for (int i = 0; i < nr; ++i) {
        row_def& r = wd->rows[i];
        if (i > 0) top += sl.value(k++);
        r.y = top;
        r.height = sl.value(k++);
        // The child list is read live here, not from a snapshot, so its size is tested at each
        // step and a handle keeps the current child alive.
        for (int j = r.first; j <= r.last && j < wd->children.size(); ++j) {
            tool::handle<element> hc = wd->children[j];
            element& c = *hc;
            if (skipped(c)) continue;
            html::layout_data& cd = *c.layout;
            if (c.is_out_of_flow(&v)) {
                // A child out of the flow gets the top of its row as its vertical position and is
                // not fitted into the row's height.
                c.set_y_pos(r.y + outer(cd, SIDE_TOP));
                continue;
            }
            if (c.is_detached()) continue;
            replace_v(v, &c, r.height, true, style::get_v_align(*c.style, VALIGN_TOP), r.baseline);
            // replace_v places the child relative to the row, so the row's top is added
            // afterwards.
            c.set_y_pos(cd.y + r.y);
        }
        top = r.y + r.height;
    }
    return d.width;
}

// ---- rows and columns

int block_horizontal_wrap::n_rows(const element& el) const {
    layout_data* wd = wrap_data_of(el);
    return wd ? wd->rows.size() : 0;
}

int block_horizontal_wrap::n_cols(const element& el) const {
    layout_data* wd = wrap_data_of(el);
    int n = 0;
    if (wd)
        for (const row_def& r : wd->rows)
            n = std::max(n, r.last - r.first + 1);
    return n;
}

void block_horizontal_wrap::get_row(const element& el, int row, element_list& out) const {
    layout_data* wd = wrap_data_of(el);
    if (!wd || row < 0 || row >= wd->rows.size()) return;
    const row_def& r = wd->rows[row];
    out.clear();
    // The bounds are tested again because the list may have become shorter since the rows were
    // recorded.
    for (int i = std::max(0, r.first); i <= r.last && i < wd->children.size(); ++i)
        out.push(wd->children[i]);
}

void block_horizontal_wrap::get_col(const element& el, int col, element_list& out) const {
    layout_data* wd = wrap_data_of(el);
    if (!wd || col < 0) return;
    // Adds the child at this position in each row long enough to have one. `out` is not cleared
    // first.
    for (const row_def& r : wd->rows)
        if (r.last - r.first >= col && r.first + col < wd->children.size())
            out.push(wd->children[r.first + col]);
}

bool block_horizontal_wrap::get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const {
    view* v = el.pview();
    if (!v) return false;
    element_list kids;
    get_col(el, col, kids);
    // A column without children yields an empty range at 0, and the answer is still true.
    out = {0, 0};
    bool first = true;
    for (const tool::handle<element>& c : kids) {
        if (!c) continue;
        recti mb = c->margin_box(*v, element::TO_PARENT);
        if (first) {
            out = {mb.s.x, mb.e.x};
            first = false;
        } else {
            out = {std::min(out.s, mb.s.x), std::max(out.e, mb.e.x)};
        }
    }
    return true;
}

bool block_horizontal_wrap::get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const {
    layout_data* wd = wrap_data_of(el);
    if (!wd || row < 0 || row >= wd->rows.size()) return false;
    const row_def& r = wd->rows[row];
    // The end is the row's last pixel, not the one after it: y 10 and height 20 give 10 to 29.
    out = {r.y, r.y + r.height - 1};
    return true;
}

bool block_horizontal_wrap::get_row_at(view& v, const element& el, int y, int& row) const {
    layout_data* wd = wrap_data_of(el);
    if (!wd) return false;
    for (int i = 0; i < wd->rows.size(); ++i) {
        const row_def& r = wd->rows[i];
        // Both ends count, as in get_row_y. A point in the gap between two rows belongs to
        // neither, and `row` then stays as it was.
        if (y >= r.y && y <= r.y + r.height - 1) {
            row = i;
            return true;
        }
    }
    return false;
}

element* block_horizontal_wrap::at(const element& el, int row, int col) const {
    layout_data* wd = wrap_data_of(el);
    if (!wd || row < 0 || row >= wd->rows.size() || col < 0) return nullptr;
    const row_def& r = wd->rows[row];
    int i = r.first + col;
    // `col` counts from the row's first child, so a column past the row's end gives null instead
    // of a child of the next row.
    return i <= r.last && i < wd->children.size() ? wd->children[i].get() : nullptr;
}

} // namespace html
