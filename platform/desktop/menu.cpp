/*
 * Keeps the items' enabled flags in step with the owner's answers and passes choices on to it.
 */
#include "platform/desktop/menu.h"

namespace desktop {

void menu::insert(int index, const menu_item& item) { items.insert(clamp(index, count()), item); }

void menu::validate() {
    for (int i = 0; i < count(); ++i) {
        menu_item& it = items[i];
        if (it.separator || it.submenu) continue;
        const bool on = may_choose(it.tag);
        if (on == it.enabled) continue;
        // Stored before the call, so an enabled_changed override reads the new state.
        it.enabled = on;
        enabled_changed(i);
    }
}

bool menu::activate(int index) {
    if (index < 0 || index >= count()) return false;
    const menu_item& it = items[index];
    // Relies on the flag from the last validate; the owner isn't asked again.
    if (it.separator || it.submenu || !it.enabled) return false;
    return choose(it.tag);
}

} // namespace desktop
