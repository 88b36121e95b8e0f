#pragma once
// tool::ternary_tree<char>: a case-insensitive table of 8-bit names that gives
// every distinct name a small stable number, counted from 1. "Color" and
// "COLOR" get the same number; name_of answers the spelling seen first.
// Names are never removed and numbers never change.
// note: the tree does not lock; shared trees are used under a lock.
#include <cstdint>
#include "tool/array.h"
#include "tool/string.h"

namespace tool {

template <typename C> class ternary_tree;

template <> class ternary_tree<char> {
public:
    static constexpr uint16_t no_node = 0xFFFF;

    // A stored name is a chain of nodes along `eq`, one per lower-cased
    // character, ending in a node of character 0 whose `eq` holds the number.
    struct node {
        char ch = 0;
        uint16_t lo = no_node, eq = no_node, hi = no_node;
    };
    struct item {
        string name;
        uint64_t value = 0; // not used by the tree
    };

    // The name's number, inserting the name when it is new. The name ends at
    // the end of the slice or at its first zero byte. Answers 0, and stores
    // nothing, when the name does not fit: links are 16-bit, so a tree holds
    // fewer than 65535 nodes.
    unsigned find_or_insert(chars name);
    // The stored characters of a number; null for 0 or a number beyond the names.
    const char* name_of(unsigned number) const;

    int size() const { return names.size(); }

    array<node> nodes; // node 0 is the root
    array<item> names;
};

} // namespace tool
