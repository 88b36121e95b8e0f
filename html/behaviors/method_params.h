#pragma once
// html::method_params: a method call offered to an element's behaviors. The
// first word names the method; each id has its own record that begins with
// it, and behaviors write their results into the record.
#include <cstdint>
#include "tool/value.h"

namespace html {

struct method_params {
    enum : uint32_t {
        CLICK_METHOD = 0,         // buttons perform a click
        SCRIPT_CALL_METHOD = 255, // a call by name (script_method_params)
    };
    explicit method_params(uint32_t id) : method_id(id) {}
    uint32_t method_id;
};

// A call by name from an expression or a script.
struct script_method_params : method_params {
    script_method_params() : method_params(SCRIPT_CALL_METHOD) {}
    const char* name = "";           // NUL-terminated
    unsigned argc = 0;
    const tool::value* argv = nullptr;
    tool::value result;               // undefined until a behavior answers
    uint8_t flags = 0;
};

} // namespace html
