#pragma once
// Script listeners of an event receiver (an element, the script view's
// document-wide list, a script socket): an ordered list of subscriptions,
// new ones appended, delivered last to first. The script layer makes the
// records and delivers to them (handle_event is defined there); this part
// only holds them.
#include <cstdint>
#include "html/dom/types.h"
#include "html/view/event_table.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace html {

class context;
class event;

class event_target {
public:
    virtual ~event_target() = default;

    // Delivers the event to the script side of this target: its
    // subscriptions, its "on" handler property, the "on" members of its
    // script classes. True when this call marked the event handled.
    bool handle_event(context& ctx, event& ev);

    tool::array<tool::handle<subscription>> subscriptions;
};

} // namespace html
