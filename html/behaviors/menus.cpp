#include "html/behaviors/menus.h"
#include <algorithm>
#include <string>
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/css/properties.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/layout/used_size.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"
#include "tool/functor.h"

namespace html::behavior {

namespace {

enum : int { FOCUS_OUT = 0 };
enum : int { CAUSE_CODE = 0, CAUSE_MOUSE = 1, CAUSE_BACKWARD = 3 };
constexpr uint32_t MAIN_BUTTON = 1;
constexpr uint32_t POPUP_WINDOW = 0x202;
constexpr int POPUP_MODE = 1;
// Modifiers that keep a key from the menus: all but bit 0x20.
constexpr uint32_t MENU_BLOCKING_ALTS = ~0x20u;

constexpr uint64_t CURRENT = element::STATE_CURRENT, POPUP = element::STATE_POPUP,
                   FOCUSABLE = element::STATE_FOCUSABLE, HOVER = element::STATE_HOVER,
                   OWNS_POPUP = element::STATE_OWNS_POPUP;

unsigned attr(const char* name) { return gool::name::symbol(name); }
unsigned caption_tag() {
    static const unsigned t = tag::symbol(tool::chars("caption"), true);
    return t;
}

bool is_open(const element* el) { return el && (el->state & POPUP); }

// Depth first below root (root excluded, always entered), starting after
// `from` (at the start without one). Pruned elements are neither yielded
// nor entered. A hand-made walk: Down in a long menu stays allocation-free.
template <class Accept, class Prune>
element* walk(element* root, element* from, bool forward, Accept accept, Prune prune) {
    element* el = from ? from : root;
    bool enter = el == root || !prune(el);
    while ((el = step_element(el, root, forward, enter))) {
        enter = !prune(el);
        if (enter && accept(el)) return el;
    }
    return nullptr;
}

bool no_prune(element*) { return false; }

// The visible items of the menu, nested menus not entered.
element* next_visible_item(view& v, element* menu, element* from, bool forward) {
    return walk(menu, from, forward, [&](element* e) { return is_visible_menu_item(v, e); }, is_menu);
}

void show_submenu_popup(view& v, element* item, element* submenu, uint32_t placement) {
    prepare_popup(v, submenu);
    v.show_popup(submenu, item, POPUP_WINDOW, placement, pointi(0, 0), POPUP_MODE);
}

} // namespace

const tool::ustring role_menu_item(u"menu-item");

// --- The model.

bool is_menu(const element* el) { return el && el->tag_id() == tag::MENU; }

bool is_menu_item(view& v, element* el) {
    if (!el || el->is_disabled()) return false;
    const unsigned t = el->tag_id();
    if (t == tag::LI) return true;
    if (t == tag::OPTION) {
        if (is_menu(el->parent_element())) return true;
    }
    tool::ustring role;
    return el->get_attr_or_var(tool::chars("role"), role) && role == role_menu_item;
}

bool is_visible_menu_item(view& v, element* el) { return is_menu_item(v, el) && el->is_visible(v); }

element* get_submenu(view& v, element* item) {
    if (!item) return nullptr;
    return walk(item, nullptr, true, is_menu, no_prune);
}

bool is_submenu(view& v, element* el) { return get_submenu(v, el) != nullptr; }

void prepare_popup(view& v, element* menu) {
    const unsigned popup_attr = attr("popup");
    for (element* it = nullptr; (it = walk(menu, it, true, [&](element* e) { return is_menu_item(v, e); }, is_menu));) {
        it->state &= ~CURRENT;
        if (get_submenu(v, it)) it->set_attr(popup_attr, tool::wchars(), nullptr);
        else if (it->atts.exists(popup_attr)) it->remove_attr(popup_attr, nullptr);
    }
}

bool is_visible_menu_item_of(view& v, element* menu, element* el) {
    if (!el || !menu) return false;
    for (element* it = nullptr; (it = next_visible_item(v, menu, it, true));)
        if (it == el) return true;
    return false;
}

element* get_item(view& v, element* menu, element* el) {
    for (element* p = el; p && p != menu; p = p->parent_element())
        if (is_visible_menu_item_of(v, menu, p)) return p;
    return nullptr;
}

element* get_current_item(view& v, element* menu) {
    if (!menu) return nullptr;
    for (element* it = nullptr; (it = next_visible_item(v, menu, it, true));)
        if (it->state & CURRENT) return it;
    return nullptr;
}

void setup_current_item(view& v, element* menu, bool menu_only) {
    if (!menu_only) {
        if (element* first = walk(menu, nullptr, true, [&](element* e) { return is_menu_item(v, e); }, no_prune)) {
            first->state_on(v, CURRENT);
            return;
        }
    }
    menu->state_on(v, CURRENT);
}

void widen_to_anchor(view& v, element* anchor, element* popup) {
    static const unsigned min_width = cssa::lookup("min-width");
    const int at_least = std::max(0, anchor->border_box(v).width() - popup->borpad_int_x_extra(v));
    popup->set_style_attribute(min_width, tool::ustring((std::to_string(at_least) + "ppx").c_str()).chars());
}

// --- menu

const char* menu_ctl::behavior_name() const { return factory_name(_menu_ctl_factory, "menu"); }

bool menu_ctl::focusable(const element* el) const { return !el->has_disabled_attr(); }

void menu_ctl::open_submenu(view& v, element* item, element* submenu) {
    show_submenu_popup(v, item, submenu, popup_placement(v, submenu));
}

void menu_ctl::notify_current(view& v, element* menu, element* item, bool delayed) {
    post_event(v, menu, item, MENU_HIGHLIGHT, delayed ? 0 : 1);
}

bool menu_ctl::set_current(view& v, element* menu, element* item, bool delayed) {
    tool::handle<element> old(behavior::get_current_item(v, menu));
    if (old.get() == item) return false;
    if (old) {
        element* sub = get_submenu(v, old);
        if (is_open(sub)) {
            if (delayed) v.start_timer(sub, SUBMENU_CLOSE_DELAY_MS, SUBMENU_CLOSE_TIMER, TIMER_INTERNAL);
            else v.close_popup(sub, true);
        }
        old->state_off(v, CURRENT);
    }
    if (item) {
        if (!(item->state & CURRENT)) {
            item->state_on(v, CURRENT);
            notify_current(v, menu, item, delayed);
            v.update_element(item);
        }
        element* sub = get_submenu(v, item);
        if (!delayed && sub && !is_open(sub)) open_submenu(v, item, sub);
    }
    return true;
}

void menu_ctl::reset_current(view& v, element* menu, bool delayed) {
    tool::handle<element> cur(behavior::get_current_item(v, menu));
    if (!cur) return;
    element* sub = get_submenu(v, cur);
    if (is_open(sub)) {
        if (delayed) v.start_timer(sub, SUBMENU_CLOSE_DELAY_MS, SUBMENU_CLOSE_TIMER, TIMER_INTERNAL);
        else v.close_popup(sub, false);
    }
    cur->state_off(v, CURRENT);
}

bool menu_ctl::move_current(view& v, element* menu, bool forward) {
    element* cur = behavior::get_current_item(v, menu);
    element* target = cur ? next_visible_item(v, menu, cur, forward) : nullptr;
    if (!target) target = next_visible_item(v, menu, nullptr, forward);
    if (!target) return false;
    tool::handle<element> hold(target);
    set_current(v, menu, target, true);
    focus_item_content(v, menu, target, true);
    return true;
}

void menu_ctl::focus_item_content(view& v, element* menu, element* item, bool flag) {
    if (!item || !flag || get_submenu(v, item)) return;
    if (element* f = find_first(&v, item, tool::wchars(u":focusable"), false, false)) v.set_focus(f, CAUSE_CODE, true);
}

// The submenu an Escape closed while the pointer rested on its item: resting
// there, or the pointer moves the closing itself brings, do not open it
// again; the pointer going to another item forgets it.
thread_local tool::weak_handle<element> escaped_submenu;

bool menu_ctl::on(view& v, element* el, event_mouse& e) {
    if (e.is_sinking()) return false;
    tool::handle<element> menu(el);
    auto item_under = [&] { return get_item(v, el, e.target.get()); };
    switch (e.event_code()) {
    case MOUSE_ENTER: v.stop_timer(el, SUBMENU_CLOSE_TIMER, TIMER_INTERNAL); return false;
    case MOUSE_LEAVE:
        reset_current(v, el, true);
        v.stop_timer(el, SUBMENU_OPEN_TIMER, TIMER_INTERNAL);
        return false;
    case MOUSE_MOVE: {
        tool::handle<element> item(item_under());
        if (!item) {
            escaped_submenu = nullptr;
            set_current(v, el, nullptr, true);
            v.stop_timer(el, SUBMENU_OPEN_TIMER, TIMER_INTERNAL);
            return true;
        }
        if (e.buttons == MAIN_BUTTON) {
            v.ensure_visible(item, false, SCROLL_IMMEDIATE);
            v.update_element(item);
        }
        set_current(v, el, item, true);
        element* sub = get_submenu(v, item);
        if (sub != escaped_submenu.ptr()) escaped_submenu = nullptr;
        if (sub && !is_open(sub) && !escaped_submenu.ptr())
            v.start_timer(el, SUBMENU_OPEN_DELAY_MS, SUBMENU_OPEN_TIMER, TIMER_INTERNAL);
        else v.stop_timer(el, SUBMENU_OPEN_TIMER, TIMER_INTERNAL);
        return true;
    }
    case MOUSE_UP: {
        if (e.buttons != MAIN_BUTTON) return true;
        tool::handle<element> item(item_under());
        tool::handle<element> cur(behavior::get_current_item(v, el));
        if (cur && item == cur) do_click(v, menu, cur, true);
        else set_current(v, el, nullptr, true);
        return true;
    }
    case MOUSE_DOWN:
    case MOUSE_DCLICK: {
        tool::handle<element> item(item_under());
        if (item && e.buttons == MAIN_BUTTON) set_current(v, el, item, true);
        return true;
    }
    case MOUSE_DRAG_LEAVE:
        if (e.dragging && is_open(el)) v.close_popup(el, false);
        return false;
    default: return false;
    }
}

bool menu_ctl::on_timer(view& v, element* el, uint64_t id, unsigned kind) {
    if (kind != TIMER_INTERNAL) return false;
    if (id == SUBMENU_OPEN_TIMER) {
        // A menu laid out in place opens submenus only by a click or a key.
        if (!is_open(el)) return false;
        element* cur = behavior::get_current_item(v, el);
        element* sub = cur ? get_submenu(v, cur) : nullptr;
        if (!sub || is_open(sub) || sub == escaped_submenu.ptr()) return false;
        show_submenu_popup(v, cur, sub, 25);
        return true;
    }
    if (id == SUBMENU_CLOSE_TIMER) {
        if (!is_open(el) || (el->state & HOVER)) return false;
        // The item that owns the submenu is current again: it stays.
        element* owner = v.popup_anchor(el);
        if (!owner) owner = el->parent_element();
        if (owner && (owner->state & CURRENT)) return true;
        v.close_popup_tree(el);
        return false;
    }
    return false;
}

// Offers the key to the open submenu that has the keyboard, or to a leaf
// current item itself. True when one of them handled it.
static bool forward_key(view& v, element* cur, event_key& e) {
    if (!cur) return false;
    if (element* sub = get_submenu(v, cur)) {
        if (!is_open(sub) || !(sub->state & FOCUSABLE)) return false;
        tool::handle<element> hold(sub);
        return sub->on(v, e);
    }
    tool::handle<element> hold(cur);
    return cur->on(v, e);
}

bool menu_ctl::on(view& v, element* el, event_key& e) {
    if (e.is_sinking() || (e.alts & MENU_BLOCKING_ALTS)) return false;
    tool::handle<element> menu(el);
    tool::handle<element> cur(behavior::get_current_item(v, el));
    if (forward_key(v, cur, e)) return true;
    if ((e.cmd & ~HANDLED) != 0) return false;
    switch (e.code) {
    case KEY_ESCAPE: {
        if (!is_open(el)) return false;
        // A submenu the pointer opened leaves the keys with this menu: the
        // deepest open one goes first, one level an Escape, as a submenu
        // opened by Right does.
        element* deepest = nullptr;
        for (element* in = el; (in = walk(in, nullptr, true, [](element* m) { return is_menu(m) && is_open(m); }, no_prune));)
            deepest = in;
        tool::handle<element> closing(deepest ? deepest : el);
        escaped_submenu = deepest;
        closing->state &= ~FOCUSABLE;
        v.close_popup(closing, !deepest);
        return true;
    }
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER: return do_click(v, menu, cur, false);
    case KEY_RIGHT: {
        element* sub = cur ? get_submenu(v, cur) : nullptr;
        if (!sub) return false;
        tool::handle<element> hold(sub);
        if (!is_open(sub)) open_submenu(v, cur, sub);
        sub->state |= FOCUSABLE;
        event_key down(e);
        down.code = KEY_DOWN_ARROW;
        return sub->on(v, down);
    }
    case KEY_LEFT: {
        element* sub = cur ? get_submenu(v, cur) : nullptr;
        if (!is_open(sub)) return false;
        sub->state &= ~FOCUSABLE;
        v.close_popup(sub, false);
        v.set_focus(el, CAUSE_BACKWARD, false);
        return true;
    }
    case KEY_DOWN_ARROW: return move_current(v, el, true);
    case KEY_UP_ARROW: return move_current(v, el, false);
    default: return false;
    }
}

bool menu_ctl::on(view& v, element* el, event_focus& e) {
    if (!is_open(el) || e.is_sinking() || (e.cmd & ~HANDLED) != FOCUS_OUT) return false;
    element* taker = e.related.get();
    if (taker && taker->belongs_to(v, el, true)) return false;
    tool::handle<element> menu(el);
    v.close_popup(el, false);
    v.stop_timer(el, SUBMENU_OPEN_TIMER, TIMER_INTERNAL);
    v.stop_timer(el, SUBMENU_CLOSE_TIMER, TIMER_INTERNAL);
    return false;
}

// What the menu tree was opened for: a submenu's anchor is its item in the
// menu above, so the walk goes up to the outermost popup's anchor. A command
// of a context menu's submenu thus reaches the editor, not the item.
static element* outermost_anchor(view& v, element* menu) {
    element* anchor = v.popup_anchor(menu);
    for (int depth = 0; anchor && depth < 64; ++depth) {
        element* above = anchor->parent_element();
        const bool item_of_menu = is_menu(above) && is_menu_item(v, anchor) && get_submenu(v, anchor) == menu;
        element* up = item_of_menu ? v.popup_anchor(above) : nullptr;
        if (!up) break;
        menu = above;
        anchor = up;
    }
    return anchor;
}

bool menu_ctl::do_click(view& v, tool::handle<element> menu, tool::handle<element> item, bool by_mouse) {
    if (!item || item->is_disabled()) return true;
    tool::handle<element> anchor(outermost_anchor(v, menu));
    if (element* sub = get_submenu(v, item)) {
        if (!is_open(sub)) open_submenu(v, item, sub);
        return true;
    }
    set_current(v, menu, nullptr, by_mouse);
    // The popups close before the item's command runs: a command that opens
    // a dialog (a nested loop) would otherwise find the menu still painted
    // over it until the command returns. The owner hears of it on a later turn
    // and takes the focus back: the owner of the whole chain, as a submenu's
    // own anchor is an item of a menu that is closing too.
    tool::handle<element> owner(is_open(menu) ? (anchor ? anchor.get() : menu->get_event_owner(&v)) : nullptr);
    close_after_click(v, menu, item);
    send_event(v, anchor, item, MENU_ITEM_CLICK, by_mouse ? 0 : 1);
    if (owner) post_event(v, menu, owner, MENU_CHAIN_CLOSED, 0);
    return true;
}

// Closes every open popup menu from the menu upward, stopping at the first
// open popup that is no menu (a drop-down list, say).
static void close_menu_chain(view& v, element* menu) {
    for (tool::handle<element> p(menu); p; p = p->parent_element()) {
        if (!is_open(p)) continue;
        if (!p->get_named_behavior(tool::chars("menu"))) return;
        v.close_popup_tree(p);
        v.stop_timer(p, SUBMENU_OPEN_TIMER, TIMER_INTERNAL);
        v.stop_timer(p, SUBMENU_CLOSE_TIMER, TIMER_INTERNAL);
    }
}

void menu_ctl::close_after_click(view& v, element* menu, element* item) {
    if (tool::handle<element> parent = item->parent_element()) v.close_popup_tree(parent);
    if (menu->parent_element()) close_menu_chain(v, menu);
}

// --- menu-bar

const char* menu_bar_ctl::behavior_name() const { return factory_name(_menu_bar_ctl_factory, "menu-bar"); }

bool menu_bar_ctl::focusable(const element* el) const { return !el->has_disabled_attr(); }

void menu_bar_ctl::show_submenu(view& v, element* bar, element* item, bool menu_only) {
    element* sub = item ? get_submenu(v, item) : nullptr;
    if (!sub || is_open(sub)) return;
    tool::handle<element> hold(sub);
    prepare_popup(v, sub);
    sub->state |= FOCUSABLE; // the bar hands it the keys
    v.show_popup(sub, item, POPUP_WINDOW, popup_placement(v, sub), pointi(0, 0), POPUP_MODE);
    setup_current_item(v, sub, menu_only);
}

void menu_bar_ctl::notify_current(view& v, element* bar, element* item, bool by_mouse) {
    post_event(v, bar, item, MENU_HIGHLIGHT, by_mouse ? 0 : 1);
}

bool menu_bar_ctl::set_current(view& v, element* bar, element* item, bool by_mouse, bool touch_submenus,
                               bool forced) {
    tool::handle<element> old(behavior::get_current_item(v, bar));
    if (old) {
        if (old->state & CURRENT) old->state_off(v, CURRENT);
        element* sub = get_submenu(v, old);
        if (is_open(sub) && touch_submenus && !forced) v.close_popup(sub, false);
    }
    if (!item) return true;
    if (!(item->state & CURRENT)) {
        item->state_on(v, CURRENT);
        notify_current(v, bar, item, by_mouse);
    }
    element* focus = v.focus_element.ptr();
    const bool focus_in_bar = focus && focus->belongs_to(v, bar, true);
    if (touch_submenus && (forced || focus_in_bar) && get_submenu(v, item)) {
        // Opened after the current event is over, so the press that made the
        // item current does not reach the submenu.
        tool::handle<ctl> self(this);
        tool::handle<element> b(bar), it(item);
        view* pv = &v;
        v.post(new tool::void_function_functor([self, pv, b, it, by_mouse] {
                   static_cast<menu_bar_ctl*>(self.get())->show_submenu(*pv, b, it, by_mouse);
               }),
               false);
    }
    return true;
}

bool menu_bar_ctl::move_current(view& v, element* bar, bool forward) {
    tool::handle<element> cur(behavior::get_current_item(v, bar));
    v.set_focus(bar, CAUSE_CODE, false);
    element* found = cur ? next_visible_item(v, bar, cur, forward) : nullptr;
    if (!found) found = next_visible_item(v, bar, nullptr, forward);
    set_current(v, bar, found, false, true, false);
    return found != nullptr;
}

bool menu_bar_ctl::click_item(view& v, element* bar, element* item, bool by_mouse) {
    if (item) post_event(v, bar, item, MENU_ITEM_CLICK, by_mouse ? 0 : 1);
    return true;
}

bool menu_bar_ctl::on(view& v, element* el, event_mouse& e) {
    if (e.is_sinking()) return false;
    const int code = e.event_code();
    if (code != MOUSE_FORCED_MOVE && (code < MOUSE_LEAVE || code > MOUSE_DCLICK)) return false;
    tool::handle<element> bar(el);
    tool::handle<element> item(get_item(v, el, e.target.get()));
    tool::handle<element> cur(behavior::get_current_item(v, el));
    switch (code) {
    case MOUSE_LEAVE:
        if (cur && !(cur->state & OWNS_POPUP)) set_current(v, el, nullptr, false, true, false);
        return false;
    case MOUSE_MOVE:
    case MOUSE_FORCED_MOVE:
        if (item.get() == keyboard_item) return false;
        keyboard_item = nullptr;
        if (cur && item && cur != item) set_current(v, el, item, true, true, code == MOUSE_FORCED_MOVE);
        else if (!item && cur && !(cur->state & OWNS_POPUP)) set_current(v, el, nullptr, false, true, false);
        return false;
    case MOUSE_UP:
        if (e.buttons != MAIN_BUTTON || !cur || cur != item) return false;
        if (!get_submenu(v, item)) click_item(v, el, item, true);
        return true;
    default: // down, double click
        // An item whose menu is shown takes no press; one whose menu was
        // just closed (Escape) may still be marked as owning it for a turn,
        // and a press then opens the menu again rather than doing nothing.
        if (item && e.buttons == MAIN_BUTTON && (!(item->state & OWNS_POPUP) || !is_open(get_submenu(v, item)))) {
            v.set_focus(el, CAUSE_MOUSE, false);
            set_current(v, el, item, true, true, false);
        }
        return true;
    }
}

bool menu_bar_ctl::on(view& v, element* el, event_key& e) {
    if (e.is_sinking() || (e.alts & MENU_BLOCKING_ALTS)) return false;
    tool::handle<element> bar(el);
    tool::handle<element> cur(behavior::get_current_item(v, el));
    if (forward_key(v, cur, e)) return true;
    if ((e.cmd & ~HANDLED) != 0) return false;
    switch (e.code) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
    case KEY_DOWN_ARROW:
        if (!keyboard_item) keyboard_item = cur;
        if (!cur) return false;
        if (!get_submenu(v, cur)) return click_item(v, el, cur, false);
        show_submenu(v, el, cur, false);
        return false;
    case KEY_RIGHT:
    case KEY_LEFT:
        if (!keyboard_item) keyboard_item = cur;
        return move_current(v, el, e.code == KEY_RIGHT);
    default: return false;
    }
}

bool menu_bar_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.is_sinking()) return false;
    element* t = e.target.get();
    switch (e.event_code()) {
    case DEFAULT_ACTION:
        if (!t || !t->belongs_to(v, el, false) || t->tag_id() != tag::LI || t->is_disabled()) return false;
        return click_item(v, el, t, false);
    case MENU_POPUP_DISMISSED: {
        // A menu of the bar closed by other means than a choice (a press on
        // the page or outside the window, Escape): its item stays highlighted
        // only under the pointer or while the keys walk the bar. The pointer
        // is asked where it is: the press that closed the menu may not have
        // moved the hover yet, and one outside the window never does.
        if (!t || t->parent_element() != el || !(t->state & CURRENT) || (t->state & OWNS_POPUP)) return false;
        if (keyboard_item) return false;
        const pointi p = v.cursor_pos();
        const recti box = t->border_box(v, element::TO_VIEW);
        if (p.x >= box.s.x && p.y >= box.s.y && p.x < box.e.x && p.y < box.e.y) return false;
        set_current(v, el, nullptr, false, false, false);
        return false;
    }
    case MENU_CHAIN_CLOSED: {
        // A choice in a submenu names the submenu's own item: the bar's item
        // is the one that holds it.
        while (t && t->parent_element() != el) t = t->parent_element();
        if (!t) return false;
        // The bar keeps the focus; its item stays highlighted only under the
        // pointer. A choice made with the mouse in the submenu leaves the
        // pointer off the bar, where no leave will come to clear it.
        element* hover = v.hover_element.ptr();
        const bool over_bar = hover && hover->belongs_to(v, el, true);
        set_current(v, el, over_bar || keyboard_item ? t : nullptr, false, false, false);
        v.set_focus(el, CAUSE_CODE, false);
        return true;
    }
    default: return false;
    }
}

// --- popup-menu

const char* popup_menu_ctl::behavior_name() const { return factory_name(_popup_menu_ctl_factory, "popup-menu"); }

tool::handle<element> popup_menu_ctl::get_popup(view& v, element* el) {
    if (popup) return popup;
    if (element* p = find_first(&v, el, tool::wchars(u"popup,menu"), false, false)) return p;
    tool::ustring selector;
    if (el->atts.get(attr("menu"), selector) && !selector.is_empty()) {
        if (element* d = el->doc()) return find_first(&v, d, selector.chars(), false, false);
        return nullptr;
    }
    event_behavior rq(el, el, MENU_POPUP_REQUEST, 0);
    if (v.send_behavior_event(rq) && rq.source() && rq.source() != el) popup = rq.source();
    return popup;
}

void popup_menu_ctl::prepare(view& v, element* el, element* p) { prepare_popup(v, p); }

void popup_menu_ctl::show_popup(view& v, element* el, bool menu_only) {
    tool::handle<element> p = get_popup(v, el);
    if (!p || is_open(p)) return;
    prepare(v, el, p);
    const tool::ustring align = get_attr(el, "align-popup");
    uint32_t placement = 2;
    if (align == tool::ustring(u"left")) placement = 23;
    else if (align == tool::ustring(u"right")) placement = 25;
    else if (align == tool::ustring(u"top")) placement = 8;
    v.show_popup(p, el, POPUP_WINDOW, placement, pointi(0, 0), POPUP_MODE);
    setup_current_item(v, p, menu_only);
    if (!menu_only) v.set_focus(p, CAUSE_CODE, true);
}

// The view tells "popupready" from the popup to its anchor and
// "popupdismissing" from the anchor to the popup: either end may be the popup.
static bool about(const event_behavior& e, const element* popup) {
    return popup && (e.target.get() == popup || e.source() == popup);
}

bool popup_menu_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.is_sinking()) return false;
    switch (e.event_code()) {
    case MENU_POPUP_READY:
        if (about(e, get_popup(v, el))) popup_ready = true;
        return false;
    case MENU_POPUP_DISMISSING:
        if (about(e, get_popup(v, el))) v.start_timer(el, SUBMENU_CLOSE_DELAY_MS, SUBMENU_CLOSE_TIMER, TIMER_INTERNAL);
        return false;
    case MENU_ITEM_CLICK: v.set_focus(el, CAUSE_CODE, false); return false;
    case BUTTON_CLICK: {
        if (e.target.get() != el) return false;
        tool::handle<element> p = get_popup(v, el);
        if (p && el->belongs_to(p, false)) return false;
        if (popup_ready) return true;
        popup = nullptr;
        show_popup(v, el, false);
        return true;
    }
    default: return false;
    }
}

bool popup_menu_ctl::on(view& v, element* el, event_focus& e) {
    if (e.is_sinking() || (e.cmd & ~HANDLED) != FOCUS_OUT) return false;
    tool::handle<element> p = get_popup(v, el);
    if (!is_open(p)) return false;
    element* taker = e.related.get();
    if (taker && taker->belongs_to(v, p, true)) return false;
    v.close_popup(p, false);
    v.stop_timer(p, SUBMENU_OPEN_TIMER, TIMER_INTERNAL);
    v.stop_timer(p, SUBMENU_CLOSE_TIMER, TIMER_INTERNAL);
    return false;
}

bool popup_menu_ctl::on_timer(view& v, element* el, uint64_t id, unsigned kind) {
    if (kind == TIMER_INTERNAL && id == SUBMENU_CLOSE_TIMER) popup_ready = false;
    return false;
}

bool popup_menu_ctl::on_method_call(view& v, element* el, method_params& p) {
    if (p.method_id != 0) return false;
    show_popup(v, el, false);
    return true;
}

element* popup_menu_ctl::get_current_item(view& v, element* el) {
    tool::handle<element> p = get_popup(v, el);
    if (!p) return nullptr;
    return walk(p, nullptr, true, [&](element* e) { return (e->state & CURRENT) && is_visible_menu_item(v, e); },
                no_prune);
}

// --- popup-selector

const char* popup_selector_ctl::behavior_name() const {
    return factory_name(_popup_selector_ctl_factory, "popup-selector");
}

element* popup_selector_ctl::get_caption(element* el) {
    element* first = el->first_element();
    return first && first->tag_id() == caption_tag() ? first : nullptr;
}

// The first enabled item, nested menus entered, whose "value" is the text.
static element* item_of_value(view& v, element* popup, const tool::ustring& value) {
    return walk(popup, nullptr, true,
                [&](element* e) { return is_menu_item(v, e) && e->atts.get(ATTR_VALUE) == value; }, no_prune);
}

bool popup_selector_ctl::attach(view& v, element* el) {
    if (!get_caption(el)) {
        el->insert(0, tool::handle<node>(new element(caption_tag())), nullptr);
        sync_caption(v, el);
    }
    return true;
}

void popup_selector_ctl::sync_caption(view& v, element* el) {
    tool::handle<element> p = get_popup(v, el);
    element* caption = get_caption(el);
    const tool::ustring value = el->atts.get(ATTR_VALUE);
    if (!p || !caption || value.is_empty()) return;
    if (element* item = item_of_value(v, p, value)) {
        caption->copy_content_from(&v, *item);
        v.add_to_update(el, CHANGE_MODEL);
    }
}

bool popup_selector_ctl::get_auto_width(view& v, element* el, int& out) {
    tool::handle<element> p = get_popup(v, el);
    element* caption = get_caption(el);
    if (!p || !caption) return false;
    out = std::max(max_content_width_when_shown(v, *p), caption->min_width(v, 0));
    return true;
}

bool popup_selector_ctl::set_value(view& v, element* el, const tool::value& val) {
    tool::handle<element> p = get_popup(v, el);
    element* caption = get_caption(el);
    if (!p || !caption) return false;
    const tool::ustring s = val.get(u"");
    element* item = item_of_value(v, p, s);
    if (!item) return false;
    el->atts.set(ATTR_VALUE, s.chars());
    caption->copy_content_from(&v, *item);
    v.add_to_update(el, CHANGE_MODEL);
    return true;
}

bool popup_selector_ctl::get_value(view& v, element* el, tool::value& out) {
    out = tool::value::from_string(el->atts.get(ATTR_VALUE));
    return true;
}

void popup_selector_ctl::prepare(view& v, element* el, element* p) {
    p->state |= element::STATE_SYNTHETIC;
    // The list of choices drops from the selector: as wide as it, or wider.
    widen_to_anchor(v, el, p);
    const tool::ustring value = el->atts.get(ATTR_VALUE);
    if (value.is_empty()) return;
    // The popup is not shown yet, so its items are not visible either: all
    // enabled items count.
    for (element* it = nullptr; (it = walk(p, it, true, [&](element* e) { return is_menu_item(v, e); }, no_prune));) {
        it->state &= ~CURRENT;
        if (it->atts.get(ATTR_VALUE) == value)
            it->state = (it->state | CURRENT | element::STATE_CHECKED) & ~element::STATE_UNCHECKED;
    }
}

void popup_selector_ctl::show_popup(view& v, element* el, bool menu_only) {
    popup_menu_ctl::show_popup(v, el, menu_only);
    tool::handle<element> p = get_popup(v, el);
    const tool::ustring value = el->atts.get(ATTR_VALUE);
    if (!is_open(p) || value.is_empty()) return;
    // The first item was made current on opening; the chosen one leads instead.
    if (element* item = item_of_value(v, p, value)) item->state_on(v, CURRENT);
}

bool popup_selector_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.is_sinking()) return popup_menu_ctl::on(v, el, e);
    switch (e.event_code()) {
    case MENU_POPUP_READY:
        if (tool::handle<element> p = get_popup(v, el))
            if (element* cur = find_first(&v, p, tool::wchars(u":current"), false, false))
                v.ensure_visible(cur, false, SCROLL_MANNER(1));
        return false;
    case MENU_ITEM_CLICK: {
        element* caption = get_caption(el);
        element* item = e.target.get();
        if (!e.source() || !caption || !item) return true;
        const tool::ustring value = item->atts.get(ATTR_VALUE);
        if (value.is_empty()) return true;
        el->atts.set(ATTR_VALUE, value.chars());
        caption->copy_content_from(&v, *item);
        v.add_to_update(caption, CHANGE_MODEL);
        post_event(v, el, el, BUTTON_STATE_CHANGED, e.reason());
        return true;
    }
    default: return popup_menu_ctl::on(v, el, e);
    }
}

// --- registration

tool::handle<menu_bar_ctl_factory> _menu_bar_ctl_factory;
tool::handle<menu_ctl_factory> _menu_ctl_factory;
tool::handle<popup_menu_ctl_factory> _popup_menu_ctl_factory;
tool::handle<popup_selector_ctl_factory> _popup_selector_ctl_factory;

void init_menu() {
    _menu_bar_ctl_factory = new menu_bar_ctl_factory();
    _menu_ctl_factory = new menu_ctl_factory();
    _popup_menu_ctl_factory = new popup_menu_ctl_factory();
    _popup_selector_ctl_factory = new popup_selector_ctl_factory();
    for (ctl_factory* f : std::initializer_list<ctl_factory*>{_menu_bar_ctl_factory.get(), _menu_ctl_factory.get(),
                                                              _popup_menu_ctl_factory.get(),
                                                              _popup_selector_ctl_factory.get()})
        ctl_factory::add(f);
}

} // namespace html::behavior
