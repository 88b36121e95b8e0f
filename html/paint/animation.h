#pragma once
// html::animation: a running animation of an element, one link of the
// element's chain (element::animations, newest first). The view lists the
// animated elements and steps their chains on animation frames
// (html/view/view_animation.cpp); style resolution lets the chain write into
// a private copy of the computed style; painters ask the head first.
//
// Time is the view's millisecond tick. `start` and `step` never sleep: they
// answer the delay to the next step, 0 when the animation has finished.
#include <functional>
#include <vector>
#include "gool/geom.h"
#include "tool/resource.h"

namespace gool {
class graphics;
class image;
} // namespace gool

namespace html {

class view;
class element;
class style;

// The kinds of running animation that element searches tell apart.
enum ANIMATION_KIND : int {
    ANIMATION_PLAIN = 0,
    // Paints pictures in place of its element's children: while it runs,
    // input searches do not reach them.
    ANIMATION_BLOCKS_INPUT = 1,
};

class animation : public tool::resource {
public:
    using stop_handler = std::function<void(view&, element*, animation*)>;

    virtual const char* name() const { return "unknown"; }
    virtual ANIMATION_KIND type() const { return ANIMATION_PLAIN; }
    // Finite animations end when the window is hidden.
    virtual bool is_finite(view& v, element* el) { return true; }
    // The behavior event code of its start and end notifications.
    virtual uint32_t event_code() const { return 160; }
    // True when the animation writes into the element's used style.
    virtual bool animates_style() const { return false; }

    // The delay to the first step; 0: nothing to animate (removed at once).
    virtual uint32_t start(view& v, element* el, const style* new_style, const style* old_style) { return 0; }
    // The delay to the next step; 0: finished.
    virtual uint32_t step(view& v, element* el, uint32_t now) { return 0; }
    // Runs the on_stop handlers in order.
    virtual void stop(view& v, element* el);
    // Writes the animated values into the used style, then passes the call
    // down the chain.
    virtual void update_style(view& v, element* el, style& st) {
        if (next) next->update_style(v, el, st);
    }

    // Painting: true when the animation painted the layer itself, so the
    // element's own painting of it is skipped. The origin is the element's
    // content origin.
    virtual bool draw(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin) { return false; }
    virtual bool draw_content(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin) {
        return false;
    }
    // A substitute for the element's foreground (background) image, or null.
    virtual gool::image* provide_fore_image(view& v) { return nullptr; }
    virtual gool::image* provide_back_image(view& v) { return nullptr; }

    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker(); }
    tool::chars class_name() const override { return tool::chars("animation"); }
    static const void* marker() {
        static const char m = 0;
        return &m;
    }

    // Ends every animation of the element (finite ones only), each stopped
    // and its end event posted.
    static void finalize(view& v, element* el);
    static void finalize_finite(view& v, element* el);

    uint32_t started_at = 0;   // the tick it was added at
    uint32_t next_step_at = 0; // the tick its next step is due at
    std::vector<stop_handler> on_stop;
    tool::handle<animation> next;
};

// The first animation of the element's chain that answers A's type test.
template <typename A> A* find_animation(animation* head) {
    for (animation* a = head; a; a = a->next.get())
        if (a->is_of_type(A::marker())) return static_cast<A*>(a);
    return nullptr;
}

// Whether the animation is still linked in the chain from head.
bool in_chain(const animation* head, const animation* a);

} // namespace html
