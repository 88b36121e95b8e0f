// The selectable area: its selection, the fading caret, colours, painting and
// the reactions to focus and content changes. Input is htmlarea_input.cpp's.
#include "html/behaviors/htmlarea.h"
#include <algorithm>
#include <cmath>
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/behaviors/buttons.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/css/style.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/paint/element_paint.h"
#include "html/view/event.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"

namespace html::behavior {

OSTREL_CTL_FACTORY(htmlarea_ctl, htmlarea_ctl_factory, "selectable");
tool::handle<htmlarea_ctl_factory> _htmlarea_ctl_factory;

namespace {

enum : int { FOCUS_OUT = 0, FOCUS_IN = 1, FOCUS_GOT = 2 };
constexpr uint32_t FOCUS_BY_MOUSE = 1;

gool::argb rgb_of(gool::argb c) { return c & 0x00FFFFFFu; }

recti grown(recti r, int d) { return recti(r.s.x - d, r.s.y - d, r.e.x + d, r.e.y + d); }

} // namespace

htmlarea_ctl::~htmlarea_ctl() = default;

const char* htmlarea_ctl::behavior_name() const { return factory_name(_htmlarea_ctl_factory, "selectable"); }

bool htmlarea_ctl::attach(view& v, element* el) {
    self = el;
    return true;
}

void htmlarea_ctl::detach(view& v, element* el) {
    if (self) v.stop_timer(self, CARET_TIMER, TIMER_INTERNAL);
    self = nullptr;
    caret = bookmark();
    anchor = bookmark();
    cached_type = UNDEFINED_TYPE;
}

bool htmlarea_ctl::focusable(const element* el) const {
    return el && !el->atts.exists(gool::name::symbol("disabled"));
}

bool htmlarea_ctl::on_method_call(view& v, element* el, method_params& p) {
    return p.method_id == method_params::CLICK_METHOD;
}

// --- selection

bool htmlarea_ctl::select(view& v, const bookmark& caret_at, const bookmark& anchor_at) {
    if (!self) return false;
    refresh_selection(v);
    // The old nodes stay alive until the new selection is in place.
    const bookmark old_caret = caret, old_anchor = anchor;
    if (anchor_at.valid() && !(anchor_at == caret_at)) {
        set_caret_to(v, anchor_at, false);
        set_caret_to(v, caret_at, true);
    } else if (caret_at.valid()) {
        set_caret_to(v, caret_at, false);
    } else {
        set_caret_to(v, bookmark(), false);
    }
    set_caret_point(v);
    if (caret.valid() && ensure_visible(v, caret, SCROLL_IMMEDIATE)) show_caret(v, true);
    refresh_selection(v);
    event_behavior e(self, self, STATE_CHANGE_EVENT, 0);
    v.post_behavior_event(e, true);
    return true;
}

void htmlarea_ctl::set_caret_point(view& v) {
    if (!self || !caret.valid()) return;
    const recti r = caret.get_caret_rect(v);
    if (r.is_empty()) return;
    caret_point = pointi((r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2) - self->view_pos(v);
}

pointi htmlarea_ctl::caret_view_point(view& v) { return self ? caret_point + self->view_pos(v) : caret_point; }

bool htmlarea_ctl::is_on_selection(view& v, const bookmark& pos) {
    if (!caret.valid() || !anchor.valid()) return false;
    if (get_selection_type(v) == SEL_CELLS && is_multi_cell()) return false;
    bookmark s, e;
    normalized(s, e);
    return pos.is_between(s, e);
}

bool htmlarea_ctl::covers_element(view& v, element* el) {
    if (!el || !caret.valid() || !anchor.valid()) return false;
    bookmark s, e;
    normalized(s, e);
    return el->start_pos() >= s && el->end_pos() <= e;
}

element* htmlarea_ctl::root_at(view& v, element* el) {
    if (!el) return nullptr;
    element* root = content_root();
    for (element* x = el; x && x != root; x = x->parent_element()) {
        const unsigned t = x->tag_id();
        if ((t == tag::TD || t == tag::TH) && (!root || x->belongs_to(root, false))) return x;
    }
    return root;
}

element* htmlarea_ctl::root_at(view& v, const bookmark& b) {
    if (!b.valid()) return content_root();
    node* n = b.node.get();
    return root_at(v, n->is_element() ? static_cast<element*>(n) : n->parent_element());
}

// --- caret

void htmlarea_ctl::show_caret(view& v, bool on) {
    if (!self) return;
    if (on) {
        if (!caret.valid() || caret_alpha == 255) return;
        caret_alpha = 255;
        v.start_timer(self, CARET_FADE_MS, CARET_TIMER, TIMER_INTERNAL);
    } else {
        caret_alpha = 0;
        v.stop_timer(self, CARET_TIMER, TIMER_INTERNAL);
    }
    refresh_selection(v);
}

bool htmlarea_ctl::on_timer(view& v, element* el, uint64_t id, unsigned kind) {
    if (kind != TIMER_INTERNAL) return false;
    const uint32_t a = caret_alpha;
    const bool go_on = id == CARET_TIMER && a >= 11;
    caret_alpha = go_on ? a - 5 : 0;
    refresh_selection(v);
    return go_on;
}

void htmlarea_ctl::refresh_selection(view& v) {
    if (self) v.refresh(self, recti());
}

bool htmlarea_ctl::get_bookmark_place(view& v, const bookmark& b, recti& out) {
    if (!self || !b.is_inside(self)) return false;
    caret_metrics m;
    if (!b.get_caret_metrics(v, m, false)) return false;
    const recti bar = m.caret_v_bar();
    recti r(pointi(int(std::floor(std::min(m.x1, m.x2))), bar.s.y),
            pointi(int(std::ceil(std::max(m.x1, m.x2))) + 1, bar.e.y));
    r |= m.box;
    r = grown(r, 2);
    if (m.el) r.offset(m.el->rel_pos(v, self));
    out = grown(r, 1);
    return true;
}

bool htmlarea_ctl::ensure_visible(view& v, const bookmark& b, SCROLL_MANNER) {
    recti box;
    if (!self || !get_bookmark_place(v, b, box)) return false;
    element* scroller = self->get_scrollable_container(v, true);
    if (!scroller || !scroller->is_visible(v)) return false;
    box.offset(self->view_pos(v));
    v.scroll_to_view(scroller, box, false, SCROLL_IMMEDIATE, false);
    return true;
}

// --- colours and painting

gool::argb htmlarea_ctl::selection_text_color(view& v) {
    const html::style* st = self ? self->get_style(v) : nullptr;
    return st ? st->text_selection_color.to_argb() : 0xFF000000u;
}

gool::argb htmlarea_ctl::selection_back_color(view& v) {
    const html::style* st = self ? self->get_style(v) : nullptr;
    return st ? st->text_selection_background_color.to_argb() : 0xFF000000u;
}

gool::argb htmlarea_ctl::selection_fore_color(view& v) { return rgb_of(selection_back_color(v)) | 0xD8000000u; }

gool::argb htmlarea_ctl::selection_caret_color(view& v) {
    const html::style* st = self ? self->get_style(v) : nullptr;
    gool::argb c = 0;
    if (st) {
        c = st->text_selection_caret_color.is_undefined() ? st->text_selection_background_color.to_argb()
                                                          : st->text_selection_caret_color.to_argb();
    }
    return rgb_of(c) | (gool::argb(caret_alpha & 0xFF) << 24);
}

bool htmlarea_ctl::allow_text_selection_on(element* block) {
    if (!block) return true;
    element* b = block;
    while (!(b->flags & element::MARKER_BLOCK) && b != self && b->parent_element()) b = b->parent_element();
    return !(b->flags & element::MARKER_BLOCK);
}

void htmlarea_ctl::draw_caret(view& v, gool::graphics* g, const caret_metrics& m) {
    const gool::argb c = selection_caret_color(v);
    if (!g || (c >> 24) == 0) return;
    g->fill(c, m.caret_v_bar());
}

bool htmlarea_ctl::draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
    struct restore {
        view& v;
        tool::handle<selection_ctx> before;
        ~restore() { v.current_selection = before; }
    } r{v, v.current_selection};
    v.current_selection = this;
    draw_element_content_default(v, *el, g, origin);
    return true;
}

// --- focus and content changes

bool htmlarea_ctl::on(view& v, element* el, event_focus& e) {
    if (!self || el != self || e.is_sinking() || e.target.get() != self) return false;
    switch (e.event_code()) {
    case FOCUS_IN:
    case FOCUS_GOT:
        if (!caret.valid() && e.cause != FOCUS_BY_MOUSE) {
            bookmark first;
            if (element* root = content_root(); root && root->advance(v, first, ADVANCE_FIRST, pointi()))
                select(v, first, bookmark());
        }
        show_caret(v, true);
        break;
    case FOCUS_OUT: show_caret(v, false); break;
    default: break;
    }
    v.refresh(self, recti());
    return false;
}

bool htmlarea_ctl::on(view& v, element* el, event_behavior& e) {
    if (!self || e.is_sinking() || e.event_code() != CONTENT_CHANGED) return false;
    auto drop_if_outside = [&](const bookmark& b) {
        if (!b.node || b.is_inside(self)) return;
        anchor = bookmark();
        caret = anchor;
        cached_type = UNDEFINED_TYPE;
        v.refresh(self, recti());
    };
    drop_if_outside(caret);
    drop_if_outside(anchor);
    return false;
}

bool is_kindof_replaced(view&, element*, element* el) {
    if (!el) return false;
    const unsigned t = el->tag_id();
    return t == tag::INPUT || t == tag::SELECT || t == tag::TEXTAREA || t == tag::IMG;
}

void init_htmlarea() {
    _htmlarea_ctl_factory = new htmlarea_ctl_factory();
    ctl_factory::add(_htmlarea_ctl_factory.get());
}

} // namespace html::behavior
