/*
 * Supplies the shared parts of event objects: copying, naming, and the answers delivery code asks
 * of them. The numeric code in cmd drives nearly all of it, always read through event_code() so
 * that the flags do not disturb comparisons. Type names come from the event table by group, code
 * and reason, except for commands and custom events, which build theirs from their own name.
 */
#include "html/view/event.h"
#include "html/dom/element.h"
#include "html/view/event_table.h"
#include "html/view/event_target.h"
#include "html/view/view.h"

namespace html {

bool (*event::key_state)(unsigned) = nullptr;
int16_t event_key::keycodes[512];

event::event(element* t, int c) : cmd(c), target(t), alts(view::last_alts_keys_state) {}

// Written by hand, so a new field must be listed here or a copy gets its default; current and
// proxy are left out deliberately.
event::event(const event& e)
    : tool::resource(e), tool::weakable(e), cmd(e.cmd), target(e.target), data(e.data), alts(e.alts),
      is_cancelable(e.is_cancelable), ns(e.ns), confined_to(e.confined_to) {}

event::~event() = default;

// Called from derived destructors, because by the time event's own runs, a virtual clone() no
// longer reaches the derived kind.
void event::detach_proxy() {
    if (proxy) event_proxy::detach(proxy, this);
}

bool event::is_on_target(event_target* t) const {
    if (event_group() == HANDLE_MOUSE) return true;
    return t && target && t->target_element() == target.get();
}

tool::ustring event::event_type_name() const {
    const event_def* d = find_event_def(event_group(), uint32_t(event_code()), reason());
    return d ? tool::ustring(tool::wchars(d->name, size_t(d->length))) : tool::ustring();
}

tool::ustring event::event_full_name() const {
    tool::ustring r;
    if (is_sinking()) r += tool::ustring(u"~");
    r += event_type_name();
    if (ns.length()) {
        r += tool::ustring(u".");
        r += ns;
    }
    return r;
}

// The lowest set bit wins: buttons 6 gives 2. Wheel events get UNDEFINED_BUTTON because their
// buttons word holds deltas.
uint32_t event_mouse::get_button() const {
    switch (event_code()) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 15: case 0xFF:
        for (unsigned i = 0; i < 8; ++i)
            if (buttons & (1u << i)) return i + 1;
        return 0;
    default:
        return UNDEFINED_BUTTON;
    }
}

tool::ustring event_command::event_type_name() const {
    switch (event_code()) {
    case 1: return tool::ustring(u"exec:") + name;
    case 0: return tool::ustring(u"check:") + name;
    default: return tool::ustring();
    }
}

void event_exchange::set_result(const tool::value& v) {
    if (v.type() == tool::value::T_BOOL && !v.get_bool()) cmd |= DECLINED;
}

event_behavior::event_behavior(element* s, element* t, int c, uint64_t r)
    : event(t, c), src(s), reason_word(r) {}

event_behavior::event_behavior(tool::wchars text, element* t) : event(t, 0), reason_word(UNDEFINED_CODE) {
    subscription s;
    s.parse(text);
    cmd = int(defined_or_zero(s.code));
    name = s.name;
    ns = s.ns;
}

tool::ustring event_behavior::event_type_name() const {
    if (event_code() == CUSTOM) return name;
    return event::event_type_name();
}

// 255 means no override. Masking the low bit folds 0x1F onto 0x1E, so one comparison covers both
// load and error.
bool event_behavior::bubbles() const {
    if (bubbles_override != 255) return bubbles_override != 0;
    return (event_code() & ~1) != LOAD;
}

bool event_behavior::is_input_event() const {
    int c = event_code();
    return c == 2 || c == 4 || c == 6 || c == 13;
}

bool event_behavior::same_as(const event_behavior& e) const {
    return event_code() == e.event_code() && target == e.target && src == e.src && reason_word == e.reason_word &&
           data == e.data && name == e.name && (flags16 & 0xFF) == (e.flags16 & 0xFF);
}

} // namespace html
