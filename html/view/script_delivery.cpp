/*
 * Forwards an element's event through one global hook; while that is null, the event counts as
 * unhandled.
 */
#include "html/view/script_delivery.h"
#include "html/dom/element.h"

namespace html {

element_event_hook script_element_event_hook = nullptr;

bool handle_element_event(view& v, tool::handle<element> el, event& e) {
    return script_element_event_hook && script_element_event_hook(v, std::move(el), e);
}

} // namespace html
