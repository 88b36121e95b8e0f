#pragma once
// html::scroll_animator: scrolls an element over time, each axis on its own,
// towards a target position (smooth scrolling, spring-back) or at a decaying
// speed (kinetic scrolling after a flick). One per element: the entry points
// reuse the first of its chain. Behaviors that load content at an edge (the
// virtual list) derive from it and answer the pump hooks.
#include "html/paint/animators.h"
#include "tool/weak.h"

namespace html {

enum EVENT_SOURCE : int;

class scroll_animator : public animation {
public:
    enum MODE : int32_t { IDLE = 0, SPEED = 1, POSITION = 2 };

    // Set the axis's target and its mode to position.
    static void position_x(view& v, element* el, int x);
    static void position_y(view& v, element* el, int y);
    // Set the axis's mode to speed: from a touch source (2, 3 or 5) as
    // given with the slow touch decay, otherwise a 24th with the fast one.
    static void speed_x(view& v, element* el, float speed, EVENT_SOURCE source);
    static void speed_y(view& v, element* el, float speed, EVENT_SOURCE source);
    static bool allow_overscroll_x(view& v, element* el, bool touch);
    static bool allow_overscroll_y(view& v, element* el, bool touch);

    const char* name() const override { return "scroll"; }
    // "scrollanimationstart" to the element; first step after 16 ms.
    uint32_t start(view& v, element* el, const style*, const style*) override;
    // Both axes by their modes; 0 once neither moves or the element is not drawable.
    uint32_t step(view& v, element* el, uint32_t now) override;
    // "scrollanimationend" to the element; then, after coming to rest, the
    // spring-back from beyond an edge, else the mouse is looked up again.
    void stop(view& v, element* el) override;

    // Adds v / 24 to the speed of both axes; the modes stay.
    virtual void set_scroll_speed(view& v, element* el, gool::geom::size_t<float> speed);
    // Moves the scroll position by delta within the edges (beyond them where
    // overscroll is allowed); true when the position changed.
    virtual bool advance_scroll(view& v, element* el, gool::geom::size_t<int> delta);
    // Edge hooks: true when more content was added (the step then reads the
    // extent again, once).
    virtual bool pump_more_left(view& v, element* el) { return false; }
    virtual bool pump_more_right(view& v, element* el) { return false; }
    virtual bool pump_more_top(view& v, element* el) { return false; }
    virtual bool pump_more_bottom(view& v, element* el) { return false; }
    // "scroll" to the element for each axis that moved.
    virtual void notify_scroll_position(view& v, element* el, gool::geom::size_t<int> delta);

    ANIMATION_TYPE(scroll_animator, animation)

    gool::geom::point_t<int> target;
    gool::geom::size_t<float> speed;
    uint32_t last_step_at = 0; // position steps: the clock of the steps taken
    bool touch = false;
    float decay = 0.86f;
    tool::weak_handle<element> target_element; // set by start
    int32_t mode_x = IDLE, mode_y = IDLE;
    bool rested = false; // the last step found both axes at rest

private:
    static scroll_animator* of(view& v, element* el);
    void set_speed(float& axis, int32_t& mode, float value, EVENT_SOURCE source);
    uint32_t step_speed(view& v, element* el, uint32_t now, bool vertical);
    uint32_t step_position(view& v, element* el, int due, bool vertical);
};

} // namespace html
