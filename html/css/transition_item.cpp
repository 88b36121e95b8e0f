/*
 * Gives transition records an equality and a matching hash. Both read the times through time_read,
 * so items that differ just in a reserved code against 0 compare equal and hash alike.
 */
#include "html/css/transition_item.h"
#include "tool/hash.h"

namespace html {

namespace {

// The reserved "not set" and "inherit" time codes read as 0.
int32_t time_read(int32_t t) { return uint32_t(t) >= 0xFFFFFFFEu ? 0 : t; }

} // namespace

// The default out-times of -1 are 0xFFFFFFFF as unsigned, so an item without out-times equals one
// whose out-times are 0.
bool transition_item::operator==(const transition_item& o) const {
    return property == o.property && ease_in == o.ease_in && ease_out == o.ease_out &&
           time_read(duration_in) == time_read(o.duration_in) &&
           time_read(delay_in) == time_read(o.delay_in) &&
           time_read(duration_out) == time_read(o.duration_out) &&
           time_read(delay_out) == time_read(o.delay_out);
}

unsigned transition_item::hash() const {
    unsigned h = tool::hash(property);
    h = tool::hash_combine(h, ease_in.hash());
    h = tool::hash_combine(h, ease_out.hash());
    for (int32_t t : {duration_in, delay_in, duration_out, delay_out})
        h = tool::hash_combine(h, tool::hash(time_read(t)));
    return h;
}

bool transition_item::has_easing() const {
    static const ease::function empty;
    return !(ease_in == empty) || !(ease_out == empty);
}

unsigned animated_effect::hash() const {
    unsigned h = transition_item::hash();
    // Mixes the type in, so effects with equal timing but different types spread out.
    h = h * 64 + type + h / 4;
    return h + 0x9E3779B9u;
}

} // namespace html
