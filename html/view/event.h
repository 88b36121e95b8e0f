#pragma once
// Event objects, as far as the view's queues and idle passes use them: the base
// event and the behavior events that the view posts and sends. The other kinds,
// the virtual interface scripts see and the name table come with event delivery.
#include <cstdint>
#include "html/dom/types.h"
#include "tool/value.h"
#include "tool/weak.h"

namespace html {

// Codes of behavior events used by the view itself.
enum BEHAVIOR_EVENT_CODE : int {
    CONTENT_CHANGED = 0x15, // "contentchange"; the reason carries the change flags
    ANIMATION = 0xA0,       // reason 0 "animationend", 1 "animationstart", 2 "animationloop"
};

// The type-code word: the code in the low 12 bits, then flags.
enum EVENT_FLAGS : int {
    SINKING = 0x8000,
    HANDLED = 0x10000,
    DECLINED = 0x20000,
};

class event : public tool::resource, public tool::weakable {
public:
    event(element* target, int cmd);
    event(const event& e);
    ~event() override;

    virtual tool::handle<event> clone() const = 0;
    virtual bool is_posted() const { return false; }
    virtual unsigned event_group() const { return 0; }
    int event_code() const { return cmd & 0xFFF; }

    int cmd;
    tool::handle<element> target;
    tool::value data;
    uint32_t alts;
    uint8_t is_cancelable = 1;
    tool::ustring ns;
};

class event_behavior : public event {
public:
    event_behavior(element* source, element* target, int cmd, uint64_t reason);
    event_behavior(const event_behavior& e) = default;

    tool::handle<event> clone() const override { return new event_behavior(*this); }
    unsigned event_group() const override { return 0x100; }
    // Same code, target, reason, data, name and internal marker.
    bool same_as(const event_behavior& e) const;

    tool::handle<element> source;
    uint64_t reason;
    tool::ustring name;    // of a custom event (code 0xF0)
    uint16_t flags16 = 0;  // a non-zero low byte: meant for the target element alone
    int32_t bubbles_override = 255;
};

// A behavior event copied into the view's queue for later delivery.
class posted_event : public event_behavior {
public:
    explicit posted_event(const event_behavior& e) : event_behavior(e) {}
    tool::handle<event> clone() const override { return new posted_event(*this); }
    bool is_posted() const override { return true; }
};

} // namespace html
