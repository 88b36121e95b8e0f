#pragma once
// Two- and three-state buttons on `abutton`: "check" (checked, unchecked and,
// with a "mixed" attribute, a third mixed state kept in state bit 18),
// "toggle" (a check box whose two "option" children name its off and on
// values), "radio" (checking one unchecks the others of its group) and
// "switch" (a radio that turns on as soon as it is pressed). Each change of
// state posts "input" (2) before the click.
#include "html/behaviors/buttons.h"

namespace html::behavior {

class checkbox : public abutton {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 6; }
    bool attach(view& v, element* el) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool is_empty(view& v, element* el, bool& empty) override;
    bool accepts_enter(view&, element*, unsigned) override { return true; }
    bool do_click(view& v, element* el, element* source, bool flag) override;
    // The element has a "mixed" attribute: mixed → checked → unchecked → mixed.
    virtual bool is_tristate(element* el);
};

class toggle : public checkbox {
public:
    const char* behavior_name() const override;
    bool attach(view& v, element* el) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool get_auto_width(view& v, element* el, int& out) override;
};

class radio : public abutton {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 7; }
    bool attach(view& v, element* el) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool is_empty(view& v, element* el, bool& empty) override;
    bool accepts_enter(view&, element*, unsigned) override { return true; }
    bool do_click(view& v, element* el, element* source, bool flag) override;
    // Checking unchecks the other checked members of the group first.
    void check(view& v, element* el, bool on);
};

class Switch : public radio {
public:
    const char* behavior_name() const override;
    // Turns the switch on at the press; a click never turns it off.
    bool do_press(view& v, element* el, element* source, bool pressed, bool by_mouse) override;
    bool do_click(view& v, element* el, element* source, bool flag) override;
};

OSTREL_CTL_FACTORY(checkbox, checkbox_factory, "check");
OSTREL_CTL_FACTORY(toggle, toggle_factory, "toggle");
OSTREL_CTL_FACTORY(radio, radio_factory, "radio");
OSTREL_CTL_FACTORY(Switch, switch_factory, "switch");

} // namespace html::behavior
