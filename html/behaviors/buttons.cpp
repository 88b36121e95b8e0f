/*
 * Turns mouse, key, focus and activation events into button presses and clicks, and lets a label
 * act for its control. A press marks the element with STATE_PRESSED and announces BUTTON_PRESS;
 * the release posts BUTTON_CLICK only if the mark is still there, and for abutton leaving the
 * element or losing the focus removes it. A label passes its click on as a method call and falls
 * back to focusing the control. init_buttons() makes and registers the factories, those of the
 * check box family included.
 */
#include "html/behaviors/buttons.h"
#include "html/behaviors/checks.h"
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"

namespace html {

namespace {

enum : uint32_t { KEY_SPACE = 32 };
enum : int { FOCUS_BLUR = 3 };
constexpr uint32_t MAIN_BUTTON = 1;
// Modifiers that keep a key from pressing a control: all but bit 0x20.
constexpr uint32_t PRESS_BLOCKING_ALTS = ~0x20u;

bool is_main_button(const event_mouse& e) { return e.get_button() == MAIN_BUTTON; }
bool is_enter(uint32_t key) { return key == KEY_ENTER || key == KEY_NUMPAD_ENTER; }

} // namespace

// Tells whether the event came from inside a popup that has el further up its chain of event
// owners, such as a menu opened from a button; a press there must not press el. el itself is not
// tested, so a control that is a popup still works.
bool is_on_owning_popup(view& v, element* el, event_mouse& e) {
    for (element* p = e.target.get(); p && p != el; p = p->get_event_owner(&v))
        if (p->state & element::STATE_POPUP) return true;
    return false;
}

namespace behavior {

tool::handle<clickable_factory> _clickable_factory;
tool::handle<button_factory> _button_factory;
tool::handle<label_factory> _label_factory;

void post_event(view& v, element* source, element* target, int code, uint64_t reason, bool only_once) {
    v.post_behavior_event(event_behavior(source, target, code, reason), only_once);
}

bool send_event(view& v, element* source, element* target, int code, uint64_t reason) {
    event_behavior e(source, target, code, reason);
    return v.send_behavior_event(e);
}

// --- clickable

const char* clickable::behavior_name() const { return factory_name(_clickable_factory, "clickable"); }

bool clickable::on(view& v, element* el, event_mouse& e) {
    if (!is_main_button(e) || is_on_owning_popup(v, el, e)) return false;
    switch (e.cmd) {
    case MOUSE_DOWN:
        el->state |= element::STATE_PRESSED;
        v.update_element(el);
        send_event(v, el, el, BUTTON_PRESS, 0);
        // The press is the clickable's: it does not move the focus here.
        v.focus_redirected = 1;
        return false;
    case MOUSE_UP: {
        // The release counts only if the press was made here; a drag that merely ends on the
        // element makes no click.
        const bool was_pressed = el->state & element::STATE_PRESSED;
        el->state &= ~element::STATE_PRESSED;
        if (!was_pressed) return false;
        post_event(v, el, el, BUTTON_CLICK, 0);
        return true;
    }
    case MOUSE_DCLICK: post_event(v, el, el, BUTTON_PRESS, 0); return true;
    case MOUSE_TICK:
        if (!(el->state & element::STATE_PRESSED) || !el->is_inside(v, e.pos_view())) return false;
        post_event(v, el, el, BUTTON_PRESS, 0);
        return true;
    default: return false;
    }
}

bool clickable::on(view& v, element* el, event_behavior& e) {
    if (e.cmd != ACTIVATE_CHILD || e.target.get() != el) return false;
    // The last argument is the event's reason: 2 for an activation, while the mouse and the method
    // call give 0.
    post_event(v, el, el, BUTTON_CLICK, 2);
    return true;
}

bool clickable::on_method_call(view& v, element* el, method_params& p) {
    if (p.method_id != method_params::CLICK_METHOD) return false;
    post_event(v, el, el, BUTTON_CLICK, 0);
    return true;
}

// --- abutton

bool abutton::get_value(view& v, element* el, tool::value& out) {
    out = tool::value(bool(el->state & element::STATE_PRESSED));
    return true;
}

bool abutton::on_method_call(view& v, element* el, method_params& p) {
    if (p.method_id != method_params::CLICK_METHOD) return false;
    return do_click(v, el, el, false);
}

bool abutton::on(view& v, element* el, event_mouse& e) {
    switch (e.cmd) {
    case MOUSE_ENTER:
        // Back over the button it was pressed on, the held press goes on.
        if ((e.buttons & MAIN_BUTTON) && v.pressed_element.ptr() && v.pressed_element.ptr()->belongs_to(el, true)) {
            el->state |= element::STATE_PRESSED;
            el->state_on(v, element::STATE_ACTIVE);
        }
        return false;
    // With the mark gone, a release outside makes no click; MOUSE_ENTER sets it again if the
    // button is still held.
    case MOUSE_LEAVE: el->state &= ~element::STATE_PRESSED; return false;
    case MOUSE_MOVE:
    case MOUSE_DRAG_REQUEST: // the first long move of a held button
        if (e.buttons & MAIN_BUTTON) {
            const bool inside = el->is_inside(v, e.pos_view());
            // Acts only when the pointer crosses the edge, so a long drag does not change states
            // at every move. Hover and active go together, which makes a held button look released
            // while the pointer is outside.
            if (inside != bool(el->state & element::STATE_HOVER)) {
                if (inside) el->state_on(v, element::STATE_HOVER | element::STATE_ACTIVE);
                else el->state_off(v, element::STATE_HOVER | element::STATE_ACTIVE);
            }
        }
        return false;
    case MOUSE_UP: {
        if (!is_main_button(e) || is_on_owning_popup(v, el, e)) return false;
        const bool was_pressed = el->state & element::STATE_PRESSED;
        el->state &= ~element::STATE_PRESSED;
        do_press(v, el, el, false, true);
        if (!was_pressed) return false;
        do_click(v, el, el, false);
        return true;
    }
    case MOUSE_DOWN:
        if (!is_main_button(e) || is_on_owning_popup(v, el, e)) return false;
        v.do_set_focus(el, 1, false);
        el->state |= element::STATE_PRESSED;
        do_press(v, el, el, true, true);
        return true;
    case MOUSE_DCLICK:
        if (is_on_owning_popup(v, el, e)) return true;
        do_press(v, el, el, true, true);
        return true;
    case MOUSE_TICK:
        if (!is_main_button(e) || is_on_owning_popup(v, el, e)) return false;
        return el->is_inside(v, e.pos_view()) && do_press(v, el, el, true, true);
    default: return false;
    }
}

bool abutton::on(view& v, element* el, event_key& e) {
    // Keys meant for an element inside the button arrive with another target and are left alone.
    if (e.target.get() != el) return false;
    const uint32_t key = e.code;
    switch (e.cmd) {
    case KEY_DOWN:
        if (e.alts & PRESS_BLOCKING_ALTS) return false;
        if (key == KEY_RIGHT || key == KEY_LEFT) return step_focus(v, el, key == KEY_RIGHT);
        if (is_enter(key)) {
            pressed_key = key;
            if (!accepts_enter(v, el, key)) return false;
        } else if (key != KEY_SPACE) {
            return false;
        }
        el->state_on(v, element::STATE_ACTIVE);
        el->state |= element::STATE_PRESSED;
        pressed_key = key;
        do_press(v, el, e.target, true, false);
        return true;
    case KEY_UP:
        // Only the key that made the press completes it: after Space went down, an Enter release
        // is ignored.
        if (!(el->state & element::STATE_PRESSED) || key != pressed_key) return false;
        if (is_enter(key) && !accepts_enter(v, el, key)) return false;
        el->state_off(v, element::STATE_ACTIVE);
        el->state &= ~element::STATE_PRESSED;
        pressed_key = 0;
        do_press(v, el, e.target, false, false);
        do_click(v, el, e.target, false);
        return true;
    default: return false;
    }
}

bool abutton::on(view& v, element* el, event_focus& e) {
    // A press does not outlive the focus: the release that follows finds no mark and makes no
    // click.
    if (e.event_code() == FOCUS_BLUR) el->state &= ~element::STATE_PRESSED;
    return false;
}

bool abutton::on(view& v, element* el, event_behavior& e) {
    if (e.cmd == ACTIVATE_CHILD && e.target.get() == el) {
        post_event(v, el, el, BUTTON_CLICK, 2);
        return true;
    }
    // Clicks of the button's own content are the button's.
    return e.cmd == BUTTON_CLICK && e.target.get() != el;
}

bool abutton::do_press(view& v, element* el, element* source, bool pressed, bool by_mouse) {
    // Reason 0 stands for the mouse, 1 for the keyboard. A release posts nothing here; its event
    // is the click.
    if (pressed) post_event(v, source, el, BUTTON_PRESS, by_mouse ? 0 : 1);
    return true;
}

bool abutton::do_click(view& v, element* el, element* source, bool flag) {
    // The callers in this file pass false, so mouse, key and method clicks alike carry reason 1;
    // an activation bypasses this and carries 2.
    post_event(v, source, el, BUTTON_CLICK, flag ? 0 : 1);
    return true;
}

// Lets the Left and Right keys move the focus among the parent's focusable elements, going round
// at the ends. Answers false, so the key stays unhandled, when el is neither a button nor an
// input, is not focusable itself or stands alone.
bool abutton::step_focus(view& v, element* el, bool forward) {
    const unsigned t = el->tag_id();
    element* parent = el->parent_element();
    if ((t != tag::BUTTON && t != tag::INPUT) || !parent) return false;
    // The focusable elements inside the parent, in document order; hidden
    // and disabled subtrees are passed over.
    tool::array<element*> candidates;
    int at = -1;
    tool::array<element*> stack;
    // Children go on the stack last first, so the first comes off first and its own children are
    // visited before its siblings: document order.
    for (int i = parent->children.size(); i-- > 0;)
        if (parent->children[i]->is_element()) stack.push(static_cast<element*>(parent->children[i].get()));
    while (!stack.is_empty()) {
        element* c = stack.remove(stack.size() - 1);
        c->get_style(v); // a style dropped by a state change is determined again
        if (c->is_not_rendered(&v) || c->is_disabled()) continue;
        // Recorded before el is known to be a candidate. If el has no tab index, this place
        // belongs to the next candidate or lies past the end, which the check after the loop
        // catches.
        if (c == el) at = candidates.size();
        if (c->tab_index() != element::NO_TAB_INDEX) candidates.push(c);
        for (int i = c->children.size(); i-- > 0;)
            if (c->children[i]->is_element()) stack.push(static_cast<element*>(c->children[i].get()));
    }
    if (at < 0 || at >= candidates.size() || candidates[at] != el) return false;
    const int n = candidates.size();
    // n is added before stepping back to keep the index from going negative: at = 0 with n = 3
    // gives (0 + 3 - 1) % 3 = 2, the last one.
    element* next = candidates[forward ? (at + 1) % n : (at + n - 1) % n];
    if (next == el) return false;
    return v.set_focus(next, forward ? 2 : 3, false);
}

// --- button

const char* button::behavior_name() const { return factory_name(_button_factory, "button"); }

bool button::attach(view& v, element* el) {
    tool::ustring caption;
    // An input gets its value attribute as a text child, so it has content as a button element
    // does. The test for no children also keeps a second attach from adding the caption twice.
    if (el->tag_id() == tag::INPUT && el->children.is_empty() && el->atts.get(ATTR_VALUE, caption) &&
        caption.length()) {
        tool::handle<element> t(new element(tag::TEXT));
        t->append(new text(caption.chars()), nullptr);
        el->append(t.get(), nullptr);
    }
    return true;
}

// --- label

const char* label::behavior_name() const { return factory_name(_label_factory, "label"); }

element* label::control_of(element* el) {
    tool::ustring id;
    // A non-empty for attribute decides alone: the result of the lookup is final, and the children
    // are not searched.
    if (el->atts.get(ATTR_FOR, id) && id.length()) return el->find_neighbour_id(id.chars());
    for (const tool::handle<node>& n : el->children) {
        if (!n->is_element()) continue;
        element* c = static_cast<element*>(n.get());
        const int type = c->ctl_type();
        if (type != 0 && type != 1 && type != 38) return c;
    }
    return nullptr;
}

bool label::on(view& v, element* el, event_mouse& e) {
    tool::handle<element> control(control_of(el));
    if (!control) return false;
    switch (e.cmd) {
    case MOUSE_ENTER: control->state_on(v, element::STATE_HOVER); return false;
    case MOUSE_LEAVE: control->state_off(v, element::STATE_HOVER); return false;
    case MOUSE_DOWN:
        if (!is_main_button(e)) return false;
        el->state |= element::STATE_PRESSED;
        control->state_on(v, element::STATE_ACTIVE);
        return true;
    case MOUSE_UP: {
        if (!is_main_button(e) || !(el->state & element::STATE_PRESSED)) return false;
        if (control->is_disabled()) return false;
        control->state_off(v, element::STATE_ACTIVE);
        method_params click(method_params::CLICK_METHOD);
        // The click reaches the control as a method call, so each kind answers in its own way; a
        // button posts BUTTON_CLICK. Only behaviors subscribed to method calls are asked.
        const bool clicked = ask_behaviors(control->behavior.get(), [&](ctl& c) {
            return (c.subscription & HANDLE_METHOD_CALL) && c.handle_method_call(v, control, click);
        });
        // A control whose behaviors do not take the click gets the focus instead.
        if (!clicked) v.do_set_focus(control, 1, false);
        return true;
    }
    default: return false;
    }
}

// --- registration

void init_buttons() {
    _clickable_factory = new clickable_factory();
    _button_factory = new button_factory();
    _checkbox_factory = new checkbox_factory();
    _radio_factory = new radio_factory();
    _switch_factory = new switch_factory();
    _label_factory = new label_factory();
    _toggle_factory = new toggle_factory();
    // The global handles keep the factories alive, while the registry is handed bare pointers, so
    // the handles must stay set as long as behaviors are looked up.
    for (ctl_factory* f : std::initializer_list<ctl_factory*>{_clickable_factory.get(), _button_factory.get(),
                                                              _checkbox_factory.get(), _radio_factory.get(),
                                                              _switch_factory.get(), _label_factory.get(),
                                                              _toggle_factory.get()})
        ctl_factory::add(f);
}

} // namespace behavior
} // namespace html
