#pragma once
// "progress": a value between 0 and a maximum ("max", else "maxvalue",
// else 1; never below 1e-7). It paints nothing: it publishes the fraction as
// the style variable "progress-percent" (a flex length, 1* for full) that the
// stock sheet turns into the width of the element's ::marker, and marks an
// indeterminate progress (no "max" and no "value", or a null value) :busy.
#include "html/behaviors/buttons.h"

namespace html::behavior {

class progress_ctl : public ctl {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 14; }
    bool attach(view& v, element* el) override;
    // A change of "max" or "value" attaches again.
    void on_attr_change(view& v, element* el, unsigned name) override;
    // Undefined or null: busy; anything else is read as a number.
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    // Clamps to 0 .. max and publishes when the clamped value changed.
    void update(view& v, element* el, double val);

    double progress_value = -0.00001; // below any value, so the first update publishes
};

OSTREL_CTL_FACTORY(progress_ctl, progress_ctl_factory, "progress");


} // namespace html::behavior
