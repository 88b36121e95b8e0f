#pragma once
// The records of CSS transitions and effects that computed styles hold:
//   html::transition_item   how one property animates in and out
//   html::animated_effect   an element's pooled transition effect
// The easing curves are html::ease's (html/paint/ease.h); reading transitions
// and effects from values is html/css/transitions.h.
#include <cstdint>
#include "html/paint/ease.h"
#include "tool/resource.h"

namespace html {

struct transition_item {
    uint32_t property = 0;
    ease::function ease_in;
    int32_t duration_in = 0; // milliseconds
    int32_t delay_in = 0;
    ease::function ease_out;
    int32_t duration_out = -1; // -1: not given
    int32_t delay_out = -1;

    // Durations and delays holding the reserved codes 0xFFFFFFFE and
    // 0xFFFFFFFF compare as 0.
    bool operator==(const transition_item& o) const;
    unsigned hash() const;
    // Either easing holds a curve, data or a parameter.
    bool has_easing() const;
};

class animated_effect : public tool::resource, public transition_item {
public:
    animated_effect() = default;
    animated_effect(const animated_effect& e)
        : tool::resource(), transition_item(e), type(e.type) {}

    // Same type and equal items.
    bool is_identical(const animated_effect& o) const {
        return type == o.type && transition_item::operator==(o);
    }
    // The effect pool's equality and hash: the item's, mixed with the type.
    bool operator==(const animated_effect& o) const { return is_identical(o); }
    unsigned hash() const;

    uint32_t type = 0; // the effect's EFFECT_TYPE code
};

} // namespace html
