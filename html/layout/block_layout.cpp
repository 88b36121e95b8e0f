// The block's layout: intrinsic widths, the width pass that stacks the
// children with collapsed margins and pushes floats aside, the standard
// height pass, the float-aware content range and the inline baseline.
#include <algorithm>
#include <climits>
#include "gool/font.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/block.h"
#include "html/layout/box_measure.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_validation.h"
#include "html/layout/used_size.h"
#include "html/view/view.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;
using range = gool::geom::range_t<int>;

// Displayed: display set and not none, visibility not none.
bool displayed(const element& c) {
    const style& s = *c.style;
    return s.is_displayed() && s.visibility.val(0) != style::VISIBILITY_NONE;
}

// Collapsed (a popup menu waiting to be shown), or shown as a popup in a
// window of its own: no width or height of the flow is its.
bool takes_no_room(const element& c) {
    return c.style->visibility.val(0) == style::VISIBILITY_COLLAPSE || c.is_detached();
}

// The block lays out with itself as the view's floats container while it
// establishes a formatting context of its own; the previous one comes back
// when the scope ends.
class bfc_scope {
public:
    bfc_scope(view& v, element& el) : v(v), saved(v.bfc) {
        if (el.is_floats_container(v)) v.bfc = &el;
    }
    ~bfc_scope() { v.bfc = saved; }

private:
    view& v;
    tool::handle<element> saved;
};

// The span that the floats of the view's formatting context leave free at
// the rows [rows.s, rows.e] of the block, in the block's coordinates; the
// whole line when no float is near.
range span_beside_floats(view& v, element& el, range rows) {
    floats_ctx* fc = v.get_fctx();
    element* root = v.bfc.get();
    if (!fc || fc->is_empty() || !root) return {INT_MIN, INT_MAX};
    gool::geom::point_t<int> o = &el == root ? gool::geom::point_t<int>() : el.rel_pos(v, root);
    range r = fc->get_space_at(v, {length_sum(rows.s, o.y), length_sum(rows.e, o.y)}, &el);
    return {length_sum(r.s, -(long long)o.x), length_sum(r.e, -(long long)o.x)};
}

// A height that no containing block resolves: the child's own height
// then follows its content and style alone.
bool height_free(const size_v& l) {
    return !l.is_defined() || l.is_auto() || (l.is_numeric() && !l.is_percent() && !l.is_flex());
}

// The children the last layout placed that are still in the same places:
// the common head of the old and new lists and their common tail.
struct kept_places {
    int head = 0, tail = 0, count = 0;
    bool holds(int i) const { return i < head || i >= count - tail; }
};

// A walk over thousands of children waits on memory more than it works:
// the element some places ahead and the layout data of the one half as far
// (whose element is fetched by then) are fetched while this one is done.
void fetch_ahead(const layout_class::element_list& list, int i) {
    constexpr int AHEAD = 16;
    if (i + 2 * AHEAD < list.size()) {
        const element* e = list[i + 2 * AHEAD].get();
        __builtin_prefetch(e);
        __builtin_prefetch(&e->flags);
        __builtin_prefetch(&e->layout);
        __builtin_prefetch(&e->style);
        __builtin_prefetch(&e->move_ctx);
    }
    if (i + AHEAD < list.size()) {
        const char* d = reinterpret_cast<const char*>(list[i + AHEAD]->layout.get());
        __builtin_prefetch(d);
        __builtin_prefetch(d + 64);
        __builtin_prefetch(d + 128);
    }
}

kept_places find_kept_places(const block::layout_data& bd) {
    kept_places k;
    k.count = bd.children.size();
    bd.kept_places(k.head, k.tail);
    return k;
}

// A child that keeps its box where it was placed last: laid out (for the
// same width, as its style and the kept content width say), in the flow,
// neither floated, positioned, collapsed nor cleared, and with no height
// that the parent's height or a flexible share decides. Only its position
// may change. The style's part, shared by thousands of paragraphs, is
// asked once per style.
bool style_keeps_height(const style& s) {
    return height_free(s.height) && height_free(s.min_height) && height_free(s.max_height);
}

bool style_keeps_box(view& v, element& c) {
    const style& s = *c.style;
    if (c.float_side(v) || c.is_positioned_layer(v) || s.position.val(0) > style::POSITION_RELATIVE) return false;
    if (s.visibility.val(0) == style::VISIBILITY_COLLAPSE || s.clear.val(0) || vertical_flex_weight(s)) return false;
    return style_keeps_height(s);
}

bool keeps_its_box(view& v, element& c) {
    return (c.flags & element::LAYOUT_SET) && c.layout->content_ready && c.layout->box_placed &&
           c.is_layout_valid() && !c.is_detached() && !c.is_out_of_flow(&v);
}

} // namespace

int style::get_h_align(const style& s) {
    bool rtl = s.is_right_to_left();
    switch (s.horizontal_align.val(0)) {
    case ALIGN_LEFT:
        return rtl ? 3 : 1;
    case ALIGN_CENTER:
        return 2;
    case ALIGN_RIGHT:
        return rtl ? 1 : 3;
    case ALIGN_START:
        return rtl ? 3 : 1;
    case ALIGN_END:
        return rtl ? 1 : 3;
    default:
        return rtl ? 3 : 1;
    }
}

void block::calc_intrinsic_widths(view& v, element& el) const {
    html::layout_data& d = *el.layout;
    if (d.min_content_width != UNDEFINED_INT && d.max_content_width != UNDEFINED_INT) return;
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(&d);
    d.min_content_height = UNDEFINED_INT;
    d.max_content_height = UNDEFINED_INT;
    bfc_scope scope(v, el);
    layout_data* bd = data_of(el);
    int lmin = 0, lmax = 0;
    // Floats that follow one another stand in one row when they fit: the
    // preferred width holds the whole row; a block child, or a float that
    // clears, starts the next one.
    int row = 0;
    bool floats = false;
    element *widest_min = nullptr, *widest_max = nullptr;
    // Whether a counted child's widths hold until its element drops them
    // (kinds that set their widths again in place are measured anew).
    auto countable = [&](const element& c) {
        return (c.flags & element::LAYOUT_SET) && c.layout->content_ready && c.layout->widths_counted &&
               c.is_x_minmax_valid() && (c.kind == &block::instance() || c.is_text_block());
    };
    // The children that changed since the last count, then none: a child
    // this count leaves not countable makes the next one visit every child.
    tool::handle<element> uncounted;
    bool uncounted_any = true;
    if (bd) {
        element* named = nullptr;
        uncounted_any = !bd->uncounted.restart(named);
        uncounted = named;
    }
    bool uncountable = false;
    auto add = [&](element& c) {
        if (!displayed(c)) return void(uncountable = true);
        c.measure_borders_x(v, {0, 0});
        if (c.is_out_of_flow(&v) || takes_no_room(c)) return void(uncountable = true);
        int e = c.outer_int_x_extra(v);
        const int min = e + c.min_width(v, 0);
        if (min > lmin) lmin = min, widest_min = &c;
        int mx = c.max_width(v, 0);
        if (mx == UNDEFINED_INT || mx == INT_MAX) mx = c.max_content_width(v);
        int outer = length_sum(e, pos_value(mx));
        if (!c.float_side(v)) row = 0;
        else if (c.style->clear.val(0)) row = outer, floats = true;
        else row = length_sum(row, outer), floats = true;
        if (std::max(outer, row) > lmax) lmax = std::max(outer, row), widest_max = &c;
        c.layout->widths_counted = true;
        if (!countable(c)) uncountable = true;
    };
    // After the list was set up again, the children still in their places
    // and unchanged give what they gave before: when the widest of them are
    // among those, only the others are measured.
    bool measured = false;
    if (bd && bd->knows_places() && bd->children_min != UNDEFINED_INT && stacks_children(el)) {
        const kept_places kept = find_kept_places(*bd);
        // Counted last time and not dropped since; kinds that set their
        // widths again in place are measured anew.
        auto unchanged = [&](int i) { return kept.holds(i) && countable(*bd->children[i]); };
        // A width of 0 needs no child to give it.
        auto still_there = [&](const tool::weak_handle<element>& widest, int width) {
            if (width <= 0) return true;
            const element* w = widest.ptr();
            const int i = w ? w->child_index : -1;
            return i >= 0 && i < bd->children.size() && bd->children[i] == w && unchanged(i);
        };
        if (still_there(bd->widest_min, bd->children_min) && still_there(bd->widest_max, bd->children_max)) {
            lmin = bd->children_min;
            lmax = bd->children_max;
            widest_min = bd->widest_min.ptr();
            widest_max = bd->widest_max.ptr();
            const int count = bd->children.size();
            measured = true;
            auto visit = [&](int i) {
                if (unchanged(i)) return;
                tool::handle<element> c = bd->children[i];
                c->check_layout(v);
                if (bd->children.size() != count) measured = false;
                else add(*c);
                if (floats) measured = false;
            };
            if (uncounted_any) {
                for (int i = 0; i < count && measured; ++i) {
                    fetch_ahead(bd->children, i);
                    visit(i);
                }
            } else {
                // Only the places the list changed in, and the one kept
                // child that changed since.
                for (int i = kept.head; i < count - kept.tail && measured; ++i) visit(i);
                const int u = uncounted ? uncounted->child_index : -1;
                if (measured && u >= 0 && u < count && bd->children[u] == uncounted.get() && kept.holds(u)) visit(u);
            }
            if (!measured) lmin = lmax = row = 0, floats = false, widest_min = widest_max = nullptr;
        }
    }
    if (bd && !measured) {
        // Making a child's layout valid may change the list under the walk:
        // start again, but at most three times, then finish with the
        // children counted last (a list that keeps growing still ends).
        int count = bd->children.size(), restarts = 0;
        for (int i = 0; i < std::min(count, bd->children.size()); ++i) {
            tool::handle<element> c = bd->children[i];
            c->check_layout(v);
            if (bd->children.size() != count && restarts < 3) {
                ++restarts;
                count = bd->children.size();
                lmin = lmax = row = 0;
                floats = false;
                widest_min = widest_max = nullptr;
                i = -1;
                continue;
            }
            add(*c);
        }
    }
    if (bd) {
        if (uncountable) bd->uncounted.several = true;
        // Rows of floats sum several children: no one child gives the width.
        bd->children_min = floats ? UNDEFINED_INT : lmin;
        bd->children_max = floats ? UNDEFINED_INT : lmax;
        bd->widest_min = floats ? nullptr : widest_min;
        bd->widest_max = floats ? nullptr : widest_max;
    }
    if (d.fctx) {
        lmin = std::max(lmin, d.fctx->get_min_width(v));
        lmax = std::max(lmax, d.fctx->get_max_width(v));
    }
    int x = 0;
    if (el.style->box_sizing_code(false) != 0) {
        element* p = el.parent.ptr();
        sizei base = p ? sizei(pos_value(p->layout->width), pos_value(p->layout->height))
                       : v.client_dim();
        el.measure_borders_x(v, base);
        el.measure_borders_y(v, base);
        x = inner_extras(d, SIDE_LEFT, SIDE_RIGHT);
    }
    d.min_content_width = length_sum(lmin, x);
    d.max_content_width = length_sum(std::max(lmin, lmax), x);
}

namespace {

// The fewest children whose head a layout passes over.
constexpr int PASSED_HEAD_MIN = 32;

// The children the layout may pass over: the kept head up to the child
// changed since the last layout and the first one it placed other than
// plainly. Sets the last of them as the previous child, the bottom of
// its box as y, and the sums of the head; answers how many.
int passed_head(view& v, block::layout_data& bd, int head, int count, const element* changed, element*& prev,
                int& y, int& widest, int& growth) {
    int limit = std::min({head, count, bd.placed_plain_until, bd.placed_sums.size()});
    if (changed) {
        const int u = changed->child_index;
        if (u >= 0 && u < count && bd.children[u] == changed) limit = std::min(limit, u);
    }
    while (limit > 0 && !displayed(*bd.children[limit - 1])) --limit;
    if (limit <= 0) return 0;
    element& p = *bd.children[limit - 1];
    if (!keeps_its_box(v, p)) return 0;
    const html::layout_data& pd = *p.layout;
    prev = &p;
    y = length_sum(pd.y, pd.height, pd.border_outer[SIDE_BOTTOM], pd.padding_outer[SIDE_BOTTOM]);
    widest = bd.placed_sums[limit - 1].widest;
    growth = bd.placed_sums[limit - 1].growth;
    return limit;
}

} // namespace

int block::layout_width(view& v, element& el, int width) const {
    tool::handle<element> hold(&el);
    tool::handle<style> hold_style(el.style);
    tool::handle<html::layout_data> hold_data(el.layout);
    html::layout_data& d = *el.layout;
    int notified = d.notified_width;
    d.width = width;
    int l = client_width(v, el), client_h = client_height(v, el);

    if (d.min_content_width != UNDEFINED_INT && d.min_content_height != UNDEFINED_INT &&
        d.laid_out_width == l) {
        // Laid out for this width already: the children stay where they are.
        if (notified == width) return std::max(0, d.min_content_height);
        el.do_h_align(v);
        return d.min_content_height;
    }

    d.laid_out_width = l;
    d.laid_out_height = 0;
    bool widths_unset = d.min_content_width == UNDEFINED_INT;
    d.min_content_height = UNDEFINED_INT;
    d.max_content_height = UNDEFINED_INT;
    if (el.is_br()) {
        gool::font* f = v.get_font(el.style.get());
        int h = f ? f->ascent + f->descent : 0;
        d.height = d.laid_out_height = d.max_content_height = d.min_content_height = h;
        return h;
    }
    if (widths_unset) el.kind->calc_intrinsic_widths(v, el);
    int n = pos_value(d.min_content_width);
    const style& s = *el.style;
    int cw = s.overflow_x.val(0) >= OVERFLOW_SCROLL ? std::max(l, n) : l;
    layout_width_start(v, el, width);

    bfc_scope scope(v, el);
    if (d.fctx) d.fctx->reset(v);

    int y = inner_side(d, SIDE_TOP), child_widest = 0, growth = 0, weights = 0;
    int align = style::get_h_align(s);
    element* prev = nullptr;
    layout_data* bd = data_of(el);
    int count = bd ? bd->children.size() : 0;
    // Children the last layout placed at this width and style that are still
    // in the same places and unchanged are only moved: a new paragraph lays
    // out itself, not its thousands of siblings. Floats around, or met on
    // the way, end that.
    bool reuse = bd && bd->knows_places() && bd->placed_width == cw && bd->placed_style == el.style &&
                 stacks_children(el) && (!v.get_fctx() || v.get_fctx()->is_empty());
    const kept_places kept = reuse ? find_kept_places(*bd) : kept_places();
    // Two neighbours that both kept their boxes keep the gap between them:
    // a run of such children moves by the shift of its first one (none in
    // the head, the length of the change in the tail). A spacing of the
    // block's own may follow its height: not then.
    const bool spaced = s.border_spacing_y.is_defined();
    bool shifting = false;
    int shift = 0;
    const style* kept_style = nullptr; // the last style that let a child keep its box
    bool floats_met = false;
    // The kept head before the first child that changed since the last
    // layout stands where it stood: it is passed over, and what it gave is
    // read from the sums that layout noted. A change is known by its child
    // dropping its counted widths; a drop that names no child, a child that
    // was not counted, or several children changed: every child is visited.
    int from = 0, plain_until = count;
    bool untracked = false;
    if (bd) {
        element* changed = nullptr;
        if (bd->changed.restart(changed) && reuse)
            from = passed_head(v, *bd, kept.head, count, changed, prev, y, child_widest, growth);
        // A short list is visited whole: no sums kept for it.
        if (count >= PASSED_HEAD_MIN) bd->placed_sums.size(count);
        else if (!bd->placed_sums.is_empty()) bd->placed_sums.clear();
    }
    const bool summed = bd && count >= PASSED_HEAD_MIN;
    for (int i = from; i < count && i < bd->children.size(); ++i) {
        if (summed && i > from) bd->placed_sums[i - 1] = {child_widest, growth};
        if (reuse) fetch_ahead(bd->children, i);
        element& c = *bd->children[i];
        if (!displayed(c)) continue;
        html::layout_data& cd = *c.layout;
        if (reuse && kept.holds(i) && keeps_its_box(v, c) &&
            (c.style.get() == kept_style || (style_keeps_box(v, c) && (kept_style = c.style.get())))) {
            if (c.style->position.val(0) == style::POSITION_RELATIVE) el.flags |= element::RELATIVE_CONTENT;
            // The first child of the kept tail had another neighbour last
            // time when children went between it and the head.
            if (shifting && prev == bd->children[i - 1].get() && i != kept.count - kept.tail) {
                y = length_sum(cd.y, shift);
            } else {
                y = length_sum(y, pos_value(overlapping_y(v, &el, prev, &c).gap));
                y = length_sum(y, cd.border_outer[SIDE_TOP], cd.padding_outer[SIDE_TOP]);
                shifting = !spaced;
                shift = length_sum(y, -(long long)cd.y);
            }
            c.set_y_pos(y);
            // What it gave the last layout, as its box is the same.
            child_widest = std::max(child_widest, cd.placed_min_width);
            growth = length_sum(growth, cd.placed_growth);
            untracked = untracked || !cd.widths_counted;
            y = length_sum(y, cd.height, cd.border_outer[SIDE_BOTTOM], cd.padding_outer[SIDE_BOTTOM]);
            prev = &c;
            continue;
        }
        tool::handle<element> hc(&c);
        shifting = false;
        if (int side = c.float_side(v)) {
            plain_until = std::min(plain_until, i);
            floats_met = true;
            reuse = false;
            sizei box{pos_value(d.width), pos_value(d.height)};
            c.measure_borders_x(v, box);
            c.measure_borders_y(v, box);
            c.set_width(v, computed_width(v, c, box.x));
            c.set_height(v, computed_height(v, c, box));
            child_widest = std::max(child_widest, c.min_width(v, width));
            // A float with a stacking level of its own (relative with a
            // z-index) is painted by its stacking context, not by the floats.
            if (c.is_positioned_layer(v)) c.check_positioned_containment(v);
            int at = length_sum(y, prev ? prev->layout->margin[SIDE_BOTTOM] : 0);
            if (side == 1)
                v.push_left(&c, at, &el);
            else
                v.push_right(&c, at, &el);
            continue;
        }
        int w = premeasure(v, &c, c.style.get(), {cw, client_h}, {});
        int position = c.style->position.val(0);
        if (c.is_positioned_layer(v)) {
            plain_until = std::min(plain_until, i);
            c.check_positioned_containment(v);
            if (position > style::POSITION_RELATIVE) {
                c.set_pos({outer_extra(cd, SIDE_LEFT), length_sum(y, outer_extra(cd, SIDE_TOP))});
                continue;
            }
        }
        if (position == style::POSITION_RELATIVE && !c.is_positioned_layer(v)) el.flags |= element::RELATIVE_CONTENT;
        if (c.style->visibility.val(0) == style::VISIBILITY_COLLAPSE) {
            plain_until = std::min(plain_until, i);
            c.set_width(v, w);
            cd.height = 0;
            continue;
        }
        if (c.is_detached() || c.is_out_of_flow(&v)) {
            plain_until = std::min(plain_until, i);
            continue;
        }
        int vw = vertical_flex_weight(*c.style);
        // A share of the height, or a height that follows the block's: the
        // vertical flow places it again after.
        if (vw || !style_keeps_height(*c.style)) plain_until = std::min(plain_until, i);
        c.measure_borders_y(v, {0, 0});
        y = length_sum(y, pos_value(overlapping_y(v, &el, prev, &c).gap));
        if (int clear = c.style->clear.val(0))
            if (floats_ctx* fc = v.get_fctx()) y = std::max(y, fc->get_max_y(v, &el, clear_e(clear)));
        // A child with a formatting context of its own keeps its lines from
        // flowing around outer floats: its margin box takes the span beside
        // them over all its rows (first its top row, then its whole height),
        // narrowed when its width is automatic, and goes below them where it
        // does not fit (its min-content width, or its own width).
        int avail = cw, offset = 0;
        const bool beside_floats = v.get_fctx() && !v.get_fctx()->is_empty() && c.is_floats_container(v);
        const int inner_left = inner_side(d, SIDE_LEFT);
        const int outer_x = length_sum(outer_extra(cd, SIDE_LEFT), outer_extra(cd, SIDE_RIGHT));
        const size_v& cs_width = c.style->width;
        const bool fills = cs_width.units() == size_v::NONE || cs_width.is_auto() || cs_width.is_flex();
        auto fit_beside_floats = [&](int top, int rows) {
            range span = span_beside_floats(v, el, {top, length_sum(top, std::max(rows, 1), -1)});
            span.s = std::max(length_sum(span.s, -(long long)inner_left), 0);
            span.e = std::min(length_sum(span.e, -(long long)inner_left), cw);
            if (span.s == offset && length_sum(span.e, -(long long)span.s) == avail) return false;
            offset = span.s;
            avail = std::max(0, length_sum(span.e, -(long long)span.s));
            if (fills) w = premeasure(v, &c, c.style.get(), {avail, client_h}, {});
            return true;
        };
        if (beside_floats) {
            int need = length_sum(fills ? c.min_width(v, 0) : w, outer_x);
            fit_beside_floats(y, 1);
            if (avail < need && avail < cw) {
                y = v.find_free_space(&el, y, need);
                fit_beside_floats(y, 1);
            }
        }
        const int border_top = y;
        y = length_sum(y, cd.border_outer[SIDE_TOP], cd.padding_outer[SIDE_TOP]);
        c.set_y_pos(y);
        auto place_x = [&] {
            int free = length_sum(avail, -(long long)w, -(long long)outer_x);
            if (free < 0 && s.overflow_x.val(0) == OVERFLOW_NONE) free = 0;
            c.set_x_pos(length_sum(outer_extra(cd, SIDE_LEFT), offset, inner_left,
                                   align == 2 ? free / 2 : align == 3 ? free : 0));
            c.set_width(v, w);
        };
        place_x();
        cd.placed_min_width = c.min_width(v, width);
        child_widest = std::max(child_widest, cd.placed_min_width);
        int h = computed_height(v, c, {0, 0});
        if (beside_floats) {
            int rows = length_sum(h, cd.border_outer[SIDE_TOP], cd.padding_outer[SIDE_TOP],
                                  cd.border_outer[SIDE_BOTTOM], cd.padding_outer[SIDE_BOTTOM]);
            if (fit_beside_floats(border_top, rows)) {
                place_x();
                h = computed_height(v, c, {0, 0});
            }
        }
        int m = c.max_height(v, {0, 0});
        cd.placed_growth = m != UNDEFINED_INT && m != INT_MAX ? std::max(0, length_sum(m, -(long long)h)) : 0;
        growth = length_sum(growth, cd.placed_growth);
        untracked = untracked || !cd.widths_counted || beside_floats;
        y = length_sum(y, h, cd.border_outer[SIDE_BOTTOM], cd.padding_outer[SIDE_BOTTOM]);
        weights += vw;
        if (weights == 0)
            c.set_height(v, h);
        else
            cd.height = h; // the flexible height pass lays it out
        cd.box_placed = true;
        prev = &c;
    }
    if (bd) {
        const int end = std::min(count, bd->children.size());
        if (summed && end > from) bd->placed_sums[end - 1] = {child_widest, growth};
        bd->placed_plain_until = plain_until;
        if (untracked || bd->children.size() != count) bd->changed.several = true;
    }
    const int widest = std::max(n, child_widest);
    if (prev && displayed(*prev)) y = length_sum(y, pos_value(overlapping_y(v, &el, prev, nullptr).gap));

    int r = length_sum(y, inner_side(d, SIDE_BOTTOM));
    if (d.fctx && !d.fctx->is_empty()) r = std::max(r, d.fctx->get_max_y(v, &el, CLEAR_BOTH));
    d.min_content_height = r;
    d.max_content_height = length_sum(pos_value(r), growth);
    d.extent_height = r;
    if (bd) {
        bd->flex_height = 0;
        if (weights) {
            floats_ctx* fc = v.get_fctx();
            bd->flex_height = fc && !fc->is_empty() ? 0 : 1;
        }
        // What the next layout may take over from this one. Children that
        // take a share of the height are never taken over (their boxes are
        // the flexible pass's), the others may be, wherever they stand.
        bd->forget_places();
        const bool reusable = !floats_met && (!v.get_fctx() || v.get_fctx()->is_empty()) && stacks_children(el);
        bd->placed_width = reusable ? cw : UNDEFINED_INT;
        bd->placed_style = reusable ? el.style : tool::handle<style>();
    }
    d.extent_width = widest;
    return pos_value(widest);
}

int block::layout_height(view& v, element& el, int height) const {
    layout_data* bd = data_of(el);
    return bd && bd->flex_height ? layout_height_flex(v, el, height)
                                 : layout_height_std(v, el, height);
}

int block::layout_height_std(view& v, element& el, int height) {
    html::layout_data& d = *el.layout;
    d.height = height;
    int ch = client_height(v, el);
    if (ch != d.laid_out_height) {
        d.laid_out_height = ch;
        el.do_v_align(v);
    }
    return d.width;
}

void block::content_x_range_at(view& v, element& el, range rows, element* child,
                               range& r) const {
    floats_ctx* fc = el.layout->fctx.get();
    if (!fc || fc->is_empty() || !child) return;
    gool::geom::point_t<int> c = child->rel_pos(v, &el);
    range span = fc->get_space_at(v, {rows.s + c.y, rows.e + c.y}, child);
    int b1 = 0, b2 = pos_value(child->layout->width);
    r.s = std::max(r.s, std::max(b1, span.s - c.x));
    r.e = std::min(r.e, std::min(span.e - c.x, b2));
}

int block::inline_baseline(view& v, element& el) const {
    const html::layout_data& d = *el.layout;
    int top = outer_extra(d, SIDE_TOP);
    if (el.style->overflow_y.val(0) > OVERFLOW_VISIBLE) return top + pos_value(d.height);
    tool::array<tool::handle<element>> kids;
    el.collect_ui_children(kids);
    for (const tool::handle<element>& k : kids) {
        element& c = *k;
        if (!c.is_text_block() || c.style->position.val(0) > style::POSITION_RELATIVE ||
            c.is_floated(v))
            continue;
        int b = c.kind->inline_baseline(v, c);
        if (b == UNDEFINED_INT) continue;
        return b - outer_extra(*c.layout, SIDE_TOP) + pos_value(c.layout->y) + top;
    }
    return UNDEFINED_INT; // the element's own default
}

bool block::get_inline_block_metrics(view& v, element& el, int& ascent, int& descent,
                                     int& height) const {
    layout_data* bd = data_of(el);
    if (!bd || bd->inline_baseline == UNDEFINED_INT) return false;
    int top = outer_extra(*bd, SIDE_TOP), bottom = outer_extra(*bd, SIDE_BOTTOM);
    height = top + pos_value(bd->height) + bottom;
    ascent = top + bd->inline_baseline;
    descent = height - ascent;
    return true;
}

} // namespace html
