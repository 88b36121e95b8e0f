#include "html/view/event_dispatch.h"
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

namespace {

bool in_view(view& v, element* el) { return el && el->pview() == &v; }

// The behavior subscription bit of each kind.
uint32_t group_bit(const event_mouse&) { return HANDLE_MOUSE; }
uint32_t group_bit(const event_key&) { return HANDLE_KEY; }
uint32_t group_bit(const event_focus&) { return HANDLE_FOCUS; }
uint32_t group_bit(const event_scroll&) { return HANDLE_SCROLL; }
uint32_t group_bit(const event_command&) { return HANDLE_COMMAND; }
uint32_t group_bit(const event_behavior&) { return HANDLE_BEHAVIOR_EVENT; }
uint32_t group_bit(const event_exchange&) { return HANDLE_EXCHANGE; }
uint32_t group_bit(const event_gesture&) { return HANDLE_GESTURE; }

// Offers the event to every behavior of the list that subscribed to its
// group, also after one handled it, holding each and reading its successor
// only after the call (a behavior may detach itself). A handler that moves el
// out of the view ends the walk. The answer is whether this walk handled the
// event: a broadcast stops at the element that did, not at every element
// after it.
template <class E> bool offer_to_behaviors(view& v, element* el, ctl* first_behavior, E& e, bool stop_when_gone) {
    bool handled = false;
    const uint32_t bit = group_bit(e);
    for (tool::handle<ctl> c(first_behavior); c; c = c->next) {
        if (!(c->subscription & bit)) continue;
        if (c->on(v, el, e)) {
            handled = true;
            e.set_handled();
        }
        if (stop_when_gone && !in_view(v, el)) break;
    }
    return handled;
}

// Sinking: the window hook, then the view's behaviors; bubbling the reverse.
template <class E> void offer_to_view(view& v, element* target, E& e) {
    const bool sinking = e.is_sinking();
    if (sinking && v.on(v, target, e)) e.set_handled();
    offer_to_behaviors(v, v.doc(), v.view_behaviors.get(), e, false);
    if (!sinking && v.on(v, target, e)) e.set_handled();
}

// Elements answer their boxes relative to the view with this reference.
constexpr unsigned RELATIVE_TO_VIEW = 4;

// Events with a position see it in the coordinates of the element visited.
void localize(view&, element*, event&) {}
void localize(view& v, element* el, event_gesture& e) {
    e.pos_local = e.pos_in_view - el->border_box(v, RELATIVE_TO_VIEW).s;
}
void localize(view& v, element* el, event_exchange& e) {
    e.pos_local = e.pos_in_view - el->border_box(v, RELATIVE_TO_VIEW).s;
}

template <class E> void visit(event_dispatch& ctx, element* el, E& e) {
    localize(ctx.v, el, e);
    if (el->on(ctx.v, e)) {
        e.set_handled();
        if (!ctx.first) ctx.first = el;
    }
}

template <class E> bool on_behaviors(view& v, element* el, E& e, bool skip_disabled) {
    if (!el) return false;
    if (skip_disabled && (el->state & element::STATE_DISABLED)) return false;
    tool::handle<element> hold(el);
    return offer_to_behaviors(v, el, el->behavior.get(), e, true);
}

} // namespace

element* get_enabled(view& v, element* el) {
    element* candidate = nullptr;
    for (element* p = el; p; p = p->ui_parent(v)) {
        if ((p->state & element::STATE_DISABLED) || is_disabled_by_style(p)) candidate = nullptr;
        else if (!candidate) candidate = p;
    }
    return candidate;
}

element* event_parent(element* el) { return el ? el->parent_element() : nullptr; }

namespace {

// The element above the root an event is confined to, where its walks stop.
element* confined_stop(const event& e) { return e.confined_to ? e.get_logical_parent(e.confined_to) : nullptr; }

} // namespace

element* event_logical_parent(view& v, element* el) { return el ? el->get_event_owner(&v) : nullptr; }

element* event::get_logical_parent(element* el) const { return el ? el->get_event_owner() : nullptr; }
element* event_scroll::get_logical_parent(element* el) const { return event_parent(el); }

template <class E> bool event_dispatch::sink(element* el, element* stop, E& e) {
    if (!el || el == stop || !in_view(v, el)) return false;
    tool::handle<element> hold(el), hold_stop(stop);
    if (e.bubbles()) {
        sink(e.get_logical_parent(el), stop, e);
        if (!in_view(v, el)) return e.is_handled();
    }
    visit(*this, el, e);
    return e.is_handled();
}

template <class E> bool event_dispatch::bubble(element* el, element* stop, E& e) {
    if (!e.bubbles()) {
        if (el) visit(*this, tool::handle<element>(el).get(), e);
        return e.is_handled();
    }
    for (tool::handle<element> p(el); p && p.get() != stop && in_view(v, p); p = e.get_logical_parent(p))
        visit(*this, p.get(), e);
    return e.is_handled();
}

template <class E> bool event_dispatch::send(element* target, E& e, bool require_enabled, element* stop) {
    tool::handle<element> t(target);
    if (require_enabled && t) {
        t = get_enabled(v, t);
        if (!t) return false;
    }
    tool::handle<view> hold(&v);
    tool::handle<element> above_root(confined_stop(e));
    if (!stop) stop = above_root;
    const bool to_view = !e.confined_to;
    e.cmd |= SINKING;
    if (to_view) offer_to_view(v, t, e);
    if (t) sink(t, stop, e);
    e.cmd &= ~SINKING;
    if (t) bubble(t, stop, e);
    if (to_view) offer_to_view(v, t, e);
    return e.is_handled();
}

template <class E> bool event_dispatch::route(element* target, E& e, bool require_enabled) {
    const bool enabled_only = require_enabled && e.bubbles();
    // An event confined to its document reaches no events root outside it.
    if (e.confined_to) return send(target, e, enabled_only);
    tool::handle<element> capture(v.get_event_capture());
    // The events root hears no event aimed at a document of higher trust
    // than its own: a network frame's element logs no key of a local page.
    if (capture && in_view(v, capture) && e.bubbles() && (!target || !target->belongs_to(capture.get(), true)) &&
        (!target || (element_features(target) & ~element_features(capture)) == 0))
        if (send(capture, e, enabled_only)) return true;
    return send(target, e, enabled_only);
}

namespace {

void visit_mouse(view& v, element* el, event_mouse& e, tool::handle<element>* first) {
    e.pos_local = e.pos_in_view - el->border_box(v, RELATIVE_TO_VIEW).s;
    if (el->on(v, e)) {
        e.set_handled();
        if (first && !*first) *first = el;
    }
}

} // namespace

bool sink_mouse_event(view& v, element* el, element* stop, event_mouse& e, tool::handle<element>* first) {
    tool::handle<element> hold(el), hold_stop(stop);
    v.check_internal_dd_event(e);
    if (!el || el == stop || !in_view(v, el)) return e.is_handled();
    sink_mouse_event(v, event_logical_parent(v, el), stop, e, first);
    visit_mouse(v, el, e, first);
    return e.is_handled();
}

bool bubble_mouse_event(view& v, element* el, element* stop, event_mouse& e, tool::handle<element>* first) {
    v.check_internal_dd_event(e);
    for (tool::handle<element> p(el); p && p.get() != stop && in_view(v, p); p = event_logical_parent(v, p))
        visit_mouse(v, p, e, first);
    return e.is_handled();
}

bool view::send_mouse_event(element* target, event_mouse& e) {
    tool::handle<element> t(get_enabled(*this, target));
    if (!t) return false;
    tool::handle<view> hold(this);
    check_internal_dd_event(e);
    tool::handle<element> stop(confined_stop(e));
    const bool to_view = !e.confined_to;
    e.cmd |= SINKING;
    if (to_view) offer_to_view(*this, t, e);
    sink_mouse_event(*this, t, stop, e, nullptr);
    e.cmd &= ~SINKING;
    bubble_mouse_event(*this, t, stop, e, nullptr);
    if (to_view) offer_to_view(*this, t, e);
    return e.is_handled();
}

// The kinds delivered generically.
#define OSTREL_DELIVERED_KIND(E)                                                    \
    template bool event_dispatch::send<E>(element*, E&, bool, element*);                     \
    template bool event_dispatch::route<E>(element*, E&, bool);                    \
    template bool event_dispatch::sink<E>(element*, element*, E&);                 \
    template bool event_dispatch::bubble<E>(element*, element*, E&);
#define OSTREL_EVENT_KIND(E)                                                        \
    OSTREL_DELIVERED_KIND(E)                                                        \
    bool element::on(view& v, E& e) { return v.on_element_event(this, e); }
// The element's own mouse handling is element_mouse.cpp's; its scroll and
// gesture handling element_scrolling.cpp's.
OSTREL_DELIVERED_KIND(event_mouse)
// Keys and focus have their own defaults (element_keys.cpp).
OSTREL_DELIVERED_KIND(event_key)
OSTREL_DELIVERED_KIND(event_focus)
OSTREL_DELIVERED_KIND(event_scroll)
OSTREL_DELIVERED_KIND(event_gesture)
OSTREL_EVENT_KIND(event_command)
// Behavior events have their defaults in element_behavior_events.cpp.
OSTREL_DELIVERED_KIND(event_behavior)
OSTREL_EVENT_KIND(event_exchange)
#undef OSTREL_EVENT_KIND
#undef OSTREL_DELIVERED_KIND

bool view::send_command_event(element* target, event_command& e, bool check_enabled) {
    tool::handle<view> hold(this);
    tool::handle<element> t(target);
    // The command target and its containers inside the target, before the
    // target's own walk: with stop at the target, which that walk visits.
    tool::handle<element> ct(command_target.ptr());
    if (t && ct && ct.get() != t.get() && in_view(*this, ct) && ct->belongs_to(*this, t, true) &&
        (!check_enabled || get_enabled(*this, ct) == ct.get())) {
        event_dispatch d(*this);
        e.cmd |= SINKING;
        d.sink(ct, t, e);
        e.cmd &= ~SINKING;
        if (d.bubble(ct, t, e)) return true;
    }
    event_dispatch d(*this);
    return d.send(t, e, check_enabled);
}

bool propagate_key_event(view& v, event_key& e) {
    event_dispatch d(v);
    return d.route(e.target.get(), e, false);
}

bool view::on_element_event(element* el, event_mouse& e) { return on_behaviors(*this, el, e, true); }
bool view::on_element_event(element* el, event_key& e) { return on_behaviors(*this, el, e, true); }
bool view::on_element_event(element* el, event_focus& e) { return on_behaviors(*this, el, e, true); }
bool view::on_element_event(element* el, event_scroll& e) { return on_behaviors(*this, el, e, true); }
bool view::on_element_event(element* el, event_command& e) { return on_behaviors(*this, el, e, true); }
bool view::on_element_event(element* el, event_gesture& e) { return on_behaviors(*this, el, e, false); }

bool view::on_element_event(element* el, event_behavior& e) {
    if (!el) return false;
    if (e.event_code() == CURRENT_STATE_CHANGED) on_current_state_changed(e.source(), e);
    if (e.event_code() == CONTENT_CHANGED)
        if (int live = el->get_a11y_live(*this)) post_behavior_event(event_behavior(el, el, A11Y_LIVE, uint64_t(live)), false);
    return on_behaviors(*this, el, e, false);
}

bool view::on_element_event(element* el, event_exchange& e) {
    constexpr uint64_t DRAG_OVER = 0x100000;
    if (!el) return false;
    const int code = e.cmd & 0xFFFF; // with the sinking flag
    if ((code == 1 || code == 6 || code == 0x8001 || code == 0x8006) && (el->state & DRAG_OVER)) {
        el->state &= ~DRAG_OVER;
        el->refresh(this);
    }
    bool handled = on_behaviors(*this, el, e, false);
    if (code == 0 && handled) el->state |= DRAG_OVER;
    return handled;
}

bool view::on_element_timer(element* el, timer_def& t) {
    if (!el) return false;
    tool::handle<element> hold(el);
    for (tool::handle<ctl> c(el->behavior); c; c = c->next)
        if ((c->subscription & HANDLE_TIMER) && c->on_timer(*this, el, t.id, t.kind)) return true;
    return false;
}

void element::wants_event_handler(uint32_t group, uint32_t code) {
    if (group != HANDLE_BEHAVIOR_EVENT) return;
    if (code == SIZE_CHANGED || code == (uint32_t(SIZE_CHANGED) | SINKING)) flags |= WANTS_SIZE_CHANGE;
    if (code == VISUAL_STATUS_CHANGED || code == (uint32_t(VISUAL_STATUS_CHANGED) | SINKING)) flags |= WANTS_VISIBILITY_CHANGE;
}

bool element::on_internal(view& v, event_behavior& e) {
    if (e.event_code() != 2 || !is_focusable(v)) return false;
    v.set_focus(this, 0, false);
    return true;
}

} // namespace html
