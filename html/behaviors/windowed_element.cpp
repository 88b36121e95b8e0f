/*
 * Gives an element a native window placed over its border box on screen, and keeps the element's
 * own layers out of other surfaces. The window is made on attach when the box already has an area,
 * otherwise on a later size change, and the stored handle is what the draw methods and detach
 * consult. The draw methods share one test, elsewhere(), whose true answer means that the layer is
 * left out. The style name becomes usable once init(true) has registered the factory.
 */
#include "html/behaviors/windowed_element.h"
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/view/view.h"

namespace html::behavior {

tool::handle<windowed_element_factory> _windowed_element_factory;

const char* windowed_element::behavior_name() const {
    return _windowed_element_factory ? _windowed_element_factory->name.c_str() : "windowed";
}

bool windowed_element::attach(view& v, element* el) {
    const recti box = el->border_box(v, element::TO_SCREEN);
    // An element not laid out yet gets its window at its first size change.
    if (!box.is_empty()) create_window(v, el, box);
    return true;
}

void windowed_element::on_size_changed(view& v, element* el) {
    // Without this test each size change would open another window.
    if (!window) create_window(v, el, el->border_box(v, element::TO_SCREEN));
}

void windowed_element::detach(view& v, element* el) {
    if (window) v.close_popup(el, false);
}

void windowed_element::create_window(view& v, element* el, recti box) {
    // The callback holds its own copy of the box, so it stays valid after this method returns.
    window = v.create_window(el, nullptr, TOOL_WINDOW, view::ELEMENT_WINDOW_MODE, [box] { return box; });
}

// With no window yet this is true for every surface, so the layers show nowhere until the window
// exists.
bool windowed_element::elsewhere(gool::graphics* g) const { return !window || window->surface() != g; }

bool windowed_element::draw_background(view&, element*, gool::graphics* g, gool::geom::point_t<int>) {
    return elsewhere(g);
}
bool windowed_element::draw_content(view&, element*, gool::graphics* g, gool::geom::point_t<int>) {
    return elsewhere(g);
}
bool windowed_element::draw_foreground(view&, element*, gool::graphics* g, gool::geom::point_t<int>) {
    return elsewhere(g);
}
bool windowed_element::draw_overlay(view&, element*, gool::graphics* g, gool::geom::point_t<int>) {
    return elsewhere(g);
}

void init(bool on) {
    if (!on) {
        shutdown_ctl_image();
        return;
    }
    _windowed_element_factory = new windowed_element_factory();
    ctl_factory::add(_windowed_element_factory.get());
}

} // namespace html::behavior
