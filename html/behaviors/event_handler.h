#pragma once
// html::event_handler: the eight event entry points of behaviors and of the
// view's window-level hooks, each answering handled; the base handles none.
#include "html/dom/types.h"

namespace html {

class event_handler {
public:
    virtual ~event_handler() = default;
    virtual bool on(view& v, element* el, event_mouse& e) { return false; }
    virtual bool on(view& v, element* el, event_key& e) { return false; }
    virtual bool on(view& v, element* el, event_focus& e) { return false; }
    virtual bool on(view& v, element* el, event_command& e) { return false; }
    virtual bool on(view& v, element* el, event_scroll& e) { return false; }
    virtual bool on(view& v, element* el, event_behavior& e) { return false; }
    virtual bool on(view& v, element* el, event_exchange& e) { return false; }
    virtual bool on(view& v, element* el, event_gesture& e) { return false; }
};

} // namespace html
