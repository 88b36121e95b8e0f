#pragma once
// Button-like behaviors: "clickable" (a press and a click, no focus),
// `abutton` (the press-and-click machinery every button shares: mouse, keys,
// arrow-key focus stepping) with "button" on top of it, and "label", which
// hands its presses to the control it names. They speak through the behavior
// events "press" (1) and "click" (0); 146 asks them to activate.
#include "html/behaviors/ctl_factory.h"

namespace html {

class event_behavior;

// The mouse event happened inside a popup that `el` (or something inside
// it) owns: walking from the target up the parent-or-owner chain to el, an
// element on the way other than el is a popup. Such input is not el's own.
bool is_on_owning_popup(view& v, element* el, event_mouse& e);

namespace behavior {

// Behavior event codes these controls send and receive.
enum BUTTON_EVENT : int {
    BUTTON_CLICK = 0,
    BUTTON_PRESS = 1,
    BUTTON_STATE_CHANGED = 2, // "input"
    HYPERLINK_CLICK = 128,
    ELEMENT_COLLAPSED = 144,
    ELEMENT_EXPANDED = 145,
    ACTIVATE_CHILD = 146, // script click(), accessibility default action, access keys
};

// Queues / delivers a behavior event with its source, target and reason.
void post_event(view& v, element* source, element* target, int code, uint64_t reason, bool only_once = false);
bool send_event(view& v, element* source, element* target, int code, uint64_t reason);

class clickable : public ctl {
public:
    clickable() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 4; }
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    bool on_method_call(view& v, element* el, method_params& p) override;
    element* get_reconciliation_target(element* el) override { return el; }
};

class abutton : public ctl {
public:
    abutton() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    bool focusable(const element*) const override { return true; }
    // Whether the element is pressed now.
    bool get_value(view& v, element* el, tool::value& out) override;
    bool on_method_call(view& v, element* el, method_params& p) override;
    element* get_reconciliation_target(element* el) override { return el; }

    // Enter and keypad Enter press the control like Space.
    virtual bool accepts_enter(view& v, element* el, unsigned key) { return false; }
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_gesture& e) override { return false; }
    bool on(view& v, element* el, event_behavior& e) override;
    // A press (pressed true) posts "press", reason 0 by mouse, 1 by key.
    virtual bool do_press(view& v, element* el, element* source, bool pressed, bool by_mouse);
    // Posts "click", reason 0 with the flag, else 1.
    virtual bool do_click(view& v, element* el, element* source, bool flag);

    // The key that pressed the control, 0 when none.
    uint32_t pressed_key = 0;

protected:
    // Right (forward) or Left: the next or previous focusable element in the
    // parent, wrapping; only on BUTTON and INPUT elements.
    bool step_focus(view& v, element* el, bool forward);
};

class button : public abutton {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 5; }
    // An empty INPUT shows its "value" as its caption.
    bool attach(view& v, element* el) override;
    bool accepts_enter(view&, element*, unsigned) override { return true; }
};

class label : public ctl {
public:
    label() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 38; }
    bool on(view& v, element* el, event_mouse& e) override;
    element* get_reconciliation_target(element* el) override { return el; }
    // The control the label stands for: its "for" id, else its first child
    // element that is a control other than a label; null when none.
    static element* control_of(element* el);
};

#define OSTREL_CTL_FACTORY(cls, factory, name)                                                           \
    class factory : public ctl_factory {                                                                 \
    public:                                                                                              \
        factory() : ctl_factory(name) {}                                                                 \
        ctl* create(element*) override { return new cls(); }                                             \
    };                                                                                                   \
    extern tool::handle<factory> _##factory

OSTREL_CTL_FACTORY(clickable, clickable_factory, "clickable");
OSTREL_CTL_FACTORY(button, button_factory, "button");
OSTREL_CTL_FACTORY(label, label_factory, "label");

// The name a behavior reports: its factory's, else the name it was made under.
template <typename F> const char* factory_name(const tool::handle<F>& f, const char* fallback) {
    return f ? f->name.c_str() : fallback;
}

} // namespace behavior
} // namespace html
