#pragma once
// html::animation: a running animation of an element, one link of the
// element's chain (element::animations). Style resolution asks whether it
// changes the style and lets the chain update a private copy.
// todo: painting and animation build the animations; this is the shell
// that the element's style code calls.
#include "gool/geom.h"
#include "tool/resource.h"

namespace gool {
class graphics;
}

namespace html {

class view;
class element;
class style;

class animation : public tool::resource {
public:
    // The kind of animation (a running kind on a parent hides the children
    // from input searches); 0 here.
    virtual int type() const { return 0; }
    // True when the animation writes into the element's style.
    virtual bool changes_style() const { return false; }
    // Updates the style, then passes the call to the next animation.
    virtual void update_style(view& v, element& el, style& st) {
        if (next) next->update_style(v, el, st);
    }

    // Painting: true when the animation painted the whole element (its
    // content layer), so that the element's own layers are skipped. The
    // origin is the element's content origin.
    virtual bool draw(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin) { return false; }
    virtual bool draw_content(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin) {
        return false;
    }

    tool::handle<animation> next;
};

} // namespace html
