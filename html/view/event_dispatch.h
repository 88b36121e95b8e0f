#pragma once
// Delivery of events along the element path: sinking from the outermost
// ancestor to the target, then bubbling back out. The view's window hook and
// its own behaviors see every event before the sinking walk and after the
// bubbling one. Nothing stops early: a handled event still reaches every
// receiver, which sees the handled flag.
#include "html/dom/types.h"
#include "tool/resource.h"

namespace html {

class event;
class event_mouse;
class event_key;

// The element that may take input in place of `el`: el itself when nothing on
// its UI path is disabled (by state or by style), else the enabled element just above the outermost
// disabled ancestor; null when the top of the path is disabled or el is null.
element* get_enabled(view& v, element* el);
// The computed style sets the variable "-disabled" to anything but false
// (the boolean or the identifier).
bool is_disabled_by_style(const element* el);

// The element that gets the mouse in place of `el`: the nearest container on
// its UI path that scrolls by animation, else el; null for a disabled view.
element* get_non_scrolling_mouse_target(view& v, element* el);

// One delivery.
struct event_dispatch {
    explicit event_dispatch(view& v) : v(v) {}

    // Window hook, view behaviors, sinking, bubbling, view behaviors, window
    // hook. With require_enabled the target becomes get_enabled's answer
    // (none: false, nothing delivered). The walks visit only the elements
    // strictly below `stop` when one is given, else below the root the
    // event is confined to (event::confined_to), which also keeps it from
    // the window hook and the view's behaviors. Answers the handled flag.
    template <class E> bool send(element* target, E& e, bool require_enabled, element* stop = nullptr);
    // A live event-capture element gets a bubbling event first when the
    // target is outside it; handled there, the target never sees it.
    template <class E> bool route(element* target, E& e, bool require_enabled);
    // From the outermost ancestor below `stop` down to el / from el up to
    // `stop` (exclusive); a non-bubbling event visits el alone.
    template <class E> bool sink(element* el, element* stop, E& e);
    template <class E> bool bubble(element* el, element* stop, E& e);

    view& v;
    tool::handle<element> first; // the first element that handled the event
};

// The mouse walkers: every element of the path gets the event whatever
// `bubbles` answers, with `pos` converted into its own coordinates. Sinking
// runs from the outermost ancestor below `stop` down to el, bubbling from el
// up to `stop` (exclusive); both stop at an element of another view. `first`
// (when given) receives the first element that handled the event.
bool sink_mouse_event(view& v, element* el, element* stop, event_mouse& e, tool::handle<element>* first);
bool bubble_mouse_event(view& v, element* el, element* stop, event_mouse& e, tool::handle<element>* first);

// A key event to its target, confined to the event capture (route);
// answers handled.
bool propagate_key_event(view& v, event_key& e);

// The element that takes the focus in place of el: with a "for" selector its
// first match under the nearest ancestor matching the "at" selector (the
// document when "at" is empty); with an empty "for" and an "at", that
// ancestor; else el.
element* get_focus_target(view& v, element* el, bool visible_only);

// The parent in the document tree / the element that receives el's events
// (a popup's anchor, a recorded event owner, else the parent).
element* event_parent(element* el);
element* event_logical_parent(view& v, element* el);

} // namespace html
