// The painting and caret side of text blocks: the flow painted with or
// without scrolling, with the selection and input composition highlighted
// and with the caret; caret geometry of a position; hit testing down to an
// inline element or a caret position.
#include "gool/graphics.h"
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block.h"
#include "html/layout/layout_validation.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/selection_ctx.h"
#include "html/layout/text/text_block.h"
#include "html/paint/element_painter.h"
#include "html/paint/text_paint.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;
using flow_hold = tool::handle<text_block::layout_data>;

bool scrolls(const style& s) { return s.overflow_x.val(0) > 0 || s.overflow_y.val(0) > 0; }

pointi content_shift(const layout_data& d) { return {d.content_dx, d.content_dy}; }

// The view asked for the first text block painted within the clip.
void note_first_painted(view& v, gool::graphics& g, element& el, pointi origin) {
    if (!v.want_first_painted_text_block || v.first_painted_text_block) return;
    if (origin.y >= g.clip_bounds.s.y && origin.y <= g.clip_bounds.e.y) v.first_painted_text_block = &el;
}

// The node lies inside the block: its layout parents lead to it.
bool is_inside(const node* n, const element& block) {
    for (const node* p = n; p; p = p->layout_parent())
        if (p == &block) return true;
    return false;
}

// The view's selection when it is painted in this block: its caret or
// target is valid, it is a caret or a range, and it allows text selection here.
selection_ctx* painted_selection(view& v, element& el) {
    selection_ctx* sel = v.get_selection_ctx();
    if (!sel || !(sel->caret.valid() || sel->target.valid())) return nullptr;
    if (sel->get_selection_type(v) > selection_ctx::SEL_RANGE) return nullptr;
    return sel->allow_text_selection_on(&el) ? sel : nullptr;
}

void paint_runs(view& v, gool::graphics& g, element& el, text_block::layout_data& f, pointi at, pointi shifted) {
    note_first_painted(v, g, el, at);
    if (selection_ctx* sel = painted_selection(v, el)) text_block::draw_selection(v, g, el, at, *sel);
    else draw_glyph_runs(v, &el, f, &g, shifted, nullptr);
}

} // namespace

void text_block::draw_content(view& v, gool::graphics& g, element& el, pointi origin, bool clip) const {
    if (is_off(el)) return;
    if (scrolls(*el.style)) {
        draw_content_scrollable(v, g, el, origin, clip);
        return;
    }
    flow_hold f(get_layout_data(v, el));
    painter().draw_z(v, g, el, origin, false);
    if (!f->glyph_runs.is_empty()) paint_runs(v, g, el, *f, origin, origin - content_shift(*f));
    painter().draw_z(v, g, el, origin, true);
}

void text_block::draw_content_scrollable(view& v, gool::graphics& g, element& el, pointi origin, bool clip) {
    if (is_off(el)) return;
    recti cr = clip_rect(v, el);
    if (cr.is_empty() && clip) return;
    flow_hold f(get_layout_data(v, el));
    gool::graphics_state_restorer scope(&g, cr.offset(origin), clip, style::has_opaque_background(*el.style) ? 0 : 255);
    pointi o = el.client_rect(v).s + el.scroll_translate(v, origin);
    painter().draw_z(v, g, el, o, false);
    if (!f->glyph_runs.is_empty()) paint_runs(v, g, el, *f, o, o);
    int outlines = scope.linked ? scope.outlines : g.pending_outlines;
    if (outlines) painter().draw_outlines(v, g, el, o, true, false, false);
    painter().draw_z(v, g, el, o, true);
}

void text_block::draw_selection(view& v, gool::graphics& g, element& el, pointi origin, selection_ctx& sel) {
    if (is_off(el)) return;
    flow_hold f(get_layout_data(v, el));
    pointi at = origin - content_shift(*f);
    tflow::sel_context sc;
    if (sel.ime_start.valid() && sel.ime_end.valid())
        f->get_sel_glyph_positions(v, el, sel.ime_start, sel.ime_end, sc.ime_start, sc.ime_end);
    if (!f->get_sel_glyph_positions(v, el, sel.caret, sel.anchor, sc.start, sc.end) && !sel.target.valid()) {
        draw_glyph_runs(v, &el, *f, &g, at, nullptr);
        return;
    }
    sc.selection_back = sel.selection_back_color(v);
    sc.selection_fore = sel.selection_fore_color(v);
    sc.selection_text = sel.selection_text_color(v);
    draw_glyph_runs(v, &el, *f, &g, at, &sc);

    // The caret: at the drop target while a drag hovers, else at the caret.
    caret_metrics m;
    auto metrics_of = [&](const bookmark& b) {
        return b.valid() && is_inside(b.node.get(), el) && el.kind->get_caret_metrics(v, el, b, m);
    };
    if (metrics_of(sel.target) || metrics_of(sel.caret)) {
        m.x1 += float(at.x), m.x2 += float(at.x);
        m.glyph_top += at.y, m.glyph_bottom += at.y, m.line_top += at.y, m.line_bottom += at.y;
        m.box = m.box.offset(at);
        sel.draw_caret(v, &g, m);
    } else {
        el.draw_selection(v, &g, origin, &sel);
    }
}

void text_block::draw_glyphs(view& v, gool::graphics& g, element& el, pointi origin) {
    if (is_off(el)) return;
    flow_hold f(get_layout_data(v, el));
    draw_glyph_runs(v, &el, *f, &g, origin - content_shift(*f), nullptr);
}

// ---- caret metrics

bool element::get_caret_metrics(view& v, const bookmark& b, caret_metrics& out) const {
    if (flags & LAYOUT_SETTING_UP) return false;
    recti box = border_box(v);
    out.x1 = float(box.s.x);
    out.x2 = float(box.e.x);
    out.glyph_top = box.s.y;
    out.glyph_bottom = box.e.y;
    out.line_top = 0;
    out.line_bottom = 10;
    out.line = 0;
    out.after = b.at_end_pos();
    out.box = box;
    out.el = const_cast<element*>(this);
    out.reserved = 1;
    return true;
}

bool text_block::get_caret_metrics(view& v, const element& cel, const bookmark& b, caret_metrics& out) const {
    element& el = const_cast<element&>(cel);
    if (is_off(el) || !el.is_layout_valid()) return false;
    flow_hold f(get_layout_data(v, el));
    if (f->runs.is_empty()) {
        el.get_caret_metrics(v, b, out);
        out.x2 = out.x1;
        return true;
    }
    if (b.node && is_inside(b.node.get(), el)) {
        if (!f->get_metrics(v, el, b, out)) return false;
        out.el = &el;
        return true;
    }
    return el.get_caret_metrics(v, b, out);
}

// ---- hit testing

element* text_block::find_child_element(view& v, element& el, pointi p, FIND_MODE m, bool exact) const {
    if (is_off(el)) return nullptr;
    flow_hold f(get_layout_data(v, el));
    if (node* n = f->find_node_at(v, p, m, exact))
        return n->is_element() ? static_cast<element*>(n) : n->parent_element();
    for (const tool::handle<node>& n : f->nodes) {
        if (!n->is_element()) continue;
        element& c = static_cast<element&>(*n);
        if (is_inline_span_element(c) || (c.state & element::STATE_POPUP) || c.is_floated(v) || c.is_positioned(&v))
            continue;
        // An inexact search lets a child claim any point: off the lines, only
        // a point on the child's own box is its (else the first inline block
        // took every click and hover below or beside the text). A child with
        // no box yet (text not shaped) is asked as before.
        c.check_layout(v);
        const pointi q = p - c.pos(v);
        const recti box = c.border_box(v);
        if (!box.is_empty() && (q.x < box.s.x || q.y < box.s.y || q.x >= box.e.x || q.y >= box.e.y)) continue;
        if (element* hit = c.find_element(v, q, m, exact)) return hit;
    }
    return nullptr;
}

bookmark text_block::find_text_pos(view& v, element& el, pointi p, FIND_MODE m) const {
    if (is_off(el)) return bookmark();
    if (!el.is_layout_valid()) measure_inplace(v, el, false);
    if (!el.find_element(v, p, m, false)) return bookmark();
    if (is_placeholder(el)) return el.children[0]->start_pos();
    flow_hold f(get_layout_data(v, el));
    pointi q = el.inverse_translate(v, p) + el.offset_scroll_pos() - el.client_rect(v).s;
    return f->find_bookmark_at(v, q);
}

bool text_block::is_caret_pos_at(view& v, const element& el, const bookmark& b) const {
    if (is_off(el) || el.tag_id() == tag::BR) return false;
    flow_hold f(get_layout_data(v, const_cast<element&>(el)));
    return f->is_caret_pos_at(v, b);
}

} // namespace html
