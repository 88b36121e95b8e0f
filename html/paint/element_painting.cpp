// The painter layout calls for the elements it lays out: element painting
// itself, installed when the engine starts.
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/element_painter.h"
#include "html/paint/gradients.h"

namespace html {

namespace {

class element_painting : public element_painter {
public:
    void draw(view& v, gool::graphics& g, element& el, pointi p, bool animate) override { el.draw(v, &g, p, animate); }
    // todo: outlines come with their painter.
    void draw_outline(view&, gool::graphics&, element&, pointi) override {}
    void draw_outlines(view&, gool::graphics&, element&, pointi, bool, bool, bool) override {}
    void draw_z(view& v, gool::graphics& g, element& el, pointi p, bool upper) override {
        el.layout->zctx.draw(v, &g, p, &el, upper);
    }
    // todo: the stacking contexts' items come with them.
    bool has_z_items(const element&) const override { return false; }
};

} // namespace

void init_painting() {
    static element_painting painting;
    set_painter(&painting);
    // Vector images take their fill and stroke from the painted style.
    install_fill_and_stroke();
}

} // namespace html
