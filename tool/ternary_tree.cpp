#include "tool/ternary_tree.h"

namespace tool {

namespace {
// Only ASCII letters fold, as the C library's tolower does in the C locale.
signed char fold(char c) { return static_cast<signed char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); }
} // namespace

unsigned ternary_tree<char>::find_or_insert(chars name) {
    size_t n = 0;
    while (n < name.length && name[n]) ++n;
    auto ch = [&](size_t i) -> signed char { return i < n ? fold(name[i]) : 0; };

    // Walk down; `from` and `via` name the link to follow when the walk falls off.
    unsigned at = nodes.is_empty() ? no_node : 0;
    int from = -1;
    uint16_t node::*via = nullptr;
    size_t i = 0;
    while (at < unsigned(nodes.size())) {
        node& nd = nodes[int(at)];
        signed char c = ch(i);
        signed char here = static_cast<signed char>(nd.ch);
        from = int(at);
        if (c < here) via = &node::lo;
        else if (c > here) via = &node::hi;
        else if (c == 0) return nd.eq;
        else {
            via = &node::eq;
            ++i;
        }
        at = nd.*via;
    }

    // One node for each remaining character and one for the terminating 0.
    size_t need = n - i + 1;
    size_t first = size_t(nodes.size());
    if (first + need > no_node || names.size() + 1 >= int(no_node)) return 0;
    if (from >= 0) nodes[from].*via = uint16_t(first);
    for (size_t k = i; k <= n; ++k) {
        node nd;
        nd.ch = char(ch(k));
        if (k < n) nd.eq = uint16_t(nodes.size() + 1);
        nodes.push(nd);
    }
    item it;
    it.name = name.sub(0, n);
    names.push(it);
    unsigned number = unsigned(names.size());
    nodes.last().eq = uint16_t(number);
    return number;
}

const char* ternary_tree<char>::name_of(unsigned number) const {
    if (number == 0 || number > unsigned(names.size())) return nullptr;
    return names[int(number - 1)].name.c_str();
}

} // namespace tool
