#pragma once
// "frame-set": lays its frames side by side ("cols") or one above the other
// ("rows") with the sizes the attribute lists, and lets the user drag the
// boundaries between them: an hr or splitter child, or the gap the frame
// set's border spacing leaves. Sizes live in the frames' own style, so the
// ordinary layout places them; scripts read and write them as "state".
#include "html/behaviors/buttons.h"

struct eom_passport_t;

namespace html::behavior {

class frame_set_ctl : public ctl {
public:
    static constexpr int32_t NO_DRAG = int32_t(0x80000000);
    static constexpr int STATE_CHANGE = 149;

    frame_set_ctl() { subscription = 0xFFFFFFFF; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 32; }
    bool is_atomic_box() const override { return false; }
    bool focusable(const element* el) const override;
    // Sizes the frames by "cols" (else "rows"), then re-applies dragged sizes.
    bool attach(view& v, element* el) override;
    element* get_control_element(view& v, element* el) override { return el; }
    // "framesetState": no argument reads, one writes.
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    // A frame set grown too narrow for its fixed frames scales them down.
    void on_size_changed(view& v, element* el) override;
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    eom_passport_t* asset_get_passport() override;

    // One length per frame along the axis; undefined without a view.
    tool::value state(view& v);
    // False unless the array has one entry per frame.
    bool set_state(view& v, const tool::value& sizes);
    // One drag step to the pointer coordinate; true when sizes changed.
    bool drag_step(view& v, int at);
    // The largest frame takes "1*", the others their extent in px.
    void normalize(view& v);

    element* self = nullptr;
    int32_t drag_origin = 0;
    int32_t splitter = NO_DRAG;
    int32_t last_extent = 0;
    tool::array<tool::value> saved_sizes;

private:
    bool columns() const;
    // The view point lies inside the frame set but in none of its children.
    bool in_gap(view& v, gool::geom::point_t<int> p) const;
    void frames(view& v, tool::array<element*>& out) const;
};

OSTREL_CTL_FACTORY(frame_set_ctl, frame_set_ctl_factory, "frame-set");

} // namespace html::behavior
