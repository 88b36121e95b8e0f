/*
 * Mirrors menu markup into desktop menu objects and turns native choices back into document
 * events. Attaching a behavior builds its menu from the element's children, nested menus being
 * linked through their own behavior, and a content change builds it again. Native items carry an
 * element's unique id and the view's native handle; a click or an enabled query goes through the
 * hooks to the view, which searches the tree from its menu-bar element. That element must
 * therefore be set before native items can find anything.
 */
#include "osx/sys_menu.h"
#include "gool/name.h"
#include "html/behaviors/menus.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "osx/view.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"
#include "tool/value_number.h"

namespace html::behavior {

namespace {

using desktop::menu_item;

unsigned splitter_tag() {
    static const unsigned t = tag::symbol(tool::chars("splitter"), true);
    return t;
}
unsigned accesskey_attr() {
    static const unsigned a = gool::name::symbol("accesskey");
    return a;
}

bool starts_with(tool::wchars s, const char16_t* prefix) { return s.starts_with(tool::wchars(prefix)); }

// The first child that is not white space or a comment: its text trimmed,
// or the same rule applied to it when it is an element.
tool::ustring title_of(const element* el) {
    // Follows first children downwards for at most 64 levels: an item holding a bold element that
    // holds the text "Open" is titled "Open". Anything else on the way gives an empty title.
    for (int depth = 0; el && depth < 64; ++depth) {
        const node* first = el->first_nonspace_node();
        if (!first) break;
        if (first->is_text()) return tool::ustring(tool::value_number::trim(first->chars()));
        if (!first->is_element()) break;
        el = static_cast<const element*>(first);
    }
    return {};
}

element* first_menu_child(const element* li) {
    // Direct children only; a menu wrapped in another element is not taken as the submenu.
    for (int i = 0, n = li->n_children(); i < n; ++i)
        if (element* c = li->child(i); c->tag_id() == tag::MENU) return c;
    return nullptr;
}

// The nested menu's sys-menu behavior, its style made current first so that
// the behavior is attached.
sys_menu_ctl* submenu_ctl(view& v, element* menu_el) {
    menu_el->get_style(v);
    return sys_menu_of(menu_el);
}

// The hooks of every item: the target is the view's native handle.
bool item_clicked(void* target, int64_t tag) {
    tool::handle<osx::view> v = osx::view::live(target);
    // No live view for the handle means the click is answered false and nothing is posted.
    return v && v->on_menu_item_click(tag);
}
bool item_enabled(void* target, int64_t tag) {
    tool::handle<osx::view> v = osx::view::live(target);
    return v && v->is_menu_item_enabled(tag);
}

} // namespace

menu_key crack_accesskey(tool::wchars text) {
    menu_key out;
    out.modifiers = menu_item::control;
    // One prefix character at most is consumed: "^KeyS" gives Control and "s", "_Digit3" gives
    // Shift and "3", while "^_KeyA" gives Control and the key name "_KeyA".
    if (!text.is_empty()) switch (text[0]) {
        case u'!': out.modifiers = 0; text.prune(1); break;
        case u'_': out.modifiers = menu_item::shift; text.prune(1); break;
        case u'^': out.modifiers = menu_item::control; text.prune(1); break;
        default: break;
        }
    if (starts_with(text, u"Key")) {
        text.prune(3);
        out.key = tool::ustring(text);
        out.key.to_lower();
    } else if (starts_with(text, u"Digit")) {
        text.prune(5);
        out.key = tool::ustring(text);
    } else
        out.key = tool::ustring(text);
    return out;
}

sys_menu_ctl* sys_menu_of(element* el) {
    // Walks the element's chain of behaviors; the cast also matches the menu bar, which derives
    // from sys_menu_ctl.
    for (ctl* b = el ? el->behavior.get() : nullptr; b; b = b->next.get())
        if (auto* m = dynamic_cast<sys_menu_ctl*>(b)) return m;
    return nullptr;
}

element* find_menu_item(view& v, element* menu_el, int64_t tag) {
    // Tag 0 stands for no item and ends the search at once.
    if (!menu_el || !tag) return nullptr;
    const int n = menu_el->n_children();
    for (int i = 0; i < n; ++i)
        if (element* c = menu_el->child(i); c->uid() == tag) return c;
    // Submenus are searched after all the direct children, so a match on this level needs no style
    // work on nested menus.
    for (int i = 0; i < n; ++i) {
        element* sub = first_menu_child(menu_el->child(i));
        if (!sub || !submenu_ctl(v, sub)) continue;
        if (element* found = find_menu_item(v, sub, tag)) return found;
    }
    return nullptr;
}

// ---- sys-menu

bool sys_menu_ctl::attach(view& v, element* el) {
    build(v, el);
    return true;
}

void sys_menu_ctl::detach(view&, element*) { menu = nullptr; }

void sys_menu_ctl::build(view& v, element* el) {
    // The menu object is emptied and reused, not replaced, because a parent item or the window may
    // already refer to it.
    if (menu) menu->clear();
    else {
        desktop::menu_owner owner{v.native_handle(), &item_clicked, &item_enabled};
        desktop::backend* b = desktop::current();
        // Without a back end a plain menu object still takes the items, so the code that fills it
        // needs no null check.
        menu = b ? b->create_menu(is_bar(), owner) : tool::handle<desktop::menu>(new desktop::menu(is_bar(), owner));
    }
    // Counts inserted items, not children: an item, a splitter, a separator and an item land at 0,
    // none, 1 and 2.
    int index = 0;
    for (int i = 0; i < el->n_children(); ++i) {
        element* c = el->child(i);
        if (c->tag_id() != splitter_tag()) append_menu_item(v, c, index);
    }
}

bool sys_menu_ctl::append_menu_item(view& v, element* child, int& index) {
    menu_item it;
    switch (child->tag_id()) {
    case tag::HR:
        // Separators count, so that what follows stays after them.
        it.separator = true;
        menu->insert(index++, it);
        return false;
    case tag::LI: break;
    default: return false;
    }
    // The item's states come from its attributes once its style is known.
    child->get_style(v);
    it.title = title_of(child);
    it.tag = child->uid();
    if (element* sub = first_menu_child(child)) {
        sys_menu_ctl* s = submenu_ctl(v, sub);
        // The nested menu must have been built already, and a menu is never made its own submenu.
        // When this fails, the child goes on as an ordinary item.
        if (s && s->menu && s != this) {
            // A submenu item is inserted with its title, tag and submenu alone; the key, enabled
            // state and check mark are read for plain items further down.
            it.submenu = s->menu;
            menu->insert(index++, it);
            return true;
        }
    }
    const menu_key k = crack_accesskey(child->atts.get(accesskey_attr()).chars());
    it.key = k.key;
    it.modifiers = k.modifiers;
    // A snapshot from build time; the enabled hook reads the element's state again when asked.
    it.enabled = !child->is_disabled();
    const tool::ustring type = child->atts.get(ATTR_TYPE);
    if (type == u"checkbox" || type == u"radio") {
        it.check = (child->state & element::STATE_CHECKED) ? menu_item::checked : menu_item::unchecked;
        it.radio = type == u"radio";
    }
    menu->insert(index++, it);
    return true;
}

bool sys_menu_ctl::on(view& v, element* el, event_behavior& e) {
    switch (e.event_code()) {
    case CONTENT_CHANGED:
        // The event is reported as handled in both phases, but the work is done outside the
        // sinking phase, so one event does not rebuild twice.
        if (!e.is_sinking()) build(v, el);
        return true;
    case DEFAULT_ACTION:
        if (!e.is_sinking()) v.post_behavior_event(event_behavior(el, el, MENU_ITEM_CLICK, 0), false);
        return true;
    default: return false;
    }
}

// ---- sys-menu-bar

bool sys_menu_bar_ctl::attach(view& v, element* el) {
    build(v, el);
    if (auto* ov = dynamic_cast<osx::view*>(&v)) ov->menu_bar_element = el;
    // Comes after build(), since it passes the menu made there to the window.
    show_in_window(v);
    return true;
}

void sys_menu_bar_ctl::detach(view& v, element* el) {
    // Clears the window's bar only while this element is still the view's menu bar, so a bar
    // attached later by another element stays. The window lets go before the base class drops the
    // menu.
    if (auto* ov = dynamic_cast<osx::view*>(&v); ov && ov->menu_bar_element.ptr() == el) {
        ov->menu_bar_element.reset();
        if (desktop::window* w = ov->native_window()) w->set_menu_bar(nullptr);
    }
    sys_menu_ctl::detach(v, el);
}

bool sys_menu_bar_ctl::on(view& v, element* el, event_behavior& e) {
    // The base class rebuilds first, so the window is then given the finished menu.
    const bool handled = sys_menu_ctl::on(v, el, e);
    // A rebuilt bar may hold new submenus whose keys the window must hear.
    if (handled && e.event_code() == CONTENT_CHANGED && !e.is_sinking()) show_in_window(v);
    return handled;
}

void sys_menu_bar_ctl::show_in_window(view& v) {
    auto* ov = dynamic_cast<osx::view*>(&v);
    if (desktop::window* w = ov ? ov->native_window() : nullptr) w->set_menu_bar(menu.get());
}

} // namespace html::behavior

namespace osx {

bool view::on_menu_item_click(int64_t tag) {
    tool::handle<html::element> bar = menu_bar_element.get();
    if (!bar || !html::behavior::sys_menu_of(bar.get())) return false;
    // Searched afresh by id and held by a handle while the event is posted; an element no longer
    // in the tree gives false.
    tool::handle<html::element> item(html::behavior::find_menu_item(*this, bar.get(), tag));
    if (!item) return false;
    post_behavior_event(html::event_behavior(item.get(), item.get(), html::behavior::MENU_ITEM_CLICK, 0), false);
    return true;
}

bool view::is_menu_item_enabled(int64_t tag) {
    tool::handle<html::element> bar = menu_bar_element.get();
    if (!bar || !html::behavior::sys_menu_of(bar.get())) return false;
    html::element* item = html::behavior::find_menu_item(*this, bar.get(), tag);
    return item && !item->is_disabled();
}

} // namespace osx
