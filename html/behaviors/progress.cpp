/*
 * Attaching, a changed attribute and a value set from outside each settle the busy state first,
 * from which attributes exist or whether the value is null. When there is a number to show, it
 * goes on to update(), which clamps it, keeps it in progress_value and publishes its share of the
 * maximum as a style variable. get_value() answers that clamped number, not the one passed in.
 */
#include "html/behaviors/progress.h"
#include <cmath>
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/view/view.h"

namespace html::behavior {

tool::handle<progress_ctl_factory> _progress_ctl_factory;

namespace {
unsigned max_id() {
    static const unsigned id = gool::name::symbol(tool::chars("max"));
    return id;
}
} // namespace

const char* progress_ctl::behavior_name() const { return factory_name(_progress_ctl_factory, "progress"); }

bool progress_ctl::attach(view& v, element* el) {
    if (!el->atts.exists(max_id()) && !el->atts.exists(ATTR_VALUE)) {
        el->state_on(v, element::STATE_BUSY);
        return true;
    }
    el->state_off(v, element::STATE_BUSY);
    update(v, el, get_attr(el, "value", 0.0));
    return true;
}

void progress_ctl::on_attr_change(view& v, element* el, unsigned name) {
    if (name == max_id() || name == ATTR_VALUE) attach(v, el);
}

bool progress_ctl::set_value(view& v, element* el, const tool::value& val) {
    if (val.is_undefined() || val.is_null()) el->state_on(v, element::STATE_BUSY);
    else el->state_off(v, element::STATE_BUSY);
    update(v, el, val.get_double(0));
    return true;
}

bool progress_ctl::get_value(view&, element*, tool::value& out) {
    out = tool::value(progress_value);
    return true;
}

void progress_ctl::update(view& v, element* el, double val) {
    // NAN as the default tells a missing "max" from a real number, so "maxvalue" is read only
    // then.
    double max = get_attr(el, "max", NAN);
    if (std::isnan(max)) max = get_attr(el, "maxvalue", 1.0);
    // The floor keeps the division below from dividing by zero.
    if (!(max >= 1e-7)) max = 1e-7; // NaN too
    // Not a number shows as empty rather than reaching the integer conversion.
    const double clamped = !(val > 0) ? 0 : val >= max ? max : val;
    if (clamped == progress_value) return;
    progress_value = clamped;
    // A value of 30 with a maximum of 40 gives 750; the cast drops the fraction, so 1 of 3 gives
    // 333.
    const int thousandths = int(clamped / max * 1000);
    static const tool::string name("progress-percent");
    el->set_style_variable(&v, name.chars(), tool::value::make_length(thousandths, tool::value::SP), true);
    v.refresh(el, recti());
}

void init_progress_ctl() {
    _progress_ctl_factory = new progress_ctl_factory();
    ctl_factory::add(_progress_ctl_factory.get());
}

} // namespace html::behavior
