/*
 * Turns mouse, key, method and activation input on a link element into one posted event,
 * HYPERLINK_CLICK, whose reason tells where it came from. Mouse and key input work in two halves:
 * the press takes the capture or remembers the key, and the release decides whether it was a
 * click. Mouse, key and method clicks end in do_click, while an activation request posts the event
 * directly. The element's PRESSED and HOVER state bits and pressed_key carry the state from one
 * half to the other.
 */
#include "html/behaviors/hyperlink.h"
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"

namespace html::behavior {

tool::handle<hyperlink_ctl_factory> _hyperlink_ctl_factory;

namespace {
constexpr uint32_t KEY_SPACE = 32;
bool presses_link(uint32_t key) { return key == KEY_SPACE || key == KEY_ENTER || key == KEY_NUMPAD_ENTER; }
} // namespace

const char* hyperlink_ctl::behavior_name() const { return factory_name(_hyperlink_ctl_factory, "hyperlink"); }

bool hyperlink_ctl::focusable(const element* el) const { return !el->has_disabled_attr(); }

bool hyperlink_ctl::get_value(view& v, element* el, tool::value& out) {
    out = tool::value(tool::ustring(el->atts.get_url(el->doc_url(), ATTR_HREF)));
    return true;
}

bool hyperlink_ctl::set_value(view& v, element* el, const tool::value& val) {
    if (val.is_undefined()) el->remove_attr(ATTR_HREF, &v);
    else el->set_attr(ATTR_HREF, val.get(u"").chars(), &v);
    return true;
}

bool hyperlink_ctl::on_method_call(view& v, element* el, method_params& p) {
    if (p.method_id != method_params::CLICK_METHOD) return false;
    return do_click(v, el, el, 0);
}

bool hyperlink_ctl::on(view& v, element* el, event_mouse& e) {
    const bool main = e.get_button() == 1;
    switch (e.cmd) {
    case MOUSE_LEAVE: el->state &= ~element::STATE_PRESSED; return false;
    case MOUSE_MOVE:
    case MOUSE_DRAG_REQUEST: // the first long move of a held button
        if (e.buttons & 1) {
            const bool inside = el->is_inside(v, e.pos_view());
            // Acts only when the pointer crosses the link's border with the main button held, so
            // moves that stay inside or outside change no state. Dragging off the link drops
            // HOVER, and dragging back restores it.
            if (inside != bool(el->state & element::STATE_HOVER)) {
                if (inside) {
                    el->state |= element::STATE_HOVER;
                    el->state_on(v, element::STATE_ACTIVE);
                } else {
                    el->state &= ~element::STATE_HOVER;
                    el->state_off(v, element::STATE_ACTIVE);
                }
            }
        }
        return false;
    case MOUSE_UP: {
        if (!main) return false;
        v.refresh(el, recti());
        // The capture taken on the press is given back before the click test, so a release outside
        // the link frees the mouse too.
        v.release_capture(el);
        // A click needs both bits at the release: a press that was dragged off the link has lost
        // HOVER and ends without an event. The bits are read before PRESSED is cleared.
        const uint64_t both = element::STATE_PRESSED | element::STATE_HOVER;
        const bool clicked = (el->state & both) == both;
        el->state &= ~element::STATE_PRESSED;
        if (!clicked) return false;
        do_press(v, el, false);
        do_click(v, el, el, 0);
        return true;
    }
    case MOUSE_DOWN:
    case MOUSE_DCLICK:
        if (!main) return false;
        v.refresh(el, recti());
        v.set_focus(el, 1, false);
        v.set_capture(el);
        do_press(v, el, true);
        return true;
    default: return false;
    }
}

bool hyperlink_ctl::on(view& v, element* el, event_key& e) {
    if (e.target.get() != el) return false;
    if (e.cmd == KEY_DOWN) {
        // A modifier bit other than 0x20 leaves the key to other handlers, as does a key that does
        // not press links.
        if ((e.alts & ~0x20u) || !presses_link(e.code)) return false;
        pressed_key = e.code;
        el->state_on(v, element::STATE_ACTIVE);
        el->state |= element::STATE_PRESSED;
        do_press(v, el, true);
        return true;
    }
    if (e.cmd == KEY_UP) {
        // The release must be of the key that went down: Space down followed by Enter up posts
        // nothing, and forgetting pressed_key then keeps the later Space up from clicking as well.
        if ((el->state & element::STATE_PRESSED) && e.code == pressed_key && presses_link(e.code)) {
            el->state_off(v, element::STATE_ACTIVE);
            el->state &= ~element::STATE_PRESSED;
            pressed_key = 0;
            do_press(v, el, false);
            do_click(v, el, e.target, 1);
            return true;
        }
        pressed_key = 0;
    }
    return false;
}

bool hyperlink_ctl::on(view& v, element* el, event_focus& e) {
    // The focus ring comes or goes.
    v.refresh(el, recti());
    return false;
}

bool hyperlink_ctl::on(view& v, element* el, event_behavior& e) {
    // Requests aimed at a descendant are declined here, so an activation is answered for this
    // element alone.
    if (e.cmd != ACTIVATE_CHILD || e.target.get() != el) return false;
    post_event(v, el, el, HYPERLINK_CLICK, 2);
    return true;
}

bool hyperlink_ctl::do_press(view& v, element* el, bool pressed) {
    v.update_element(el);
    return true;
}

bool hyperlink_ctl::do_click(view& v, element* el, element* source, unsigned reason) {
    post_event(v, source, el, HYPERLINK_CLICK, reason);
    return true;
}

void init_hyperlink() {
    _hyperlink_ctl_factory = new hyperlink_ctl_factory();
    ctl_factory::add(_hyperlink_ctl_factory.get());
}

} // namespace html::behavior
