#pragma once
// Menus made of document elements, shown in the view's popup windows:
// "menu" (one menu level: current item, submenus, the item click), "menu-bar"
// (a row of items whose submenus drop down), "popup-menu" (an element that
// opens a popup menu on its click) and "popup-selector" (a button choosing
// one value from its popup's items).
//
// The shared model is a set of free functions: which elements are items,
// where an item's submenu is, which item is current. All state lives in the
// elements (state bits current, popup, focusable; attribute "popup") and in
// the view's element timers; the behaviors keep almost none.
#include "html/behaviors/buttons.h"

namespace html::behavior {

// Behavior event codes of the menus.
enum MENU_EVENT : int {
    MENU_POPUP_REQUEST = 7,  // "popuprequest": who has the popup of this element?
    MENU_POPUP_READY = 8,    // "popupready"
    MENU_POPUP_DISMISSED = 9, // "popupdismissed", posted to the anchor
    MENU_HIGHLIGHT = 10,     // posted: an item became current
    MENU_ITEM_CLICK = 11,    // "click": an item was chosen
    MENU_POPUP_DISMISSING = 19, // "popupdismissing"
    MENU_CHAIN_CLOSED = 34,  // posted to the popup's owner after a choice closed the menus
    DEFAULT_ACTION = 146,    // access key, accessibility action, script click()
};

// Element timers (kind TIMER_INTERNAL) of the menus.
enum MENU_TIMER : uint64_t {
    SUBMENU_OPEN_TIMER = 1,  // on the menu: the mouse rested on an item with a submenu
    SUBMENU_CLOSE_TIMER = 2, // on a submenu: the mouse moved to another item
};
constexpr uint32_t SUBMENU_OPEN_DELAY_MS = 50;
constexpr uint32_t SUBMENU_CLOSE_DELAY_MS = 400;

// The role that makes any element a menu item: "menu-item".
extern const tool::ustring role_menu_item;

// A MENU element.
bool is_menu(const element* el);
// An enabled LI, an enabled OPTION whose parent is a MENU, or an enabled
// element whose "role" (attribute, else style variable) is "menu-item".
bool is_menu_item(view& v, element* el);
bool is_visible_menu_item(view& v, element* el);
// The first MENU below the item, at any depth; null when none.
element* get_submenu(view& v, element* item);
bool is_submenu(view& v, element* el);
// Readies the menu for showing: no item is current, and items carry an
// empty "popup" attribute exactly when they have a submenu (for the arrow).
void prepare_popup(view& v, element* menu);
// Whether el is a visible item of the menu itself (nested menus' items are not).
bool is_visible_menu_item_of(view& v, element* menu, element* el);
// el or its nearest ancestor that is a visible item of the menu; null when none.
element* get_item(view& v, element* menu, element* el);
element* get_current_item(view& v, element* menu);
// The initial current item: with menu_only (opened by the mouse) the menu
// element itself; else the first enabled item in document order, nested
// menus entered, falling back to the menu.
void setup_current_item(view& v, element* menu, bool menu_only);
// Gives a popup about to open under its anchor (a selector, a drop-down) at
// least the anchor's width.
void widen_to_anchor(view& v, element* anchor, element* popup);

class menu_ctl : public ctl {
public:
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 29; }
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override;
    bool focusable(const element* el) const override;
    element* get_reconciliation_target(element* el) override { return el; }

    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    // Posts MENU_HIGHLIGHT for the item (reason 1 when not delayed).
    virtual void notify_current(view& v, element* menu, element* item, bool delayed);
    // Chooses the item: opens its submenu, or sends "click" (11) and closes
    // the menu chain on the next turn. True.
    virtual bool do_click(view& v, tool::handle<element> menu, tool::handle<element> item, bool by_mouse);
    virtual uint32_t popup_placement(view& v, element* submenu) { return 25; }

    // The one way the current item changes; delayed (the mouse) leaves an
    // open submenu to its close timer and opens none. True when it changed.
    bool set_current(view& v, element* menu, element* item, bool delayed);
    void reset_current(view& v, element* menu, bool delayed);
    // The next (previous) visible item, wrapping; true when there was one.
    bool move_current(view& v, element* menu, bool forward);
    // An input inside a leaf item reached by the keyboard takes the focus.
    void focus_item_content(view& v, element* menu, element* item, bool flag);
    // The end of a choice, before its command runs: the popups close.
    static void close_after_click(view& v, element* menu, element* item);

protected:
    void open_submenu(view& v, element* item, element* submenu);
};

class menu_bar_ctl : public ctl {
public:
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 28; }
    bool focusable(const element* el) const override;
    element* get_reconciliation_target(element* el) override { return el; }

    virtual uint32_t popup_placement(view& v, element* submenu) { return 18; }
    // Opens the item's submenu below it; by the keyboard (menu_only false)
    // with its first item current.
    virtual void show_submenu(view& v, element* bar, element* item, bool menu_only);
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    bool on(view& v, element* el, event_mouse& e) override;

    // touch_submenus: close the old item's submenu and, when forced or the
    // focus is in the bar, open the new one on a later turn. True.
    bool set_current(view& v, element* bar, element* item, bool by_mouse, bool touch_submenus, bool forced);
    bool move_current(view& v, element* bar, bool forward);
    // Posts "click" (11) for the item. True.
    bool click_item(view& v, element* bar, element* item, bool by_mouse);
    void notify_current(view& v, element* bar, element* item, bool by_mouse);

    // The item current when keyboard navigation began: the mouse resting on
    // it does not take the highlight back. Not counted; compared only.
    element* keyboard_item = nullptr;
};

class popup_menu_ctl : public ctl {
public:
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 30; }
    bool on_timer(view& v, element* el, uint64_t id, unsigned kind) override;
    bool on_method_call(view& v, element* el, method_params& p) override;
    element* get_reconciliation_target(element* el) override { return el; }

    bool on(view& v, element* el, event_behavior& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    virtual void prepare(view& v, element* el, element* popup);
    // Opens the popup beside the element ("align-popup" left, right, top,
    // else below); with menu_only false its first item is current and it
    // takes the focus.
    virtual void show_popup(view& v, element* el, bool menu_only);
    // A descendant "popup" or "menu", else the element that the "menu"
    // attribute's selector names, else a "popuprequest" handler's answer.
    virtual tool::handle<element> get_popup(view& v, element* el);
    virtual element* get_current_item(view& v, element* el);

    // The popup has shown; until 400 ms after it began to dismiss, a click
    // on the element (the one that dismissed it) does not reopen it.
    bool popup_ready = false;
    tool::handle<element> popup; // supplied by a "popuprequest" handler
};

class popup_selector_ctl : public popup_menu_ctl {
public:
    using ctl::on;
    const char* behavior_name() const override;
    // A missing CAPTION is made and filled from the item of the value.
    bool attach(view& v, element* el) override;
    // As wide as the widest item of the popup.
    bool get_auto_width(view& v, element* el, int& out) override;
    bool focusable(const element*) const override { return true; }
    // The item whose "value" is the value's text becomes the caption; false
    // and nothing changed when no item has it.
    bool set_value(view& v, element* el, const tool::value& val) override;
    // The "value" attribute as its most specific value ("42" is 42).
    bool get_value(view& v, element* el, tool::value& out) override;

    bool on(view& v, element* el, event_behavior& e) override;
    void prepare(view& v, element* el, element* popup) override;
    // The item of the value, marked checked, is current when the popup opens.
    void show_popup(view& v, element* el, bool menu_only) override;

    static element* get_caption(element* el);
    void sync_caption(view& v, element* el);
};

OSTREL_CTL_FACTORY(menu_bar_ctl, menu_bar_ctl_factory, "menu-bar");
OSTREL_CTL_FACTORY(menu_ctl, menu_ctl_factory, "menu");
OSTREL_CTL_FACTORY(popup_menu_ctl, popup_menu_ctl_factory, "popup-menu");
OSTREL_CTL_FACTORY(popup_selector_ctl, popup_selector_ctl_factory, "popup-selector");

} // namespace html::behavior
