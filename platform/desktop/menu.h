#pragma once
// desktop::menu: a native menu or menu bar built from a list of items. The
// base class is the model itself (what the headless back end keeps and tests
// read and activate); the GTK back end's menu mirrors every change into a
// GtkMenu or GtkMenuBar.
//
// An item knows its element only by a tag (the element's unique id). Choosing
// an item and asking whether it may be chosen go through the owner's two hooks
// with the owner's target, so a menu may outlive what its items stand for: the
// owner looks the target and the tag up on every call.
#include <cstdint>
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace desktop {

class menu;

struct menu_item {
    enum check_t : uint8_t { no_check, unchecked, checked };
    // Engine modifier bits of the item's key.
    enum modifier : unsigned { control = 0x1, shift = 0x2, alt = 0x4 };

    tool::ustring title;
    tool::ustring key; // a key name ("q", "1", "F5"); empty: no key
    unsigned modifiers = 0;
    bool enabled = true;
    check_t check = no_check;
    bool radio = false; // a checked item shows a radio mark
    bool separator = false;
    int64_t tag = 0;
    tool::handle<menu> submenu; // shown under the item; the item has no action then
};

// Who hears of a menu's items: click and validate get the target and the
// item's tag; validate answers whether the item may be chosen.
struct menu_owner {
    using hook = bool (*)(void* target, int64_t tag);
    void* target = nullptr;
    hook click = nullptr;
    hook validate = nullptr;
};

class menu : public tool::resource {
public:
    menu(bool bar, const menu_owner& owner) : bar(bar), owner(owner) {}

    bool is_bar() const { return bar; }
    int count() const { return items.size(); }
    const menu_item& item(int i) const { return items[i]; }

    // Removes every item.
    virtual void clear() { items.clear(); }
    // Inserts the item at `index`, clamped to [0, count].
    virtual void insert(int index, const menu_item& item);
    void append(const menu_item& item) { insert(count(), item); }

    // The menu is about to show: every item with an action asks the owner
    // whether it may be chosen and is enabled accordingly.
    virtual void validate();
    // The user chose the item at `index`: false for a separator, a submenu,
    // a disabled item or an index out of range; else the owner's answer.
    bool activate(int index);
    // The owner's answer for one tag (false without a validate hook).
    bool may_choose(int64_t tag) const { return owner.validate && owner.validate(owner.target, tag); }
    bool choose(int64_t tag) const { return owner.click && owner.click(owner.target, tag); }

protected:
    static int clamp(int index, int n) { return index < 0 ? 0 : index > n ? n : index; }
    // An item's enabled state changed after validation.
    virtual void enabled_changed(int index) {}

    bool bar;
    menu_owner owner;
    tool::array<menu_item> items;
};

} // namespace desktop
