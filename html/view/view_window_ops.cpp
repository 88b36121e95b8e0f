// Small window operations every view shares.
#include "html/dom/document.h"
#include "html/view/iwindow.h"
#include "html/view/view.h"

namespace html {

bool view::forget_window(iwindow* w) {
    for (int i = popup_windows.size(); i-- > 0;)
        if (popup_windows[i].get() == w) {
            popup_windows.remove(i);
            return true;
        }
    return false;
}

void view::drop_tooltip() {
    tooltip_owner.reset();
    remove_tooltips();
}

void view::remove_tooltips() {
    for (int i = popup_windows.size(); i-- > 0;) {
        // Dismissing may close other popups too.
        if (i >= popup_windows.size() || !popup_windows[i]->is_tooltip_window()) continue;
        tool::handle<iwindow> w = popup_windows[i];
        // Closed as every popup is: its element leaves the popup state and
        // its anchor hears of it, so that the anchor no longer counts as
        // owning a popup and shows its tooltip again at its next rest.
        if (tool::handle<element> root = w->root()) {
            finish_popup(root, w);
            continue;
        }
        popup_windows.remove(i);
        w->dismiss();
    }
}

} // namespace html
