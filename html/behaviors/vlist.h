#pragma once
// "virtual-list": the children of the element are a sliding window over an
// item sequence of any length that a script supplies on demand. When scrolling
// reaches an end of the window the list asks its element for more items
// ("contentrequired", 254: data {length, start, where}; the answer writes
// "morebefore" and "moreafter" into the data), drops items at the other end
// once the window outgrows its size, and keeps the visible items in place
// while elements come and go above them. Heights outside the window are
// estimated from the window's average, so the scrollbar and the "scroll"
// notifications present the whole list.
#include "html/behaviors/buttons.h"
#include "html/paint/scroll_animator.h"
#include "tool/t_value.h"
#include "tool/weak.h"

namespace html::behavior {

// Unset: the list picks the start or the length itself.
using optional_int = tool::t_value<int, 0, -2147483647 - 1, -2147483647>;

// The list's whole-pixel estimate of its items.
struct scroll_details {
    int item_height = 15;
    int before_height = 0;
    int after_height = 0;
    int content_height = 0;
    int viewport_height = 0;
};

class vlist_ctl;

// The list's scroll animation in the element's chain: its edge hooks load
// items, its position hook reports the whole list's position.
class vlist_animator : public scroll_animator {
public:
    bool pump_more_top(view& v, element* el) override;
    bool pump_more_bottom(view& v, element* el) override;
    void notify_scroll_position(view& v, element* el, gool::geom::size_t<int> delta) override;
    vlist_ctl* list = nullptr; // cleared when the list goes
};

class vlist_ctl : public ctl {
public:
    enum : int { CONTENT_REQUIRED = 0xFE, WHERE_BEFORE = -1, WHERE_REPLACE = 0, WHERE_AFTER = 1 };

    vlist_ctl();
    ~vlist_ctl() override;

    using ctl::on;
    using ctl::scroll_by;
    const char* behavior_name() const override;
    int get_type() const override { return 19; }
    bool focusable(const element*) const override { return true; }
    // "vlist": navigate, navigateTo, advanceTo, scrollBy and the counts.
    eom_passport_t* asset_get_passport() override;
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    bool start_scroll_animation(view& v, element* el, gool::geom::size_t<float> speed,
                                EVENT_SOURCE source) override;
    bool is_scroll_over(view& v, element* el, unsigned& bits) override;
    // A scroll step offered by the element runs on the list's own animator.
    bool scroll_by(view& v, element* el, gool::geom::size_t<int> delta) override;
    void on_size_changed(view& v, element* el) override;
    bool on(view& v, element* el, event_mouse& e) override { return false; }
    bool on(view& v, element* el, event_gesture& e) override;
    bool on(view& v, element* el, event_scroll& e) override;

    // --- The window.
    void init(view& v);
    // Asks the element for items; answers the number of children added.
    int request_elements(view& v, unsigned length, int where, optional_int start);
    bool scroll_down(view& v, int delta, optional_int& start, optional_int& length);
    bool scroll_up(view& v, int delta, optional_int& start, optional_int& length);
    bool do_pump_more_top(view& v, element* el, optional_int& start, optional_int& length);
    bool do_pump_more_bottom(view& v, element* el, optional_int& start, optional_int& length);
    scroll_details get_scroll_details(view& v);
    gool::geom::point_t<int> get_scroll_pos(view& v);

    // --- Positions and navigation.
    void perform_scroll_to(view& v, gool::geom::point_t<int> pos, bool update);
    // Scrollbar in estimated pixels and the "scroll" notification at y.
    void notify_position(view& v, element* el, int y);
    // First and last item wholly inside the viewport, else the one partly
    // inside twice; both null when none. Indexes among the children.
    struct visible_range {
        element* first = nullptr;
        element* last = nullptr;
        int first_index = -1, last_index = -1;
    };
    visible_range get_visible_range(view& v);
    int n_visible(view& v);
    bool go_to_item(view& v, int index, float fraction);
    bool go_to_scroll_pos(view& v, int position);
    element* advance_to(int index);
    // Delta in 1/96 inch.
    bool scroll_by(float delta);
    bool navigate_to(const tool::value& target, optional_int index);

    // --- Counts.
    int get_items_total() const;
    bool set_items_before(int n);
    bool set_items_after(int n);
    void set_sliding_window_size(int n);

    int sliding_window_size = 160;
    int page_size = 80;
    int items_before = 0;
    int items_after = 0;
    bool initialized = false;
    bool bottom_anchored = false;
    tool::weak_handle<element> self;
    tool::weak_handle<element> top_edge_item;
    tool::weak_handle<element> bottom_edge_item;
    tool::handle<vlist_animator> anim;

private:
    view* pview() const;
    void remeasure(view& v, element* el);
    void trim_front(view& v, element* el);
    void trim_back(view& v, element* el);
    void go_to_end(view& v, element* el);
    void set_bar_in_items(view& v, element* el);
    int default_length(view& v, bool pump);
};

OSTREL_CTL_FACTORY(vlist_ctl, vlist_ctl_factory, "virtual-list");

// The ancestor of el (el itself included) whose parent is `parent`; null
// when there is none.
element* immediate_child_of(element* parent, element* el);

} // namespace html::behavior
