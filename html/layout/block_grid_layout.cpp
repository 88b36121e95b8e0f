// Grid track sizing: every cell tells the column board, then the row board,
// what its child needs; declared track lists override single tracks; the
// boards share the available length and the children fill their cells.
#include <algorithm>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/block_grid.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_setup.h"
#include "html/layout/replace.h"
#include "tool/function_value.h"

namespace html {

namespace {

using irange = gool::geom::range_t<int>;
using px_spring = size_v::px_spring;

// The marker values at the bottom of the int range become 0, so they can go into sums and maxima.
int32_t norm(int32_t v) { return v <= INHERIT_INT ? 0 : v; }
bool is_set(int32_t v) { return v != UNDEFINED_INT; }
// Sums are made in 64 bits and held at the limits here. The floor stays clear of the two lowest
// values, so a clamped sum cannot turn into either of them.
int32_t sat(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN + 2 ? INT32_MIN + 2 : int32_t(v); }

// What one cell's child asks of its tracks along one axis.
struct demand {
    int32_t min = 0;
    // An undefined maximum means no limit, and undefined parts in before and after ask for no
    // space. These must stay distinct from 0, which is a real request.
    int32_t max = UNDEFINED_INT;
    int32_t weight = 0;
    int32_t preferred = 0;
    px_spring before{UNDEFINED_INT, UNDEFINED_INT, UNDEFINED_INT};
    px_spring after{UNDEFINED_INT, UNDEFINED_INT, UNDEFINED_INT};
};

int display_of(const element& c) { return c.style->display.val(0); }

bool inline_display(const element& c) {
    int d = display_of(c);
    return d == display_code::INLINE || d == display_code::INLINE_BLOCK ||
           d == display_code::INLINE_TABLE;
}

bool inline_block_display(const element& c) {
    int d = display_of(c);
    return d == display_code::INLINE_BLOCK || d == display_code::INLINE_TABLE;
}

int flex_weight(const size_v& s) { return s.is_flex() ? std::max(0, s.number()) : 0; }

// Inline blocks, and inline elements in a single column, count their margins into the minimum. For
// other children the minimum has only borders and padding, and the margins are passed on as space
// around the track, where they can merge with a neighbour's.
demand width_demand(view& v, element& c, int w, bool single) {
    demand d;
    c.measure_borders_x(v, {w, 0});
    int extra;
    if (inline_block_display(c) || (single && is_inline_element(v, c))) {
        extra = c.outer_int_x_extra(v);
        d.min = sat(int64_t(norm(c.min_width(v, w))) + extra);
    } else {
        extra = c.borpad_int_x_extra(v);
        d.min = sat(int64_t(norm(c.min_width(v, w))) + extra);
        int mx = c.max_width(v, w);
        if (is_set(mx)) d.max = sat(int64_t(norm(mx)) + extra);
        d.before = c.style->margin[SIDE_LEFT].pixels_n_spring_w(v, &c, w);
        d.after = c.style->margin[SIDE_RIGHT].pixels_n_spring_w(v, &c, w);
    }
    d.weight = flex_weight(c.style->width);
    // A child that clips or scrolls its content states no preferred width; apply_single then
    // raises the preference to the minimum.
    if (c.style->overflow_x.val(0) <= OVERFLOW_VISIBLE)
        d.preferred = sat(int64_t(norm(c.max_content_width(v))) + (single ? extra : 0));
    return d;
}

demand height_demand(view& v, element& c, int w, bool single) {
    demand d;
    // A cell spanning several rows gets the margin-inclusive treatment only for inline blocks and
    // inline tables, while in a single row every inline display does.
    if (single ? inline_display(c) : inline_block_display(c)) {
        d.min = sat(int64_t(c.outer_int_y_extra(v)) + norm(c.min_height(v, {0, 0})));
    } else {
        int extra = c.borpad_int_y_extra(v);
        d.min = sat(int64_t(norm(c.min_height(v, {0, 0}))) + extra);
        int mx = c.max_height(v, {0, 0});
        if (is_set(mx)) d.max = sat(int64_t(norm(mx)) + extra);
        d.before = c.style->margin[SIDE_TOP].pixels_n_spring_h(v, &c, w);
        d.after = c.style->margin[SIDE_BOTTOM].pixels_n_spring_h(v, &c, w);
    }
    d.weight = flex_weight(c.style->height);
    // Every row-spanning cell is slightly flexible.
    if (!single && d.weight < 2) d.weight = 1;
    if (c.style->overflow_y.val(0) <= OVERFLOW_VISIBLE) d.preferred = norm(c.max_content_height(v));
    return d;
}

// An undefined gap changes nothing, and an undefined part takes any gap that is set, even 0.
void raise_part(int32_t& part, int32_t gap) {
    if (is_set(gap) && (!is_set(part) || part < gap)) part = gap;
}

void raise_to_gap(px_spring& s, const px_spring& gap) {
    raise_part(s.pixels, gap.pixels);
    raise_part(s.max, gap.max);
    raise_part(s.weight, gap.weight);
}

// The space before a track (a record's spring) rises to what a side asks.
void raise_space(spring_board::record& r, const px_spring& s) {
    // The larger request wins rather than the sum: when one track asks for 8 after it and the next
    // for 5 before it, the space between them is 8.
    if (is_set(s.pixels) && (!is_set(r.spring.min) || r.spring.min < s.pixels))
        r.spring.min = s.pixels;
    r.spring.weight = std::max(r.spring.weight, norm(s.weight));
}

// Merges the demand of a cell that lies in one track. Calls can come in any order, since minima,
// weights and preferences only rise and the maximum only falls.
void apply_single(spring_board& b, int k, demand d, const px_spring& gap) {
    int n = grid_tracks(b);
    // The gap applies between tracks only. Of three tracks, the first gets it after, the last
    // before and the middle one on both sides.
    if (k > 0) raise_to_gap(d.before, gap);
    if (k < n - 1) raise_to_gap(d.after, gap);
    d.min = norm(d.min);
    d.weight = norm(d.weight);
    d.preferred = norm(d.preferred);
    if (d.min > d.preferred) d.preferred = d.min;
    block_grid::grow(b, k + 2);
    spring_board::body_item& t = b[k + 1].track;
    if (d.min > t.min) t.min = t.base = d.min;
    if (is_set(d.max)) {
        int32_t m = norm(d.max);
        // The strictest maximum among the track's children holds for the track, and a child's
        // preference is cut to its own maximum before it counts.
        t.max = std::min(t.max, m);
        d.preferred = std::min(d.preferred, m);
    }
    t.content_max = std::max(t.content_max, d.preferred);
    t.weight = std::max(t.weight, d.weight);
    // The space before track k is kept in record k and the space after it in record k + 1.
    // Neighbouring tracks therefore share one spring, and their requests meet there.
    raise_space(b[k], d.before);
    raise_space(b[k + 1], d.after);
}

// Outer spaces are raised directly, while the length needed across the tracks is left to a span
// for the solver to share out.
void apply_span(spring_board& b, irange r, const demand& d) {
    block_grid::grow(b, r.e + 2);
    raise_space(b[r.s], d.before);
    raise_space(b[r.e + 1], d.after);
    int64_t s = b[r.s + 1].track.min;
    // The inner spaces count as well: for tracks 0 to 2 this adds the minima of records 1 to 3 and
    // the springs of records 1 and 2.
    for (int t = r.s + 1; t <= r.e; ++t) s += int64_t(b[t + 1].track.min) + norm(b[t].spring.min);
    // If the tracks already exceed the minimum and the cell has neither weight nor maximum, the
    // span would demand nothing new.
    if (s > norm(d.min) && d.weight == 0 && !is_set(d.max)) return;
    spring_board::span sp;
    sp.min = norm(d.min);
    sp.max = is_set(d.max) ? norm(d.max) : spring_board::UNBOUNDED;
    // Spans are stated in record numbers, hence one more than the grid's track numbers.
    sp.first = r.s + 1;
    sp.last = r.e + 1;
    b.add_span(sp);
}

int32_t min_sum(const spring_board& b) {
    int64_t s = 0;
    for (const spring_board::record& r : b.records) s += int64_t(r.track.min) + norm(r.spring.min);
    // A span can need more than its tracks' minima: with tracks adding up to 150 and a span of 200
    // the result is 200. Spans are compared one by one and not added together.
    for (const spring_board::span& sp : b.spans) s = std::max<int64_t>(s, sp.min);
    return sat(s);
}

int32_t max_sum(const spring_board& b) {
    int64_t s = 0;
    for (const spring_board::record& r : b.records) {
        // A bounded track counts with its maximum, an unbounded one with the largest preference of
        // its children.
        s += r.track.max != spring_board::UNBOUNDED ? r.track.max : r.track.content_max;
        if (is_set(r.spring.min)) s += r.spring.min;
    }
    return sat(s);
}

// From the start of the first track of the range to the end of its last.
int span_length(const spring_board& b, irange r) {
    // The spaces between the tracks are part of the length: tracks at 0 to 50 and 60 to 100 give
    // 100.
    return sat(int64_t(b.at(r.e + 1).end) - b.at(r.s + 1).start());
}

// Must run after the cells' demands, because it sets tracks that those demands have already
// shaped. Tracks beyond the end of the list keep what the cells asked for.
void apply_declared(view& v, element& el, spring_board& b, const tool::value& list, bool vertical) {
    if (!list.is_array()) return;
    tool::array_value* a = list.get_array();
    if (!a) return;
    int n = grid_tracks(b);
    tool::array<tool::value> items = expand_rowcol_list(a->items.items(), n);
    for (int k = 0; k < n && k < items.size(); ++k) b[k + 1].track.set(v, el, items[k], vertical);
}

bool has_vertical_flex(const style& s) {
    if (s.height.is_flex()) return true;
    for (int side : {SIDE_TOP, SIDE_BOTTOM})
        if (s.margin[side].is_flex() || s.padding[side].is_flex() || s.border_width[side].is_flex())
            return true;
    return false;
}

} // namespace

tool::array<tool::value> expand_rowcol_list(tool::slice<tool::value> items, int limit) {
    tool::array<tool::value> out;
    for (const tool::value& it : items) {
        if (out.size() >= limit) break;
        tool::function_value* f = it.is_function() ? it.get_function() : nullptr;
        if (f && f->name == u"repeat") {
            // A repeat without exactly two parameters, or whose count is not an integer, is left
            // out; a count of zero or less adds nothing.
            if (f->params.size() != 2 || f->params.value(0).type() != tool::value::T_INT) continue;
            // With a limit of 4, one plain item followed by a repeat of 10 gives that item and 3
            // copies.
            int64_t n = f->params.value(0).get_int();
            // Copies past the tracks there are would never be read.
            for (int64_t i = 0; i < n && out.size() < limit; ++i) out.push(f->params.value(1));
            continue;
        }
        out.push(it);
    }
    return out;
}

void block_grid::setup_rows_and_cols(view& v, element& el, int width) const {
    layout_data* d = grid_data_of(el);
    if (!d) return;
    // Both boards already have a track, so the cells are kept and only the demands are wiped. A
    // change in children or template therefore shows up only once the data has been dropped and
    // init can run again.
    if (entries(d->cols) >= 2 && entries(d->rows) >= 2) {
        reset(d->cols);
        reset(d->rows);
    } else {
        init(v, el);
    }
    if (d->cells.size() == 0 || grid_tracks(d->cols) == 0 || grid_tracks(d->rows) == 0) {
        // Zero replaces the undefined marker, so layout_width does not take these widths as still
        // to be measured.
        d->min_content_width = d->max_content_width = 0;
        return;
    }
    px_spring gap = el.style->border_spacing_x.pixels_n_spring_w(v, &el, d->width);
    int spanning = 0;
    for (const cell& c : d->cells) {
        if (!c.el) continue;
        // Single-column cells go first, because apply_span compares its need with the minima they
        // leave in the tracks.
        if (c.cols.s == c.cols.e)
            apply_single(d->cols, c.cols.s, width_demand(v, *c.el, width, true), gap);
        else
            ++spanning;
    }
    // The counter lets the second pass stop at the last spanning cell, and skips the pass
    // altogether when there is none.
    for (int i = 0; i < d->cells.size() && spanning > 0; ++i) {
        const cell& c = d->cells[i];
        if (!c.el || c.cols.s == c.cols.e || c.cols.e < c.cols.s) continue;
        apply_span(d->cols, c.cols, width_demand(v, *c.el, width, false));
        --spanning;
    }
    apply_declared(v, el, d->cols, el.style->flow_columns, false);
}

void block_grid::calc_intrinsic_widths(view& v, element& el) const {
    layout_data* d = grid_data_of(el);
    if (!d) return;
    // The children are measured against a width of 0, so these demands do not suit a real layout;
    // layout_width prepares the boards again for its own width.
    setup_rows_and_cols(v, el, 0);
    if (d->cells.size() == 0 || grid_tracks(d->cols) == 0 || grid_tracks(d->rows) == 0) return;
    int extras = inner_extras(*d, SIDE_LEFT, SIDE_RIGHT);
    int32_t lo = min_sum(d->cols), hi = max_sum(d->cols);
    d->min_content_width = sat(int64_t(extras) + lo);
    // The maximum is kept at or above the minimum, since only min_sum looks at spans: 200 against
    // 150 gives 200.
    d->max_content_width = sat(int64_t(extras) + std::max(lo, hi));
}

int block_grid::layout_width(view& v, element& el, int width) const {
    layout_data* d = grid_data_of(el);
    if (!d) return 0;
    d->width = width;
    recti cr = el.client_rect(v);
    int cw = cr.width(), ch = cr.height();
    // The height stays: a caller may lay the width out again and then ask
    // for the height it had. No client height equals the forgotten one, so
    // the next height layout places the children whatever height it gets.
    auto forget_heights = [&] {
        d->laid_out_width = cw;
        d->laid_out_height = UNDEFINED_INT;
        d->min_content_height = d->max_content_height = UNDEFINED_INT;
    };
    // Unmeasured widths are computed first. If the content height is known for the same client
    // width, that height is the answer and nothing is laid out again.
    if (d->min_content_width == UNDEFINED_INT) {
        forget_heights();
        calc_intrinsic_widths(v, el);
    } else if (d->min_content_height != UNDEFINED_INT && d->laid_out_width == cw) {
        return d->min_content_height;
    } else {
        forget_heights();
        if (el.flags & element::KNOWN_WIDTH_ASKED) calc_intrinsic_widths(v, el);
    }
    // This wipes the column demands that calc_intrinsic_widths may just have left, before the
    // columns are solved for the real width.
    setup_rows_and_cols(v, el, width);
    if (d->cells.size() == 0 || grid_tracks(d->cols) == 0 || grid_tracks(d->rows) == 0) return 0;
    // The alignment offset shifts the content like a scroll position, so
    // the tracks keep their positions from 0.
    d->content_dx = -d->cols.solve(width, style::get_h_align(*el.style));

    // Row demands can be collected only now: a child's height depends on its width, which follows
    // from the solved columns.
    reset(d->rows);
    d->baselines.clear();
    px_spring gap = el.style->border_spacing_y.pixels_n_spring_h(v, &el, d->width);
    int spanning = 0;
    for (cell& x : d->cells) {
        if (!x.el) continue;
        element& c = *x.el;
        c.measure_borders_y(v, {cw, ch});
        int len = span_length(d->cols, x.cols);
        if (c.style->position.val(0) > style::POSITION_STATIC) c.check_positioned_containment(v);
        if (inline_display(c)) {
            replace_h(v, &c, len, true, style::get_h_align(*c.style));
        } else {
            const html::layout_data& cd = *c.layout;
            // The border box starts at the track's edge, and its margins already lie in the
            // springs around the track. For the same reason the border width takes the full
            // length.
            c.set_x_pos(length_sum(cd.border_outer[SIDE_LEFT], cd.padding_outer[SIDE_LEFT]));
            c.set_border_width(v, len);
        }
        // The offset inside the cell is kept apart, because layout_height later replaces the
        // child's position with the final one.
        x.x_offset = c.layout->x;
        if (x.rows.s == x.rows.e)
            apply_single(d->rows, x.rows.s, height_demand(v, c, d->width, true), gap);
        else
            ++spanning;
        int va = c.style->vertical_align.val(VALIGN_BASELINE);
        if (inline_display(c) && va == VALIGN_BASELINE && x.rows.s >= 0) {
            int ascent = 0, descent = 0, height = 0;
            if (c.kind->get_inline_block_metrics(v, c, ascent, descent, height) && ascent != 0) {
                while (d->baselines.size() <= x.rows.s) d->baselines.push(row_metrics());
                row_metrics& m = d->baselines[x.rows.s];
                // The two maxima may come from different children: 12 over 4 and 16 over 3 make a
                // row of 16 over 4.
                m.ascent = std::max(m.ascent, ascent);
                m.descent = std::max(m.descent, descent);
            }
        }
    }
    // Row spans wait until every single-row cell has raised its track, just as with the columns.
    for (int i = 0; i < d->cells.size() && spanning > 0; ++i) {
        const cell& x = d->cells[i];
        if (!x.el || x.rows.s == x.rows.e || x.rows.e < x.rows.s) continue;
        apply_span(d->rows, x.rows, height_demand(v, *x.el, d->width, false));
        --spanning;
    }
    apply_declared(v, el, d->rows, el.style->flow_rows, true);
    int extras = inner_extras(*d, SIDE_TOP, SIDE_BOTTOM);
    int32_t lo = min_sum(d->rows), hi = max_sum(d->rows);
    d->min_content_height = sat(int64_t(extras) + lo);
    d->max_content_height = sat(int64_t(extras) + std::max(lo, hi));
    return d->min_content_height;
}

int block_grid::layout_height(view& v, element& el, int height) const {
    layout_data* d = grid_data_of(el);
    if (!d) return 0;
    d->height = height;
    recti cr = el.client_rect(v);
    int cw = cr.width(), ch = cr.height();
    if (d->cells.size() == 0) {
        d->laid_out_height = ch;
        return d->width;
    }
    // With the content heights known and the client height unchanged, the children already stand
    // where they belong. layout_width undoes this by marking the laid-out height undefined.
    if (d->min_content_height != UNDEFINED_INT && d->max_content_height != UNDEFINED_INT &&
        ch == d->laid_out_height)
        return d->width;
    d->laid_out_width = cw;
    d->laid_out_height = ch;
    if (grid_tracks(d->cols) == 0 || grid_tracks(d->rows) == 0) return 0;
    gool::geom::point_t<int> origin{inner_side(*d, SIDE_LEFT), inner_side(*d, SIDE_TOP)};
    d->content_dy = -d->rows.solve(height, style::get_v_align(*el.style, 1));
    for (cell& x : d->cells) {
        if (!x.el) continue;
        element& c = *x.el;
        int len = span_length(d->rows, x.rows);
        if (inline_display(c)) {
            const style& cs = *c.style;
            int a = 2;
            if (!has_vertical_flex(cs) && cs.visibility.val(0) != style::VISIBILITY_NONE)
                a = cs.vertical_align.val(VALIGN_BASELINE);
            // A shared baseline exists only for a child in a single row that recorded one;
            // otherwise replace_v gets the undefined marker.
            int baseline = x.rows.s == x.rows.e && x.rows.s >= 0 && x.rows.s < d->baselines.size()
                               ? d->baselines[x.rows.s].ascent
                               : UNDEFINED_INT;
            replace_v(v, &c, len, true, a, baseline);
        } else {
            const html::layout_data& cd = *c.layout;
            c.set_y_pos(length_sum(cd.border_outer[SIDE_TOP], cd.padding_outer[SIDE_TOP]));
            c.set_border_height(v, len);
        }
        // The y offset is read before set_pos overwrites it with the final position.
        x.y_offset = c.layout->y;
        // The final place is track start plus content origin plus offset: 60, 10 and 3 give 73.
        // Since the offsets come from the cell, a new height layout does not add to the previous
        // position.
        c.set_pos({sat(int64_t(d->cols.at(x.cols.s + 1).start()) + origin.x + x.x_offset),
                   sat(int64_t(d->rows.at(x.rows.s + 1).start()) + origin.y + x.y_offset)});
    }
    return d->width;
}

} // namespace html
