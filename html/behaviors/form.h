#pragma once
// "form": owns the values of the named controls inside its element. It
// collects them into one map (named containers give nested maps), writes a
// map back, resets to the values it found at attachment, turns its controls'
// changes into its own "input", presses the default and cancel buttons on
// Enter and Escape, and submits its values to its "action" by GET or POST,
// URL-encoded or multipart; the response loads into a frame or the view.
#include "html/behaviors/buttons.h"
#include "tool/weak.h"

struct eom_passport_t;

namespace html::behavior {

enum FORM_EVENTS : int { FORM_SUBMIT = 150, FORM_RESET = 151 };

class form_ctl : public ctl {
public:
    // Every event group but size changes.
    form_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 27; }
    bool is_atomic_box() const override { return false; }
    // Remembers the values found now as the initial values.
    bool attach(view& v, element* el) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    // A map becomes the initial values and the controls' values; undefined or
    // null resets; anything else answers false.
    bool set_value(view& v, element* el, const tool::value& val) override;
    element* get_control_element(view& v, element* el) override { return el; }
    // "submit" and "reset" without arguments.
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    eom_passport_t* asset_get_passport() override;

    // The values of the named elements under root, keyed by name; a named
    // element with named elements inside and no value of its own gives a map.
    // Of the buttons only the submitter is present, as true. Undefined when
    // nothing under root is named.
    tool::value collect(view& v, element* root, element* submitter);
    // Writes the values into the named elements under root; names that match
    // nothing are skipped.
    void set_values(view& v, element* root, const tool::value& values);
    // Sends "reset" (its handler writes the initial values back).
    bool reset(view& v, element* requester);
    // Collects, sends "submit"; its handler sends the values.
    bool submit(view& v, element* requester);
    // Builds and sends the request of a submission; nothing outside a
    // document or for an action that is not http(s) with a host.
    bool do_send(view& v, element* el, const tool::value& values);

    tool::weak_handle<element> self;
    tool::value initial;
    bool has_file_field = false;
};

OSTREL_CTL_FACTORY(form_ctl, form_ctl_factory, "form");

} // namespace html::behavior
