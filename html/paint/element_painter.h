#pragma once
// What layout asks of element painting: an element with its content, its
// outlines, and the two passes of a stacking context. Painting installs its
// painter when the engine starts; until then the installed one paints
// nothing and every stacking context is empty.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace gool {
class graphics;
}

namespace html {

class element_painter {
public:
    using pointi = gool::geom::point_t<int>;
    virtual ~element_painter() = default;
    // The element with its content, its content origin at p; with animate
    // its running animations may paint it instead.
    virtual void draw(view& v, gool::graphics& g, element& el, pointi p, bool animate) {}
    // The element's box alone, for a parent that draws its content itself (a
    // table row under its row group): the background layer (background and
    // border), then, after that content, the foreground layer.
    virtual void draw_background_layer(view& v, gool::graphics& g, element& el, pointi p) {}
    virtual void draw_foreground_layer(view& v, gool::graphics& g, element& el, pointi p) {}
    virtual void draw_outline(view& v, gool::graphics& g, element& el, pointi p) {}
    // The outlines of the element's content that were met while painting it.
    virtual void draw_outlines(view& v, gool::graphics& g, element& el, pointi p, bool a, bool b,
                               bool c) {}
    // The positioned elements of el's stacking context: below its content
    // (upper false) or above it.
    virtual void draw_z(view& v, gool::graphics& g, element& el, pointi p, bool upper) {}
    // Whether el's stacking context holds any element.
    virtual bool has_z_items(const element& el) const { return false; }
};

// The installed painter.
element_painter& painter();
// Installs a painter (not taken over); null puts back the one that paints nothing.
void set_painter(element_painter* p);
// Installs element painting itself (element_painting.cpp); the application
// does it once at start-up.
void init_painting();

} // namespace html
