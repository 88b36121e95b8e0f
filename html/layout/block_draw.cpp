// Painting a block's children, clipped to the box its style names.
#include <algorithm>
#include "gool/graphics.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/css/pixels.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/document.h"
#include "html/dom/image_ref.h"
#include "gool/image.h"
#include "html/dom/element.h"
#include "html/layout/block.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/text/selection_ctx.h"
#include "html/paint/element_painter.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;

enum : int { CLIP_CONTENT = 1, CLIP_PADDING = 2, CLIP_BORDER = 3, CLIP_MARGIN = 4, CLIP_HIT_MARGIN = 5 };
enum : int { BORDER_SOLID = 1 };

// Places saturate like the layout's sums of lengths: a child at the largest
// length (a margin of 1e30%) stays there instead of wrapping round.
pointi moved(pointi a, pointi d) { return pointi(length_sum(a.x, d.x), length_sum(a.y, d.y)); }
recti moved(recti r, pointi d) { return recti(moved(r.s, d), moved(r.e, d)); }

// Painted through the stacking context, the floats context or a popup
// window instead, or not at all.
bool painted_in_flow(view& v, element& c) {
    return !c.is_positioned_layer(v) && !c.is_detached() && c.float_side(v) == 0;
}

bool clips_overflow(const style& s) {
    return s.overflow_x.val(0) > OVERFLOW_VISIBLE || s.overflow_y.val(0) > OVERFLOW_VISIBLE;
}

bool fully_opaque(gool::color_v c) {
    return !c.is_undefined() && !c.is_inherit() && gool::alpha_of(c.to_argb()) == 255;
}

bool has_radius(const size_v& x, const size_v& y) {
    return x.units() != size_v::NONE && x.number() != 0 && y.units() != size_v::NONE &&
           y.number() != 0;
}

// A side with a style and a width shows what lies under it unless it is a
// solid line of a defined colour that is not fully transparent.
bool border_spoils_opacity(const style& s, int side) {
    int bs = s.border_style[side].val(0);
    if (bs == 0) return false;
    const size_v& w = s.border_width[side];
    if (w.units() != size_v::NONE && w.number() == 0) return false;
    gool::color_v c = s.border_color[side];
    if (c.is_undefined()) return true;
    if (c.is_literal() && (c.word >> 24 & 0xFF) == 0xFF) return true;
    return bs != BORDER_SOLID;
}

// Opens the clip scope of a block's content: it clips to the rectangle
// when the block clips its overflow and clipping is asked for, and tells the
// graphics whether the block's background covers everything under it.
struct content_scope {
    content_scope(gool::graphics& g, const style& s, const recti& r, bool clip)
        : scope(&g, r, clip && clips_overflow(s), style::has_opaque_background(s) ? 0 : 255),
          g(g) {}
    int pending_outlines() const { return scope.linked ? scope.outlines : g.pending_outlines; }
    gool::graphics_state_restorer scope;
    gool::graphics& g;
};

} // namespace

bool style::has_opaque_background(const style& s) {
    if (s.opacity.is_defined() && s.opacity.val() != 255) return false;
    bool covered = fully_opaque(s.background_color);
    if (!covered && !s.background.image.is_null()) {
        const image_rec& rec = *s.background.image.rec;
        bool opaque_image = rec.image && !rec.image->is_transparent();
        uint32_t mode = s.background.repeat.mode();
        bool fills = (s.background.repeat.is_defined() &&
                      (mode == image_repeat_ev::REPEAT || mode == image_repeat_ev::STRETCH)) ||
                     (s.background.width.is_keyword(tool::value::COVER) &&
                      s.background.height.is_keyword(tool::value::COVER));
        covered = opaque_image && fills;
    }
    if (!covered) return false;
    for (int corner = 0; corner < 4; ++corner)
        if (has_radius(s.border_radius[corner * 2], s.border_radius[corner * 2 + 1])) return false;
    for (int side = 0; side < 4; ++side)
        if (border_spoils_opacity(s, side)) return false;
    return true;
}

recti clip_rect(view& v, element& el) {
    const layout_data& d = *el.layout;
    recti box;
    switch (el.style->clip_box.val(0)) {
    case CLIP_CONTENT:
        box = {0, 0, pos_value(d.width), pos_value(d.height)};
        break;
    case CLIP_PADDING:
        box = el.padding_box(v);
        break;
    case CLIP_BORDER:
        box = el.border_box(v);
        break;
    case CLIP_MARGIN:
        box = el.margin_box(v);
        break;
    case CLIP_HIT_MARGIN:
        box = el.hit_box(v);
        break;
    default:
        box = el.client_rect(v);
    }
    if (&el == v.doc()) return box;
    gool::geom::size_t<int> client = v.client_dim();
    if (el.style->overflow_x.val(0) < OVERFLOW_HIDDEN) {
        box.s.x -= client.x;
        box.e.x += client.x;
    }
    if (el.style->overflow_y.val(0) < OVERFLOW_HIDDEN) {
        box.s.y -= 10 * client.y;
        box.e.y += 10 * client.y;
    }
    return box;
}

pointi rendering_pos(view& v, element& el, pointi p) {
    element* container = el.get_windowed_container(v, true);
    if (container && container->window(v)) return p - container->view_pos(v);
    return p;
}

recti element::clip_box(view& v, unsigned rel) {
    return clip_rect(v, *this).offset(origin_of(v, rel));
}

void block::draw_content(view& v, gool::graphics& g, element& el, pointi p, bool clip) const {
    if (n_ui_children(el) > 8)
        draw_content_vertical(v, g, el, p, clip);
    else
        draw_content_generic(v, g, el, p, clip);
    selection_ctx* sel = v.get_selection_ctx();
    if (sel && (sel->caret.valid() || sel->target.valid())) el.draw_selection(v, &g, p, sel);
}

// A selected element (not its text) shows a square of its font size at its
// left edge, at the top, or below the box when the caret is after it.
void element::draw_selection(view& v, gool::graphics* g, pointi p, selection_ctx* sel) {
    if (!sel || sel->caret.node.get() != this || !style) return;
    if (sel->get_selection_type(v) != selection_ctx::SEL_ELEMENT) return;
    const int side = int(pixels(v, this, style->font_size, {0, 0}).height_f());
    const recti box = border_box(v).offset(p);
    const int top = sel->caret.at_end_pos() ? box.e.y : box.s.y;
    caret_metrics m;
    m.x1 = float(box.s.x);
    m.x2 = float(box.s.x + side);
    m.glyph_top = m.line_top = top;
    m.glyph_bottom = m.line_bottom = top + side - 1;
    m.box = recti(box.s.x, top, box.s.x + side, top + side);
    m.el = this;
    m.element_position = true;
    sel->draw_caret(v, g, m);
}

void block::draw_content_generic(view& v, gool::graphics& g, element& el, pointi p,
                                 bool clip) const {
    layout_data* bd = data_of(el);
    if ((!bd || bd->children.size() == 0) && !painter().has_z_items(el)) return;
    recti cr = clip_rect(v, el);
    if (cr.is_empty() && clip) return;
    recti area = moved(cr, p);
    // Children outside what the frame paints are not drawn: a scrolled list
    // does not paint the chart beside it.
    const recti shown = g.clip_bounds.is_empty() ? area : area & g.clip_bounds;
    content_scope scope(g, *el.style, area, clip);
    pointi o = moved(el.client_rect(v).s, el.scroll_translate(v, p));
    painter().draw_z(v, g, el, o, false);
    if (bd)
        for (int i = 0; i < bd->children.size(); ++i) {
            tool::handle<element> c = bd->children[i];
            if (!painted_in_flow(v, *c) || !is_laid_out_child(el, *c)) continue;
            pointi at = moved(o, c->pos(v));
            // A transformed child may be drawn anywhere.
            const recti& seen = c->style->transforms ? area : shown;
            if (!(moved(c->rendering_box(v), at) & seen).is_empty()) painter().draw(v, g, *c, at, true);
        }
    if (scope.pending_outlines()) painter().draw_outlines(v, g, el, o, true, false, false);
    painter().draw_z(v, g, el, o, true);
}

void block::draw_content_vertical(view& v, gool::graphics& g, element& el, pointi p,
                                  bool clip) const {
    layout_data* bd = data_of(el);
    if ((!bd || bd->children.size() == 0) && !painter().has_z_items(el)) return;
    recti cr = clip_rect(v, el);
    if (cr.is_empty() && clip) return;
    recti area = moved(cr, p) & g.clip_bounds;
    if (area.is_empty()) return;
    content_scope scope(g, *el.style, area, clip);
    pointi o = moved(el.client_rect(v).s, el.scroll_translate(v, p));
    // Positioned descendants below the content paint however many children
    // there are.
    painter().draw_z(v, g, el, o, false);
    if (bd) {
        element_list& kids = bd->children;
        // The visible rows, block coordinates.
        int top = length_sum(area.s.y, -(long long)o.y), bottom = length_sum(area.e.y, -(long long)o.y);
        auto box = [&](int i) { return moved(kids[i]->rendering_box(v), kids[i]->pos(v)); };
        auto ordered = [&](int i) { return painted_in_flow(v, *kids[i]) && !kids[i]->takes_no_space(); };
        // The first in-flow child whose box reaches below the visible top;
        // transformed children may be drawn anywhere, so then every child is looked at.
        int first = 0;
        if (!(el.flags & element::CHILD_TRANSFORMED)) {
            int lo = 0, hi = kids.size();
            while (lo < hi) {
                int mid = (lo + hi) / 2, k = mid;
                while (k >= lo && !ordered(k)) --k;
                if (k < lo) {
                    lo = mid + 1; // nothing in flow up to mid
                } else if (box(k).e.y <= top) {
                    lo = mid + 1;
                } else {
                    hi = k;
                }
            }
            first = lo;
        }
        for (int i = first; i < kids.size(); ++i) {
            element& c = *kids[i];
            if (!ordered(i)) continue;
            pointi at = moved(o, c.pos(v));
            if (!c.style->transforms) {
                recti b = box(i);
                if (b.s.y >= bottom) {
                    if (el.flags & element::CHILD_TRANSFORMED) continue;
                    break;
                }
                if (b.e.y <= top) continue;
            }
            painter().draw(v, g, c, at, true);
        }
    }
    if (scope.pending_outlines()) painter().draw_outlines(v, g, el, o, true, false, false);
    painter().draw_z(v, g, el, o, true);
}

} // namespace html
