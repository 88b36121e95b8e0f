#pragma once
// The records of CSS transitions and effects that computed styles hold:
//   html::ease              an easing record: function, data word, parameters
//   html::transition_item   how one property animates in and out
//   html::animated_effect   an element's pooled transition effect
// todo: the easing functions, parsing and the effect pool come with the
// transitions and animation issues; styles compare and hash these records.
#include <cstdint>
#include "tool/resource.h"

namespace html {

struct ease {
    using function = float (*)(float t, const ease& e);

    function fn = nullptr; // null: no easing
    uint64_t data = 0;
    float params[4] = {};

    bool is_defined() const { return fn != nullptr; }
    // Same function and data, equal parameters (a NaN is never equal).
    bool operator==(const ease& o) const;
    unsigned hash() const;
};

struct transition_item {
    uint32_t property = 0;
    ease ease_in;
    int32_t duration_in = 0; // milliseconds
    int32_t delay_in = 0;
    ease ease_out;
    int32_t duration_out = -1; // -1: not given
    int32_t delay_out = -1;

    // Durations and delays holding the reserved codes 0xFFFFFFFE and
    // 0xFFFFFFFF compare as 0.
    bool operator==(const transition_item& o) const;
    unsigned hash() const;
};

class animated_effect : public tool::resource, public transition_item {
public:
    animated_effect() = default;
    animated_effect(const animated_effect& e) : tool::resource(), transition_item(e), type(e.type) {}

    // Same type and equal items.
    bool is_identical(const animated_effect& o) const {
        return type == o.type && transition_item::operator==(o);
    }

    uint32_t type = 0; // the effect's transition style code
};

} // namespace html
