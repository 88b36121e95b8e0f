#pragma once
// How html code hands an event to the script listeners of an element without
// running the element's own handling: the script-enabled view installs the
// hook; a view without script has none and the event is not handled.
#include "html/dom/types.h"
#include "tool/resource.h"

namespace html {

class event;

using element_event_hook = bool (*)(view& v, tool::handle<element> el, event& e);
extern element_event_hook script_element_event_hook;

// True when a script listener handled the event.
bool handle_element_event(view& v, tool::handle<element> el, event& e);

} // namespace html
