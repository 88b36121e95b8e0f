#include "html/view/event.h"
#include "html/dom/element.h"
#include "html/view/view.h"

namespace html {

event::event(element* t, int c) : cmd(c), target(t), alts(view::last_alts_keys_state) {}

event::event(const event& e)
    : tool::resource(e), tool::weakable(e), cmd(e.cmd), target(e.target), data(e.data), alts(e.alts),
      is_cancelable(e.is_cancelable), ns(e.ns) {}

event::~event() = default;

event_behavior::event_behavior(element* src, element* t, int c, uint64_t r)
    : event(t, c), source(src), reason(r) {}

bool event_behavior::same_as(const event_behavior& e) const {
    return event_code() == e.event_code() && target == e.target && reason == e.reason && data == e.data &&
           name == e.name && (flags16 & 0xFF) == (e.flags16 & 0xFF);
}

} // namespace html
