// The DOM-style metrics of an element in CSS pixels, and the point and
// background queries built on its boxes.
#include <cmath>
#include <cstdlib>
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/element_geometry_util.h"
#include "html/layout/layout_validation.h"
#include "html/dom/scroll_data.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointf = gool::geom::point_t<float>;
using sizef = gool::geom::size_t<float>;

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

} // namespace

element* element::w3_offset_parent(view& v) {
    ensure_measured(v);
    for (element* p = parent_element(); p; p = p->layout_parent(v))
        if (p->is_positioned(&v) || p->is_table_cell() || p->is_table() || p->is_document()) return p;
    return v.doc();
}

pointf element::w3_offset_origin(view& v) {
    ensure_valid_layout(v, *this);
    pointi origin = border_box(v, TO_VIEW).s;
    if (element* p = w3_offset_parent(v)) {
        const layout_data& d = *p->layout;
        origin -= p->content_box(v, TO_VIEW).s - pointi(d.padding_outer[SIDE_LEFT], d.padding_outer[SIDE_TOP]);
    }
    return v.to_css_px(origin);
}

sizef element::w3_offset_size(view& v) {
    ensure_valid_layout(v, *this);
    return v.to_css_px(abs_size(border_box(v, TO_SELF)));
}

sizef element::w3_client_size(view& v) {
    ensure_valid_layout(v, *this);
    return v.to_css_px(abs_size(client_rect(v)));
}

pointf element::w3_client_origin(view& v) {
    ensure_valid_layout(v, *this);
    const layout_data& d = *layout;
    return v.to_css_px(pointi(d.border_outer[SIDE_LEFT], d.border_outer[SIDE_TOP]));
}

pointf element::w3_scroll_position(view& v) {
    ensure_valid_layout(v, *this);
    return scaled_to_css(v, pointf(scroll_pos()));
}

void element::w3_scroll_position(view& v, pointf p) {
    ensure_valid_layout(v, *this);
    const gool::sizei ppi = v.pixels_per_inch();
    const pointi device(int(ppi.x ? p.x * ppi.x / 96 : p.x), int(ppi.y ? p.y * ppi.y / 96 : p.y));
    set_scroll_pos_xy(v, device, false, false);
}

sizef element::w3_scroll_size(view& v) {
    ensure_valid_layout(v, *this);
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
    const int at[2] = {p.x, p.y};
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

} // namespace html
