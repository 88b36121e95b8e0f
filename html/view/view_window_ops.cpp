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

void view::remove_tooltips() {
    for (int i = popup_windows.size(); i-- > 0;) {
        // Dismissing may close other popups too.
        if (i >= popup_windows.size() || !popup_windows[i]->is_tooltip_window()) continue;
        tool::handle<iwindow> w = popup_windows[i];
        popup_windows.remove(i);
        w->dismiss();
    }
}

} // namespace html
