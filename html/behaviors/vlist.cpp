// The host API header first: the behaviors' factory macro shares its name.
#include "html/behaviors/vlist.h"
#include "sdk/eom_passport.h"
#include <algorithm>
#include <new>
#include "html/behaviors/passport.h"
#include <climits>
#include <cmath>
#include <cstdlib>
#include "html/behaviors/families.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/scroll_data.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_validation.h"
#include "html/view/event.h"
#include "html/view/script_delivery.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"
#include "tool/functor.h"

namespace html::behavior {

// Shows a long list while holding just a window of its items as child elements, with items_before
// and items_after counting the rest. A scroll that runs past the loaded items sends a
// content-required event to the element. Its handler adds children and answers with new counts,
// after which the list is remeasured, trimmed at the opposite end and its position shifted so the
// visible rows stay put. Command scrolls, script navigation and the animator's pumping all go
// through that same request step. perform_scroll_to then stores the position, and notify_position
// turns it into scroll bar values for the whole virtual list.
tool::handle<vlist_ctl_factory> _vlist_ctl_factory;

namespace {

// The code of the event notify_position sends. The scroll handler below has no case for it, so the
// list does not react to its own report.
constexpr int SCROLL_POS = 13;
constexpr uint32_t SOURCE_ANIMATOR = 3;
constexpr unsigned SIDE_TOP = 1, SIDE_BOTTOM = 2;
// The list's own element flag on the scroll context: the position is the
// list's, the bar shows the list's virtual values.
constexpr uint8_t HANDED_TO_LIST = 1;

// Heights and counts are multiplied and summed in 64 bits, then brought back here. For example,
// 200,000,000 items of 20 pixels make 4,000,000,000, which becomes INT_MAX instead of wrapping to
// a negative height.
int saturate(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
// The long long parameter makes the sum 64-bit before it is limited, so two large counts cannot
// overflow. A negative sum becomes 0.
int add_count(int a, long long b) { return saturate(std::max<long long>(0, a + b)); }

bool is_number(const tool::value& x) {
    const unsigned t = x.type();
    return t == tool::value::T_INT || t == tool::value::T_BIG_INT || t == tool::value::T_FLOAT;
}

// A count from the item source's answer: floats truncated, never below 0.
int to_count(const tool::value& x) {
    switch (x.type()) {
    case tool::value::T_FLOAT: {
        const double d = x.get_double();
        // NaN has to be caught first: std::clamp passes it through, and converting it to an
        // integer is undefined.
        return std::isnan(d) ? 0 : saturate((long long)std::clamp(d, -1.0, double(INT_MAX)));
    }
    case tool::value::T_BIG_INT: return saturate(std::max(0LL, x.get_int64()));
    default: return std::max(0, x.get_int(0));
    }
}

// The top is relative to the parent, so comparing it before and after an insertion tells how far
// the element moved. Null gives 0.
int top_of(view& v, element* c) { return c ? c->border_box(v, element::TO_PARENT).s.y : 0; }

// The place in the children (text included) of the n-th element child;
// the children's count past the last.
int node_index_of(element* el, int n) {
    // remove_nodes works on node places while the window is counted in elements. With children
    // text, A, text, B, element 1 is B and its node place is 3.
    element* c = el->child(n);
    return c ? c->node_index() : int(el->children.size());
}

} // namespace

// --- The animator part

bool vlist_animator::pump_more_top(view& v, element* el) {
    // Start and length stay undefined so that do_pump_more_top picks them. Without a list, once
    // the control is destroyed, there is nothing to pump.
    optional_int start, length;
    return list && list->do_pump_more_top(v, el, start, length);
}

bool vlist_animator::pump_more_bottom(view& v, element* el) {
    optional_int start, length;
    return list && list->do_pump_more_bottom(v, el, start, length);
}

// With a list attached, the bar must show virtual values, so the base class's handling, which
// knows just the loaded content, is bypassed.
void vlist_animator::notify_scroll_position(view& v, element* el, gool::geom::size_t<int> delta) {
    if (list) list->notify_position(v, el, el->scroll_pos().y);
    else scroll_animator::notify_scroll_position(v, el, delta);
}

// --- Life

vlist_ctl::vlist_ctl() : anim(new vlist_animator()) {
    anim->list = this;
    anim->mode_y = scroll_animator::SPEED;
    anim->decay = 0.86f;
}

vlist_ctl::~vlist_ctl() {
    top_edge_item.reset();
    bottom_edge_item.reset();
    // The element's animation chain may still hold the animator after the control is gone. The
    // null pointer makes its pump calls answer false and its notification fall back to the base
    // class.
    anim->list = nullptr;
}

const char* vlist_ctl::behavior_name() const { return factory_name(_vlist_ctl_factory, "virtual-list"); }

view* vlist_ctl::pview() const {
    element* el = self.ptr();
    return el ? el->pview() : nullptr;
}

// The first fill is posted rather than run here, because it sends events and measures the element.
// The two handles in the functor keep the control and the view alive until it runs.
bool vlist_ctl::attach(view& v, element* el) {
    self = el;
    if (el->layout) el->layout->scroll.handed_over |= HANDED_TO_LIST;
    tool::handle<vlist_ctl> hold(this);
    tool::handle<view> pv(&v);
    v.post(new tool::void_function_functor([hold, pv] { hold->init(*pv); }), false);
    return true;
}

void vlist_ctl::detach(view&, element* el) {
    anim->on_stop.clear();
    if (el && el->layout) el->layout->scroll.handed_over &= uint8_t(~HANDED_TO_LIST);
}

// Does nothing if a scroll or navigation came before the posted call, since those set initialized
// too; otherwise this fill would override the place they chose.
void vlist_ctl::init(view& v) {
    element* el = self.ptr();
    if (initialized || !el) return;
    initialized = true;
    tool::handle<element> hold(el);
    const style* st = el->get_style(v);
    bottom_anchored = st && st->vertical_align.val() == VALIGN_BOTTOM;
    // The first request asks for a full window. Start stays undefined because a delta of 0 gives
    // scroll_down and scroll_up no index to continue from.
    optional_int start, length(sliding_window_size);
    if (!bottom_anchored) {
        scroll_down(v, 0, start, length);
        return;
    }
    scroll_up(v, 0, start, length);
    // A bottom-anchored list opens at its end: 3000 pixels of content in a 400 pixel viewport give
    // position 2600. Content shorter than the viewport gives 0.
    const scroll_details d = get_scroll_details(v);
    perform_scroll_to(v, {0, std::max(0, d.content_height - d.viewport_height)}, false);
}

// --- Requests

int vlist_ctl::request_elements(view& v, unsigned length, int where, optional_int start) {
    element* el = self.ptr();
    if (!el) return 0;
    tool::handle<element> hold(el);
    const int before = el->n_children();
    // The map carries the request to the handler and brings the answer back: the handler writes
    // morebefore and moreafter into it.
    event_behavior e(el, el, CONTENT_REQUIRED, length);
    e.data = tool::value::make_map();
    e.data.set_item("length", tool::value(saturate(length)));
    e.data.set_item("start", start.is_defined() ? tool::value(start.val()) : tool::value());
    e.data.set_item("where", tool::value(where));
    bool handled;
    {
        view::mutator_scope scope(v, el);
        handled = el->on(v, e);
    }
    const int added = std::max(0, el->n_children() - before);
    const unsigned t = e.data.type();
    // Counts are read if the event was handled or children appeared, and if the data is still a
    // map or object, since a handler may have replaced it. Otherwise the old counts stay.
    if (!(handled || added > 0) || !(t == tool::value::T_MAP || t == tool::value::T_OBJECT ||
                                     t == tool::value::T_OBJECT_PROXY))
        return added;
    const tool::value more_before = e.data.get_item("morebefore"), more_after = e.data.get_item("moreafter");
    // On the side asked about, a missing count reads as 0, meaning nothing more is there; the
    // other side changes just when a number was given. The counts are not lowered by the number
    // added, so the handler must report what remains after its insertion.
    if (where > 0) {
        items_after = to_count(more_after);
        if (is_number(more_before)) items_before = to_count(more_before);
    } else if (where < 0) {
        items_before = to_count(more_before);
        if (is_number(more_after)) items_after = to_count(more_after);
    } else {
        if (is_number(more_before)) items_before = to_count(more_before);
        if (is_number(more_after)) items_after = to_count(more_after);
    }
    return added;
}

// Drops the old layout and measures at once, so that border boxes and scroll details read by the
// next statement describe the changed children.
void vlist_ctl::remeasure(view& v, element* el) {
    el->drop_layout(nullptr);
    measure_inplace(v, *el, true);
}

// Removes the items above the window's size and adds them to items_before, so the total stays the
// same. With a window of 160, 200 children and items_before 10, it removes 40 and leaves
// items_before at 50. The remaining rows move up, so the caller must correct the scroll position.
void vlist_ctl::trim_front(view& v, element* el) {
    const int excess = el->n_children() - sliding_window_size;
    if (excess <= 0) return;
    {
        view::mutator_scope scope(v, el);
        el->remove_nodes(0, node_index_of(el, excess), &v);
    }
    items_before = add_count(items_before, excess);
    remeasure(v, el);
}

// The counterpart for the end of the list. Removing rows below the window does not move those
// above, so callers need no position correction.
void vlist_ctl::trim_back(view& v, element* el) {
    const int excess = el->n_children() - sliding_window_size;
    if (excess <= 0) return;
    {
        view::mutator_scope scope(v, el);
        el->remove_nodes(node_index_of(el, sliding_window_size), int(el->children.size()), &v);
    }
    items_after = add_count(items_after, excess);
    remeasure(v, el);
}

// The number of items to request, from the viewport and the average row height: 600 pixels with 20
// pixel rows give 30, or 60 for a pump, which loads ahead. The minimums of 1 and 2 cover rows
// taller than the viewport. A viewport not yet measured gives page_size.
int vlist_ctl::default_length(view& v, bool pump) {
    const scroll_details d = get_scroll_details(v);
    if (!d.viewport_height || !d.item_height) return page_size;
    const int n = d.viewport_height / d.item_height;
    return pump ? std::max(2, saturate(2LL * n)) : std::max(1, n);
}

// Estimates the unloaded parts from the average height of the loaded rows: 100 children in 2400
// pixels give 24 each, so 50 items before count as 1200 pixels. An empty list assumes 15 pixels a
// row. The estimate changes whenever the loaded rows do.
scroll_details vlist_ctl::get_scroll_details(view& v) {
    scroll_details d;
    element* el = self.ptr();
    if (!el) return d;
    scroll_data sd;
    el->get_scroll_data(v, sd);
    const int n = el->n_children();
    d.content_height = std::abs(sd.content_outline.e.y - sd.content_outline.s.y);
    d.viewport_height = sd.dim_view.y;
    // Rows of zero height (more children than pixels) still count one pixel,
    // so the estimate never divides by zero.
    d.item_height = n ? std::max(1, d.content_height / n) : 15;
    d.before_height = saturate((long long)d.item_height * items_before);
    d.after_height = saturate((long long)d.item_height * items_after);
    return d;
}

pointi vlist_ctl::get_scroll_pos(view& v) {
    element* el = self.ptr();
    if (!el) return {0, 0};
    if (!el->is_layout_valid()) measure_inplace(v, *el, true);
    return el->scroll_pos();
}

// --- Scrolling through the window

bool vlist_ctl::scroll_down(view& v, int delta, optional_int& start, optional_int& length) {
    initialized = true;
    element* el = self.ptr();
    if (!el) return false;
    tool::handle<element> hold(el);
    const pointi was = get_scroll_pos(v);
    pointi pos = was;
    scroll_details d = get_scroll_details(v);
    pointi to(pos.x, saturate((long long)pos.y + delta));
    if ((long long)d.content_height - d.viewport_height - pos.y < delta) {
        if (length.is_undefined()) length = default_length(v, false);
        // The index of the first item after the window: items_before 40 and 160 children give 200.
        if (start.is_undefined() && delta != 0) start = add_count(items_before, el->n_children());
        if (request_elements(v, unsigned(std::max(0, length.val())), WHERE_AFTER, start) > 0) {
            remeasure(v, el);
            // The height is taken after the new rows are measured and before the front is trimmed,
            // so the difference is the trimmed part alone. If 3000 becomes 2600, the shift is -400
            // and position 900 becomes 500, showing the same rows.
            const int h0 = get_scroll_details(v).content_height;
            trim_front(v, el);
            const int shift = get_scroll_details(v).content_height - h0;
            pos.y += shift;
            // A running animation aims at a position in the old content, so its target has to move
            // by the same amount.
            anim->target.y += shift;
            to = pointi(pos.x, saturate((long long)pos.y + delta));
        } else if (scroll_animator::allow_overscroll_y(v, el, anim->touch)) {
            // may be pulled past its end
        } else {
            // Nothing more came and overscroll is not allowed, so the last element is remembered
            // as the edge and the scroll stops at the end of the content.
            bottom_edge_item = el->last_element();
            d = get_scroll_details(v);
            to = pointi(pos.x, std::max(0, d.content_height - d.viewport_height));
        }
    }
    if (to == was) return false;
    perform_scroll_to(v, to, false);
    return true;
}

// Delta is a distance upwards, so it is positive here too. A request is sent when the move reaches
// the top, and for a delta of 0 wherever the list stands, which init and go_to_end use to load the
// last items.
bool vlist_ctl::scroll_up(view& v, int delta, optional_int& start, optional_int& length) {
    initialized = true;
    element* el = self.ptr();
    if (!el) return false;
    tool::handle<element> hold(el);
    const pointi was = get_scroll_pos(v);
    pointi pos = was;
    pointi to(pos.x, saturate((long long)pos.y - delta));
    if (delta == 0 || (long long)pos.y - delta <= 0) {
        // The old first element measures what was inserted above it: if its top moves from 0 to
        // 800, the position grows by 800. The handle keeps it alive if the handler removes it, and
        // the parent check below then gives a shift of 0.
        tool::handle<element> anchor(el->first_element());
        const int t0 = top_of(v, anchor.get());
        if (length.is_undefined()) length = default_length(v, false);
        // The item just above the window: items_before 40 gives 39.
        if (start.is_undefined() && delta != 0) start = items_before - 1;
        const int added = request_elements(v, unsigned(std::max(0, length.val())), WHERE_BEFORE, start);
        if (added > 0) {
            remeasure(v, el);
            const int shift = anchor && anchor->parent.ptr() == el ? top_of(v, anchor.get()) - t0 : 0;
            pos.y += shift;
            anim->target.y += shift;
            trim_back(v, el);
            to = pointi(pos.x, saturate((long long)pos.y - delta));
        } else if (!scroll_animator::allow_overscroll_y(v, el, anim->touch)) {
            top_edge_item = el->first_element();
            to = pointi(pos.x, 0);
        }
    }
    if (to == was) return false;
    perform_scroll_to(v, to, false);
    return true;
}

// Loads items above during an animation without scrolling by itself: the position and the target
// move just as far as the inserted rows pushed the content. Returns true when items were added and
// the position was restored.
bool vlist_ctl::do_pump_more_top(view& v, element* el, optional_int& start, optional_int& length) {
    if (!el || el != self.ptr()) return false;
    tool::handle<element> hold(el);
    pointi pos = el->scroll_pos();
    tool::handle<element> anchor(el->first_element());
    const int t0 = top_of(v, anchor.get());
    if (length.is_undefined()) length = default_length(v, true);
    if (start.is_undefined()) start = items_before - 1;
    if (request_elements(v, unsigned(std::max(0, length.val())), WHERE_BEFORE, start) <= 0) return false;
    if (!anchor || anchor->parent.ptr() != el) return false;
    remeasure(v, el);
    const int shift = top_of(v, anchor.get()) - t0;
    pos.y += shift;
    anim->target.y += shift;
    trim_back(v, el);
    el->scroll_pos_x(v, pos.x, true);
    el->scroll_pos_y(v, pos.y, false);
    return true;
}

bool vlist_ctl::do_pump_more_bottom(view& v, element* el, optional_int& start, optional_int& length) {
    if (!el || el != self.ptr()) return false;
    tool::handle<element> hold(el);
    if (length.is_undefined()) length = default_length(v, true);
    if (start.is_undefined()) start = add_count(items_before, el->n_children());
    if (request_elements(v, unsigned(std::max(0, length.val())), WHERE_AFTER, start) <= 0) return false;
    remeasure(v, el);
    // Rows appended at the end leave the position valid, so it is just the trimming at the front
    // that has to be compensated, again by the height difference around it.
    pointi pos = el->scroll_pos();
    const int h0 = get_scroll_details(v).content_height;
    trim_front(v, el);
    pos.y += get_scroll_details(v).content_height - h0;
    el->scroll_pos_x(v, pos.x, true);
    el->scroll_pos_y(v, pos.y, false);
    return true;
}

// --- Positions

void vlist_ctl::perform_scroll_to(view& v, pointi p, bool update) {
    element* el = self.ptr();
    if (!el) return;
    tool::handle<element> hold(el);
    // The layout must be valid before the position is set, as the range that can be scrolled
    // depends on the measured content.
    if (!el->is_layout_valid()) measure_inplace(v, *el, true);
    if (update) v.update_element(el);
    // Set again because attach can mark the flag just when the element already has a layout.
    if (el->layout) el->layout->scroll.handed_over |= HANDED_TO_LIST;
    el->scroll_pos_x(v, p.x, scroll_animator::allow_overscroll_x(v, el, anim->touch));
    el->scroll_pos_y(v, p.y, scroll_animator::allow_overscroll_y(v, el, anim->touch));
    v.refresh(el, recti());
    // The bar gets the position the element ended up with, not the requested one, since the
    // setters are told whether overscroll is allowed.
    notify_position(v, el, el->scroll_pos().y);
    v.refresh(el, recti());
}

// Converts a position in the loaded content to one in the whole list. With 1200 pixels before,
// 2400 loaded and 3600 after, the range is 7200, and y 300 is reported as 1500. The bar and the
// scroll event get the same value.
void vlist_ctl::notify_position(view& v, element* el, int y) {
    if (!el || !el->layout) return;
    const scroll_details d = get_scroll_details(v);
    const int total = saturate((long long)d.before_height + d.content_height + d.after_height);
    const int at = saturate((long long)d.before_height + y);
    el->layout->scroll.set_v(v, *el, gool::geom::range_t<int>(0, total), d.viewport_height, at, SB_SCROLL_ALWAYS);
    event_scroll e(el, SCROLL_POS, at, true, 0, 0);
    handle_element_event(v, tool::handle<element>(el), e);
}

// --- Animation

bool vlist_ctl::start_scroll_animation(view& v, element* el, gool::geom::size_t<float> speed,
                                       EVENT_SOURCE source) {
    anim->mode_y = scroll_animator::SPEED;
    const int s = int(source);
    // For these sources the speed is taken as given; for the others it is scaled down, so 240
    // becomes 10. The horizontal speed is ignored.
    if (s == 2 || s == 3 || s == 5) {
        anim->touch = true;
        anim->speed.y = speed.y;
        anim->decay = 0.97f;
    } else {
        anim->touch = false;
        anim->speed.y = speed.y * 0.041666668f;
        anim->decay = 0.86f;
    }
    // An animator already running just takes the new speed; adding it again would put it into the
    // chain twice.
    if (!in_chain(el->animations.get(), anim.get())) v.add_animation(el, anim.get());
    return true;
}

// While items remain unloaded on a side, the end of the loaded content is not the end of the list,
// so that side's bit is cleared. A bit is never set here.
bool vlist_ctl::is_scroll_over(view&, element*, unsigned& bits) {
    if (items_before) bits &= ~SIDE_TOP;
    if (items_after) bits &= ~SIDE_BOTTOM;
    return true;
}

bool vlist_ctl::scroll_by(view& v, element* el, gool::geom::size_t<int> delta) {
    anim->advance_scroll(v, el, delta);
    return true;
}

bool vlist_ctl::on(view& v, element*, event_gesture& e) {
    if (e.event_code() == 0) anim->last_step_at = v.get_ticks();
    return false;
}

void vlist_ctl::on_size_changed(view& v, element* el) {
    if (!el || !el->first_element()) return;
    tool::handle<vlist_ctl> hold(this);
    tool::handle<view> pv(&v);
    // Posted so that the measuring and scrolling happen after the current size change. The element
    // is read again inside, because the list may have lost it by then.
    v.post(new tool::void_function_functor([hold, pv] {
               element* el = hold->self.ptr();
               if (!el) return;
               pointi pos = hold->get_scroll_pos(*pv);
               const scroll_details d = hold->get_scroll_details(*pv);
               // The order matters: with content 300 and viewport 400 the first step gives -100,
               // which the next one turns into 0.
               if ((long long)pos.y + d.viewport_height > d.content_height) pos.y = d.content_height - d.viewport_height;
               if (pos.y < 0) pos.y = 0;
               hold->perform_scroll_to(*pv, pos, false);
           }),
           false);
}

// --- Visible range and navigation

vlist_ctl::visible_range vlist_ctl::get_visible_range(view& v) {
    visible_range r;
    element* el = self.ptr();
    if (!el) return r;
    const pointi pos = get_scroll_pos(v);
    const recti cr = el->client_rect(v);
    const int top = cr.s.y + pos.y, bottom = cr.e.y + pos.y;
    element* partial = nullptr;
    int partial_index = -1, i = 0;
    for (element* c = el->first_element(); c; c = el->next_child(c), ++i) {
        if (!c->is_layout_valid()) measure_inplace(v, *c, true);
        const recti b = c->border_box(v, element::TO_PARENT);
        // Skipped rows still advance i, so the indexes keep matching el->child.
        if (b.is_empty()) continue;
        if (b.s.y >= top && b.e.y <= bottom) {
            if (!r.first) r.first = c, r.first_index = i;
            r.last = c, r.last_index = i;
        } else if (b.e.y > top && b.s.y < bottom) {
            partial = c, partial_index = i;
        }
    }
    // When no row fits wholly, as with a row taller than the viewport, a partly visible one stands
    // for the range, so navigation still has a starting point.
    if (!r.first && partial) r = {partial, partial, partial_index, partial_index};
    return r;
}

int vlist_ctl::n_visible(view& v) {
    const visible_range r = get_visible_range(v);
    return r.first ? r.last_index - r.first_index + 1 : 0;
}

// Replaces the window with a page starting at or near the index, then scrolls to the item.
// Fraction is how far into the item to go: 0.5 of a 40 pixel row adds 20 pixels.
bool vlist_ctl::go_to_item(view& v, int index, float fraction) {
    initialized = true;
    element* el = self.ptr();
    if (!el) return false;
    tool::handle<element> hold(el);
    const int total = get_items_total();
    // Keeps the page from starting too near the end: with 1000 items and a page of 80, index 990
    // starts at 921 and the item is child 69. Short lists are handled apart because std::clamp
    // needs its upper limit not to be below the lower one.
    const int start = total < page_size ? 0 : std::clamp(index, 0, total - page_size + 1);
    request_elements(v, unsigned(page_size), WHERE_REPLACE, start);
    remeasure(v, el);
    v.update_element(el);
    int y = 0;
    // Relies on the handler having made item start the first child. If there is no such child, the
    // list goes to the top of the new window.
    if (element* c = el->child(index - start)) {
        const recti b = c->border_box(v, element::TO_PARENT);
        y = b.s.y + int(float(b.height()) * fraction);
    }
    perform_scroll_to(v, {0, y}, true);
    return true;
}

// Turns a virtual bar position into a scroll. With 50 items of 20 pixels before the window,
// position 530 falls in the unloaded part and becomes item 26 at fraction 0.5. A position inside
// the loaded content needs no request.
bool vlist_ctl::go_to_scroll_pos(view& v, int position) {
    element* el = self.ptr();
    if (!el) return false;
    const scroll_details d = get_scroll_details(v);
    if (position < d.before_height)
        return go_to_item(v, position / d.item_height, float(position % d.item_height) / float(d.item_height));
    if ((long long)position < (long long)d.before_height + d.content_height) {
        perform_scroll_to(v, {0, position - d.before_height}, true);
        return true;
    }
    // Past the window, the rest is counted in average rows: position 3100 with 1000 before, 2000
    // loaded and rows of 20 gives 5, which is added to the items before and the children.
    const long long past = ((long long)position - d.before_height - d.content_height) / d.item_height;
    return go_to_item(v, saturate(past + items_before + el->n_children()), 0);
}

// Empties the list and loads it again from the end. With a delta of 0 scroll_up sends no start
// index, and the zeroed counts are filled from the answer.
void vlist_ctl::go_to_end(view& v, element* el) {
    tool::handle<element> hold(el);
    el->clear(&v);
    items_before = items_after = 0;
    optional_int start, length;
    scroll_up(v, 0, start, length);
    // The emptied list only guessed the rows' height: while rows shorter
    // than the guess leave the viewport part empty, ask for more above.
    for (int round = 0; round < 8 && items_before > 0; ++round) {
        const scroll_details d = get_scroll_details(v);
        if (d.content_height >= d.viewport_height) break;
        optional_int more_start = items_before - 1, more = default_length(v, false);
        if (request_elements(v, unsigned(std::max(1, more.val())), WHERE_BEFORE, more_start) <= 0) break;
        remeasure(v, el);
    }
    const scroll_details d = get_scroll_details(v);
    perform_scroll_to(v, {0, std::max(0, d.content_height - d.viewport_height)}, false);
}

bool vlist_ctl::on(view& v, element* el, event_scroll& e) {
    // The animator moves the position itself, so its events are left alone here, as are horizontal
    // scrolls and events for other elements.
    if (e.is_sinking() || !e.vertical || e.input_source == SOURCE_ANIMATOR || !el || el != self.ptr()) return false;
    switch (e.event_code()) {
    case 0: return go_to_item(v, 0, 0);
    case 1: go_to_end(v, el); return true;
    case 2:
    case 4: {
        const visible_range r = get_visible_range(v);
        if (!r.first) return false;
        // Codes 2 and 4 are next item and next page. With items_before 100 and rows 3 to 12
        // visible, the next item is 104, while the next page starts at 112, the row that was last.
        const int next = e.event_code() == 2 ? items_before + r.first_index + 1
                                             : items_before + std::max(1, r.last_index);
        // If as many rows as are visible now would reach the end of the list, it goes to the end,
        // so the last page is filled from the bottom.
        if ((long long)next + (r.last_index - r.first_index + 1) < get_items_total()) go_to_item(v, next, 0);
        else go_to_end(v, el);
        return true;
    }
    case 3: {
        const visible_range r = get_visible_range(v);
        if (!r.first) return false;
        const int a = items_before + r.first_index;
        go_to_item(v, a > 0 ? a - 1 : 0, 0);
        return true;
    }
    case 5: {
        const visible_range r = get_visible_range(v);
        if (!r.first) return false;
        // A page back keeps one row in common: with rows 20 to 29 visible it steps back 9, to row
        // 11, so with equal heights row 20 becomes the last visible one.
        go_to_item(v, std::max(0, items_before + r.first_index - std::max(1, r.last_index - r.first_index)), 0);
        return true;
    }
    case 6: return go_to_scroll_pos(v, e.position);
    default: return false;
    }
}

// Keywords become the same command codes as scroll events, so script and scroll bar share one
// path. "position" needs an index, a plain integer is itself the item index, and other targets
// give false.
bool vlist_ctl::navigate_to(const tool::value& target, optional_int index) {
    element* el = self.ptr();
    view* v = pview();
    if (!el || !v) return false;
    tool::handle<element> hold(el);
    if (target.is_string()) {
        static const struct {
            const char16_t* name;
            int code;
        } keywords[] = {{u"start", 0},    {u"end", 1},      {u"itemnext", 2},
                        {u"itemprior", 3}, {u"pagenext", 4}, {u"pageprior", 5}};
        const tool::wchars name = target.get_chars();
        for (const auto& k : keywords)
            if (name == tool::wchars(k.name)) {
                event_scroll e(el, k.code, 0, true, 0, 0);
                return on(*v, el, e);
            }
        if (name == tool::wchars(u"position")) return index.is_defined() && go_to_item(*v, index.val(), 0);
        return false;
    }
    if (target.type() == tool::value::T_INT) return go_to_item(*v, target.get_int(), 0);
    return false;
}

// Brings an item into the window if needed, scrolls it into view and returns its element. Null for
// an index outside the list, or if the source did not supply the item.
element* vlist_ctl::advance_to(int index) {
    initialized = true;
    element* el = self.ptr();
    view* v = pview();
    if (!el || !v || index < 0 || index >= get_items_total()) return nullptr;
    tool::handle<element> hold(el);
    // An item below the window is loaded as the start of a page, one above as the end of it: index
    // 100 with a page of 80 asks for item 21 onwards. The child lookup below uses items_before as
    // updated by that request.
    if ((long long)index >= (long long)items_before + el->n_children()) go_to_item(*v, index, 0);
    else if (index < items_before) go_to_item(*v, index - page_size + 1, 0);
    element* c = el->child(index - items_before);
    if (c) v->ensure_visible(c, false, SCROLL_ANIMATED);
    return c;
}

bool vlist_ctl::scroll_by(float delta) {
    element* el = self.ptr();
    view* v = pview();
    if (!el || !v || std::isnan(delta)) return false;
    // The distance is in units of 1/96 inch: 10 units at 192 pixels per inch are 20 pixels.
    // Fractions are cut towards zero, so less than one pixel does nothing and returns false.
    const double px = std::trunc(double(v->pixels_per_inch().y) * double(delta) / 96.0);
    // Distances saturate at the 32-bit range (either sign stays negatable).
    const int d = int(std::clamp(px, -double(INT_MAX), double(INT_MAX)));
    optional_int start, length;
    if (d > 0) return scroll_down(*v, d, start, length);
    if (d < 0) return scroll_up(*v, -d, start, length);
    return false;
}

// --- Counts

int vlist_ctl::get_items_total() const {
    element* el = self.ptr();
    return el ? add_count(items_before, (long long)el->n_children() + items_after) : 0;
}

// Unlike notify_position, this gives the bar values counted in items: the range is the total, the
// page is the number of visible rows. They last until the next notify_position sets pixel values.
void vlist_ctl::set_bar_in_items(view& v, element* el) {
    if (!el->layout) return;
    const visible_range r = get_visible_range(v);
    const int page = r.first ? std::max(1, r.last_index - r.first_index + 1) : 1;
    const int at = add_count(items_before, r.first ? r.first_index : 0);
    el->layout->scroll.set_v(v, *el, gool::geom::range_t<int>(0, get_items_total()), page, at, SB_SCROLL_ALWAYS);
    v.refresh(el, recti());
}

// For script that learns of a new count without a request. It changes the bar and not the
// children; a negative count is taken as 0.
bool vlist_ctl::set_items_before(int n) {
    element* el = self.ptr();
    view* v = pview();
    if (!el || !v) return false;
    n = std::max(0, n);
    if (n != items_before) {
        items_before = n;
        set_bar_in_items(*v, el);
    }
    return true;
}

bool vlist_ctl::set_items_after(int n) {
    element* el = self.ptr();
    view* v = pview();
    if (!el || !v) return false;
    n = std::max(0, n);
    if (n != items_after) {
        items_after = n;
        set_bar_in_items(*v, el);
    }
    return true;
}

// A page is half the window: 200 gives pages of 100. Children already loaded stay until the next
// trim.
void vlist_ctl::set_sliding_window_size(int n) {
    // A size of 0 or below keeps the defaults: a negative one would make the
    // page huge and trim more children than exist.
    sliding_window_size = n > 0 ? n : 160;
    page_size = n > 0 ? int(unsigned(n) / 2) : 80;
}

// --- Script interface

namespace {

vlist_ctl* list_of(eom_asset_t* a) { return static_cast<vlist_ctl*>(ctl::from_asset(a)); }
// Script values arrive as raw VALUE storage that holds a tool::value, so this gives access in
// place, without a copy.
tool::value& value_at(VALUE* v) { return *std::launder(reinterpret_cast<tool::value*>(v)); }
tool::value element_value(element* el) {
    return el ? tool::value(static_cast<tool::resource*>(el)) : tool::value();
}

// Anything that is not a number gives an undefined result, which callers can tell from 0. Floats
// are limited before conversion, because converting one outside the integer's range is undefined.
optional_int int_arg(const tool::value& x) {
    const unsigned t = x.type();
    if (t == tool::value::T_INT) return x.get_int();
    if (t == tool::value::T_BIG_INT) return saturate(x.get_int64());
    if (t == tool::value::T_FLOAT) {
        const double d = x.get_double();
        return std::isnan(d) ? optional_int() : optional_int(saturate((long long)std::clamp(d, -2e9, 2e9)));
    }
    return optional_int();
}

bool m_navigate(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    const tool::value target = argc > 0 ? value_at(&argv[0]) : tool::value();
    const optional_int index = argc > 1 ? int_arg(value_at(&argv[1])) : optional_int();
    value_at(out) = tool::value(list_of(a)->navigate_to(target, index));
    return true;
}

bool m_advance_to(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    const optional_int i = argc > 0 ? int_arg(value_at(&argv[0])) : optional_int();
    element* c = i.is_defined() ? list_of(a)->advance_to(i.val()) : nullptr;
    // A failed call gives script null rather than undefined.
    value_at(out) = c ? element_value(c) : tool::value::make_null();
    return true;
}

bool m_scroll_by(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    const float d = argc > 0 ? float(value_at(&argv[0]).get_numeric(0)) : 0.f;
    value_at(out) = tool::value(list_of(a)->scroll_by(d));
    return true;
}

// The visible range's end (first or last) as an element or an item index.
template <bool LAST, bool INDEX> bool g_visible(eom_asset_t* a, VALUE* out) {
    vlist_ctl* l = list_of(a);
    element* el = l->self.ptr();
    view* v = el ? el->pview() : nullptr;
    tool::value r;
    if (v) {
        const vlist_ctl::visible_range vr = l->get_visible_range(*v);
        if (vr.first) {
            if (INDEX) r = tool::value(add_count(l->items_before, LAST ? vr.last_index : vr.first_index));
            else r = element_value(LAST ? vr.last : vr.first);
        }
    }
    value_at(out) = r;
    return true;
}

// The list index of the first or last loaded item, visible or not: 160 children after 40 items
// give 40 and 199. Undefined for an empty list.
template <bool LAST> bool g_buffer(eom_asset_t* a, VALUE* out) {
    vlist_ctl* l = list_of(a);
    element* el = l->self.ptr();
    const int n = el ? el->n_children() : 0;
    value_at(out) = n ? tool::value(add_count(l->items_before, LAST ? n - 1 : 0)) : tool::value();
    return true;
}

bool g_before(eom_asset_t* a, VALUE* out) {
    vlist_ctl* l = list_of(a);
    value_at(out) = tool::value(l->self.ptr() ? l->items_before : 0);
    return true;
}
bool g_after(eom_asset_t* a, VALUE* out) {
    value_at(out) = tool::value(list_of(a)->items_after);
    return true;
}
bool g_total(eom_asset_t* a, VALUE* out) {
    value_at(out) = tool::value(list_of(a)->get_items_total());
    return true;
}
bool g_window(eom_asset_t* a, VALUE* out) {
    value_at(out) = tool::value(list_of(a)->sliding_window_size);
    return true;
}
bool s_before(eom_asset_t* a, VALUE* in) { return list_of(a)->set_items_before(value_at(in).get_int(0)); }
bool s_after(eom_asset_t* a, VALUE* in) { return list_of(a)->set_items_after(value_at(in).get_int(0)); }
bool s_window(eom_asset_t* a, VALUE* in) {
    list_of(a)->set_sliding_window_size(value_at(in).get_int(0));
    return true;
}

} // namespace

eom_passport_t* vlist_ctl::asset_get_passport() {
    // A null setter makes a property read-only. The tables and the passport are static, so every
    // list shares them and they outlive any call that returns the passport.
    static const passport_property props[] = {
        {"firstVisibleItem", &g_visible<false, false>, nullptr},
        {"lastVisibleItem", &g_visible<true, false>, nullptr},
        {"firstVisibleItemIndex", &g_visible<false, true>, nullptr},
        {"lastVisibleItemIndex", &g_visible<true, true>, nullptr},
        {"firstBufferIndex", &g_buffer<false>, nullptr},
        {"lastBufferIndex", &g_buffer<true>, nullptr},
        {"itemsBefore", &g_before, &s_before},
        {"itemsAfter", &g_after, &s_after},
        {"itemsTotal", &g_total, nullptr},
        {"slidingWindowSize", &g_window, &s_window},
    };
    static const passport_method methods[] = {
        {"navigate", 2, &m_navigate},
        {"navigateTo", 2, &m_navigate},
        {"advanceTo", 1, &m_advance_to},
        {"scrollBy", 1, &m_scroll_by},
    };
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("vlist", props, methods);
}

// Climbs from el to the ancestor directly under parent, which is el itself if it is a direct
// child. Null when el is parent or lies outside it.
element* immediate_child_of(element* parent, element* el) {
    for (element* e = el; e && parent; e = e->parent.ptr())
        if (e->parent.ptr() == parent) return e;
    return nullptr;
}

// The global handle keeps the factory alive, and behavior_name reads it later.
void init_virtual_list() {
    _vlist_ctl_factory = new vlist_ctl_factory();
    ctl_factory::add(_vlist_ctl_factory.get());
}

} // namespace html::behavior
