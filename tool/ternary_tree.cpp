/*
 * Maps names to numbers counted from 1 through a ternary search tree held in an array, with links
 * as indexes. walk follows a name and either finds its number or records the link where the path
 * broke off; find_or_insert hangs the missing nodes on that link. Numbers index names, so name_of
 * needs no search.
 */
#include "tool/ternary_tree.h"
#include <climits>

namespace tool {

signed char ternary_tree<char>::key(char c) const {
    // Only ASCII letters fold, as the C library's tolower does in the C locale.
    if (fold_case && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return static_cast<signed char>(c);
}

namespace {
// Stops at the first zero, because key 0 marks the end of a name in the tree.
size_t name_length(chars name) {
    size_t n = 0;
    while (n < name.length && name[n]) ++n;
    return n;
}
} // namespace

ternary_tree<char>::walk_end ternary_tree<char>::walk(chars name, size_t n) const {
    walk_end w;
    unsigned at = nodes.is_empty() ? no_node : 0;
    while (at < unsigned(nodes.size())) {
        const node& nd = nodes[int(at)];
        signed char c = w.used < n ? key(name[w.used]) : 0;
        signed char here = static_cast<signed char>(nd.ch);
        w.from = int(at);
        if (c < here) w.via = &node::lo;
        else if (c > here) w.via = &node::hi;
        else if (c == 0) {
            // In a terminating node eq holds the name's number, not a node index.
            w.number = nd.eq;
            return w;
        } else {
            w.via = &node::eq;
            ++w.used;
        }
        at = nd.*w.via;
    }
    return w;
}

unsigned ternary_tree<char>::find(chars name) const { return walk(name, name_length(name)).number; }

unsigned ternary_tree<char>::find_or_insert(chars name) {
    size_t n = name_length(name);
    walk_end w = walk(name, n);
    if (w.number) return w.number;
    size_t i = w.used;
    auto ch = [&](size_t k) -> signed char { return k < n ? key(name[k]) : 0; };

    // One node for each remaining character and one for the terminating 0.
    size_t need = n - i + 1;
    // With "cat" stored in nodes 0 to 3, "car" shares two characters and needs two nodes: lo of
    // node 2 becomes 4, and node 5 holds number 2.
    size_t first = size_t(nodes.size());
    // Tested before anything changes, so a full tree stays intact and returns 0.
    if (first + need > max_nodes || names.size() >= INT_MAX - 1) return 0;
    if (w.from >= 0) nodes[w.from].*w.via = uint32_t(first);
    for (size_t k = i; k <= n; ++k) {
        node nd;
        nd.ch = char(ch(k));
        if (k < n) nd.eq = uint32_t(nodes.size() + 1);
        nodes.push(nd);
    }
    item it;
    it.name = name.sub(0, n);
    names.push(it);
    unsigned number = unsigned(names.size());
    nodes.last().eq = uint32_t(number);
    return number;
}

const char* ternary_tree<char>::name_of(unsigned number) const {
    if (number == 0 || number > unsigned(names.size())) return nullptr;
    return names[int(number - 1)].name.c_str();
}

} // namespace tool
