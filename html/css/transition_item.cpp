#include "html/css/transition_item.h"
#include <cstring>
#include "tool/hash.h"

namespace html {

namespace {

// The reserved "not set" and "inherit" time codes read as 0.
int32_t time_read(int32_t t) { return uint32_t(t) >= 0xFFFFFFFEu ? 0 : t; }

unsigned float_bits(float f) {
    unsigned u;
    static_assert(sizeof u == sizeof f);
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

bool ease::operator==(const ease& o) const {
    if (fn != o.fn || data != o.data) return false;
    for (int i = 0; i < 4; ++i)
        if (!(params[i] == o.params[i])) return false;
    return true;
}

unsigned ease::hash() const {
    unsigned h = tool::hash(unsigned(reinterpret_cast<uintptr_t>(fn) >> 3));
    h = tool::hash_combine(h, tool::hash((unsigned long long)data));
    // +0 and -0 are equal, so they must hash alike.
    for (float p : params) h = tool::hash_combine(h, p == 0 ? 0 : float_bits(p));
    return h;
}

bool transition_item::operator==(const transition_item& o) const {
    return property == o.property && ease_in == o.ease_in && ease_out == o.ease_out &&
           time_read(duration_in) == time_read(o.duration_in) && time_read(delay_in) == time_read(o.delay_in) &&
           time_read(duration_out) == time_read(o.duration_out) && time_read(delay_out) == time_read(o.delay_out);
}

unsigned transition_item::hash() const {
    unsigned h = tool::hash(property);
    h = tool::hash_combine(h, ease_in.hash());
    h = tool::hash_combine(h, ease_out.hash());
    for (int32_t t : {duration_in, delay_in, duration_out, delay_out}) h = tool::hash_combine(h, tool::hash(time_read(t)));
    return h;
}

} // namespace html
