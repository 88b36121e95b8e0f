#pragma once
// "marquee": the element's content travels through its box. The element
// becomes a scroll container without scroll bars along the travel axis, and
// an animation moves the scroll position one pixel per step, in the style
// "scroll", "slide" or "alternate", at 48, 32 or 16 ms per step, for
// "marquee-play-count" passes (100 when unlimited). The pointer steers it:
// near either end the content runs toward that end, faster toward the edge;
// in the middle quarter it stands still. Settings are read at attach.
//
// "sticky-scroll" is a name that attaches nothing.
#include "html/behaviors/buttons.h"
#include "html/paint/animation.h"

namespace html::behavior {

class marquee_ctl : public ctl {
public:
    static constexpr int UNSET = int(0x80000000);

    marquee_ctl();
    ~marquee_ctl() override;
    const char* behavior_name() const override;
    bool attach(view& v, element* el) override;
    // Scrolls back to (0, 0) and stops; the overflow property set at attach stays.
    void detach(view& v, element* el) override;
    // Each paint starts the animation when it is not running (posted).
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    element* get_reconciliation_target(element* el) override { return el; }
    using ctl::on;
    bool on(view& v, element* el, event_mouse& e) override;

    virtual void setup(view& v, element* el);
    bool start_animation();
    // One step of the animation: the delay to the next, 0 to end.
    uint32_t step(view& v, element* el);
    bool running() const;

    element* element_ = nullptr; // not counted; null when detached
    bool horizontal = true;
    int hover_direction = 255;   // 255 none, 0 reverse, 1 forward
    bool direction = true;       // forward: the scroll position grows
    int speed = UNSET;           // 1 slow, 2 normal, 3 fast
    int hover_speed = UNSET;     // unset none, 0 still, 1 to 3
    int play_count = UNSET;      // unset: unlimited
    int passes = 0;              // completed since creation, never reset
    int style = UNSET;           // 0 scroll, 1 slide, 2 alternate; unset scrolls

    // The animation the view runs for the element; it steps its marquee.
    class animator : public animation {
    public:
        const char* name() const override { return "marquee"; }
        // Unlimited marquees end when the window is hidden; the next paint
        // starts them again.
        bool is_finite(view& v, element* el) override;
        uint32_t start(view& v, element* el, const html::style* new_style, const html::style* old_style) override;
        uint32_t step(view& v, element* el, uint32_t now) override;
        marquee_ctl* owner = nullptr; // cleared when the marquee goes
    };
    tool::handle<animator> anim;
};

OSTREL_CTL_FACTORY(marquee_ctl, marquee_ctl_factory, "marquee");

class sticky_scroll_ctl_factory : public ctl_factory {
public:
    sticky_scroll_ctl_factory() : ctl_factory("sticky-scroll") {}
    ctl* create(element*) override { return nullptr; }
};

} // namespace html::behavior
