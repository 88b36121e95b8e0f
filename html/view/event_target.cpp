/*
 * Lets a script keep using an event object after the engine event has ended. A proxy made for a
 * live event holds it weakly while the event points back at the proxy; detach replaces that link
 * with a clone the proxy owns. Reads prefer the live event over the clone, and setters write to
 * whichever of the two exist.
 */
#include "html/view/event_target.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/event_table.h"

namespace html {

event_target::~event_target() = default;

tool::handle<event_proxy> event_proxy::for_live_event(event* e) {
    tool::handle<event_proxy> p(new event_proxy());
    p->live = e;
    e->proxy = p.get();
    // For a mouse event live is already null when the proxy is returned, so current() gives the
    // clone.
    if (e->event_group() == HANDLE_MOUSE) detach(p.get(), e);
    return p;
}

event_proxy::event_proxy(event* owned_event) : owned(owned_event) {}

event_proxy::~event_proxy() {
    // A later for_live_event may have put another proxy in e->proxy, so only a link to this one is
    // cleared.
    if (event* e = live.ptr())
        if (e->proxy == this) e->proxy = nullptr;
}

void event_proxy::detach(event_proxy* p, event* e) {
    // If live is not e, the copy already held stays as it is.
    if (p->live.ptr() == e) {
        p->owned = e->clone();
        p->owned->current = e->current; // the element whose handlers see the copy
        p->live = nullptr;
    }
    if (e->proxy == p) e->proxy = nullptr;
}

event* event_proxy::current() const {
    if (event* e = live.ptr()) return e;
    return owned.get();
}

namespace {

// Runs the write on the live event and on the owned copy.
template <typename F> void write_both(event_proxy& p, F&& f) {
    if (event* e = p.live.ptr()) f(*e);
    if (event* e = p.owned.get()) f(*e);
}

} // namespace

void event_proxy::set_flags(int bits) {
    write_both(*this, [bits](event& e) { e.cmd |= bits; });
}
void event_proxy::set_data(const tool::value& v) {
    write_both(*this, [&v](event& e) { e.set_data(v); });
    // A copy made from the old data must not be read after this write, so state and holder are
    // reset together.
    data_state = DATA_OWN;
    data_copy = nullptr;
}
void event_proxy::set_cancelable(bool on) {
    write_both(*this, [on](event& e) { e.set_cancelable(on); });
}
void event_proxy::set_bubbles(bool on) {
    write_both(*this, [on](event& e) { e.set_bubbles(on); });
}
void event_proxy::set_reason(uint32_t r) {
    write_both(*this, [r](event& e) { e.set_reason(r); });
}
void event_proxy::set_source(element* el) {
    write_both(*this, [el](event& e) { e.set_source(el); });
}
void event_proxy::set_key_code(uint32_t code) {
    write_both(*this, [code](event& e) { e.set_key_code(code); });
}
void event_proxy::set_button_state(uint32_t buttons) {
    write_both(*this, [buttons](event& e) {
        // The group test guards the cast; events of other groups stay unchanged.
        if (e.event_group() == HANDLE_MOUSE) static_cast<event_mouse&>(e).buttons = buttons;
    });
}

} // namespace html
