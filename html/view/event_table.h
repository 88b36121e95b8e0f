#pragma once
// The event name table and subscriptions: names such as "click", "~keydown",
// "change.menu" or "exec:copy" parsed into (group, code, reason) and matched
// against events and against removal patterns.
#include <cstdint>
#include "tool/resource.h"
#include "tool/string.h"

namespace html {

class event;

// One row of the event table.
struct event_def {
    const char16_t* name;
    uint64_t length;
    uint32_t group;
    uint32_t code;
    int32_t reason; // -1: any reason
};

// The first row whose name equals `name` ignoring letter case, or null.
const event_def* get_event_def(tool::wchars name);
bool known_element_event_name(tool::wchars name);
// The first row of (group, code) whose reason fits; null when none does.
const event_def* find_event_def(uint32_t group, uint32_t code, uint32_t reason);

class subscription : public tool::resource {
public:
    // The options of one subscribe call: capture (sinking), once, passive.
    enum flags : uint32_t { FLAG_CAPTURE = 0x1, FLAG_ONCE = 0x100, FLAG_PASSIVE = 0x10000 };

    // Fills group, code, reason, name, ns, command_name and capture from an
    // event name: "~" or "^" first means capture; ".ns" alone gives a
    // subscription with only a namespace.
    void parse(tool::wchars text);
    // Whether this subscription receives the event.
    bool match(const event& e) const;
    // Whether the removal pattern covers this stored subscription.
    bool match(const subscription& pattern) const;

    uint32_t group = 0xFFFFFFFFu;
    uint32_t code = 0xFFFFFFFFu;
    int32_t reason = -1;
    tool::ustring name;         // custom event name (names not in the table)
    tool::ustring ns;           // namespace list, "a.b"
    tool::ustring selector;     // delegated handling; set by the script layer
    tool::ustring command_name; // of "exec:", "query:" or "check:"
    uint8_t capture = 0;
    uint8_t once = 0;
    uint8_t passive = 0;
    uint8_t marked = 0;
    tool::handle<tool::resource> owner;
};

// Every non-empty item of the tested list is an item of the allowed list;
// an empty allowed list admits nothing, an empty tested list everything else.
bool namespaces_match(tool::wchars tested, tool::wchars allowed);

} // namespace html
