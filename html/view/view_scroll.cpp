// Refresh and scrolling of the view: a changed element becomes invalidated
// window area; requests to show an element or to scroll to a point become
// scroll-position changes with their "scroll" notifications. Beside them the
// small services of the ":current" element, the highlighter and closing
// every popup.
#include <algorithm>
#include "gool/application.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "html/behaviors/highlighted_ctl.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/iterators.h"
#include "html/dom/scroll_data.h"
#include "html/layout/layer_ctx.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_validation.h"
#include "html/paint/scroll_animator.h"
#include "html/layout/layout_geometry.h"
#include "html/view/event.h"
#include "html/view/scroll_settings.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "tool/functor.h"

namespace html {

using geometry::overflow_x;
using geometry::overflow_y;

// The element's rendering box and hit box together, in its own coordinates.
recti area_to_refresh(view& v, element* el) {
    recti r = el->rendering_box(v);
    r |= el->hit_box(v);
    return r;
}

namespace {

bool clips(const element& el) {
    return el.style && std::max(el.style->overflow_x.val(0), el.style->overflow_y.val(0)) > OVERFLOW_VISIBLE;
}

// Visible by the styles the chain has now: a refresh never resolves a
// pending style (that would apply a style change in the middle of an edit).
bool shown_now(const element* e) {
    for (; e; e = e->owner_or_parent()) {
        if (e->state & element::STATE_POPUP) return true;
        if (e->style && (!e->style->is_displayed() || e->style->visibility.val(0) != 0)) return false;
    }
    return true;
}

} // namespace

void view::refresh(element* el, const recti& area) {
    if (is_set(stopped) || !el || !shown_now(el)) return;
    tool::handle<element> hold(el);
    drop_content_layers(el);
    recti r = area.is_empty() ? area_to_refresh(*this, el) : area;
    const bool full = needs_full_refresh();
    if (!r.is_empty()) {
        const pointi o = el->view_pos(*this); // saturated: boxes past margins of 1e30%
        r = recti(length_sum(r.s.x, o.x), length_sum(r.s.y, o.y), length_sum(r.e.x, o.x), length_sum(r.e.y, o.y));
        for (element* p = el; p; p = p->layout_parent(*this)) {
            if (!p->is_it_visible(this)) return; // not displayed: nothing shows
            // Content of a clipping container shows only through its padding
            // box, where it scrolls.
            if (p != el && clips(*p)) r &= p->padding_box(*this, element::TO_VIEW);
            bool done = false;
            p->invalidate_surface(*this, r, done);
            if (iwindow* w = get_iwindow_of(p); w && w != this) {
                w->refresh_rect(full ? recti() : r);
                return;
            }
        }
    }
    if (r.is_empty() && !full) return;
    // A hidden window is not asked to paint. Its becoming visible is told
    // elsewhere: a refresh must not run animation ticks from inside.
    if (is_window_visible()) refresh_rect(full ? recti() : r);
}

void view::update_element(element* el) {
    if (update_queue* q = get_update_queue()) q->update(*this);
    for (element* p = el; p; p = p->parent.ptr())
        if (iwindow* w = get_iwindow_of(p); w && w != this) {
            w->update();
            return;
        }
    update();
}

bool view::scroll_window(pointi p, element* el, SCROLL_MANNER manner, bool close_popups, bool flag) {
    return scroll_window_from(p, el, manner, close_popups, flag, 2);
}

bool view::scroll_window_from(pointi p, element* el, SCROLL_MANNER manner, bool close_popups, bool flag,
                              uint32_t source) {
    if (!el || !el->layout) return true;
    tool::handle<element> hold(el);
    if (el->scroll_pos() == p) return true;
    if (manner == SCROLL_FROM_STYLE) {
        const bool animate = manner_flag(el->style->scroll_manner_y, "animation", true) &&
                             manner_flag(el->style->scroll_manner_x, "animation", true);
        manner = animate ? SCROLL_ANIMATED : SCROLL_IMMEDIATE;
    }
    if (close_popups) close_owned_popups(el);
    const pointi old = el->scroll_pos();
    if (manner == SCROLL_ANIMATED && smooth_scroll) {
        if (p.x != old.x) scroll_animator::position_x(*this, el, p.x);
        if (p.y != old.y) scroll_animator::position_y(*this, el, p.y);
        return true;
    }
    if (el->animations)
        remove_animations(hold, [](tool::handle<animation> a) { return a && a->is_of_type(scroll_animator::marker()); });
    if (!el->is_layout_valid()) measure_inplace(*this, *el, false);
    el->set_scroll_pos_xy(*this, p, flag, flag);
    refresh(el, recti());
    const pointi now = el->scroll_pos();
    if (now.x != old.x) {
        event_scroll e(el, 0x0D, now.x, false, source, 0);
        el->on(*this, e);
    }
    if (now.y != old.y) {
        event_scroll e(el, 0x0D, now.y, true, source, 0);
        el->on(*this, e);
    }
    check_mouse(false);
    update_element(el);
    return true;
}

bool view::scroll_to_view(element* s, recti t, bool to_top, SCROLL_MANNER manner, bool no_chain) {
    if (!s || !s->layout) return false;
    tool::handle<element> hold(s);
    recti vr = s->client_rect(*this);
    vr.offset(s->view_pos(*this));
    const pointi old = s->scroll_pos();
    pointi xy = old;
    const int ox = overflow_x(*s), oy = overflow_y(*s);
    scroll_data d;
    if ((ox > OVERFLOW_HIDDEN || oy > OVERFLOW_HIDDEN) && s->get_scroll_data(*this, d)) {
        // The upper bound first: content smaller than the viewport keeps its start.
        auto clamp = [](int v, int lo, int hi) { return std::max(std::min(v, hi), lo); };
        if (oy > OVERFLOW_HIDDEN) {
            if (t.height() > vr.height()) {
                if (t.e.y <= vr.s.y || t.s.y >= vr.e.y) xy.y += t.s.y - vr.s.y;
            } else if (to_top || t.s.y < vr.s.y) {
                xy.y += t.s.y - vr.s.y;
            } else if (t.e.y > vr.e.y) {
                xy.y += t.e.y - vr.e.y;
            }
            xy.y = clamp(xy.y, d.content_outline.s.y, d.content_outline.e.y - d.dim_view.y);
        }
        if (ox > OVERFLOW_HIDDEN) {
            const bool overlaps = t.s.x < vr.e.x && t.e.x > vr.s.x;
            if (!(t.width() > vr.width() && overlaps)) {
                const bool rtl = s->style->is_right_to_left();
                if (rtl ? t.e.x > vr.e.x : t.s.x < vr.s.x) xy.x += rtl ? t.e.x - vr.e.x : t.s.x - vr.s.x;
                else if (rtl ? t.s.x < vr.s.x : t.e.x > vr.e.x) xy.x += rtl ? t.s.x - vr.s.x : t.e.x - vr.e.x;
            }
            xy.x = clamp(xy.x, d.content_outline.s.x, d.content_outline.e.x - d.dim_view.x);
        }
    }
    if (xy != old) scroll_window(xy, s, manner, true, false);
    if (s->style->position.val(0) == style::POSITION_ABSOLUTE || s->is_detached()) return true;
    element* c = s->get_scrollable_container(*this, false);
    if (!c) return false;
    if (c == s || no_chain) return true;
    if (document* low = lower_trust_root(s); low && !c->belongs_to(low, true)) return true;
    // The target moved with the content; only its visible part matters above.
    t.offset(pointi(old.x - xy.x, old.y - xy.y));
    t &= vr;
    return scroll_to_view(c, t, false, manner, false);
}

bool view::ensure_visible(element* el, bool to_top, SCROLL_MANNER manner) {
    if (update_queue* q = get_update_queue()) q->request_ensure_visible(tool::handle<element>(el), to_top, manner);
    request_idle();
    return true;
}

bool view::_ensure_visible(element* el, bool to_top, SCROLL_MANNER manner) {
    if (!el || (el->state & element::STATE_POPUP) || !el->layout_parent(*this)) return true;
    tool::handle<element> hold(el);
    element* c = el->get_scrollable_container(*this, false);
    if (!c || !c->is_visible(*this)) return false;
    // Content added since the container was last measured (a row just
    // appended to a list) counts in how far it can scroll.
    c->commit_measure(*this);
    return c->scroll_to_view(*this, el, to_top, manner, false);
}

namespace {

// The first element marked current under `el` in document order, entering
// only the elements that are focusable (a paragraph keeps no current item).
// A plain walk over the child lists: every key press in a document of
// thousands of paragraphs passes over each of them.
element* marked_current(view& v, element& el) {
    constexpr int AHEAD = 16; // a long list waits on memory more than it works
    const int count = el.children.size();
    for (int i = 0; i < count; ++i) {
        if (i + AHEAD < count) __builtin_prefetch(el.children[i + AHEAD].get());
        node* n = el.children[i].get();
        if (!n->is_element()) continue;
        element& c = static_cast<element&>(*n);
        if (c.state & element::STATE_CURRENT) return &c;
        // Whether it is focusable is asked only where there are children;
        // a paragraph of text is passed over without a look at its own.
        if (!c.holds_no_elements() && c.first_element() && c.is_focusable(v))
            if (element* found = marked_current(v, c)) return found;
    }
    return nullptr;
}

} // namespace

element* view::get_current(element* el) {
    if (!el) el = focus_element.ptr();
    element* f = el;
    while (f && !f->is_focusable(*this)) f = f->parent.ptr();
    if (!f) return nullptr;
    for (int level = 0; level < 32; ++level) {
        // A current item that is not focusable itself is not entered, nor
        // is edited content: its elements are text, not items (and an
        // editor may hold thousands of paragraphs).
        if (level && f->first_element() && !f->is_focusable(*this)) return f;
        if (f->state & element::STATE_CONTENT_EDITABLE) return f;
        element* found = marked_current(*this, *f);
        if (!found) return f;
        f = found;
    }
    return nullptr;
}

bool view::reset_current_in(element* el) {
    if (!el) return false;
    tool::handle<element> hold(el);
    el->check_layout(*this);
    tool::array<tool::handle<element>> kids;
    child_element_iterator it(el);
    for (tool::handle<element> k; it.next(k);) kids.push(k);
    for (const tool::handle<element>& k : kids)
        if (k->state & element::STATE_CURRENT) k->state_off(*this, element::STATE_CURRENT);
    return true;
}

bool view::set_highlighted(element* el) {
    if (!highlighter) highlighter = new behavior::highlighted_ctl();
    tool::handle<behavior::highlighted_ctl> h(highlighter);
    if (tool::handle<element> was = h->el.get()) {
        refresh(was, recti());
        was->detach_behavior(*this, h.get());
        h->el = nullptr;
    }
    if (!el || el->pview() != this) return false;
    el->attach_behavior(*this, h.get());
    h->el = el;
    refresh(el, recti());
    return true;
}

element* view::get_highlighted() { return highlighter ? highlighter->el.ptr() : nullptr; }

namespace behavior {
gool::image* highlighter_image_of(view& v) { return v.highlighter ? v.highlighter->get_fore() : nullptr; }
} // namespace behavior

bool view::close_all_popups() {
    if (document* d = doc()) close_popup_tree(d);
    return true;
}

void view::post_close_all_popups() {
    tool::handle<view> self(this);
    post(new tool::function_functor([self] { return self->close_all_popups(); }), true);
}

} // namespace html

namespace html::behavior {

highlighted_ctl::highlighted_ctl() = default;
highlighted_ctl::~highlighted_ctl() = default;

const char* highlighted_ctl::behavior_name() const {
    static const char* const name = "highlighter";
    return name;
}

gool::image* highlighted_ctl::get_fore() {
    if (fore_image) return fore_image.get();
    gool::application* app = gool::app();
    if (!app) return nullptr;
    tool::bytes data = app->get_resource(tool::wchars(u"highlight.png"));
    if (data.length) fore_image = gool::image::create(data, tool::chars("highlight.png"));
    return fore_image.get();
}

bool highlighted_ctl::draw_foreground(view& v, element* e, gool::graphics* g, pointi origin) {
    gool::image* img = g && e ? get_fore() : nullptr;
    if (!img) return false;
    recti box = e->border_box(v);
    box.offset(origin);
    if (box.is_empty()) return false;
    g->draw(img, box, recti(pointi(0, 0), img->dim()), 255);
    return false;
}

bool highlighted_ctl::attach(view&, element* e) {
    el = e;
    return true;
}

void highlighted_ctl::detach(view&, element* e) {
    if (el.ptr() == e) el = nullptr;
}

} // namespace html::behavior
