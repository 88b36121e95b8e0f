// The cached content layer.
#include "html/layout/layer_ctx.h"
#include <cmath>
#include "gool/application.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/element_paint.h"
#include "html/view/view.h"

namespace html {

int layer_ctx::held = 0;

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;

recti united(const recti& a, const recti& b) {
    return recti(std::min(a.s.x, b.s.x), std::min(a.s.y, b.s.y), std::max(a.e.x, b.e.x), std::max(a.e.y, b.e.y));
}

// The area the layer covers, relative to the content origin: the client
// area, and the border box of an element that clips its overflow, whose
// border is painted over the content inside the layer.
recti layer_area(view& v, element& el) {
    recti r = el.client_rect(v);
    if (clips_overflow(*el.style)) r = united(r, el.border_box(v));
    return r;
}

iwindow* window_of(view& v, element& el) {
    iwindow* w = v.get_iwindow_of(&el);
    return w ? w : &v;
}

} // namespace

layer_ctx::layer_ctx() = default;
layer_ctx::layer_ctx(const layer_ctx&) {}
layer_ctx& layer_ctx::operator=(const layer_ctx&) {
    drop();
    return *this;
}
layer_ctx::~layer_ctx() { drop(); }

void layer_ctx::drop() {
    if (!image) return;
    image = nullptr;
    --held;
}

void layer_ctx::keep(gool::image* img, pointi at) {
    drop();
    if (!img) return;
    image = img;
    offset = at;
    ++held;
}

void layer_ctx::draw_content(view& v, element& el, gool::graphics* g, pointi origin, bool animate) {
    const recti area = layer_area(v, el);
    const float scale = window_of(v, el)->backing_scale_factor();
    const gool::sizei logical(std::abs(area.width()), std::abs(area.height()));
    const gool::sizei size(int(float(logical.x) * scale), int(float(logical.y) * scale));
    gool::application* app = gool::app();
    if (!image || image->dim() != size) {
        drop();
        tool::handle<gool::image> fresh = app && size.x > 0 && size.y > 0 ? app->create_image_buffer(size) : nullptr;
        // A size beyond the bitmap limit gives an empty bitmap.
        tool::handle<gool::graphics> lg =
            fresh && fresh->dim() == size ? app->create_image_buffer_graphics(window_of(v, el), fresh, 0x00AFAFAF)
                                          : nullptr;
        if (!lg) {
            draw_element_content(el, v, g, origin, animate);
            return;
        }
        lg->clear(recti(pointi(0, 0), size));
        lg->scale(gool::sizef(scale, scale), gool::pointf(0, 0));
        // The content origin lands at minus the area's corner in the layer.
        draw_element_content(el, v, lg.get(), pointi(0, 0) - area.s, false);
        lg->flush();
        // Drawing may have dropped the layer (a refresh from inside the
        // content); the image drawn now is the one kept.
        keep(fresh, area.s);
    }
    const pointi at = origin + offset;
    g->draw(image.get(), recti(at, logical), 255);
}

void drop_content_layers(element* el) {
    if (!layer_ctx::held) return;
    for (; el; el = el->parent.ptr())
        if (el->layout) el->layout->surface.drop();
}

} // namespace html
