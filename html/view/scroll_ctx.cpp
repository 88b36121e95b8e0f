/*
 * Keeps an element's scroll position in step with its scrollbars. set_bar creates, ranges or drops
 * a bar, replace gives the bars their boxes, and scroll_pos_axis moves the position and tells the
 * bar. The bars live in the `bars` record, which exists only while at least one slot is filled.
 * Its `placed` flag says whether the boxes are current; client_rect, draw and mouse handling call
 * replace first when it is false. External bars use the same slots but are left out of boxes,
 * drawing and mouse handling here.
 */
#include "html/view/scroll_ctx.h"
#include <algorithm>
#include <cmath>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/scroll_data.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/view/event.h"
#include "html/view/scrollbar.h"

namespace html {

// `hi` is the last position of the content, inclusive. With lo 0, hi 99 and extent 30 the furthest
// scroll is 70, so 80 becomes 70. Content no longer than the extent gives `lo`. The sums are made
// in 64 bits, as hi - extent may leave the int range.
int constraint_ib(int v, int lo, int hi, int extent) {
    const long long top = (long long)hi - extent + 1;
    if (top - 1 < lo) return lo;
    return int(std::clamp<long long>(v, lo, top));
}

// Here `hi` is exclusive, and a position past an end is damped, not cut. With lo 0, hi 500 and
// extent 80 the band is 20: asking for -20 gives atan(-1) / pi * 20 - 0.5 = -5.5, cut to -5.
// However far the request goes, the overshoot stays within an eighth of the extent.
int constraint_oob(int v, int lo, int hi, int extent) {
    if ((long long)extent > (long long)hi - lo) return lo;
    const int k = extent / 8;
    const double band = 2.0 * k;
    const double pi = 3.141592653589793;
    // An extent under 8 leaves no band to divide by.
    if (band <= 0) return constraint_ib(v, lo, hi, extent);
    if (v < lo) return lo + int(std::atan((double(v) - lo) / band) / pi * band - 0.5);
    const int e = hi - extent;
    if (v > e) return e + int(std::atan((double(v) - e) / band) / pi * band + 0.5);
    return v;
}

scroll_ctx::scroll_ctx() = default;
scroll_ctx::~scroll_ctx() = default;

// An external bar is not returned here but by external_vsb, so callers that place, draw or measure
// never touch it.
scrollbar* scroll_ctx::get_vscrollbar() const {
    scrollbar* b = bars ? bars->vbar.get() : nullptr;
    return b && !b->is_external() ? b : nullptr;
}

scrollbar* scroll_ctx::get_hscrollbar() const {
    scrollbar* b = bars ? bars->hbar.get() : nullptr;
    return b && !b->is_external() ? b : nullptr;
}

scrollbar* scroll_ctx::external_vsb() const {
    scrollbar* b = bars ? bars->vbar.get() : nullptr;
    return b && b->is_external() ? b : nullptr;
}

scrollbar* scroll_ctx::external_hsb() const {
    scrollbar* b = bars ? bars->hbar.get() : nullptr;
    return b && b->is_external() ? b : nullptr;
}

// Counts an external bar too, unlike get_hscrollbar.
bool scroll_ctx::has_h_scrollbar() const { return bars && bars->hbar; }
bool scroll_ctx::has_v_scrollbar() const { return bars && bars->vbar; }

// The slot is a member pointer, so both axes share this code. A null bar empties the slot.
void scroll_ctx::store(tool::handle<scrollbar> internals::*slot, scrollbar* b) {
    if (!b) {
        drop(slot);
        return;
    }
    if (!bars) bars = new internals();
    (bars.get()->*slot) = b;
    // A new bar has no box yet; the next user of the boxes must place it.
    bars->placed = false;
}

void scroll_ctx::drop(tool::handle<scrollbar> internals::*slot) {
    if (!bars) return;
    // The styling is cleared while the slot still holds the bar.
    if (scrollbar* b = (bars.get()->*slot).get()) b->clear_styling();
    (bars.get()->*slot).reset();
    bars->placed = false;
    // The record goes with its last bar, so `bars` may be null after any drop and must be tested
    // again.
    if (!bars->vbar && !bars->hbar) bars.reset();
}

void scroll_ctx::clear_styling() {
    for (scrollbar* b : {get_vscrollbar(), get_hscrollbar()})
        if (b) b->clear_styling();
}

void scroll_ctx::vsb(scrollbar* b) { store(&internals::vbar, b); }
void scroll_ctx::hsb(scrollbar* b) { store(&internals::hbar, b); }


scroll_ctx::pointi scroll_ctx::scroll_pos(const element&) const {
    pointi p = pos;
    // The bar's own value is the position unless one of the two low bits of handed_over is set;
    // then `pos` stands, and scroll_pos_axis leaves the element's own bar alone to match.
    if (!(handed_over & 3)) {
        if (scrollbar* h = get_hscrollbar()) p.x = h->get_value();
        if (scrollbar* v = get_vscrollbar()) p.y = v->get_value();
    }
    return p;
}

namespace {

// The direction test of a new bar: right-to-left horizontal bars run reversed.
bool reversed_axis(const element& el, bool vertical) {
    return !vertical && el.style && el.style->is_right_to_left();
}

} // namespace

// Returns true when a bar of the element's own has appeared or gone, the case in which the room
// for content may change. A new range for an existing bar returns false, and so does an external
// bar.
bool scroll_ctx::set_bar(view& v, element& el, bool vertical, gool::geom::range_t<int> range, int page,
                         int mode) {
    tool::handle<scrollbar> internals::*slot = vertical ? &internals::vbar : &internals::hbar;
    const int overflow = el.style ? (vertical ? el.style->overflow_y : el.style->overflow_x).val(0) : 0;
    const bool always = mode == SB_ALWAYS || (mode == SB_SCROLL_ALWAYS && overflow == OVERFLOW_SCROLL);
    const bool had = vertical ? get_vscrollbar() != nullptr : get_hscrollbar() != nullptr;
    if (mode == SB_NEVER) {
        // No bar, but the position stays: "hidden-scroll" scrolls without one.
        if (had) drop(slot);
        return had;
    }
    // Content that fits needs no bar: a range of 0 to 100 with a page of 100 drops it and returns
    // the position to 0. The difference is taken in 64 bits because the ends may lie far apart.
    if (!always && (range.e <= range.s || int64_t(range.e) - range.s <= page)) {
        if (had) drop(slot);
        if (vertical) pos.y = target.y = range.s;
        else pos.x = target.x = range.s;
        return had;
    }
    scrollbar* bar = bars ? (bars.get()->*slot).get() : nullptr;
    if (!bar) {
        store(slot, new scrollbar_indicator(vertical, reversed_axis(el, vertical)));
        bar = (bars.get()->*slot).get();
        // A bar made anew starts from the stored position, so the content does not jump when it
        // appears.
        bar->set_value(v, el, vertical ? pos.y : pos.x, true);
    }
    page = std::min(page, range.e);
    // A step is a twelfth of the page, at least 10 but never more than the page: 600 gives 50, 60
    // gives 10, and 6 gives 6.
    const int step = std::min(page, std::max(10, page / 12));
    bar->set_ranges(v, el, range.s, range.e, page, step);
    // Placed at once: the point search asks for the bars' boxes before any paint.
    replace(v, el);
    return !had && !bar->is_external();
}

bool scroll_ctx::set_h(view& v, element& el, gool::geom::range_t<int> range, int page, int mode) {
    return set_bar(v, el, false, range, page, mode);
}

bool scroll_ctx::set_v(view& v, element& el, gool::geom::range_t<int> range, int page, int mode) {
    return set_bar(v, el, true, range, page, mode);
}

// Unlike the overload without a position, this tells whether a bar exists afterwards, external
// ones included, not whether one came or went.
bool scroll_ctx::set_h(view& v, element& el, gool::geom::range_t<int> range, int page, int p, int mode) {
    set_bar(v, el, false, range, page, mode);
    // Looked up again because set_bar may have dropped the bar and the whole record with it.
    scrollbar* b = has_h_scrollbar() ? bars->hbar.get() : nullptr;
    if (!b) return false;
    b->set_value(v, el, p, true);
    b->do_layout(v, el); // the slider follows the new value
    return true;
}

bool scroll_ctx::set_v(view& v, element& el, gool::geom::range_t<int> range, int page, int p, int mode) {
    set_bar(v, el, true, range, page, mode);
    scrollbar* b = has_v_scrollbar() ? bars->vbar.get() : nullptr;
    if (!b) return false;
    b->set_value(v, el, p, true);
    b->do_layout(v, el); // the slider follows the new value
    return true;
}

namespace {

// Relies on the order of the overflow constants: those above OVERFLOW_HIDDEN must be the scrolling
// ones.
bool scrolls(const code_v& overflow) { return overflow.val(0) > OVERFLOW_HIDDEN; }

// The table of a row group that scrolls vertically, when the table scrolls
// horizontally; null otherwise.
const element* sideways_scrolling_table_of(const element& el) {
    if (!el.style || !el.is_table_body() || !scrolls(el.style->overflow_y)) return nullptr;
    const element* p = el.parent_element();
    return p && p->style && scrolls(p->style->overflow_x) ? p : nullptr;
}

} // namespace

void scroll_ctx::replace(view& v, element& el) {
    if (!bars) return;
    // Set before the work, so that a client_rect call for this element made on the way does not
    // start the placing again.
    bars->placed = true;
    // Bar boxes are kept from the border box's corner, as mouse positions are.
    const recti bb = el.border_box(v);
    recti area = el.padding_box(v);
    // Saturated: boxes with margins of 1e30% sit at the int range's ends.
    area = recti(pointi(length_sum(area.s.x, -(long long)bb.s.x), length_sum(area.s.y, -(long long)bb.s.y)),
                 pointi(length_sum(area.e.x, -(long long)bb.s.x), length_sum(area.e.y, -(long long)bb.s.y)));
    scrollbar* vb = get_vscrollbar();
    scrollbar* hb = get_hscrollbar();
    // A missing bar has size 0, so the other one then runs the full length of its side.
    const int w = vb ? vb->defined_width(v, el) : 0;
    const int h = hb ? hb->defined_height(v, el) : 0;
    const bool rtl = el.style && el.style->is_right_to_left();
    if (vb) {
        // A row group under a table that scrolls sideways keeps its bar at
        // the edge of the table that is in sight.
        int left = area.s.x, right = area.e.x;
        if (const element* p = sideways_scrolling_table_of(el)) {
            // `seen` is in view coordinates; subtracting the row group's view x brings it to the
            // group's own corner. If the table shows 0 to 300 and the group starts at -50, the
            // visible part is 50 to 350, and the bar ends at 350 even if the group is wider.
            const recti seen = p->client_rect(v).offset(p->view_pos(v));
            const int x = el.border_box(v, element::TO_VIEW).s.x;
            left = std::max(left, seen.s.x - x);
            right = std::min(right, seen.e.x - x);
        }
        // Each bar stops short of the other, leaving the corner free. In an area of 200 by 100
        // with bars 10 thick, the vertical one spans 190,0 to 200,90 and the horizontal one 0,90
        // to 190,100. Right to left, the vertical bar and the corner move to the left side.
        vb->set_box(rtl ? recti(left, area.s.y, left + w, area.e.y - h) : recti(right - w, area.s.y, right, area.e.y - h));
        vb->do_layout(v, el);
    }
    if (hb) {
        hb->set_box(rtl ? recti(area.s.x + w, area.e.y - h, area.e.x, area.e.y)
                        : recti(area.s.x, area.e.y - h, area.e.x - w, area.e.y));
        hb->do_layout(v, el);
    }
    // An external bar lays itself out in its own element.
    if (scrollbar* e = external_vsb()) e->refresh(v, el);
    if (scrollbar* e = external_hsb()) e->refresh(v, el);
}

scroll_ctx::recti scroll_ctx::client_rect(view& v, const element& el, gool::geom::size_t<int> size) const {
    recti r(pointi(), size);
    scrollbar* vb = get_vscrollbar();
    scrollbar* hb = get_hscrollbar();
    // Overlay indicators and external bars take no room.
    const bool v_room = vb && vb->takes_layout_space(), h_room = hb && hb->takes_layout_space();
    if (!v_room && !h_room) return r;
    element& e = const_cast<element&>(el);
    // A measuring call may have to place the bars first, hence the casts. `bars` cannot be null
    // here, since a bar that takes room was just found in it.
    if (!bars->placed) const_cast<scroll_ctx*>(this)->replace(v, e);
    // Bar boxes count from the border box's corner; adding that corner brings them to the
    // coordinates of `r`.
    const pointi o = el.border_box(v).s;
    if (v_room) {
        if (el.style && el.style->is_right_to_left()) r.s.x = vb->get_box().e.x + o.x;
        else r.e.x = vb->get_box().s.x + o.x;
    }
    if (h_room) r.e.y = hb->get_box().s.y + o.y;
    return r;
}

void scroll_ctx::draw(view& v, gool::graphics* g, element& el, pointi origin, bool horizontal, bool vertical) {
    if (!bars) return;
    if (!bars->placed) replace(v, el);
    const pointi o = origin + el.border_box(v).s;
    scrollbar* vb = get_vscrollbar();
    scrollbar* hb = get_hscrollbar();
    if (vertical && vb) {
        recti r = vb->get_box();
        r.offset(o);
        // Stays empty without a horizontal bar. Only the vertical bar is handed the corner, so
        // drawing the horizontal one alone passes none.
        recti corner;
        if (hb) {
            corner = recti(vb->get_box().s.x, hb->get_box().s.y, vb->get_box().e.x, hb->get_box().e.y);
            corner.offset(o);
        }
        if (!r.is_empty()) vb->draw(v, g, el, r, corner);
    }
    if (horizontal && hb) {
        recti r = hb->get_box();
        r.offset(o);
        if (!r.is_empty()) hb->draw(v, g, el, r, recti());
    }
}

bool scroll_ctx::on(view& v, element& el, event_mouse& e) {
    if (!bars) return false;
    if (!bars->placed) replace(v, el);
    // Held while a handler may drop the bars.
    tool::handle<internals> hold(bars);
    scrollbar* vb = get_vscrollbar();
    scrollbar* hb = get_hscrollbar();
    // The DECLINED flag is masked off, so entering and leaving are noticed even on a declined
    // event. Both bars hear of them before either can take the event.
    const int cmd = e.cmd & ~DECLINED;
    if (cmd == SINKING || cmd == (SINKING | 1)) {
        for (scrollbar* b : {vb, hb})
            if (b) {
                if (cmd == SINKING) b->on_mouse_enters_element(v, el);
                else b->on_mouse_leaves_element(v, el);
            }
    }
    // The vertical bar is asked first; if it handles the event, the horizontal one does not see
    // it.
    if (vb && vb->on(v, el, e)) return true;
    return hb && hb->on(v, el, e);
}

// Reaches external bars as well, as it reads the slots directly.
void scroll_ctx::refresh(view& v, element& el) {
    if (scrollbar* b = bars ? bars->vbar.get() : nullptr) b->refresh(v, el);
    if (scrollbar* b = bars ? bars->hbar.get() : nullptr) b->refresh(v, el);
}

// Does not ask takes_layout_space, so the result is the bar's width and not necessarily the room
// that client_rect takes off.
int scroll_ctx::v_width(view& v, element& el) const {
    scrollbar* b = get_vscrollbar();
    return b ? b->defined_width(v, el) : 0;
}

int scroll_ctx::h_height(view& v, element& el) const {
    scrollbar* b = get_hscrollbar();
    return b ? b->defined_height(v, el) : 0;
}

// `p` counts from the border box's corner. The far edges belong to the bar: with a box from 190 to
// 200, x = 200 still hits. Nothing is placed here, so the boxes are those of the last replace.
bool scroll_ctx::is_on_scrollbar(pointi p) const {
    for (scrollbar* b : {get_vscrollbar(), get_hscrollbar()}) {
        if (!b) continue;
        const recti r = b->get_box();
        if (!r.is_empty() && p.x >= r.s.x && p.x <= r.e.x && p.y >= r.s.y && p.y <= r.e.y) return true;
    }
    return false;
}

bool scroll_ctx::on_timer_tick(view& v, element& el, uint64_t id) {
    tool::handle<internals> hold(bars);
    bool more = false;
    // `|=` does not short-circuit, so both bars get their tick even if the first already wants
    // more.
    if (scrollbar* h = get_hscrollbar()) more |= h->on_timer_tick(v, el, id);
    if (scrollbar* b = get_vscrollbar()) more |= b->on_timer_tick(v, el, id);
    return more;
}

void scroll_ctx::scroll_pos_x(view& v, element& el, int x, bool allow_oob) { scroll_pos_axis(v, el, false, x, allow_oob); }

void scroll_ctx::scroll_pos_y(view& v, element& el, int y, bool allow_oob) { scroll_pos_axis(v, el, true, y, allow_oob); }

void scroll_ctx::scroll_pos_axis(view& v, element& el, bool vertical, int want, bool allow_oob) {
    int to = want;
    // While the layout is being made the extent is unknown: the request stands as given.
    if (el.is_layout_valid()) {
        scroll_data d;
        // Without scroll data nothing changes, neither the position nor the target.
        if (!el.get_scroll_data(v, d)) return;
        // The outline's end is exclusive: both constraints then stop at end - viewport.
        const int lo = vertical ? d.content_outline.s.y : d.content_outline.s.x;
        const int end = vertical ? d.content_outline.e.y : d.content_outline.e.x;
        const int extent = vertical ? d.dim_view.y : d.dim_view.x;
        // constraint_ib takes an inclusive end, hence the - 1. For content 0 to 500 in a view of
        // 100 both constraints end at 400: a request for 450 gives 400, or 409 when overshoot is
        // allowed. `target` still keeps the 450.
        to = allow_oob ? constraint_oob(want, lo, end, extent) : constraint_ib(want, lo, end - 1, extent);
    }
    (vertical ? target.y : target.x) = want;
    (vertical ? pos.y : pos.x) = to;
    // When the position is handed over, the element's own bar is passed by and only an external
    // one can be told.
    scrollbar* b = (handed_over & 3) ? nullptr : vertical ? get_vscrollbar() : get_hscrollbar();
    if (!b) b = vertical ? external_vsb() : external_hsb();
    // Already constrained: the bar keeps it as it is, so that it reads back.
    if (b) b->set_value(v, el, to, true);
    // The slider follows at once, for the point search as for painting.
    if (bars) bars->placed = false;
    // Without a valid layout the bars are only marked, and the next user of their boxes places
    // them.
    if (bars && el.is_layout_valid()) replace(v, el);
    // The bars of row groups that stand at the table's edge in sight move along.
    if (!vertical)
        for (const tool::handle<node>& n : el.children)
            if (element* c = n && n->is_element() ? static_cast<element*>(n.get()) : nullptr;
                c && c->layout && c->layout->scroll.bars && sideways_scrolling_table_of(*c) == &el)
                c->layout->scroll.bars->placed = false;
}

} // namespace html
