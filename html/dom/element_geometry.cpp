// Element boxes and per-side distances: content, padding, border, margin,
// outline, rendering, clip and image boxes in any frame of RELATIVE_TO.
#include <algorithm>
#include <cmath>
#include "html/css/pixels.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/generated_content.h"
#include "html/layout/text/text_block.h"

namespace html {

using namespace geometry;

// ---- shared helpers

namespace geometry {

bool to_pixels(view& v, const element& el, const size_v& len, gool::geom::size_t<int> base,
               bool vertical, int& out) {
    if (len.is_undefined()) return false;
    html::pixels conv(v, const_cast<element*>(&el), len, base);
    float f = vertical ? conv.height_f() : conv.width_f();
    if (!std::isfinite(f) || f >= 2147483648.0f || f < -2147483648.0f) return false;
    out = int(f);
    return true;
}

int pixels_or_0(view& v, const element& el, const size_v& len, gool::geom::size_t<int> base,
                bool vertical) {
    int n = 0;
    return to_pixels(v, el, len, base, vertical, n) ? n : 0;
}

pointi relative_offset(view& v, const element& el, gool::geom::size_t<int> base) {
    const html::style& s = *el.style;
    pointi p;
    int n = 0;
    if (to_pixels(v, el, s.left, base, false, n)) p.x += n;
    else if (to_pixels(v, el, s.right, base, false, n)) p.x -= n;
    if (to_pixels(v, el, s.top, base, true, n)) p.y += n;
    else if (to_pixels(v, el, s.bottom, base, true, n)) p.y -= n;
    return p;
}

bool apply_own_transforms(view& v, const element& el, gool::geom::trans_affine<float>& m) {
    const html::transforms* t = el.style->transforms.get();
    if (!t) return false;
    t->apply(v, const_cast<element*>(&el), m);
    return true;
}

gool::geom::trans_affine<float> inverted(const gool::geom::trans_affine<float>& m) {
    float det = m.sx * m.sy - m.shy * m.shx;
    if (det == 0 || !std::isfinite(det)) return {};
    float d = 1 / det;
    gool::geom::trans_affine<float> r(m.sy * d, -m.shy * d, -m.shx * d, m.sx * d, 0, 0);
    r.tx = -m.tx * r.sx - m.ty * r.shx;
    r.ty = -m.tx * r.shy - m.ty * r.sy;
    return r;
}

int overflow_x(const element& el) { return el.style->overflow_x.val(OVERFLOW_VISIBLE); }
int overflow_y(const element& el) { return el.style->overflow_y.val(OVERFLOW_VISIBLE); }

} // namespace geometry

namespace {

// Sums a side in 16 bits, sign-extended, as the layout data keeps edges.
int16_t sum16(int a) { return int16_t(uint16_t(unsigned(a))); }

bool has_outline(const style& s) {
    return s.outline_style.is_defined() && (unsigned(s.outline_style.raw()) & 0x7FFFFFFFu) != 0;
}

// Outline growth: 2 × offset + 30, then width + 1 on every side, then the
// shifts on their axes. A zero outline grows the box by 31.
recti grow_by_outline(view& v, const element& el, recti r) {
    const style& s = *el.style;
    if (!has_outline(s)) return r;
    int offset = pixels_or_0(v, el, s.outline_offset, {}, false);
    int width = pixels_or_0(v, el, s.outline_width, {}, false);
    int sx = pixels_or_0(v, el, s.outline_shift_x, {}, false);
    int sy = pixels_or_0(v, el, s.outline_shift_y, {}, true);
    r = grow(r, 2 * offset + 30);
    r = grow(r, width + 1);
    return grow(r, recti(sx, sy, sx, sy));
}

// Each shadow with some blur or spread unites the border box grown by its
// offsets plus its blur; a shadow without blur and spread adds nothing.
// The shadows of a list over the box. An inset shadow stays inside the box.
// An outer one is the box moved by its offset and grown by its spread and
// blur: a hard shadow (no blur, no spread) still lies beside the box, and an
// opacity layer cut to this area would lose it. Text shadows (no spread)
// are measured the same way over the element's box.
recti grow_by_shadows(view& v, const element& el, const shadow_def* list, recti r, const recti& border) {
    gool::geom::size_t<int> base(border.width(), border.height());
    for (const shadow_def* d = list; d; d = d->next.get()) {
        if (d->kind_read() != 0 || d == shadow_def::inherit_shadow()) continue;
        int x = pixels_or_0(v, el, d->x, base, false);
        int y = pixels_or_0(v, el, d->y, base, true);
        int blur = std::max(pixels_or_0(v, el, d->blur, base, false), 0);
        int spread = pixels_or_0(v, el, d->spread, base, false);
        recti s = grow(recti(border).offset(pointi(x, y)), blur + spread);
        if (s.s.x < s.e.x && s.s.y < s.e.y) r |= s;
    }
    return r;
}

int clip_code(const code_v& c) { return c.val(CLIP_BORDER); }

} // namespace

// ---- boxes

namespace {

// An element without a box of its own inside a text block: the union of the
// boxes of its characters, in the block's content coordinates; false when
// the element is not such an element.
bool inline_content_box(view& v, const element& el, recti& out) {
    if (el.is_caret_container() || !el.is_connected()) return false;
    // An inline-block or a replaced box laid out on its own has a box, and
    // so has a floated or positioned inline, empty or not: it left the text.
    if (has_layout(el) && (el.style->display.val(0) != DISPLAY_INLINE || el.float_side(v) || el.is_out_of_flow(&v)))
        return false;
    element* block = el.text_container(true);
    if (!block || block == &el || !block->parent.ptr() || !block->is_text_block()) return false;
    if (!el.is_visible(v)) return false;
    recti r;
    // The caret positions of the element's text, in document order.
    auto walk = [&](auto& self, const node& n) -> void {
        if (n.is_element()) {
            for (const tool::handle<node>& c : static_cast<const element&>(n).children) self(self, *c);
            return;
        }
        if (!n.is_text()) return;
        bookmark b = n.start_caret_pos(v);
        step_cycle seen(b);
        for (;;) {
            caret_metrics m;
            if (b.get_caret_metrics(v, m, false)) r |= m.box;
            bookmark next = b;
            if (!n.advance_caret_pos(v, next, ADVANCE_NEXT, nullptr) || next.node.get() != &n || next == b ||
                seen.repeats(next))
                break;
            b = next;
        }
    };
    walk(walk, el);
    out = r;
    return true;
}

// An inline span with a box of its own (margins, borders or paddings at its
// sides) in its text block's flow: the union of its pieces' border boxes,
// in the block's content coordinates; false for any other element.
bool inline_span_box(view& v, const element& el, recti& out) {
    if (el.is_caret_container() || !el.is_connected() || has_layout(el)) return false;
    element* block = el.text_container(true);
    if (!block || block == &el || !block->is_text_block()) return false;
    const text_block::layout_data* f = text_block::data_of(*block);
    return f && f->inline_border_box(v, *block, el, out);
}

} // namespace

recti element::content_box(view& v, unsigned rel) const {
    if (is_caret_container() || is_table_row()) return recti(origin_of(v, rel), dim());
    recti r;
    if (inline_content_box(v, *this, r)) return r.offset(text_container(true)->content_box(v, rel).s);
    if (has_layout(*this)) return recti(origin_of(v, rel), dim());
    return recti(pointi(), dim());
}

recti element::padding_box(view& v, unsigned rel) const {
    recti r = content_box(v, rel);
    const layout_data& d = *layout;
    return grow(r, recti(d.padding_outer[0], d.padding_outer[1], d.padding_outer[2], d.padding_outer[3]));
}

recti element::border_box(view& v, unsigned rel) const {
    // A span with sides of its own in a text flow: its pieces' boxes, where
    // its background and border are painted.
    recti r;
    if (inline_span_box(v, *this, r)) return r.offset(text_container(true)->content_box(v, rel).s);
    r = padding_box(v, rel);
    const layout_data& d = *layout;
    return grow(r, recti(d.border_outer[0], d.border_outer[1], d.border_outer[2], d.border_outer[3]));
}

recti element::margin_box(view& v, unsigned rel) const {
    const layout_data& d = *layout;
    return grow(border_box(v, rel), recti(d.margin[0], d.margin[1], d.margin[2], d.margin[3]));
}

recti element::outline_box(view& v, unsigned rel) const {
    recti border = border_box(v, rel);
    recti r = grow_by_outline(v, *this, border);
    r = grow_by_shadows(v, *this, style->box_shadow.get(), r, border);
    return r |= border;
}

recti element::rendering_box(view& v, unsigned rel) const {
    const layout_data& d = *layout;
    const html::style& s = *style;
    recti border = border_box(v, rel);
    recti start = grow(border, recti(std::max(-d.margin[0], 0), std::max(-d.margin[1], 0),
                                     std::max(-d.margin[2], 0), std::max(-d.margin[3], 0)));
    recti r = grow_by_shadows(v, *this, s.box_shadow.get(), grow_by_outline(v, *this, start), border);
    r = grow_by_shadows(v, *this, s.text_shadow.get(), r, border);
    if (clip_code(s.background.clip) == CLIP_MARGIN || clip_code(s.foreground.clip) == CLIP_MARGIN)
        r |= margin_box(v, rel);

    if (s.display.val(0) == DISPLAY_LIST_ITEM && parent.ptr()) {
        const layout_data& pd = *parent.ptr()->layout;
        bool rtl = (state & STATE_RTL) != 0;
        int side = rtl ? SIDE_RIGHT : SIDE_LEFT;
        int width = d.margin[side];
        if (!width) width = pd.margin[side];
        if (!width) width = pd.padding_outer[side];
        if (!width) width = d.padding_outer[side];
        width = std::max(width, 10);
        if (rtl) r.e.x += width;
        else r.s.x -= width;
    }

    if (generated) {
        auto place = [&](element* g, uint64_t flag) {
            if (!g) return;
            tool::handle<element> hold(g);
            element* self = const_cast<element*>(this);
            if (!(flags & flag)) {
                self->flags |= flag;
                self->replace_css_element(v, g);
            }
            r |= g->border_box(v, TO_PARENT).offset(border.s);
        };
        place(generated->marker.get(), MARKER_REPLACED);
        place(generated->shade.get(), SHADE_REPLACED);
    }
    r |= start;

    if (has_layout(*this) && s.transforms) {
        gool::geom::trans_affine<float> m;
        compute_mtx(v, m, pointi());
        recti box = r;
        for (pointi c : {box.s, pointi(box.e.x, box.s.y), box.e, pointi(box.s.x, box.e.y)}) {
            gool::geom::point_t<float> p = m.transform(gool::geom::point_t<float>(c));
            pointi q(int(p.x), int(p.y));
            r.s.x = std::min(r.s.x, q.x);
            r.s.y = std::min(r.s.y, q.y);
            r.e.x = std::max(r.e.x, q.x);
            r.e.y = std::max(r.e.y, q.y);
        }
        r = grow(r, 2);
    }
    return r;
}

namespace {
// The box a clip keyword names; hit-margin-box gives `hit` (the border box
// for backgrounds).
recti clip_box(view& v, const element& el, int code, unsigned rel, bool hit) {
    switch (code) {
    case CLIP_PADDING:
        return el.padding_box(v, rel);
    case CLIP_MARGIN:
        return el.margin_box(v, rel);
    case CLIP_CONTENT:
        return el.client_rect(v).offset(el.content_box(v, rel).s);
    case CLIP_HIT_MARGIN:
        return hit ? el.hit_box(v, rel) : el.border_box(v, rel);
    default:
        return el.border_box(v, rel);
    }
}
} // namespace

recti element::background_clip_box(view& v, unsigned rel) const {
    return html::clip_box(v, *this, clip_code(style->background.clip), rel, false);
}

recti element::foreground_clip_box(view& v, unsigned rel) const {
    return html::clip_box(v, *this, clip_code(style->foreground.clip), rel, true);
}

recti element::foreground_image_box(view& v, unsigned rel) const {
    if (!has_layout(*this)) return recti(0, 0, 0, 0);
    const int16_t* b = layout->icon_box;
    pointi o = content_box(v, rel).s;
    return recti(sum16(b[0] + o.x), sum16(b[1] + o.y), sum16(b[2] + o.x), sum16(b[3] + o.y));
}

recti element::hit_box(view& v, unsigned rel) const {
    const html::style& s = *style;
    recti r = border_box(v, rel);
    if (has_outline(s)) {
        int offset = pixels_or_0(v, *this, s.outline_offset, {}, false);
        int width = pixels_or_0(v, *this, s.outline_width, {}, false);
        r = grow(r, width + 2 * offset);
        r.offset(pointi(pixels_or_0(v, *this, s.outline_shift_x, {}, false),
                        pixels_or_0(v, *this, s.outline_shift_y, {}, true)));
    }
    const size_v* hm = s.hit_margin;
    if (hm[0].is_defined() || hm[1].is_defined() || hm[2].is_defined() || hm[3].is_defined())
        r = grow(r, recti(pixels_or_0(v, *this, hm[0], {}, false), pixels_or_0(v, *this, hm[1], {}, true),
                          pixels_or_0(v, *this, hm[2], {}, false), pixels_or_0(v, *this, hm[3], {}, true)));
    return r;
}

// ---- distances

recti element::padding_distance(view& v) const {
    const layout_data& d = *layout;
    return recti(d.padding_outer[0], d.padding_outer[1], d.padding_outer[2], d.padding_outer[3]);
}

recti element::border_distance(view& v) const {
    const layout_data& d = *layout;
    int side[4];
    for (int i = 0; i < 4; ++i)
        side[i] = sum16(int(unsigned(d.border_outer[i]) + unsigned(d.border_inner[i]) + unsigned(d.padding_outer[i]) +
                            unsigned(d.padding_inner[i])));
    return recti(side[0], side[1], side[2], side[3]);
}

recti element::margin_distance(view& v) const {
    recti b = border_distance(v);
    const int32_t* m = layout->margin;
    return recti(sum16(b.s.x + m[0]), sum16(b.s.y + m[1]), sum16(b.e.x + m[2]), sum16(b.e.y + m[3]));
}

namespace {
// The per-side distance from an inner box to an outer one.
recti distance(const recti& inner, const recti& outer) {
    return recti(inner.s.x - outer.s.x, inner.s.y - outer.s.y, outer.e.x - inner.e.x, outer.e.y - inner.e.y);
}
} // namespace

recti element::hit_margin_distance(view& v) const {
    return distance(border_box(v, TO_SELF), hit_box(v, TO_SELF));
}

recti element::outline_distance(view& v) const {
    return distance(content_box(v, TO_SELF), outline_box(v, TO_SELF));
}

recti element::outline_border_distance(view& v) const {
    return distance(border_box(v, TO_SELF), outline_box(v, TO_SELF));
}

} // namespace html
