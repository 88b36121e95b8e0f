// Mouse input of the view: the pointer entering and leaving the window, the
// target under the pointer (with mouse and event capture), the enter/leave
// and over/out notifications, and what the engine derives from the raw
// stream itself: clicks, drag requests, focus on press, tooltips after a
// rest and the cursor.
#include <cmath>
#include "gool/cursor.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/layout/layout_validation.h"
#include "html/paint/scroll_animator.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/update_queue.h"
#include "html/view/popup.h"
#include "html/view/view.h"
#include "tool/functor.h"

namespace html {

namespace {

// The view's own timers (ids of kind TIMER_INTERNAL without element).
enum : uint64_t { POINTER_WATCH = 11, IDLE_TIMER = 12, TICK_FIRST = 13, TICK_NEXT = 14 };
constexpr unsigned BUTTON_MAIN = 1, BUTTON_RIGHT = 2;
constexpr unsigned TOUCH_INPUT = 0x40;
constexpr unsigned CLOSE_POPUPS_REQUEST = 0xB9;

gool::cursor* style_cursor(view& v, element* el) {
    if (!el) return nullptr;
    gool::cursor* c = el->get_style(v)->cursor.get();
    return c == gool::cursor::inherit() ? nullptr : c;
}

bool holds(const recti& r, pointi pt) { return pt.x >= r.s.x && pt.x < r.e.x && pt.y >= r.s.y && pt.y < r.e.y; }

// The notification of the code to the elements between `stop` (exclusive)
// and el: sinking, then bubbling.
void notify_path(view& v, element* el, element* stop, event_mouse& e, int code) {
    e.cmd = code | SINKING;
    sink_mouse_event(v, el, stop, e, nullptr);
    e.cmd = code;
    bubble_mouse_event(v, el, stop, e, nullptr);
}

} // namespace

element* get_non_scrolling_mouse_target(view& v, element* el) {
    if (!v.is_enabled() || !el) return nullptr;
    // Content of a container scrolled by animation (a fling, smooth
    // scrolling) gets no mouse events: the scrolling container does.
    for (element* p = el; p; p = p->ui_parent(v))
        if (p->animations && find_animation<scroll_animator>(p->animations.get())) return p;
    return el;
}

void view::release_detached(element* el) {
    tool::handle<element> hold(el);
    if (is_airborne(el)) stop_move_element(el);
    element* parent = el->parent.ptr();
    if (!(el->state & element::STATE_HOVER) || !parent || (parent->flags & element::STRAYING)) return;
    hover_element = parent;
    event_mouse leave(el, MOUSE_LEAVE, last_mouse_pos, last_mouse_buttons);
    notify_path(*this, el, nullptr, leave, MOUSE_LEAVE);
}

bool view::on_mouse(int cmd, unsigned buttons, unsigned alts, pointi pt, unsigned source) {
    if (cmd != MOUSE_MOVE) {
        bool handled = handle_mouse(cmd, buttons, alts, pt, source);
        if (cmd == MOUSE_DOWN) {
            focus_handed_to.reset();
            stop_timer(nullptr, TICK_NEXT, TIMER_INTERNAL);
            start_timer(nullptr, 408, TICK_FIRST, TIMER_INTERNAL);
        } else if (cmd == MOUSE_UP) {
            stop_timer(nullptr, TICK_FIRST, TIMER_INTERNAL);
            stop_timer(nullptr, TICK_NEXT, TIMER_INTERNAL);
            // A touch surface lifts the finger: the pointer is gone with it.
            if (alts & TOUCH_INPUT) {
                gesture_active = 0;
                handle_mouse(MOUSE_LEAVE, 0, alts, pt, source);
                pointer_inside = 0;
            }
        }
        return handled;
    }
    start_timer(nullptr, 402, IDLE_TIMER, TIMER_INTERNAL);
    // Over another window the move counts only while something holds the
    // pointer: a capture or a drag with the main button.
    bool present = is_at_position(client_screen_pos() + pt) || mouse_captor(pt) || buttons == BUTTON_MAIN;
    if (!is_set(pointer_inside)) {
        if (!present) return false;
        pointer_inside = 1;
        start_timer(nullptr, 40, POINTER_WATCH, TIMER_INTERNAL);
        handle_mouse(MOUSE_ENTER, buttons, alts, pt, source);
        return handle_mouse(MOUSE_MOVE, buttons, alts, pt, source);
    }
    if (present) return handle_mouse(MOUSE_MOVE, buttons, alts, pt, source);
    pointer_inside = 0;
    stop_timer(nullptr, POINTER_WATCH, TIMER_INTERNAL);
    return handle_mouse(MOUSE_LEAVE, buttons, alts, pt, source);
}

bool view::handle_mouse(int cmd, unsigned buttons, unsigned alts, pointi pt, unsigned source) {
    if (cmd != MOUSE_CHECK) last_alts_keys_state = alts;
    tool::handle<document> d(doc());
    if (!d || d->pview() != this) return false;
    // A press finds the page as the next paint shows it: an update may have
    // left parts of it to be placed at that paint (the parents of a block
    // that a text mark set in another font; an inline text area among them
    // stood meanwhile at the top of its box). Changes still queued stay so:
    // the window shows them only later, and a click lands on what it shows
    // (a link that a name growing above it is about to move).
    if (cmd == MOUSE_DOWN || cmd == MOUSE_DCLICK || cmd == MOUSE_TCLICK || cmd == MOUSE_UP)
        do_ensure_valid_layout(*this, *d);
    const bool positioned = cmd >= MOUSE_ENTER && cmd <= MOUSE_DCLICK;
    if (positioned) {
        last_mouse_pos = pt;
        last_mouse_buttons = buttons;
    }
    last_mouse_cmd = uint32_t(cmd);

    event_mouse e(nullptr, cmd, pt, buttons);
    e.alts = alts;
    e.input_source = source;
    e.cursor = gool::cursor::system(0);

    // The target.
    bool captor_is_hover = false;
    tool::handle<element> target(captured_target(pt, captor_is_hover));
    if (target) e.cursor = style_cursor(*this, target);
    else if (cmd != MOUSE_LEAVE) target = find_element(pt, FIND_INPUT);
    // Every release ends the capture. The release itself is the re-check, so
    // the capture goes without one.
    if (cmd == MOUSE_UP) {
        capture_element.reset();
        capture_strict = false;
    }
    target = get_non_scrolling_mouse_target(*this, target);
    e.target = target;
    // The user's press or release gives the document under it its gesture.
    if (target && (cmd == MOUSE_DOWN || cmd == MOUSE_UP || cmd == MOUSE_DCLICK)) note_gesture(target->doc());

    view_update_scope scope(*this, view_update_scope::forced::no,
                            positioned ? view_update_scope::flush::yes : view_update_scope::flush::no);

    // Enter and leave.
    tool::handle<element> old(captor_is_hover ? target.get() : hover_element.ptr());
    // The element holding the mouse capture, once it is the hover element,
    // keeps the hover state its own handlers give it (a held link shows
    // whether the pointer is over it); a captor not entered yet is entered.
    const bool kept_by_captor = old.get() == capture_element.ptr() && old.get() == hover_element.ptr();
    const bool lost_hover = old && !(old->state & element::STATE_HOVER) && !kept_by_captor;
    if (target != old || lost_hover) {
        hover_element = target;
        tool::handle<element> common(element::find_common_ui_parent(*this, target, old));
        if (!e.target) e.target = d.get();
        if (old) {
            event_mouse leave(e);
            leave.target = old;
            notify_path(*this, old, common, leave, MOUSE_LEAVE);
            if (target != old) notify_path(*this, old, nullptr, leave, MOUSE_OUT);
        }
        if (cmd == MOUSE_LEAVE) {
            hover_element.reset();
        } else if (target) {
            notify_path(*this, target, common, e, MOUSE_ENTER);
            if (target != old) notify_path(*this, target, nullptr, e, MOUSE_OVER);
        }
    }
    e.cmd = cmd;

    // Delivery goes to the hover element, kept inside the event capture.
    auto deliver = [this](event_mouse& ev, element* to) -> bool {
        tool::handle<element> t(to);
        element* ec = event_capture_element.ptr();
        if (ec && t && !t->belongs_to(*this, ec, true)) t = ec;
        if (!t || !t->pview()) return false;
        return send_mouse_event(t, ev);
    };
    auto hover = [this]() { return hover_element.ptr(); };

    bool result = false;
    bool apply_cursor = true;
    switch (cmd) {
    case MOUSE_ENTER: break;
    case MOUSE_LEAVE:
        // A tooltip speaks for where the pointer rests in this window: it
        // does not stay over another program's window.
        drop_tooltip();
        deliver(e, nullptr);
        apply_cursor = false;
        result = e.is_handled();
        break;
    case MOUSE_MOVE: {
        if (tool::handle<element> owner = tooltip_owner.get()) {
            element* hit = find_element(e.pos_in_view, FIND_PLAIN);
            if (!hit || !hit->belongs_to(*this, owner, true)) drop_tooltip();
        }
        bool asked = false;
        if (buttons == BUTTON_MAIN && !is_set(drag_request_state)) {
            const pointi delta = e.pos_in_view - press_pos;
            const int distance = int(std::floor(std::sqrt(double(delta.x) * delta.x + double(delta.y) * delta.y)));
            if (float(distance) > 3.0f * float(pixels_per_inch().x) / 96.0f) {
                drag_request_state = 1;
                event_mouse request(e);
                request.cmd = MOUSE_DRAG_REQUEST;
                asked = result = deliver(request, hover());
            }
        }
        if (!asked) result = deliver(e, hover());
        if (buttons == BUTTON_MAIN) on_idle();
        break;
    }
    case MOUSE_UP: {
        if (deliver(e, hover())) {
            pressed_element.reset();
            if (e.cursor) set_cursor(static_cast<gool::cursor*>(e.cursor.get()));
            apply_cursor = false;
            result = true;
            break;
        }
        tool::handle<element> pressed(pressed_element.get());
        pressed_element.reset();
        if (pressed && buttons == BUTTON_MAIN) {
            // Released over a relative of the pressed element: the click
            // goes to their nearest common ancestor.
            tool::handle<element> base(element::find_base(pressed, hover()));
            if (base) {
                event_mouse click(e);
                click.cmd = MOUSE_CLICK;
                click.target = base;
                deliver(click, base);
                e.cursor = click.cursor;
            }
        }
        if (buttons == BUTTON_RIGHT) result = on_context_menu(e.pos_in_view);
        break;
    }
    case MOUSE_DOWN: {
        // A press acts on the element: its tooltip has had its say (and
        // would stay over the message box a click opens).
        drop_tooltip();
        // Control with the main button is an ordinary press here: it
        // extends selections, it opens no context menu.
        pressed_element = buttons == BUTTON_MAIN ? hover() : nullptr;
        press_pos = e.pos_in_view;
        drag_request_state = 0;
        focus_redirected = 0;
        if (!popup_windows.is_empty()) {
            element* hit = find_element(pt, FIND_INPUT);
            if (!hit) hit = d.get();
            tool::handle<element> held(hit), container(hit->get_windowed_container(*this, true));
            if (container) {
                event_behavior close(container, container, CLOSE_POPUPS_REQUEST, 0);
                send_behavior_event(close);
            }
            // A press on the page, outside every popup: the menus open from
            // elsewhere close (a menu bar's menu keeps no focus of its own
            // that such a press would take).
            if (!container || !(container->state & element::STATE_POPUP)) close_popups_apart_from(*this, held);
        }
        result = deliver(e, hover());
        break;
    }
    case MOUSE_DCLICK: {
        element* focus = focus_element.ptr();
        result = deliver(e, hover());
        if (!result && focus_element.ptr() == focus && hover()) set_focus(hover(), 1, false);
        break;
    }
    case MOUSE_WHEEL:
        last_mouse_buttons = 0;
        result = deliver(e, hover());
        apply_cursor = false;
        break;
    case MOUSE_TICK: result = deliver(e, hover()); break;
    case MOUSE_TCLICK: {
        // A third quick press is still a press: what has no use for triple
        // clicks (a button counting its clicks) takes it as a repeated one.
        result = deliver(e, hover());
        if (result || !hover()) break;
        event_mouse again(e);
        again.cmd = MOUSE_DCLICK;
        again.target = hover();
        result = deliver(again, hover());
        break;
    }
    case MOUSE_IDLE: {
        result = deliver(e, hover());
        if (result || tooltip_owner.ptr() || buttons != 0) break;
        tool::handle<element> tooltip, anchor;
        uint32_t placement = 0;
        if (!request_tooltip_at(e.pos_in_view, tooltip, anchor, placement)) break;
        tooltip_owner = anchor;
        const pointi at(e.pos_in_view.x, e.pos_in_view.y + int(24.0f * float(pixels_per_inch().y) / 96.0f));
        show_popup(tooltip, anchor, TOOLTIP_WINDOW, placement, at, 1);
        result = true;
        break;
    }
    case MOUSE_CHECK:
        if (element* h = hover()) {
            e.cursor = nullptr;
            e.buttons = 0;
            deliver(e, h);
            if (e.cursor) set_cursor(static_cast<gool::cursor*>(e.cursor.get()));
        }
        apply_cursor = false;
        result = true;
        break;
    default: apply_cursor = false; break;
    }
    if (apply_cursor && e.cursor && !cursor_locked) set_cursor(static_cast<gool::cursor*>(e.cursor.get()));
    return result;
}

element* view::captured_target(pointi pt, bool& captor_is_target) {
    captor_is_target = false;
    element* captor = mouse_captor(pt);
    if (!captor) captor = event_capture_element.ptr();
    if (!captor) return nullptr;
    if (!capture_strict && !captor->is_inline_element(*this)) {
        // A normal captor lets its content (popups anchored inside it too)
        // have the events under the pointer.
        element* hit = find_element(pt, FIND_INPUT);
        return hit && hit->belongs_to(*this, captor, true) ? hit : captor;
    }
    captor_is_target = true;
    return captor;
}

bool view::check_mouse(bool force) {
    if (is_set(gesture_active) || is_set(ui_replacement)) return false;
    // Once the pointer has left, its last position would hover what lies
    // there again.
    if (pointer_inside == 0) return false;
    if (!force && (last_mouse_cmd == MOUSE_MOVE || last_mouse_cmd == MOUSE_CHECK)) return false;
    return handle_mouse(MOUSE_CHECK, last_mouse_buttons, last_alts_keys_state, last_mouse_pos, SOURCE_MOUSE);
}

void view::request_check_mouse(bool force) {
    // Skipped while a gesture runs, as check_mouse is; never for good after
    // one ended.
    if (!is_set(pointer_inside) || is_set(ui_replacement) || is_set(gesture_active)) return;
    if (!force && (last_mouse_cmd == MOUSE_MOVE || last_mouse_cmd == MOUSE_CHECK)) return;
    tool::handle<view> self(this);
    post(new tool::function_functor([self] {
             self->handle_mouse(MOUSE_CHECK, self->last_mouse_buttons, last_alts_keys_state, self->last_mouse_pos,
                                SOURCE_MOUSE);
             return true;
         }),
         false);
}

void view::set_capture(element* el) {
    capture_element = el;
    capture_strict = false;
    if (!el) check_mouse(false);
}

element* view::get_capture() { return capture_element.ptr(); }

element* view::mouse_captor(pointi pt) {
    element* captor = capture_element.ptr();
    recti frame;
    if (!captor || !lower_trust_bounds(captor, frame)) return captor;
    return holds(frame, pt) ? captor : nullptr;
}

document* view::lower_trust_root(const element* el) {
    document* d = el ? el->doc() : nullptr;
    if (!of_lower_trust(d, doc())) return nullptr;
    // The outermost document of that trust: frames nested in it belong to it.
    while (element* holder = d->parent_element()) {
        document* outer = holder->doc();
        if (!outer || !of_lower_trust(outer, doc()) || outer == d) break;
        d = outer;
    }
    return d;
}

bool view::lower_trust_bounds(const element* el, recti& box) {
    document* d = lower_trust_root(el);
    if (!d) return false;
    element* frame = d->parent_element();
    box = (frame ? frame : static_cast<element*>(d))->border_box(*this, element::TO_VIEW);
    return true;
}

void view::set_capture_strict(element* el) {
    set_capture(el);
    capture_strict = true;
}

element* view::release_capture(element* el) {
    if (el && capture_element.ptr() == el) set_capture(nullptr);
    return capture_element.ptr();
}

void view::set_event_capture(element* el) {
    set_capture(nullptr);
    if (el && el->is_document()) el = nullptr;
    if (el) refresh(el, recti());
    event_capture_element = el;
    element* focus = focus_element.ptr();
    if (el && focus && !focus->belongs_to(*this, el, false)) set_focus_on(8);
}

element* view::get_event_capture() const { return event_capture_element.ptr(); }

namespace {

// Whether the view point lies in the element's hit box placed at origin
// (edges included).
bool inside_hit_box(view& v, element& el, pointi origin, pointi pt) {
    recti box = el.hit_box(v, element::TO_SELF);
    box.s += origin;
    box.e += origin;
    return pt.x >= box.s.x && pt.y >= box.s.y && pt.x <= box.e.x && pt.y <= box.e.y;
}

} // namespace

namespace {

// A point hits an element only inside its box (or the hit margins its style
// gives it): the document's search answers the nearest element, which gives
// way to the nearest of its containers that holds the point. The gap
// between two buttons presses neither; a parent's padding is the parent's.
// A box not laid out yet, moved by a transform or shown as a popup (whose
// box is its window's) is taken as found.
element* holding(view& v, element* hit, element* top, pointi pt) {
    for (element* e = hit; e && e != top; e = e->parent_element()) {
        const element* p = e->parent_element();
        if ((e->flags & element::HITS_OUTSIDE_BOX) || (e->state & element::STATE_POPUP) ||
            (p && (p->flags & element::CHILD_TRANSFORMED)))
            return e;
        const recti b = e->hit_box(v, element::TO_VIEW);
        if (b.is_empty() || (pt.x >= b.s.x && pt.y >= b.s.y && pt.x < b.e.x && pt.y < b.e.y)) return e;
    }
    return top;
}

} // namespace

element* view::find_element(pointi pt, FIND_MODE mode) {
    tool::handle<document> d(doc());
    if (!d) return nullptr;
    constexpr unsigned RELATIVE_TO_VIEW = 4;
    // Popups, the last opened first; one whose root is gone leaves the list.
    for (int i = popup_windows.size(); i-- > 0;) {
        if (i >= popup_windows.size()) continue;
        tool::handle<element> root(popup_windows[i]->root());
        if (!root) {
            popup_windows.remove(i);
            continue;
        }
        if (!root->is_it_visible_for(*this, mode)) continue;
        const pointi origin = root->border_box(*this, RELATIVE_TO_VIEW).s;
        if (!inside_hit_box(*this, *root, origin, pt)) continue;
        if (element* hit = root->find_element(*this, pt - origin, mode, false)) return hit;
    }
    // Element windows shown in the view, the last moved first: whatever lies
    // under one is hidden by it.
    for (int i = airborn_elements.size(); i-- > 0;) {
        tool::handle<element> m(airborn_elements[i].ptr());
        if (!m || m->pview() != this || get_iwindow_of(m.get()) || m->is_disabled()) continue;
        if (!m->is_it_visible_for(*this, mode)) continue;
        // One of a document of lower trust takes nothing outside its frame.
        if (recti frame; lower_trust_bounds(m, frame) && !holds(frame, pt)) continue;
        const pointi origin = m->border_box(*this, RELATIVE_TO_VIEW).s;
        if (inside_hit_box(*this, *m, origin, pt)) return m->find_element(*this, pt - origin, mode, false);
    }
    if (tool::handle<element> c = mouse_captor(pt)) {
        const pointi origin = c->border_box(*this, RELATIVE_TO_VIEW).s;
        element* hit = c->find_element(*this, pt - origin, mode, false);
        return hit ? hit : c.get();
    }
    element* hit = d->find_element(*this, pt - d->pos(*this), mode, false);
    return hit ? holding(*this, hit, d, pt) : nullptr;
}

element* view::element_under_cursor(pointi p) { return find_element(p, FIND_INPUT); }

} // namespace html
