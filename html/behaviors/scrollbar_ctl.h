#pragma once
// "scroll-bar": an element that is a stand-alone scrollbar, drawn and
// operated like the bars the engine gives scrollable elements. With a `for`
// selector it becomes the external bar of the element it names and follows
// and drives that element's scroll position; without one it is a free bar
// whose position and range scripts set, reporting every user move with
// "change" (0x17) carrying the scroll code as its reason.
#include "html/behaviors/buttons.h"
#include "html/view/scrollbar.h"
#include "tool/weak.h"

struct eom_passport_t;

namespace html::behavior {

// The scrollbar half answers the external-bar test: the bound element's
// scroll context then keeps it apart from its own bars. Kept apart from the
// behavior half, whose is_external means something else.
class external_scrollbar : public scrollbar {
public:
    using scrollbar::scrollbar;
    bool is_external() const override { return true; }
};

class scrollbar_ctl : public ctl, public external_scrollbar {
public:
    enum : int { CHANGE = 0x17 };

    scrollbar_ctl() : external_scrollbar(false, false) {}

    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 18; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    void clear_styling() override { scrollbar::clear_styling(); }
    void on_size_changed(view& v, element* el) override;
    bool get_auto_width(view& v, element* el, int& out) override;
    bool get_auto_height(view& v, element* el, int& out) override;
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_scroll& e) override;
    eom_passport_t* asset_get_passport() override;

    // The bound element's bar also repaints in its own element.
    void refresh(view& v, element& el) override;

    void observe(view& v, element* target);
    void unobserve(view& v);

    // The script interface: false without an element in a view.
    bool api_values(int pos, int mn, int mx, int pg, int st);
    bool api_set_position(int pos);

    element* bar_element = nullptr;
    bool overscroll = false;
    bool in_scroll = false;
    int32_t last_notified = -12345;
    // Weak: the target's scroll context holds the bar, so a counted handle
    // back would keep both alive for ever.
    tool::weak_handle<element> observed;

private:
    // The bound element's range and position, when it scrolls along the axis.
    void sync_with_target(view& v);
    // Part bounds from the element's size, then the layout of the parts.
    void place(view& v);
    // A script's move: no event, but it is where the next user move starts from.
    void script_move(view& v, int pos, bool allow_overscroll);
};

OSTREL_CTL_FACTORY(scrollbar_ctl, scrollbar_ctl_factory, "scroll-bar");

} // namespace html::behavior
