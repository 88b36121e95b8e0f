#pragma once
// "swipe": drags a scrollable element's content with the main mouse button,
// throws it on with inertia at release, and reports quick straight strokes
// along an axis the element does not scroll in as swipe notifications (176,
// reason 4 left, 6 right, 8 up, 2 down). "swipe-touch" keeps the same
// movement record but handles nothing itself. Neither consumes mouse input:
// the element's own handling always goes on.
#include "html/behaviors/buttons.h"

namespace html {

// The element's "swipe" behavior when its scroll context has a bar (made
// from the factory when missing); otherwise drops one it has and answers null.
ctl* setup_touch_scroll_handler(view& v, element* el);

namespace behavior {

struct swipe_sample {
    int32_t dx = 0, dy = 0, dt = 0; // previous minus new position; ticks since the previous sample
};

class swipe_touch_ctl : public ctl {
public:
    enum : int { SWIPE = 0xB0 };
    static constexpr int RING = 16;

    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 19; }

    // The newest movements, newest first (i = 0 the newest).
    int sample_count() const { return count; }
    const swipe_sample& sample(int i) const { return ring[(head + RING - i) % RING]; }

    bool tracking = false;
    bool dragged = false;
    bool swiped = false;
    int32_t last_x = 0, last_y = 0;
    uint32_t last_tick = 0;
    tool::handle<element> source;

protected:
    // A sample from the previous position and tick to the event's.
    void take_sample(view& v, gool::geom::point_t<int> p);
    void clear_samples() { count = 0; }

private:
    swipe_sample ring[RING];
    int head = RING - 1;
    int count = 0;
};

class swipe_ctl : public swipe_touch_ctl {
public:
    using swipe_touch_ctl::on;
    const char* behavior_name() const override;
    bool on(view& v, element* el, event_mouse& e) override;

private:
    // Reports a swipe along an axis the element does not scroll in; true when one was.
    bool test_swipe(view& v, element* el, bool can_h, bool can_v);
    void drag_scroll(view& v, element* el, bool can_h, bool can_v);
    void fling(view& v, element* el);
};

OSTREL_CTL_FACTORY(swipe_ctl, swipe_ctl_factory, "swipe");
OSTREL_CTL_FACTORY(swipe_touch_ctl, swipe_touch_ctl_factory, "swipe-touch");

void init_swipe_ctl();

} // namespace behavior
} // namespace html
