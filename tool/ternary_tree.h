#pragma once
// tool::ternary_tree<char>: a table of 8-bit names that gives every distinct
// name a small stable number, counted from 1. By default it ignores ASCII
// case: "Color" and "COLOR" get the same number and name_of answers the
// spelling seen first; a tree made with letter_case::exact tells them apart.
// Names are never removed and numbers never change.
// note: the tree does not lock; shared trees are used under a lock.
#include <cstdint>
#include "tool/array.h"
#include "tool/string.h"

namespace tool {

template <typename C> class ternary_tree;

template <> class ternary_tree<char> {
public:
    static constexpr uint32_t no_node = 0xFFFFFFFF;
    static constexpr uint32_t most_nodes = 0x7FFFFFFE; // node indexes are int

    // A stored name is a chain of nodes along `eq`, one per lower-cased
    // character, ending in a node of character 0 whose `eq` holds the number.
    struct node {
        char ch = 0;
        uint32_t lo = no_node, eq = no_node, hi = no_node;
    };
    struct item {
        string name;
        uint64_t value = 0; // not used by the tree
    };
    enum class letter_case { fold, exact };

    // A tree holds at most `max_nodes` nodes (links are 32-bit): a name
    // takes one per character that it does not share with a stored name,
    // plus one.
    explicit ternary_tree(letter_case c = letter_case::fold, uint32_t max_nodes = most_nodes)
        : fold_case(c == letter_case::fold), max_nodes(max_nodes < most_nodes ? max_nodes : most_nodes) {}

    // The name's number, inserting the name when it is new. The name ends at
    // the end of the slice or at its first zero byte. Answers 0, and stores
    // nothing, when the name does not fit in `max_nodes`.
    unsigned find_or_insert(chars name);
    // The name's number, or 0 when it is not in the tree; never allocates.
    unsigned find(chars name) const;
    // The stored characters of a number; null for 0 or a number beyond the names.
    const char* name_of(unsigned number) const;

    int size() const { return names.size(); }

    array<node> nodes; // node 0 is the root
    array<item> names;

private:
    // Where a walk for a name ended: the number when found, else the node
    // and link at which the name fell off the tree, and the characters used.
    struct walk_end {
        unsigned number = 0;
        int from = -1;
        uint32_t node::*via = nullptr;
        size_t used = 0;
    };
    walk_end walk(chars name, size_t n) const;
    signed char key(char c) const;
    bool fold_case;
    uint32_t max_nodes;
};

} // namespace tool
