#pragma once
// Script listeners of an event receiver (an element, the script view's
// document-wide list, a script socket): an ordered list of subscriptions,
// new ones appended, delivered last to first. The script layer makes the
// records and delivers to them; this part only holds them.
//
// html::event_proxy: what a script Event object holds. It reaches the live
// engine event through a weak reference and keeps a copy of it once the event
// ends, so a script may keep the object after its handler returned.
#include <cstdint>
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/weak.h"

namespace tool {
class value;
}

namespace html {

class context;
class event;
class subscription;

class event_target {
public:
    virtual ~event_target();

    // The target's own script object (an engine object pointer); false when
    // it has none.
    virtual bool get_expando(context& ctx, void*& object) { return false; }
    // Told after a subscription for (group, code) was added.
    virtual void wants_event_handler(uint32_t group, uint32_t code) {}
    // The element this target is, or null.
    virtual element* target_element() { return nullptr; }

    tool::array<tool::handle<subscription>> subscriptions;
};

class event_proxy : public tool::resource {
public:
    // A proxy of a live event: it records itself as the event's script proxy;
    // a mouse event is copied at once (every Event object of a mouse event
    // owns its own snapshot).
    static tool::handle<event_proxy> for_live_event(event* e);
    // A proxy owning an event made by script.
    explicit event_proxy(event* owned_event);
    ~event_proxy() override;

    // The live event while it exists, else the owned copy; null when the
    // event ended without leaving this proxy a copy.
    event* current() const;
    // Writes go to the live event and to the owned copy alike.
    void set_flags(int bits);
    void set_data(const tool::value& v);
    void set_cancelable(bool on);
    void set_bubbles(bool on);
    void set_reason(uint32_t r);
    void set_source(element* el);
    void set_key_code(uint32_t code);
    void set_button_state(uint32_t buttons); // mouse events only

    // The event ends (or, for a mouse event, the proxy is made): the proxy
    // keeps a copy of it and the event forgets the proxy.
    static void detach(event_proxy* p, event* e);

    tool::weak_handle<event> live;
    tool::handle<event> owned;
    // The data as this proxy's script reads it when the script layer made a
    // copy of it (data of a realm of another trust): the copy's holder (null
    // for undefined), or refused (too much to copy). A new `data` drops it.
    enum : uint8_t { DATA_OWN, DATA_COPIED, DATA_REFUSED };
    uint8_t data_state = DATA_OWN;
    tool::handle<tool::resource> data_copy;

private:
    event_proxy() = default;
};

} // namespace html
