#pragma once
// Spin boxes: "number" (any number), "integer" (whole numbers) and "decimal"
// (decimals). The element holds a generated `caption` with the number and,
// when a step is defined, a "plus" and a "minus" button. The arrow keys, the
// wheel and the buttons step the value, clamped to "min" and "max"; every
// change is validated into the element's :invalid and :empty states.
// Stepping sends "changing" (3) first, whose handlers may replace the new
// value, and posts "input" (4) when the value changed: reason 0 the wheel,
// 1 the arrow keys, 2 the buttons.
#include "html/behaviors/buttons.h"

namespace html::behavior {

class numeric_ctl : public ctl {
public:
    numeric_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 3; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override {}
    bool get_auto_width(view& v, element* el, int& out) override;
    bool get_auto_height(view& v, element* el, int& out) override { return false; }
    bool focusable(const element*) const override { return true; }
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool is_empty(view& v, element* el, bool& empty) override;

    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_command& e) override;
    bool on(view& v, element* el, event_behavior& e) override;

    // 255 any number, 1 whole numbers, 0 decimals.
    virtual unsigned kind() const { return 255; }
    // Brings a number into the behavior's domain; false (unchanged) for
    // anything that is no number.
    virtual bool normalize(tool::value& val) const;

    // "min", "max" or "step": the attribute, else the style variable,
    // normalized; false when absent.
    bool get_numeric_attr(element* el, const char* name, tool::value& out) const;
    // The first `caption` inside the element.
    static element* caption(element* el);
    // The caption's text parsed; true when it is a number. Without a
    // caption `out` is left alone.
    bool caption_value(view& v, element* el, tool::value& out) const;
    void set_caption_value(view& v, element* el, const tool::value& val);
    void validate(view& v, element* el);
    // Steps up or down from the caption's number; false when the step is no number.
    bool step(view& v, element* el, bool up, uint64_t reason);
    void focus_caption(view& v, element* el, bool on, uint32_t cause);

    tool::value current;
};

class integer_ctl : public numeric_ctl {
public:
    const char* behavior_name() const override;
    unsigned kind() const override { return 1; }
};

class decimal_ctl : public numeric_ctl {
public:
    const char* behavior_name() const override;
    unsigned kind() const override { return 0; }
};

// True for integer, float and 64-bit integer values.
bool is_numeric(const tool::value& v);

OSTREL_CTL_FACTORY(numeric_ctl, numeric_ctl_factory, "number");
OSTREL_CTL_FACTORY(integer_ctl, integer_ctl_factory, "integer");
OSTREL_CTL_FACTORY(decimal_ctl, decimal_ctl_factory, "decimal");

} // namespace html::behavior
