#pragma once
// html::ui_state: the 64-bit set of an element's UI state flags (hover,
// focus, checked, ...), and the state names that selectors, the element's
// state setter and calc() environments use for them. Bit 63 has no name: it
// is the root flag of selectors.
#include <cstdint>
#include "tool/string.h"

namespace html {

struct ui_state {
    uint64_t bits = 0;

    constexpr ui_state() = default;
    constexpr ui_state(uint64_t b) : bits(b) {}
    constexpr operator uint64_t() const { return bits; }
};

// The bit of a state name ("hover" gives 1 << 1; "read-only" and "readonly"
// both give 1 << 8). Names are compared exactly: "Hover", "hover " and "root"
// answer false and leave `out` as it was.
bool parse_state_flag(tool::chars name, uint64_t& out);
bool parse_state_flag(tool::chars name, ui_state& out);

} // namespace html
