// Elements moved out of the flow (airborne elements): where they go, and
// whether they need a native window of their own to be seen there.
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/layout_validation.h"
#include "html/view/airborn_ctx.h"
#include "html/view/out_of_flow.h"
#include "html/view/popup.h"
#include "html/view/popup_placement.h"
#include "html/view/view.h"

namespace html {

namespace {

recti screen_box(view& v, element* el) { return el->border_box(v, element::TO_SCREEN); }

bool overlaps(const recti& a, const recti& b) {
    return std::max(a.s.x, b.s.x) < std::min(a.e.x, b.e.x) && std::max(a.s.y, b.s.y) < std::min(a.e.y, b.e.y);
}

// Window modes as context kinds: 1 in the view, 2 attached, 3 and 4
// detached (screen coordinates), 5 attached over the element's box.
int kind_of_mode(int mode) {
    switch (mode) {
    case 1: return 0;
    case 2: return 1;
    case 3:
    case 4: return airborn_ctx::SCREEN_COORDINATES;
    case 5: return airborn_ctx::OVER_OWN_BOX;
    default: return -1;
    }
}

} // namespace

bool need_window_for(view& v, element* el) {
    if (!el) return false;
    element* container = el->get_windowed_container(v, false);
    if (!container) container = v.doc();
    if (!container) return false;
    const recti r = screen_box(v, el), c = screen_box(v, container);
    if (r.s.x < c.s.x || r.s.y < c.s.y || r.e.x > c.e.x || r.e.y > c.e.y) return true;
    for (int i = v.popup_windows.size(); i-- > 0;) {
        element* pe = v.popup_windows[i]->root();
        if (!pe || pe == container || pe == el) continue;
        if (overlaps(screen_box(v, pe), r)) return true;
    }
    return false;
}

bool view::move_element(element* el, pointi pos, const sizei* size, int mode, int alignment) {
    if (!el || el->pview() != this) return false;
    tool::handle<element> hold(el);
    tool::handle<view> self(this);
    do_ensure_valid_layout(*this, *el);
    refresh(el, recti());

    if (alignment >= 1 && alignment <= 9) {
        recti box(pos, el->border_box(*this).size());
        put_point(box, alignment, pos);
        pos = box.s;
    }
    // A document of lower trust than the window's takes an element off only
    // within its frame: in the view, its box put inside the frame's.
    recti frame;
    const bool bounded = lower_trust_bounds(el, frame);
    if (bounded) mode = 1;
    const bool first = !el->move_ctx;
    if (first) el->move_ctx = new airborn_ctx();
    airborn_ctx& ctx = *el->move_ctx;
    if (size) {
        int w = size->x, h = size->y;
        if (w < 0) {
            pos.x -= -w - 1;
            w = -w;
        }
        if (h < 0) {
            pos.y -= -h - 1;
            h = -h;
        }
        ctx.width = w ? w : 300;
        ctx.height = h ? h : 150;
    }
    if (bounded) {
        if (size) {
            ctx.width = std::min(ctx.width, frame.width());
            ctx.height = std::min(ctx.height, frame.height());
        }
        const sizei now = size ? sizei(ctx.width, ctx.height) : el->border_box(*this).size();
        pos.x = std::max(frame.s.x, std::min(pos.x, frame.e.x - now.x));
        pos.y = std::max(frame.s.y, std::min(pos.y, frame.e.y - now.y));
    }
    if (const int kind = kind_of_mode(mode); kind >= 0) {
        if (kind == airborn_ctx::SCREEN_COORDINATES) pos += client_screen_pos();
        ctx.kind = kind;
        ctx.in_frame = bounded;
        const pointi at = bounded ? pos - frame.s : pos;
        ctx.x = at.x;
        ctx.y = at.y;
    }

    for (int i = airborn_elements.size(); i-- > 0;)
        if (airborn_elements[i].ptr() == el) airborn_elements.remove(i);
    airborn_elements.push(tool::weak_handle<element>(el));

    if (el->is_out_of_flow(this)) {
        measure_out_of_flow(*this, el);
        refresh(el, recti());
    }

    if (mode < 2 && !need_window_for(*this, el)) {
        if (get_iwindow_of(el)) {
            close_popup(el, false);
            drop_styles(el);
            do_ensure_valid_layout(*this, *el);
        }
        ctx.kind = 0;
    } else if (iwindow* w = get_iwindow_of(el)) {
        if (auto* p = dynamic_cast<popup*>(w)) p->mode = mode;
        replace_windowed();
    } else {
        const pointi in_view = ctx.kind == airborn_ctx::SCREEN_COORDINATES ? pos - client_screen_pos() : pos;
        show_popup(el, el->parent_element(), TOOL_WINDOW, 0xF0007, in_view, mode);
        replace_windowed();
    }

    if (first)
        if (element* parent = el->parent_element()) add_to_update(parent, CHANGE_MODEL);
    refresh(el, recti());
    return true;
}

void view::stop_move_element(element* el) {
    if (!el) return;
    tool::handle<element> hold(el);
    refresh(el, recti());
    if (get_iwindow_of(el)) close_popup(el, false);
    for (int i = airborn_elements.size(); i-- > 0;)
        if (airborn_elements[i].ptr() == el) airborn_elements.remove(i);
    el->move_ctx = nullptr;
    if (el->pview() != this) return;
    drop_styles(el);
    do_ensure_valid_layout(*this, *el);
    add_to_update(el, CHANGE_MODEL);
    // Its place in the flow is its parent's to give again.
    if (element* parent = el->parent_element()) add_to_update(parent, CHANGE_MODEL);
}

void view::on_element_windowed_status_change(element* el) {
    if (!el) return;
    // Each window of an element inside el stays with the window that shows
    // what the element hangs from: el's own while it has one, else the next
    // one up. Windows nested in a window inside el keep theirs.
    bool moved = false;
    for (int i = 0; i < popup_windows.size(); ++i) {
        tool::handle<iwindow> w = popup_windows[i];
        element* r = w->root();
        if (!r || r == el || !r->belongs_to(*this, el, false)) continue;
        element* container = r->get_windowed_container(*this, false);
        iwindow* parent = container ? container->window(*this) : nullptr;
        w->set_parent_window(parent ? parent : this);
        moved = true;
    }
    if (moved) replace_windowed();
}

} // namespace html
