#pragma once
// "style-bag": the element's text is a style sheet of its document while the
// behavior is attached and the element is enabled. Scripts switch it off and
// on ("deactivate", "activate") and replace it through the element's text.
#include "html/behaviors/buttons.h"

namespace html::behavior {

class style_bag_ctl : public ctl {
public:
    // Every event group but size changes.
    style_bag_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 1; }
    bool is_atomic_box() const override { return false; }
    // Loads the sheet unless the markup loaded it already.
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    // False outside a document; else the text becomes the sheet.
    bool set_text(view& v, element& el, tool::wchars text) override;
    bool get_text(view& v, element& el, tool::ustring& out) override;
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    // Disabling the element takes the sheet out, enabling loads it again.
    bool on(view& v, element* el, event_behavior& e) override;
};

OSTREL_CTL_FACTORY(style_bag_ctl, style_bag_ctl_factory, "style-bag");

} // namespace html::behavior
