#include "html/view/popup.h"
#include "html/dom/element.h"

namespace html {

popup::popup() { window_type = POPUP_WINDOW; }

popup::~popup() = default;

element* popup::root() const { return root_element.get(); }

void popup::root(element* el) { root_element = el; }

element* popup::anchor() const { return anchor_element.get(); }

void popup::anchor(element* el) { anchor_element = el; }

element* popup::pfocus() const { return saved_focus.ptr(); }

void popup::pfocus(element* el) { saved_focus = el; }

} // namespace html
