#pragma once
// "hyperlink": turns presses of a link by mouse, key or activation request
// into the behavior event 128 (reason 0 mouse and method click, 1 keyboard,
// 2 activation request); the view follows a link whose 128 nobody handled.
// The element's value is its "href" resolved against the document's URL.
#include "html/behaviors/buttons.h"

namespace html::behavior {

class hyperlink_ctl : public ctl {
public:
    hyperlink_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 26; }
    bool is_atomic_box() const override { return false; }
    // A link with a "disabled" attribute stays out of the tab order.
    bool focusable(const element* el) const override;
    bool get_value(view& v, element* el, tool::value& out) override;
    // Undefined removes "href"; any other value sets it to its text.
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool on_method_call(view& v, element* el, method_params& p) override;
    element* get_reconciliation_target(element* el) override { return el; }
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    // Restyles and repaints the link.
    virtual bool do_press(view& v, element* el, bool pressed);
    // Posts 128 with the reason.
    virtual bool do_click(view& v, element* el, element* source, unsigned reason);

    uint32_t pressed_key = 0;
};

OSTREL_CTL_FACTORY(hyperlink_ctl, hyperlink_ctl_factory, "hyperlink");

} // namespace html::behavior
