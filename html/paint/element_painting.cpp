// The painter layout calls for the elements it lays out: element painting
// itself, installed when the engine starts.
#include "gool/text_layout.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/element_paint.h"
#include "html/paint/element_painter.h"
#include "html/paint/gradients.h"
#include "html/svg/svg_image.h"

namespace html {

namespace {

class element_painting : public element_painter {
public:
    void draw(view& v, gool::graphics& g, element& el, pointi p, bool animate) override { el.draw(v, &g, p, animate); }
    void draw_background_layer(view& v, gool::graphics& g, element& el, pointi p) override {
        draw_element_layer_alone(el, v, &g, p, box_layer::background);
    }
    void draw_foreground_layer(view& v, gool::graphics& g, element& el, pointi p) override {
        draw_element_layer_alone(el, v, &g, p, box_layer::foreground);
    }
    void draw_outline(view& v, gool::graphics& g, element& el, pointi p) override { el.draw_outline(v, &g, p); }
    void draw_outlines(view& v, gool::graphics& g, element& el, pointi p, bool children, bool own,
                       bool transformed) override {
        el.draw_outlines(v, &g, p, children, own, transformed);
    }
    void draw_z(view& v, gool::graphics& g, element& el, pointi p, bool upper) override {
        el.layout->zctx.draw(v, &g, p, &el, upper);
    }
    bool has_z_items(const element& el) const override { return !el.layout->zctx.is_empty(); }
};

} // namespace

void init_painting() {
    static element_painting painting;
    set_painter(&painting);
    // Vector images take their fill and stroke from the painted style.
    install_fill_and_stroke();
    // SVG bytes become images through the SVG reader.
    install_svg_reader();
    gool::text_layout_painter = [](gool::text_layout* t, gool::graphics* g, gool::geom::point_t<float> at,
                                   gool::argb c) { t->draw(g, at, c); };
}

} // namespace html
