// The background and foreground layers of a box, and its box shadow.
// todo: background and foreground images, gradients, the backdrop filter and
// box shadows come with their own painters; until then a layer is its
// colour, filled over the box and shaped by its rounded corners.
#include "gool/graphics.h"
#include "gool/path_image.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/paint/style_painting.h"

namespace html {

namespace {

bool visible(const gool::color_v& c) { return !c.is_undefined() && c.to_argb() >= 0x1000000u; }

} // namespace

bool has_rounded_corner(const style& st) {
    for (int corner = 0; corner < 4; ++corner) {
        const size_v &rx = st.border_radius[2 * corner], &ry = st.border_radius[2 * corner + 1];
        if (rx.is_defined() && rx.number() != 0 && ry.is_defined() && ry.number() != 0) return true;
    }
    return false;
}

tool::handle<gool::path> background_outline(view& v, gool::graphics* g, const style& st, const gool::recti& r,
                                            element* el) {
    if (!has_rounded_corner(st)) return {};
    gool::sizei tl, tr, br, bl;
    st.get_rounded_corners(v, el, tl, tr, br, bl, r.size());
    tool::handle<gool::path> p = g->create_path();
    if (p)
        p->set(gool::pointf(r.s), gool::sizef(r.size()), gool::sizef(tl), gool::sizef(tr), gool::sizef(br),
               gool::sizef(bl));
    return p;
}

void paint_background(view& v, gool::graphics* g, const style& st, const gool::recti& r, element* el,
                      gool::pointi origin, generated_parts parts) {
    tool::handle<gool::path> outline;
    if (st.border_shape) outline = st.border_shape->get_path(g->app(), r.size(), r.s);
    else outline = background_outline(v, g, st, r, el);
    const bool generated = el && parts == generated_parts::paint && (el->marker_element() || el->shade_element());
    const bool colour = visible(st.background_color);
    if (!outline) {
        if (colour) g->fill(st.background_color.to_argb(), r);
        if (generated) el->draw_shadow_dom(v, g, origin, 0);
        return;
    }
    if (generated) {
        gool::layer clip(g, outline.get(), 255);
        if (colour) g->fill(st.background_color.to_argb(), r);
        el->draw_shadow_dom(v, g, origin, 0);
        return;
    }
    if (colour) g->fill(st.background_color.to_argb(), outline.get());
}

void style::draw_background(view& v, gool::graphics* g, const rect& box, element* el, point origin) const {
    paint_background(v, g, *this, box, el, origin, generated_parts::paint);
}

void style::draw_foreground(view& v, gool::graphics* g, const rect& box, element* el, point) const {
    if (visible(foreground_color)) g->fill(foreground_color.to_argb(), box);
}

} // namespace html
