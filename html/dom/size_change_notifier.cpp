/*
 * Tells the view once per burst that an element's client size changed: posting sets a flag on the
 * element, and the flag clears only when the posted functor finally runs.
 */
#include "html/dom/size_change_notifier.h"
#include "html/view/view.h"

namespace html {

void size_change_notifier::post(view& v, element& el) {
    if (el.flags & element::SIZE_NOTIFICATION) return;
    el.flags |= element::SIZE_NOTIFICATION;
    v.post(tool::handle<tool::functor>(new size_change_notifier(&v, &el)), false);
}

bool size_change_notifier::operator()() {
    iwindow* w = pview->get_iwindow_of(el);
    if (w && w->busy) return false;
    if (el->flags & element::LAYOUT_SET) pview->on_element_client_size_changed(el);
    el->flags &= ~element::SIZE_NOTIFICATION;
    return true;
}

} // namespace html
