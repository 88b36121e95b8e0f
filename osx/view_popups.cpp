// The platform side of the view's popups: each is a native undecorated
// window of its own (X11 has no child windows), placed by the engine and
// moved again when the owner moves or relays.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "osx/popup.h"
#include "html/behaviors/windowed.h"
#include "osx/view.h"
#include "tool/functor.h"

namespace osx {

namespace {

// An opaque root needs no alpha visual (without a compositor see-through
// parts show black): a root whose box paints a whole opaque rectangle, with
// square corners, and no shadow and no outline unless the window leaves
// them out.
bool paints_opaque_rect(html::element* el, bool border_box_only) {
    const html::style* s = el->style;
    if (!s || !html::style::has_opaque_background(*s)) return false;
    if (border_box_only) return true;
    if (s->box_shadow.is_defined()) return false;
    return s->outline_style.is_undefined() || s->outline_style.val(0) == 0;
}

// Without a compositor a popup's window holds its border box alone: the
// shadow and outline around it would cover what is beside it in black.
bool border_box_only() {
    desktop::backend* b = desktop::current();
    return b && !b->composited();
}

// The screen rectangle of the popup's window from its root's outline box.
html::recti window_box(html::view& v, html::element* root, const html::recti& outline, bool border_only) {
    if (!border_only) return outline;
    const html::recti od = root->outline_border_distance(v);
    return html::recti(outline.s.x + od.s.x, outline.s.y + od.s.y, outline.e.x - od.e.x, outline.e.y - od.e.y);
}

// The native window that shows the anchor: a parent popup's for a submenu,
// else the view's own. Popups of mode 3 are never owned.
desktop::window* owner_window(view& v, html::element* anchor, int mode) {
    if (mode == 3 || !anchor) return nullptr;
    if (html::element* c = anchor->get_windowed_container(v, true))
        if (auto* p = dynamic_cast<popup*>(c->window(v)); p && p->native_window()) return p->native_window();
    return v.native_window();
}

} // namespace

tool::handle<popup> view::make_popup() { return new popup(); }

tool::handle<html::iwindow> view::create_window(html::element* el, html::element* anchor, int window_type, int mode,
                                                std::function<html::recti()> placement) {
    tool::handle<popup> p = make_popup();
    if (!p || !el) return nullptr;
    p->set_window_type(uint8_t(window_type & 0xFF));
    p->mode = mode;
    p->root(el);
    p->anchor(anchor);
    p->pfocus(focus_element.ptr());
    popup_windows.push(p.get());
    const html::recti r = placement ? placement() : html::recti();
    bool listed = false;
    for (auto& w : popup_windows) listed |= w.get() == p.get();
    if (!listed) return nullptr;
    p->border_box_only = border_box_only();
    if (!p->show_at(window_box(*this, el, r, p->border_box_only), !paints_opaque_rect(el, p->border_box_only),
                    owner_window(*this, anchor, mode))) {
        forget_window(p.get());
        return nullptr;
    }
    // The windows of what it holds now stay with its window.
    on_element_windowed_status_change(el);
    return p.get();
}

bool view::close_popup(html::element* el, bool restore_focus) {
    tool::handle<html::iwindow> w(get_iwindow_of(el));
    if (!w) return false;
    tool::handle<html::element> hold(el);
    const bool had_native = w->native_handle() != nullptr;
    html::view::close_popup(el, restore_focus);
    // The windows of what it held go to the window that shows it now.
    if (!get_iwindow_of(el)) on_element_windowed_status_change(el);
    if (had_native) check_mouse(true);
    return had_native;
}

void view::place_host_view(html::behavior::windowed& w, html::element* root) {
    desktop::window* nw = native_window();
    if (!nw || !w.host_view()) return;
    html::recti box = root->content_box(*this, html::element::TO_VIEW);
    // Inside another element's window the box is that window's.
    html::element* container = root->get_windowed_container(*this, false);
    if (container && !container->is_document()) {
        const html::pointi origin = container->content_box(*this, html::element::TO_VIEW).s;
        box.offset(html::pointi(-origin.x, -origin.y));
    }
    nw->place_child(w.host_view(), box, root->is_it_visible(this));
}

void view::replace_windowed() {
    for (int i = popup_windows.size(); i-- > 0;) {
        if (i >= popup_windows.size()) continue;
        tool::handle<html::iwindow> w = popup_windows[i];
        tool::handle<html::element> root(w->root());
        if (!root) {
            popup_windows.remove(i);
            continue;
        }
        if (auto* hosted = dynamic_cast<html::behavior::windowed*>(w.get())) {
            place_host_view(*hosted, root);
            continue;
        }
        auto* p = dynamic_cast<popup*>(w.get());
        if (!p || !(root->state & html::element::STATE_POPUP) || !p->native_window()) continue;
        // A tooltip's element has left the document (a list rendered
        // again): its box is no place, and the tooltip goes on the next
        // turn, as closing runs handlers.
        if (html::element* a = w->anchor(); a && w->is_tooltip_window() && !html::still_in_document(a)) {
            tool::handle<view> self(this);
            post(new tool::void_function_functor([self, root] {
                     if (self->get_iwindow_of(root)) self->close_popup(root, false);
                 }),
                 false);
            continue;
        }
        html::recti box = root->outline_box(*this, html::element::TO_VIEW);
        box.offset(client_screen_pos());
        box = window_box(*this, root, box, p->border_box_only);
        if (box.s == p->frame.s && box.e == p->frame.e) continue;
        p->show_at(box, !paints_opaque_rect(root, p->border_box_only));
    }
}

} // namespace osx
