// What painting needs of an element besides its layers: its transform
// matrix, the image each image layer shows, and dropping the cached layer.
#include "gool/image.h"
#include "html/behaviors/ctl.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/animation.h"
#include "html/paint/image_mapping.h"
#include "html/view/view.h"

namespace html {

namespace {

tool::handle<gool::image> image_of(const image_ref& r) { return r.is_null() ? nullptr : r.rec->image; }

enum { DISPLAY_INLINE = 1 };

} // namespace

tool::handle<gool::image> mapped_image(tool::handle<gool::image> img, const style& st, int shift) {
    enum { MAP_LEFT_TO_RIGHT = 3, MAP_TOP_TO_RIGHT = 4 };
    if (!img) return img;
    tool::handle<gool::image> variant;
    switch ((st.mapping.word >> shift) & 7) {
    case MAP_LEFT_TO_RIGHT: variant = img->mapped_left_to_right(); break;
    case MAP_TOP_TO_RIGHT: variant = img->mapped_top_to_right(); break;
    default: break;
    }
    return variant ? variant : img;
}

bool element::compute_mtx(view& v, gool::geom::trans_affine<float>& m, point origin) {
    const html::style& st = *style;
    gool::geom::trans_affine<float> own;
    // The steps apply from the last to the first: "rotate(90deg)
    // translate(10px)" moves first, then turns.
    if (st.transforms) st.transforms->apply(v, this, own);
    // Kept without origin and position for hit testing (never in the data
    // that elements without a layout share).
    if (layout.get() != layout_data::null_data()) {
        if (!layout->tctx) layout->tctx = new trans_ctx();
        layout->tctx->mtx = own;
    }

    const gool::recti box = border_box(v);
    const gool::sizei size = box.size();
    const float ox = st.transform_origin_x.is_defined() ? pixels(v, this, st.transform_origin_x, size).width_f()
                                                        : float(size.x) * 0.5f;
    const float oy = st.transform_origin_y.is_defined() ? pixels(v, this, st.transform_origin_y, size).height_f()
                                                        : float(size.y) * 0.5f;
    const float px = float(box.s.x + origin.x) + ox, py = float(box.s.y + origin.y) + oy;
    // About the pivot: move it to 0, transform, move it back.
    m.tx -= px;
    m.ty -= py;
    m.multiply(own);
    m.multiply(gool::geom::trans_affine<float>(1, 0, 0, 1, px, py));
    return true;
}

tool::handle<gool::image> element::provide_back_image(view& v) const {
    if (animations)
        if (gool::image* img = animations->provide_back_image(v)) return img;
    return image_of(style->background.image);
}

tool::handle<gool::image> element::provide_fore_image(view& v) const {
    // The image an image element shows wins over every other foreground.
    if (gool::image* img = kind->provide_fore_image(v, const_cast<element&>(*this))) return img;
    if (animations)
        if (gool::image* img = animations->provide_fore_image(v)) return img;
    gool::image* img = nullptr;
    if (ask_behaviors(behavior.get(), [&](ctl& c) { return (img = c.get_fore_image(v, const_cast<element*>(this))); }))
        return img;
    return image_of(style->foreground.image);
}

tool::handle<gool::image> element::get_back_image(view& v) const {
    return mapped_image(provide_back_image(v), *style, BACKGROUND_MAPPING_SHIFT);
}

tool::handle<gool::image> element::get_fore_image(view& v) const {
    return mapped_image(provide_fore_image(v), *style, FOREGROUND_MAPPING_SHIFT);
}

bool element::commit_measure(view& v) {
    if (painters & CONTENT_SUPPRESSED) return true;
    const bool sized = pos_value(layout->width) != 0 && pos_value(layout->height) != 0;
    if (sized && is_layout_valid()) return false;
    if (!sized) {
        if (state & STATE_POPUP) {
            drop_content_layout(&v);
            _commit_measure(v);
            return true;
        }
        if (!is_visible(v)) return true;
        element* p = layout_parent();
        // A root that nobody has sized has no size to lay its content out
        // at: the content keeps the sizes it was given by hand.
        if ((!p || p == this) && pos_value(layout->width) == 0 && pos_value(layout->height) == 0) return true;
        drop_content_layout(&v);
        if (p && p != this) {
            p->drop_content_layout(&v);
            p->commit_measure(v);
            if (is_connected() && !is_layout_valid()) {
                set_width(v, declared_width(v));
                set_height(v, declared_height(v));
            }
            return true;
        }
    }
    const bool was_valid = is_layout_valid();
    if (document* d = doc()) {
        d->_commit_measure(v);
        if (!is_layout_valid()) _commit_measure(v);
    }
    return !was_valid;
}

void element::_commit_measure(view& v) {
    const html::style& st = *style;
    if (!(state & STATE_POPUP)) {
        if (!st.is_displayed()) return;
        const int vis = st.visibility.val();
        if (vis == rect_style::VISIBILITY_COLLAPSE || vis == rect_style::VISIBILITY_NONE) return;
    }
    check_layout(v);
    if (st.display.val() == DISPLAY_INLINE) return;
    // Laid out again at the size it has.
    set_width(v, pos_value(layout->width));
    set_height(v, pos_value(layout->height));
}

void element::invalidate_surface(view&, const gool::geom::rect_t<int>&, bool& done) {
    if (done || !layout->surface.is_cached()) return;
    // The whole cached surface goes; the next paint builds it again.
    layout->surface.drop();
    done = true;
}

} // namespace html
