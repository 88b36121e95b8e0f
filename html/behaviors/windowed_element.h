#pragma once
// "windowed": shows its element in a native window of its own, over the
// element's box. The element gets its window once its border box is not
// empty; the window closes when the behavior is detached. Painted into any
// other surface, the element leaves its background, content and foreground
// out (its window shows them); the outline is still drawn.
#include "html/behaviors/ctl_factory.h"
#include "html/view/iwindow.h"

namespace html::behavior {

class windowed_element : public ctl {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 37; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    void on_size_changed(view& v, element* el) override;
    bool draw_background(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_foreground(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_overlay(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;

    tool::handle<iwindow> window;

private:
    void create_window(view& v, element* el, recti box);
    // Painting elsewhere than into the element's own window.
    bool elsewhere(gool::graphics* g) const;
};

class windowed_element_factory : public ctl_factory {
public:
    windowed_element_factory() : ctl_factory("windowed") {}
    ctl* create(element*) override { return new windowed_element(); }
};

// Counted: a factory registered later under "windowed" must not leave the
// behaviors made before it without their name.
extern tool::handle<windowed_element_factory> _windowed_element_factory;

} // namespace html::behavior
