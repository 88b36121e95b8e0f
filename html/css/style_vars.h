#pragma once
// html::style_vars: values by name symbol (gool::name), in insertion order.
// A computed style keeps two: the attributes its rules declare and the custom
// properties (variables) in effect; an element keeps its script-set variables
// in one. The hash is cached in the set (0: not computed).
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

    bool is_empty() const { return items.is_empty(); }
    int size() const { return items.size(); }
    void clear() {
        items.clear();
        hash_cache = 0;
        heir_hash_cache = 0;
        names_seen = 0;
    }

    tool::array<item> items; // changed through the operations above
    mutable unsigned hash_cache = 0;
    // The hash of the set an empty one becomes by merging this one (its
    // items in reverse): every element under a theme's variables inherits
    // the same set, which is then hashed once, not once per element.
    mutable unsigned heir_hash_cache = 0;

private:
    int index_of(unsigned name) const;
    unsigned heir_hash() const;

    // A filter of the names held: a clear bit answers "absent" without a
    // search, which keeps inheriting and setting many variables linear. It
    // covers the first `names_seen` items and is rebuilt when the count
    // differs.
    mutable uint64_t name_bits[4] = {};
    mutable int names_seen = 0;
    static uint64_t name_bit(unsigned name) { return uint64_t(1) << (name & 63); }
    static int name_word(unsigned name) { return int((name >> 6) & 3); }
    void note_name(unsigned name) {
        name_bits[name_word(name)] |= name_bit(name);
        names_seen = items.size();
    }
};

} // namespace html
