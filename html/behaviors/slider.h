#pragma once
// "slider": a number between a minimum and a maximum, changed by dragging a
// knob child, clicking the track, keys, the wheel and gestures. It paints
// nothing itself: it publishes the knob's offset along its axis as the
// style variable "slider-position", which the stock sheets place the knob
// by. Changes post "input" (2), the end of a drag and each key "click" (0);
// reason 0 by mouse, 1 by keyboard.
#include "html/behaviors/buttons.h"
#include "tool/weak.h"

namespace html::behavior {

class slider_ctl : public ctl {
public:
    // Reads "min", "max", "value", "step" and "inverted" from the element (none without one).
    explicit slider_ctl(element* el);
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 15; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override {}
    bool get_value(view& v, element* el, tool::value& out) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool set_text(view& v, element& el, tool::wchars text) override;
    void on_attr_change(view& v, element* el, unsigned name) override;
    void on_size_changed(view& v, element* el) override;
    bool draw_background(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override {
        return false;
    }
    bool focusable(const element* el) const override;
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    eom_passport_t* asset_get_passport() override;

    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_gesture& e) override;

    static bool is_vertical(const element* el);
    element* knob(element* el) const;
    // Fixes the bounds (exchanged when reversed, 0..100 when equal) and
    // brings `n` onto the step grid inside them.
    double normalize(double n);
    // Stores the number normalized; with a change (or force) shows it on
    // the knob and the buddy and repaints. Answers whether it changed.
    bool set_number(view& v, element* el, double n, bool force);
    void set_from_pointer(view& v, element* el, int p);
    // The point along the axis (element coordinates) lies on the knob.
    bool near_knob(view& v, element* el, element* k, int along);
    // 1 / -1 a step, 2 / -2 a page, 3 / -3 the end; reversed when inverted.
    void step_by(view& v, element* el, int code, bool by_mouse);
    // A field as a script value: integer or float, 0 when unset.
    tool::value field_value(double f) const;
    // The value's text as the knob and the buddy show it.
    tool::ustring value_text() const;

    static constexpr double UNSET = __builtin_huge_valf();
    bool dragging = false;
    bool inverted = false;
    unsigned knob_tag = 0;
    tool::ustring buddy;
    double min = UNSET;
    double max = UNSET;
    double step = UNSET;
    double value = UNSET;
    bool float_values = false;
    gool::geom::size_t<int> last_size{0, 0};
    bool painting = false; // on_size_changed called from draw_background
    // The element attached to, for script property writes.
    tool::weak_handle<element> self;
};

class slider_ctl_factory : public ctl_factory {
public:
    slider_ctl_factory() : ctl_factory("slider") {}
    ctl* create(element* el) override { return new slider_ctl(el); }
};
extern tool::handle<slider_ctl_factory> _slider_ctl_factory;

// The attribute's text parsed when it is an integer, 64-bit integer or
// float; else undefined.
tool::value get_numeric_attr(const element* el, const char* name);
// A number value as int / float; `def` for every other kind.
int from_value(const tool::value& v, int def);
double from_value(const tool::value& v, double def);

} // namespace html::behavior
