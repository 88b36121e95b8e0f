#pragma once
// Native menus described in markup:
//   "sys-menu"      a `menu` element as a native menu (a GtkMenu)
//   "sys-menu-bar"  an element as the window's menu bar (a GtkMenuBar above
//                   the client area)
// Each `li` is an item, the first `menu` inside an `li` its submenu (with its
// own "sys-menu" behavior), an `hr` a separator; `splitter` is skipped. The
// `accesskey` attribute gives the item's key, the disabled and checked states
// its enabled and check marks. Choosing an item posts "click" (11) to its `li`
// through the view, so native menus are handled like the document's own.
//
// Items hold only their element's unique id: the element tree is searched on
// every click and validation (osx::view::on_menu_item_click and
// is_menu_item_enabled), so an element that went away finds nothing.
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_factory.h"
#include "platform/desktop/menu.h"

namespace html::behavior {

// An access key read as a menu key: a leading "!" gives no modifier, "_"
// Shift, "^" Control, anything else (and the empty text) Control with the
// whole text. Then "Key" and a letter gives the letter in lower case, "Digit"
// and a digit the digit; other text is the key name as it stands ("F5").
struct menu_key {
    tool::ustring key;
    unsigned modifiers = 0; // desktop::menu_item::modifier bits
};
menu_key crack_accesskey(tool::wchars text);

class sys_menu_ctl : public ctl {
public:
    const char* behavior_name() const override { return "sys-menu"; }
    int get_type() const override { return 29; }
    // Builds the menu from the element.
    bool attach(view& v, element* el) override;
    // Lets the menu go.
    void detach(view& v, element* el) override;
    using ctl::on;
    // "content-change" (21) rebuilds the menu; the access-key activation
    // (146) posts "click" (11) to the menu element. Both are handled.
    bool on(view& v, element* el, event_behavior& e) override;

    // Adds the item one child of the element stands for at `index`, which
    // grows past what was added; false when the child adds nothing.
    bool append_menu_item(view& v, element* child, int& index);
    // Empties the menu (made on first use) and fills it from the children.
    void build(view& v, element* el);

    tool::handle<desktop::menu> menu;

protected:
    virtual bool is_bar() const { return false; }
};

class sys_menu_bar_ctl : public sys_menu_ctl {
public:
    const char* behavior_name() const override { return "sys-menu-bar"; }
    int get_type() const override { return 28; }
    // Builds the bar, makes the element the view's menu-bar element and shows
    // the bar in the view's window.
    bool attach(view& v, element* el) override;
    // Takes the bar out of the window and forgets the menu-bar element.
    void detach(view& v, element* el) override;
    using sys_menu_ctl::on;
    bool on(view& v, element* el, event_behavior& e) override;

protected:
    bool is_bar() const override { return true; }
    void show_in_window(view& v);
};

// The element's "sys-menu" or "sys-menu-bar" behavior, or null.
sys_menu_ctl* sys_menu_of(element* el);
// The element whose unique id is `tag` among the children of the menu
// element, then depth first in the submenus that have their sys-menu
// behavior; null when none.
element* find_menu_item(view& v, element* menu_el, int64_t tag);

class sys_menu_ctl_factory : public ctl_factory {
public:
    sys_menu_ctl_factory() : ctl_factory("sys-menu") {}
    ctl* create(element*) override { return new sys_menu_ctl(); }
};
class sys_menu_bar_ctl_factory : public ctl_factory {
public:
    sys_menu_bar_ctl_factory() : ctl_factory("sys-menu-bar") {}
    ctl* create(element*) override { return new sys_menu_bar_ctl(); }
};

} // namespace html::behavior
