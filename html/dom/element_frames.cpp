// Element positions in the frames of the parent, the document, the view, the
// window and the screen; the parents those frames hang from; and the
// transforms between the view and an element.
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element_geometry.h"
#include "html/dom/element_geometry_util.h"
#include "html/layout/layout_geometry.h"
#include "html/svg/svg_root.h"
#include "html/view/airborn_ctx.h"
#include "html/view/view.h"

namespace html {

using namespace geometry;
using mtx_t = gool::geom::trans_affine<float>;

namespace {

bool is_popup(const element& el) { return (el.state & element::STATE_POPUP) || el.is_detached(); }
bool is_fixed(const element& el) { return el.style->position == style::POSITION_FIXED; }
bool is_absolute(const element& el) { return el.style->position == style::POSITION_ABSOLUTE; }

// Inline content that follows a block sibling is laid out by an anonymous
// paragraph that has a place in its parent's layout but none in the tree.
element* anonymous_para_of(const element& el) {
    element* a = el.node::layout_parent();
    return a && a != el.parent.ptr() && (a->flags & element::ANONYMOUS) ? a : nullptr;
}

// An inline element without a box of its own inside a text block.
bool is_inline_span(const element& el) {
    element* p = el.parent.ptr();
    return !has_layout(el) && p && (p->is_text_block() || anonymous_para_of(el));
}

// An in-flow element's position in its frame parent's content, through the
// anonymous paragraph that lays it out, if any.
pointi flow_pos(view& v, const element& el) {
    pointi p = el.pos(v);
    if (element* a = anonymous_para_of(el); a && has_layout(*a)) p += a->pos(v);
    return p;
}

// The element whose content coordinates hold an in-flow element's box: the
// owner or parent, the floats parent for a float, and above inline spans of
// text blocks and table rows. Null when the climb runs out.
element* frame_parent(view& v, const element& el) {
    element* c = el.owner_or_parent();
    if (!c) return nullptr;
    if (el.is_floated(v)) return el.floats_parent(v);
    while (c && (is_inline_span(*c) || c->is_table_row())) c = c->owner_or_parent();
    return c;
}

// An airborne element's position before the document's view position is
// taken off; false when the view does not list it.
bool airborne_pos(view& v, const element& el, pointi& out) {
    if (!v.is_airborne(&el)) return false;
    const airborn_ctx& m = *el.move_ctx;
    out = pointi(pos_value(m.x), pos_value(m.y));
    if (m.kind == airborn_ctx::SCREEN_COORDINATES) out -= v.client_screen_pos();
    recti frame;
    if (m.in_frame && v.lower_trust_bounds(&el, frame)) {
        const sizei size = el.border_box(v).size();
        out += frame.s;
        out.x = std::max(frame.s.x, std::min(out.x, frame.e.x - size.x));
        out.y = std::max(frame.s.y, std::min(out.y, frame.e.y - size.y));
    }
    return true;
}

} // namespace

bool view::is_airborne(const element* el) const {
    for (const auto& e : airborn_elements)
        if (e.ptr() == el) return true;
    return false;
}

element* view_root(const element& el) {
    if (view* v = el.pview())
        if (document* d = v->doc()) return d;
    return el.doc();
}

// ---- positions

pointi element::pos(view& v) const {
    const layout_data& d = *layout;
    pointi p(d.x, d.y);
    const html::style& s = *style;
    if (s.position == style::POSITION_RELATIVE && !s.z_index.is_defined()) p += relative_offset(v, *this, {});
    return p;
}

sizei element::dim() const {
    if (!has_layout(*this)) return {};
    return sizei(layout->width, layout->height);
}

sizei element::content_dim() const {
    if (!has_layout(*this)) return {};
    return sizei(pos_value(layout->min_content_width), pos_value(layout->min_content_height));
}

pointi element::origin_of(view& v, unsigned rel) const {
    switch (rel) {
    case TO_PARENT:
    case TO_LAYOUT_PARENT:
        return pos(v);
    case TO_DOCUMENT:
        return doc_pos(v);
    case TO_VIEW:
        return view_pos(v);
    case TO_SCREEN:
        return screen_pos(v);
    case TO_WINDOW:
        return window_pos(v);
    default:
        return {};
    }
}

pointi element::doc_pos(view& v) const {
    // note: the document is found by climbing the tree, so only the cases
    // that need it look it up.
    if (move_ctx) {
        pointi p;
        document* d = document_of();
        if (!airborne_pos(v, *this, p) || !d) return {};
        return p - d->view_pos(v);
    }
    if (is_popup(*this)) {
        document* d = document_of();
        return d ? pos(v) - d->view_pos(v) : pointi();
    }
    if (is_fixed(*this)) {
        check_positioned_containment(v);
        document* dd = doc();
        return dd ? dd->positioned_pos(v, this) : pos(v);
    }
    if (is_positioned(&v) && doc()) {
        check_positioned_containment(v);
        if (element* p = abs_pos_parent(v); p && p != this)
            return p->scroll_translate(v, p->positioned_pos(v, this)) + p->doc_pos(v);
    }
    // Content placed inside SVG (a foreign object's child) takes its place
    // from the SVG root, not from its SVG parent's boxes.
    if (element* r = svg_positioned(*this) ? svg_root(const_cast<element*>(this)) : nullptr; r && r != this)
        return r->doc_pos(v) + pos(v);
    if (is_document() && !owner_or_parent()) return {};
    element* c = frame_parent(v, *this);
    if (!c) return {};
    // A document in a frame is the origin of its own content: where the
    // frame sits comes in once, through the document's view position.
    // Saturated: a box past a margin of 1e30% sits at the int range's end.
    const pointi a = c->is_document() ? pointi() : c->doc_pos(v), b = c->client_rect(v).s, t = c->scroll_translate(v, flow_pos(v, *this));
    return {length_sum(a.x, b.x, t.x), length_sum(a.y, b.y, t.y)};
}

pointi element::view_pos(view& v) const {
    if (is_document()) {
        // A root document is the view's origin; a child document sits in
        // its frame element's content like any child.
        element* c = owner_or_parent();
        if (!c) return pos(v);
        return c->view_pos(v) + c->client_rect(v).s + c->scroll_translate(v, pos(v));
    }
    pointi p = doc_pos(v);
    if (document* d = doc()) p += d->view_pos(v);
    return p;
}

pointi element::window_pos(view& v) const {
    pointi p = view_pos(v);
    if (element* w = get_windowed_container(v, true)) p -= w->view_pos(v);
    return p;
}

pointi element::screen_pos(view& v) const { return view_pos(v) + v.client_screen_pos(); }

pointi element::rel_pos(view& v, const element* other) const {
    if (other == this || !other) return {};
    return view_pos(v) - other->view_pos(v);
}

// Layout places absolute and fixed children in their container's content
// coordinates; a relative child stays where the flow put it, so its flow
// position is carried into this element's unscrolled content coordinates.
// The stacking context's stored position of a listed child (recomputed
// first when stale); an unlisted child is placed from its flow position.
pointi element::positioned_pos(view& v, const element* child) const {
    pointi p;
    z_ctx& z = layout->zctx;
    if (z.lists(child)) {
        if (z.is_stale()) z.replace(v, const_cast<element*>(this));
        if (z.position_of(child, p)) return p;
    }
    if (is_absolute(*child) || is_fixed(*child)) return child->pos(v);
    p = flow_pos(v, *child);
    element* fp = frame_parent(v, *child);
    if (!fp || fp == this) return p;
    pointi flow = fp->doc_pos(v) + fp->client_rect(v).s + fp->scroll_translate(v, p);
    return flow - doc_pos(v) + offset_scroll_pos();
}

// ---- parents

element* element::layout_parent(view& v) const {
    if (!parent.ptr()) return nullptr;
    if (is_detached()) return view_root(*this);
    if (is_fixed(*this)) return doc();
    if (is_absolute(*this))
        if (element* p = abs_pos_parent(v)) return p;
    if (element* r = svg_positioned(*this) ? svg_root(const_cast<element*>(this)) : nullptr; r && r != this)
        return r;
    return frame_parent(v, *this);
}

element* element::pos_parent(view& v) const {
    if (is_popup(*this)) return view_root(*this);
    if (is_fixed(*this)) return doc();
    if (is_positioned(&v)) return abs_pos_parent(v);
    if (is_floated(v)) return floats_parent(v);
    element* p = owner_or_parent();
    if (p && p->is_table_row()) return p->owner_or_parent();
    return p;
}

element* element::get_windowed_container(view& v, bool include_self) const {
    // note: a frame draws in its parent's view, so it is no windowed container.
    for (const element* e = include_self ? this : owner_or_parent(); e; e = e->owner_or_parent())
        if ((e->state & STATE_POPUP) || (e->flags & WINDOW_ROOT)) return const_cast<element*>(e);
    return nullptr;
}

// ---- transforms

void element::compute_mtx(view& v, mtx_t& m, pointi origin) const {
    const html::style& s = *style;
    if (!s.transforms) return;
    // The transform origin, 50% 50% of the border box unless set, in the
    // element's content coordinates.
    recti b = border_box(v, TO_SELF);
    sizei bs(b.width(), b.height());
    int ox = bs.x / 2, oy = bs.y / 2;
    to_pixels(v, *this, s.transform_origin_x, bs, false, ox);
    to_pixels(v, *this, s.transform_origin_y, bs, true, oy);
    float fx = float(b.s.x + ox + origin.x), fy = float(b.s.y + oy + origin.y);
    mtx_t own(1, 0, 0, 1, -fx, -fy);
    apply_own_transforms(v, *this, own);
    own.multiply(mtx_t(1, 0, 0, 1, fx, fy));
    m.multiply(own);
}

void element::transform(view& v, mtx_t& mtx) const {
    if (!has_layout(*this) || !style->transforms) return;
    mtx_t own;
    compute_mtx(v, own, pointi());
    own.multiply(mtx);
    mtx = own;
}

// note: the matrix accumulates from the element outward: its own transform
// first, then its offset in the parent, then the parent's mapping, so a
// rotated parent turns its children about its own origin.
void element::view_mtx(view& v, mtx_t& mtx) const {
    auto shift = [&](pointi d) { mtx.multiply(mtx_t(1, 0, 0, 1, float(d.x), float(d.y))); };
    if (move_ctx) {
        pointi p;
        if (airborne_pos(v, *this, p)) shift(p);
        return;
    }
    if (is_popup(*this)) {
        shift(pos(v));
        return;
    }
    element* p = nullptr;
    pointi offset;
    if (is_positioned(&v)) {
        check_positioned_containment(v);
        if (!doc()) return;
        p = abs_pos_parent(v);
        if (!p || p == this) return;
        offset = p->scroll_translate(v, p->positioned_pos(v, this));
    } else {
        if (is_document() && !owner_or_parent()) {
            shift(pos(v));
            return;
        }
        p = frame_parent(v, *this);
        if (!p) return;
        offset = p->scroll_translate(v, pos(v));
    }
    mtx_t own;
    transform(v, own);
    mtx.multiply(own);
    shift(p->client_rect(v).s + offset);
    p->view_mtx(v, mtx);
}

pointi element::transform_view_to_local(view& v, pointi& p) const {
    mtx_t m;
    view_mtx(v, m);
    gool::geom::point_t<float> f = inverted(m).transform(gool::geom::point_t<float>(p));
    return p = pointi(int(f.x), int(f.y));
}

pointi element::transform_local_to_view(view& v, pointi& p) const {
    mtx_t m;
    view_mtx(v, m);
    gool::geom::point_t<float> f = m.transform(gool::geom::point_t<float>(p));
    return p = pointi(int(f.x), int(f.y));
}

pointi element::translate(view& v, pointi p) const {
    if (!has_layout(*this) || !style->transforms) return p;
    mtx_t m;
    compute_mtx(v, m, pointi());
    gool::geom::point_t<float> f = m.transform(gool::geom::point_t<float>(p));
    return pointi(int(f.x), int(f.y));
}

pointi element::inverse_translate(view& v, pointi p) const {
    if (!has_layout(*this) || !style->transforms) return p;
    mtx_t m;
    compute_mtx(v, m, pointi());
    gool::geom::point_t<float> f = inverted(m).transform(gool::geom::point_t<float>(p));
    return pointi(int(f.x), int(f.y));
}

// ---- free helpers

sizei get_container_dim(view& v, const element& el) {
    if (element* p = el.layout_parent(v)) return p->dim();
    return v.client_dim();
}

bool is_in_vertical_layout(const element& el) {
    element* p = el.parent.ptr();
    if (!p) return true;
    int display = el.style->display.val(0);
    if ((display == DISPLAY_INLINE || display == DISPLAY_INLINE_BLOCK) && p->is_text_block()) return false;
    LAYOUT_KIND k = p->layout_kind();
    return k == LAYOUT_BLOCK || k == LAYOUT_VERTICAL || k == LAYOUT_STACK;
}

bool is_in_horizontal_layout(const element& el) {
    element* p = el.parent.ptr();
    if (!p) return true;
    LAYOUT_KIND k = p->layout_kind();
    if (k == LAYOUT_HORIZONTAL || k == LAYOUT_STACK) return true;
    if (k > LAYOUT_VERTICAL) return false;
    return p->first_ui_element() == p->last_ui_element();
}

} // namespace html
