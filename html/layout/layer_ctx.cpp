// The cached content layer.
#include "html/layout/layer_ctx.h"
#include <cmath>
#include <vector>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/element_paint.h"
#include "html/view/view.h"

namespace html {

namespace {

// The layers held now, in no order: few elements have one, so dropping
// looks through them rather than through the tree.
std::vector<layer_ctx*>& held_layers() {
    static std::vector<layer_ctx*> list;
    return list;
}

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

struct layer_ctx::layer {
    tool::handle<gool::image> image;
    // Where the layer's top left lies relative to the content origin.
    pointi offset;
    tool::weak_handle<element> owner;
};

layer_ctx::layer_ctx() = default;
layer_ctx::layer_ctx(const layer_ctx&) {}
layer_ctx& layer_ctx::operator=(const layer_ctx&) {
    drop();
    return *this;
}
layer_ctx::~layer_ctx() { drop(); }

gool::image* layer_ctx::image() const { return held ? held->image.get() : nullptr; }

void layer_ctx::drop() {
    if (!held) return;
    delete held;
    held = nullptr;
    std::vector<layer_ctx*>& list = held_layers();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) {
            list[i] = list.back();
            list.pop_back();
            break;
        }
}

void layer_ctx::keep(element& el, gool::image* img, pointi at) {
    drop();
    if (!img) return;
    held = new layer{img, at, &el};
    held_layers().push_back(this);
}

void layer_ctx::draw_content(view& v, element& el, gool::graphics* g, pointi origin, bool animate) {
    const recti area = layer_area(v, el);
    const float scale = window_of(v, el)->backing_scale_factor();
    const gool::sizei logical(std::abs(area.width()), std::abs(area.height()));
    const gool::sizei size(int(float(logical.x) * scale), int(float(logical.y) * scale));
    gool::application* app = gool::app();
    if (!held || held->image->dim() != size) {
        drop();
        // A bitmap, not the application's image buffer: a back end may keep
        // its buffers as recordings, which cost as much to replay as the
        // content does to draw. A size beyond the bitmap limits gets none.
        tool::handle<gool::bitmap> fresh =
            app && gool::bitmap::is_acceptable_size(size.x, size.y) ? new gool::bitmap(size, true) : nullptr;
        tool::handle<gool::graphics> lg =
            fresh ? app->create_bitmap_graphics(window_of(v, el), fresh, 0x00AFAFAF) : nullptr;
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
        keep(el, fresh.get(), area.s);
    }
    if (!held) return;
    const pointi at = origin + held->offset;
    g->draw(held->image.get(), recti(at, logical), 255);
}

void drop_content_layers(element* el) {
    std::vector<layer_ctx*>& list = held_layers();
    if (list.empty() || !el) return;
    for (size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;
        layer_ctx* l = list[i];
        element* o = l->held->owner.ptr();
        if (!o || o == el || o->is_ancestor_of(el) || el->is_ancestor_of(o)) l->drop();
    }
}

} // namespace html
