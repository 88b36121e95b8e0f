#pragma once
// html::style_vars: values by name symbol (gool::name), in insertion order.
// A computed style keeps two: the attributes its rules declare and the custom
// properties (variables) in effect; an element keeps its script-set variables
// in one. The hash is cached in the set (0: not computed).
//
// The items live in a counted block that copies and heirs share: every
// element under a theme's variables inherits the same set, which is then
// neither copied nor freed once per element. A change copies a shared block
// first.
#include "tool/array.h"
#include "tool/value.h"

namespace html {

class style_vars {
public:
    struct item {
        unsigned name = 0;
        tool::value val;
    };

    // Copies the value of `name` out; false when absent.
    bool get(unsigned name, tool::value& out) const;
    // An existing item keeps its place and takes the value; a new name is
    // appended. False (and nothing changes) when an equal value is stored.
    bool set(unsigned name, const tool::value& v);
    // Takes the other set's items from its last to its first: a present name
    // is overwritten, an absent one appended.
    void merge(const style_vars& from);

    // Different hash caches (both computed), counts, names or values, in
    // order from the first item.
    static bool differs(const style_vars& a, const style_vars& b);
    // Set equality: differing computed hashes, else the same count and the
    // same items compared from the last.
    bool operator==(const style_vars& o) const;
    // Cached; 0 for an empty set.
    unsigned hash() const;

    bool is_empty() const { return !b; }
    int size() const;
    tool::slice<item> items() const;
    // Room for `n` items in the block the next change makes.
    void reserve(int n) { spare = n; }
    void clear();

    style_vars() = default;
    style_vars(const style_vars& o);
    style_vars(style_vars&& o) noexcept : hash_cache(o.hash_cache), b(o.b), spare(o.spare) { o.b = nullptr; }
    style_vars& operator=(const style_vars& o);
    style_vars& operator=(style_vars&& o) noexcept;
    ~style_vars() { clear(); }

    mutable unsigned hash_cache = 0;

private:
    struct block;
    block* b = nullptr; // null when empty, else never empty
    int spare = 0;
    // Makes the block this set's own, with room for `extra` more items.
    void own(int extra);
};

} // namespace html
