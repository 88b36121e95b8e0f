// The DOM-style metrics of an element in CSS pixels, and the point and
// background queries built on its boxes.
#include <cmath>
#include <cstdlib>
#include "gool/image.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/waiting_content.h"
#include "html/layout/layout_validation.h"
#include "html/dom/scroll_data.h"
#include "html/dom/tag.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointf = gool::geom::point_t<float>;
using sizef = gool::geom::size_t<float>;

// The boxes a script reads are those of the whole content: a behavior that
// takes its content in slices makes it whole first.
void ensure_script_layout(view& v, element& el) {
    make_content_whole(el, false);
    ensure_valid_layout(v, el);
}

sizef abs_size(const recti& r) { return sizef(float(std::abs(r.width())), float(std::abs(r.height()))); }

// Device pixels to CSS pixels by 96 / pixels per inch, whatever px mean.
pointf scaled_to_css(view& v, pointf p) {
    const gool::sizei ppi = v.pixels_per_inch();
    return pointf(ppi.x ? p.x * 96 / ppi.x : p.x, ppi.y ? p.y * 96 / ppi.y : p.y);
}

bool paints_background(const html::style& s) {
    const gool::color_v c = s.background_color;
    if (c.is_system()) return true;
    return c.is_literal() && ((c.word >> 24) & 0xFF) < 255;
}

// Rounded to the nearest pixel; an image without width (ratio 0) would give
// no finite height, which counts as 0.
int rounded(float f) { return std::isfinite(f) && std::fabs(f) < 2e9f ? int(f + 0.5f) : 0; }

// Given: set and not "auto".
bool given(const size_v& s) { return s.is_defined() && !s.is_auto(); }

// One axis of an image's declared size: "ui-scale" scales the natural
// extent by the resolution, other lengths resolve with no percentage base.
int declared_extent(view& v, element* el, const size_v& len, int natural, int ppi, bool vertical) {
    if (len.is_keyword(tool::value::UI_SCALE)) return natural * ppi / 96;
    pixels px(v, el, len, {0, 0});
    return int(vertical ? px.height_f() : px.width_f());
}

// One axis of the placement inside the clip area: the position alone when
// given, else the area's extent less the offset when that is given.
int placement(view& v, element* el, const size_v& position, const size_v& offset, gool::sizei area,
              gool::sizei image, bool vertical) {
    const size_v& len = given(position) ? position : offset;
    if (!given(len)) return 0;
    image_position_pixels px(v, el, len, area, image);
    const int at = int(vertical ? px.height_f() : px.width_f());
    return given(position) ? at : (vertical ? area.y : area.x) - at;
}

} // namespace

element* element::w3_offset_parent(view& v) {
    ensure_measured(v);
    for (element* p = parent_element(); p; p = p->layout_parent(v))
        if (p->is_positioned(&v) || p->is_table_cell() || p->is_table() || p->is_document()) return p;
    return v.doc();
}

pointf element::w3_offset_origin(view& v) {
    ensure_script_layout(v, *this);
    pointi origin = border_box(v, TO_VIEW).s;
    if (element* p = w3_offset_parent(v)) {
        const layout_data& d = *p->layout;
        origin -= p->content_box(v, TO_VIEW).s - pointi(d.padding_outer[SIDE_LEFT], d.padding_outer[SIDE_TOP]);
    }
    return v.to_css_px(origin);
}

sizef element::w3_offset_size(view& v) {
    ensure_script_layout(v, *this);
    return v.to_css_px(abs_size(border_box(v, TO_SELF)));
}

sizef element::w3_client_size(view& v) {
    ensure_script_layout(v, *this);
    return v.to_css_px(abs_size(client_rect(v)));
}

pointf element::w3_client_origin(view& v) {
    ensure_script_layout(v, *this);
    const layout_data& d = *layout;
    return v.to_css_px(pointi(d.border_outer[SIDE_LEFT], d.border_outer[SIDE_TOP]));
}

pointf element::w3_scroll_position(view& v) {
    ensure_script_layout(v, *this);
    return scaled_to_css(v, pointf(scroll_pos()));
}

void element::w3_scroll_position(view& v, pointf p) {
    ensure_script_layout(v, *this);
    const gool::sizei ppi = v.pixels_per_inch();
    const pointi device(int(ppi.x ? p.x * ppi.x / 96 : p.x), int(ppi.y ? p.y * ppi.y / 96 : p.y));
    set_scroll_pos_xy(v, device, false, false);
}

sizef element::w3_scroll_size(view& v) {
    ensure_script_layout(v, *this);
    scroll_data d;
    get_scroll_data(v, d);
    const sizef s = abs_size(d.content_outline);
    const pointf css = scaled_to_css(v, pointf(s.x, s.y));
    return sizef(css.x, css.y);
}

pointf element::pixels_per_dip(view& v) const {
    const gool::sizei ppi = v.pixels_per_inch();
    return pointf(ppi.x / 96.0f, ppi.y / 96.0f);
}

bool element::is_inside(view& v, pointi view_point) {
    document* d = v.doc();
    element* hit = d ? d->find_element(v, view_point, FIND_PLAIN, true) : nullptr;
    return hit && hit->belongs_to(this, true);
}

bool element::is_on_icon(view& v, pointi p) {
    const layout_data& d = *layout;
    int a[2] = {d.icon_box[0], d.icon_box[1]}, b[2] = {d.icon_box[2], d.icon_box[3]};
    if (b[0] <= a[0] || b[1] <= a[1]) return false;
    // Small icons take the pointer up to 0.6 em around their centre.
    const int s = geometry::pixels_or_0(v, *this, size_v(1200, size_v::EM), {}, false);
    // The point comes as a mouse event has it, from the border box's corner;
    // the icon box is kept from the content origin (a tree node draws its
    // arrow in its padding, left of that origin).
    const pointi from = border_box(v, TO_SELF).s;
    const int at[2] = {p.x + from.x, p.y + from.y};
    for (int i = 0; i < 2; ++i) {
        int lo = a[i], hi = b[i];
        if (s > 0) {
            const int c = (a[i] + b[i]) / 2;
            lo = std::min(lo, c - s / 2);
            hi = std::max(hi, c - s / 2 + s);
        }
        if (at[i] < lo || at[i] > hi) return false;
    }
    return true;
}

bool element::no_pixels_behind(view& v) {
    for (element* e = this; e; e = e->parent_element())
        if (paints_background(*e->style)) return false;
    return true;
}

recti element::image_z_box(view& v, const image_def& def) {
    const tool::handle<gool::image> img = provide_fore_image(v);
    if (!img) return recti();
    const layout_data& d = *layout;
    recti padding = content_box(v, TO_SELF);
    padding.s -= pointi(d.padding_outer[SIDE_LEFT], d.padding_outer[SIDE_TOP]);
    padding.e += pointi(d.padding_outer[SIDE_RIGHT], d.padding_outer[SIDE_BOTTOM]);
    const gool::sizei client = v.client_dim();
    const recti window(0, 0, client.x, client.y);
    const bool attached = def.attachment.is_defined() && def.attachment.val() != 0;
    const recti clip = attached ? window : padding;
    const recti area = tag_id() == tag::HTML || tag_id() == tag::BODY ? window : padding;
    const gool::sizei clip_size(std::abs(clip.width()), std::abs(clip.height()));

    // The image size.
    const gool::sizei natural = img->dim();
    const float ratio = natural.y ? float(natural.x) / float(natural.y) : 1.0f;
    gool::sizei size = natural;
    if (given(def.width) || given(def.height)) {
        const gool::sizei ppi = v.pixels_per_inch();
        const bool cover = def.width.is_keyword(tool::value::COVER);
        if (cover || def.width.is_keyword(tool::value::CONTAIN)) {
            const float aspect = clip_size.y ? float(clip_size.x) / float(clip_size.y) : 1.0f;
            // Cover fills the area's tighter axis, contain its looser one.
            if ((ratio > aspect) == cover) size = gool::sizei(rounded(clip_size.y * ratio), clip_size.y);
            else size = gool::sizei(clip_size.x, rounded(clip_size.x / ratio));
        } else {
            if (given(def.width)) size.x = declared_extent(v, this, def.width, natural.x, ppi.x, false);
            if (given(def.height)) size.y = declared_extent(v, this, def.height, natural.y, ppi.y, true);
            if (!given(def.height)) size.y = rounded(size.x / ratio);
            else if (!given(def.width)) size.x = rounded(size.y * ratio);
        }
    }

    const int x = placement(v, this, def.left, def.right, clip_size, size, false);
    const int y = placement(v, this, def.top, def.bottom, clip_size, size, true);
    const uint32_t repeat = def.repeat.is_defined() ? def.repeat.mode() : image_repeat_ev::NO_REPEAT;
    switch (repeat) {
    case image_repeat_ev::NO_REPEAT: {
        const recti r(pointi(clip.s.x + x, clip.s.y + y), size);
        return attached ? r & area : r;
    }
    case image_repeat_ev::REPEAT_Y: {
        const recti column(clip.s.x + x, clip.s.y, clip.s.x + x + size.x, clip.e.y);
        return recti(std::max(column.s.x, clip.s.x), std::max(clip.s.y, padding.s.y),
                     std::min(column.e.x, clip.e.x), std::min(clip.e.y, padding.e.y));
    }
    case image_repeat_ev::REPEAT_X: {
        const recti row(clip.s.x, clip.s.y + y, clip.e.x, clip.s.y + y + size.y);
        return recti(std::max(clip.s.x, padding.s.x), std::max(row.s.y, clip.s.y),
                     std::min(clip.e.x, padding.e.x), std::min(row.e.y, clip.e.y));
    }
    default:
        return padding;
    }
}

} // namespace html
