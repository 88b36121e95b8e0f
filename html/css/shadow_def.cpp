/*
 * Implements the comparison, hashing and sharing of shadow lists and transition definitions. A
 * shadow list is handled as its first node, and the functions follow next to the end of the chain.
 */
#include "html/css/shadow_def.h"
#include "tool/hash.h"

namespace html {

shadow_def::~shadow_def() {
    next = nullptr;
    spread.clear();
    blur.clear();
    y.clear();
    x.clear();
}

// The address of the static serves as the type's identity; its value is not used.
const void* shadow_def::type_id() const {
    static const char marker = 0;
    return &marker;
}

bool shadow_def::is_identical(const shadow_def* a, const shadow_def* b) {
    // Stops as soon as both sides reach the same node, so a shared tail is not compared again, or
    // when both chains end together.
    while (a != b) {
        if (!a || !b) return false;
        if (a->kind_read() != b->kind_read() || !(a->x == b->x) || !(a->y == b->y) || !(a->blur == b->blur) ||
            !(a->spread == b->spread) || a->color.word != b->color.word)
            return false;
        a = a->next.get();
        b = b->next.get();
    }
    return true;
}

bool shadow_def::is_compatible(const shadow_def* other) const {
    const shadow_def* a = this;
    const shadow_def* b = other;
    for (; a && b; a = a->next.get(), b = b->next.get())
        if (a->kind_read() != b->kind_read()) return false;
    return !a && !b;
}

// Mixes in the same fields that is_identical compares, with the kind through kind_read(), so kinds
// 255 and 0 hash alike. A field added to one must be added to the other.
unsigned shadow_def::hash() const {
    unsigned h = 0;
    for (const shadow_def* s = this; s; s = s->next.get()) {
        h = tool::hash_combine(h, tool::hash(s->kind_read()));
        for (const size_v* len : {&s->x, &s->y, &s->blur, &s->spread}) h = tool::hash_combine(h, len->hash());
        h = tool::hash_combine(h, tool::hash(unsigned(uint64_t(s->color.word))) +
                                      tool::hash(unsigned(uint64_t(s->color.word) >> 32)));
    }
    return h;
}

shadow_def* shadow_def::inherit_shadow() {
    // One reference of its own keeps it alive until exit.
    static tool::handle<shadow_def> shared = [] {
        tool::handle<shadow_def> s(new shadow_def());
        s->kind = 255;
        return s;
    }();
    return shared.get();
}

transition_def::~transition_def() {
    timing_function.clear();
    property.clear();
    duration.clear();
    delay.clear();
}

transition_def* transition_def::empty() {
    static tool::handle<transition_def> shared(new transition_def());
    return shared.get();
}

} // namespace html
