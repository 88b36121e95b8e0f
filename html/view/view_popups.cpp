// The view's popups: showing an element in a window of its own beside an
// anchor, the lookups between popups and anchors, closing them, tooltips
// and the context menu.
#include "gool/name.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/layout/positioned.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/popup.h"
#include "html/view/popup_placement.h"
#include "html/layout/layout_validation.h"
#include "html/view/view.h"

namespace html {

namespace {

bool anchored(const iwindow& w) { return w.is_popup_window() || w.is_tooltip_window(); }

unsigned attr_name(const char* name) { return gool::name::symbol(name); }

tool::ustring attr_of(const element* el, const char* name) {
    tool::ustring s;
    el->atts.get(attr_name(name), s);
    return s;
}

// Inside el: el itself or below it on the user-visible chain.
bool inside(view& v, const element* e, const element* el) { return e && (e == el || e->belongs_to(v, el, true)); }

// Below el in the document tree itself (a popup's anchor does not count).
bool in_tree(const element* e, const element* el) {
    for (; e; e = e->parent.ptr())
        if (e == el) return true;
    return false;
}

// The roots of the open menus and tooltips that `pick(window, root)` takes,
// the newest first: gathered under the lock, closed by the caller outside
// it, as closing runs handlers.
template <class Pick>
tool::array<tool::handle<element>> open_roots(view& v, Pick pick) {
    tool::array<tool::handle<element>> roots;
    tool::critical_section cs(v.guard);
    for (int i = v.popup_windows.size(); i-- > 0;) {
        iwindow* w = v.popup_windows[i].get();
        element* root = w->root();
        if (anchored(*w) && root && pick(*w, root)) roots.push(root);
    }
    return roots;
}

// Closes the open popups anchored inside el whose roots `which` takes,
// each root's own popups first.
template <class Which>
void close_anchored_inside(view& v, element* el, Which which) {
    for (auto& root : open_roots(v, [&](iwindow& w, element* root) { return which(root) && inside(v, w.anchor(), el); })) {
        if (!v.get_iwindow_of(root)) continue;
        v.close_owned_popups(root);
        v.close_popup(root, false);
    }
}

} // namespace

// --- Lookups.

bool still_in_document(const element* el) {
    for (const element* e = el; e; e = e->parent.ptr()) {
        if (e->is_document()) return true;
        // A child taken out keeps its parent but loses its place.
        if (!e->is_connected() || e->index < 0) return false;
    }
    return false;
}

element* view::windowed_container(element* el) {
    if (element* c = el->get_windowed_container(*this, true)) return c;
    // The view's own window holds what its document holds.
    document* d = doc();
    if (d && el->pview() == this && (el == d || el->belongs_to(*this, d, false))) return d;
    return nullptr;
}

element* view::popup_anchor(element* el) {
    for (int i = popup_windows.size(); i-- > 0;) {
        iwindow* w = popup_windows[i].get();
        if (anchored(*w) && w->root() == el) return w->anchor();
    }
    return nullptr;
}

element* view::popup_of_anchor(element* el) {
    for (int i = popup_windows.size(); i-- > 0;) {
        iwindow* w = popup_windows[i].get();
        element* root = w->root();
        if (anchored(*w) && root && root->owner.ptr() == el) return root;
    }
    return nullptr;
}

element* view::popup_saved_focus(element* el) {
    for (int i = popup_windows.size(); i-- > 0;)
        if (popup_windows[i]->root() == el) return popup_windows[i]->pfocus();
    return nullptr;
}

iwindow* view::get_iwindow_of(element* el) {
    // Asked for each ancestor of every refreshed element: a view with no
    // window of its own elements answers without the lock.
    if (popup_windows.is_empty()) return nullptr;
    tool::critical_section cs(guard);
    for (int i = popup_windows.size(); i-- > 0;)
        if (popup_windows[i]->root() == el) return popup_windows[i].get();
    return nullptr;
}

void view::add_window(iwindow* w) {
    tool::critical_section cs(guard);
    popup_windows.push(tool::handle<iwindow>(w));
}

void view::remove_window(iwindow* w) {
    tool::handle<iwindow> last; // released after the lock
    tool::critical_section cs(guard);
    for (int i = 0; i < popup_windows.size(); ++i)
        if (popup_windows[i].get() == w) {
            last = popup_windows[i];
            popup_windows.remove(i);
            break;
        }
}

bool view::is_anchored_popup(element* el) {
    if (!el || !(el->state & element::STATE_POPUP)) return false;
    iwindow* w = get_iwindow_of(el);
    return w && anchored(*w);
}

// --- Closing.

bool view::close_popup(element* el, bool restore_focus) {
    tool::handle<element> hold(el);
    tool::handle<view> self(this);
    // A submenu is an element of its menu's own tree, opened from one of
    // its items: it goes with the menu, or it would stay on the screen
    // anchored to an item no one sees. An element that only had a window of
    // its own (moved out of its view) keeps the popups of its tree: they go
    // back to the view's window with it.
    const bool moved_out = el->move_ctx != nullptr;
    close_anchored_inside(*this, el, [&](element* root) { return root != el && !(moved_out && in_tree(root, el)); });
    tool::handle<iwindow> w(get_iwindow_of(el));
    element* source = el;
    if (w) {
        if (element* a = w->anchor()) source = a;
        auto* p = dynamic_cast<popup*>(w.get());
        if (p) {
            tool::handle<element> focus(p->pfocus());
            if (!restore_focus) p->pfocus(nullptr);
            else if (focus && focus->is_connected()) post_set_focus(focus, 0, false);
        }
        tool::handle<element> hover(hover_element.ptr());
        if (hover && inside(*this, hover, el)) {
            hover_element = w->anchor();
            event_mouse e(hover, 0x8001, pointi(), 0);
            sink_mouse_event(*this, hover, el, e, nullptr);
            e.cmd = 1;
            bubble_mouse_event(*this, hover, el, e, nullptr);
        }
    }
    event_behavior e(source, el, 19, 0);
    send_behavior_event(e);
    el->previous_style = element::null_style();
    if (w) finish_popup(el, w);
    return true;
}

void view::finish_popup(element* el, iwindow* w) {
    tool::handle<iwindow> hold(w);
    tool::handle<element> anchor(w->anchor());
    forget_window(w);
    w->dismiss();
    if (el->state & element::STATE_POPUP) {
        el->state &= ~element::STATE_POPUP;
        el->flags &= ~element::DETACHED_FROM_FLOW;
        if (anchor && el->owner.ptr() == anchor.get() && el->parent.ptr()) el->drop_owner();
        el->drop_layout(this);
        drop_styles(el);
        add_to_update(el, STYLE_CHANGE_TYPE(1));
    }
    if (anchor) notify_popup_show(anchor, el, 9, 0);
}

void view::close_owned_popups(element* el) {
    // A popup whose root lies inside the element is left to it.
    close_anchored_inside(*this, el, [&](element* root) { return !in_tree(root, el); });
}

void view::close_popup_tree(element* el) {
    tool::handle<element> hold(el);
    // Every popup's root lies in the document's tree: it leaves none to
    // itself, as an element does with the popups inside it.
    if (el->is_document()) close_anchored_inside(*this, el, [](element*) { return true; });
    else close_owned_popups(el);
    if ((el->state & element::STATE_POPUP)) {
        iwindow* w = get_iwindow_of(el);
        if (w && anchored(*w)) close_popup(el, false);
    }
}

void close_popups_apart_from(view& v, element* el) {
    for (auto& root : open_roots(v, [&](iwindow& w, element* root) {
             return !inside(v, el, root) && !inside(v, el, w.anchor());
         }))
        if (v.get_iwindow_of(root)) v.close_popup(root, false);
}

void view::kill_sibling_popups(element* el) {
    for (auto& root : open_roots(*this, [&](iwindow&, element* root) { return !inside(*this, el, root); }))
        if (get_iwindow_of(root)) close_popup(root, false);
}

void view::notify_popup_show(element* anchor, element* popup, int code, uint32_t reason) {
    event_behavior e(popup, anchor ? anchor : popup, code, reason);
    if (code == 8 || code == 9) post_behavior_event(e, false);
    else send_behavior_event(e);
}

// --- Showing.

bool view::show_popup(element* el, element* anchor, int window_type, uint32_t placement, pointi pos, int mode) {
    if (!el) return false;
    window_type &= 0xFF; // 0x202: a popup that is a context menu
    tool::handle<element> hold(el), hold_anchor(anchor);
    tool::handle<view> self(this);
    // A tooltip speaks for an element of the page; a menu may hang from
    // items of the system's own, which no document holds.
    if (window_type == TOOLTIP_WINDOW && anchor && !still_in_document(anchor)) return false;
    if (anchor) {
        if (anchor->on_popup_request(*this, el)) return false;
        if (!el->owner.ptr()) el->set_owner(anchor);
    }
    commit_update(false);
    tool::critical_section cs(pump::guard);
    if (!windowed_container(anchor ? anchor : el)) return false;
    const bool was_popup = (el->state & element::STATE_POPUP) != 0;
    if (anchor && window_type != TOOLTIP_WINDOW && mode < 2 && !was_popup) kill_sibling_popups(anchor);
    el->drop_layout(this);
    if (was_popup) {
        place_popup_window(el, anchor, true, mode, placement, window_type, pos);
        replace_windowed();
        return true;
    }
    el->state = (el->state & ~element::STATE_CONTENT_EDITABLE) | element::STATE_CONTENT_NON_EDITABLE;
    _drop_styles(el);
    el->state |= element::STATE_POPUP;
    el->flags |= element::DETACHED_FROM_FLOW;
    el->get_style(*this);
    const bool had_window = get_iwindow_of(el) != nullptr;
    tool::handle<element> a(anchor);
    tool::handle<iwindow> w = create_window(el, anchor, window_type, mode, [=, this]() mutable {
        uint32_t p = placement;
        return place_popup_window(el, a, had_window, mode, p, window_type, pos);
    });
    if (!w) {
        el->state &= ~element::STATE_POPUP;
        el->flags &= ~element::DETACHED_FROM_FLOW;
        _drop_styles(el);
        return false;
    }
    auto* p = dynamic_cast<popup*>(w.get());
    if (p) p->mode = mode;
    if (anchor && (!p || p->owns_anchor()) && !(anchor->state & element::STATE_OWNS_POPUP)) {
        anchor->state |= element::STATE_OWNS_POPUP;
        add_to_update(anchor, STYLE_CHANGE_TYPE(1));
    }
    add_to_update(el, STYLE_CHANGE_TYPE(2));
    return true;
}

recti view::place_popup_window(element* el, element* anchor, bool had_window, int mode, uint32_t& placement,
                               int window_type, pointi pos) {
    tool::handle<element> hold(el);
    element* a = anchor ? anchor : el;
    const bool overflow_tip = [&] {
        tool::ustring role = el->atts.get(ATTR_ROLE);
        return role == tool::ustring(u"overflow-tooltip") || role == tool::ustring(u"overflow-multiline-tooltip");
    }();
    const pointi origin = client_screen_pos();
    do_ensure_valid_layout(*this, *a);
    recti A;
    if (overflow_tip && anchor) {
        A = anchor->content_box(*this, element::TO_VIEW);
        el->get_style(*this);
        const recti bd = el->border_distance(*this);
        A = recti(A.s.x - bd.s.x, A.s.y - bd.s.y, A.e.x + bd.e.x, A.e.y + bd.e.y);
    } else {
        A = a->border_box(*this, element::TO_VIEW);
    }
    A.offset(origin);
    if (!had_window && anchor) {
        notify_popup_show(anchor, el, 7, 0);
        anchor->refresh(this);
    }
    element* container = windowed_container(a);
    iwindow* cw = container && container != doc() ? container->window(*this) : nullptr;
    recti work = cw ? cw->screen_workarea() : screen_workarea();
    // A document of lower trust than the window's shows its popups inside
    // its frame only: nothing of its can stand over the window's own page.
    recti frame;
    const bool bounded = lower_trust_bounds(el, frame);
    if (bounded) work &= frame.offset(origin);

    html::style* st = el->get_style(*this);
    sizei size;
    if (mode == 3) {
        size = el->border_box(*this).size();
    } else {
        element* bp = anchor ? block_parent(*this, anchor) : nullptr;
        const sizei base = (bp ? bp : a)->border_box(*this).size();
        sizei avail = work.size();
        const uint32_t whole = placement;
        if (whole == 17 || whole == 19 || whole == 20 || whole == 22 || whole == 23 || whole == 25)
            avail.x = std::max(std::max(A.s.x - work.s.x, work.e.x - A.e.x), 1);
        else if (whole == 2 || whole == 8)
            avail.y = std::max(std::max(A.s.y - work.s.y, work.e.y - A.e.y), 1);
        el->measure_oof(*this, base, avail);
        size = el->border_box(*this).size();
    }
    const recti md = el->margin_distance(*this), bd = el->border_distance(*this);
    popup_place_input in;
    in.anchor = A;
    in.workarea = work;
    in.size = size;
    in.margins = recti(md.s.x - bd.s.x, md.s.y - bd.s.y, md.e.x - bd.e.x, md.e.y - bd.e.y);
    in.at = pos + origin;
    in.window_type = window_type;
    html::style* ast = a->get_style(*this);
    in.rtl = ast && ast->is_right_to_left();
    auto set_point = [](code_v c) { return c.is_defined() && !c.is_inherit() && c.raw() != 0; };
    if (st && st->popup_attachment.is_defined() && !st->popup_attachment.is_inherit())
        in.attachment = uint32_t(st->popup_attachment.raw());
    if (st && set_point(st->popup_position_2)) placement = (placement & ~0xFFFFu) | (uint32_t(st->popup_position_2.raw()) & 0xFFFF);
    if (st && set_point(st->popup_position_1))
        placement = (placement & ~0xF0000u) | ((uint32_t(st->popup_position_1.raw()) & 0xF) << 16);

    popup_place_result r;
    if (el->move_ctx && ((placement >> 16) & 0xF) >= 10) {
        // An element moved out of the flow shows where it was moved to.
        r.rect = recti(el->border_box(*this, element::TO_VIEW).s + origin, size);
    } else {
        place_popup(in, placement, r);
    }
    if (bounded) r.rect &= work;
    if (r.attachment) el->set_attr(attr_name("popup-attachment"), tool::wchars(popup_attachment_name(r.attachment)), this);
    if (r.hpos && r.vpos) {
        el->set_attr(attr_name("hpos"), tool::wchars(r.hpos), this);
        el->set_attr(attr_name("vpos"), tool::wchars(r.vpos), this);
    }
    // The root's box in the view sits where the window shows it.
    const pointi want = r.rect.s - origin, now = el->border_box(*this, element::TO_VIEW).s;
    el->set_pos(el->pos(*this) + (want - now));
    if (!had_window && anchor) notify_popup_show(anchor, el, 8, 0);
    const recti od = el->outline_border_distance(*this);
    return recti(r.rect.s.x - od.s.x, r.rect.s.y - od.s.y, r.rect.e.x + od.e.x, r.rect.e.y + od.e.y);
}

// --- Tooltips.

bool view::request_tooltip_at(pointi pt, tool::handle<element>& tooltip, tool::handle<element>& anchor,
                              uint32_t& placement) {
    tool::handle<document> d(doc());
    if (!d) return false;
    tool::handle<element> hit(find_element(pt, FIND_INPUT));
    if (!still_in_document(hit)) return false;
    for (tool::handle<element> el(hit); el; el = el->parent_element()) {
        if (el->state & (element::STATE_OWNS_POPUP | element::STATE_POPUP)) return false;
        tool::ustring title = attr_of(el, "title");
        event_behavior e(nullptr, el, 0x9F, 0);
        if (send_behavior_event(e)) {
            if (element* src = e.source(); src && src != el.get()) {
                src->set_attr(ATTR_ROLE, tool::wchars(u"tooltip"), this);
                tooltip = src;
                anchor = el;
                placement = 32;
                return true;
            }
            tool::value data = e.get_data();
            if (!data.is_string()) return false;
            title = tool::ustring(data.get_chars());
        }
        tool::handle<document> ed(el->doc());
        if (!ed) return false;
        auto make = [&](tool::wchars text, int kind, const char16_t* role, uint32_t where) {
            element* t = ed->create_tooltip_element(*this, text, kind, el);
            if (!t) return false;
            t->set_attr(ATTR_ROLE, tool::wchars(role), this);
            tooltip = t;
            anchor = el;
            placement = where;
            return true;
        };
        if (!title.is_empty()) return make(title.chars(), 1, u"tooltip", 32);
        if (tool::ustring html = attr_of(el, "tooltip"); !html.is_empty()) return make(html.chars(), 2, u"tooltip", 32);
        if (tool::ustring id = attr_of(el, "titleid"); !id.is_empty()) return make(id.chars(), 0, u"tooltip", 32);
        html::style* st = el->get_style(*this);
        const bool rtl = st && st->is_right_to_left();
        if (el->need_ellipsis(*this)) return make(tool::wchars(), 3, u"overflow-tooltip", rtl ? 6 : 4);
        if (el->need_multiline_ellipsis(*this))
            return make(tool::wchars(), 3, u"overflow-multiline-tooltip", rtl ? 9 : 7);
    }
    return false;
}

bool view::request_tooltip_at(pointi pt, tool::ustring& text, bool& is_html) {
    is_html = false;
    if (!doc()) return false;
    tool::handle<element> hit(find_element(pt, FIND_INPUT));
    if (!still_in_document(hit)) return false;
    for (tool::handle<element> el(hit); el; el = el->parent_element()) {
        if (el->state & (element::STATE_OWNS_POPUP | element::STATE_POPUP)) return false;
        tool::ustring title = attr_of(el, "title");
        event_behavior e(nullptr, el, 0x9F, 0);
        if (send_behavior_event(e)) {
            tool::value data = e.get_data();
            if (!data.is_string()) return false;
            title = tool::ustring(data.get_chars());
        }
        if (!title.is_empty()) {
            text = title;
            return true;
        }
        if (tool::ustring html = attr_of(el, "tooltip"); !html.is_empty()) {
            text = html;
            is_html = true;
            return true;
        }
    }
    return false;
}

// --- The context menu.

bool view::on_context_menu(pointi p) {
    tool::handle<document> d(doc());
    if (!d) return false;
    tool::handle<view> self(this);
    remove_tooltips();
    tool::value map = tool::value::make_map();
    const bool by_keyboard = p.x < 0 && p.y < 0;
    tool::handle<element> ctx;
    if (by_keyboard) {
        ctx = focus_element.ptr();
        if (ctx && (ctx->state & element::STATE_POPUP))
            if (element* a = popup_anchor(ctx)) ctx = a;
        if (ctx) {
            // Only a current item inside the focus element: for one that is
            // not focusable itself the search starts at a focusable parent.
            element* cur = get_current(ctx);
            if (cur && cur != ctx.get() && cur->belongs_to(*this, ctx, true)) {
                ctx = cur;
                const recti pb = ctx->padding_box(*this, element::TO_VIEW);
                p = pointi(pb.s.x, pb.e.y);
            } else {
                p = ctx->padding_box(*this, element::TO_VIEW).s;
            }
        } else {
            ctx = d.get();
        }
    } else {
        ctx = hover_element.ptr();
        if (!ctx) ctx = d.get();
        map.set_item("x", tool::value(p.x));
        map.set_item("y", tool::value(p.y));
    }
    if (ctx->state & element::STATE_OWNS_POPUP) return false;
    menu_supplier = nullptr;
    event_behavior e(nullptr, ctx, 0x10, by_keyboard ? 0 : 1);
    e.set_data(map);
    send_behavior_event(e);
    tool::handle<element> menu(e.source());
    if (!e.is_handled() || (e.cmd & ~DECLINED) != 0x10010 || !menu) return false;
    tool::handle<element> owner(menu_supplier.ptr());
    if (!owner) owner = ctx;
    close_popup_tree(owner);
    if (by_keyboard) p = owner->padding_box(*this, element::TO_VIEW).s;

    event_behavior setup(menu, ctx, 0x0F, by_keyboard ? 0 : 1);
    setup.set_data(map);
    if (!send_behavior_event(setup)) {
        find_all(this, menu, tool::wchars(u"[command]"), [&](element* item) {
            event_command q(ctx, item);
            q.cmd = 0;
            q.name = attr_of(item, "command");
            send_command_event(ctx.get(), q, false);
            // The controls put their answer in the event's data; a script's
            // handler sets its result.
            tool::value r = q.result();
            if (r.is_undefined()) r = q.get_data();
            if (q.is_handled() && !r.is_undefined()) {
                // A menu not yet styled (a built-in one, loaded for this
                // request) would take its states from its attributes when
                // first styled, dropping the answer: take them now.
                item->check_states();
                const int flags = r.get_int(0);
                const bool disabled = (q.cmd & DECLINED) || (flags & 2);
                if (disabled) item->state_on(*this, element::STATE_DISABLED);
                else item->state_off(*this, element::STATE_DISABLED);
                if (flags & 1) item->state_on(*this, element::STATE_CHECKED);
                else item->state_off(*this, element::STATE_CHECKED);
            }
            add_to_update(item, STYLE_CHANGE_TYPE(1));
            return false;
        }, false);
    }
    if (ctx.get() != owner.get() && !ctx->belongs_to(*this, owner, true)) return false;
    tool::value xv = map.get_item("x"), yv = map.get_item("y");
    auto numeric = [](const tool::value& v) {
        return v.type() == tool::value::T_INT || v.type() == tool::value::T_FLOAT || v.is_length();
    };
    if (!menu->is_connected() || !menu->parent.ptr()) menu->set_owner(owner);
    if (numeric(xv) && numeric(yv))
        show_popup(menu, owner, 0x202, 32, pointi(xv.get_int(0), yv.get_int(0)), 1);
    else
        show_popup(menu, owner, 0x202, 2, pointi(), 1);
    set_focus(menu, by_keyboard ? 0 : 1, false);
    return true;
}

} // namespace html
