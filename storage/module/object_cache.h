#pragma once
// The script objects of one storage by object identifier, without holding
// them: the cache gives each record one script object (identity) while that
// object lives. One open-addressed table of slots, so that binding, finding
// and dropping an object allocates nothing of its own. Identifier 0 is never
// an object's and marks a free slot.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include "quickjs.h"

namespace storage_module {

struct cached {
    uint32_t oid = 0;
    JSValue obj = JS_UNDEFINED; // not counted
};

class object_cache {
public:
    object_cache() = default;
    ~object_cache() { ::free(slots); }
    object_cache(const object_cache&) = delete;
    object_cache& operator=(const object_cache&) = delete;

    // The slot of oid or null; valid until the next insert or erase.
    cached* find(uint32_t oid) {
        if (!used) return nullptr;
        for (size_t i = home(oid), d = 0;; i = (i + 1) & mask, ++d) {
            uint32_t o = slots[i].oid;
            if (o == oid) return &slots[i];
            if (o == 0 || distance(o, i) < d) return nullptr;
        }
    }
    // Adds oid, or gives it another object; false when out of memory.
    [[nodiscard]] bool insert(uint32_t oid, JSValue obj) {
        if (cached* c = find(oid)) {
            c->obj = obj;
            return true;
        }
        if ((used + 1) * 4 > capacity() * 3 && !resize(capacity() ? capacity() * 2 : 64)) return false;
        place(cached{oid, obj});
        ++used;
        return true;
    }
    // Removes a slot that find() answered.
    void erase(cached* c) {
        size_t i = size_t(c - slots);
        for (size_t j = (i + 1) & mask; slots[j].oid && distance(slots[j].oid, j) > 0; i = j, j = (j + 1) & mask)
            slots[i] = slots[j];
        slots[i] = cached{};
        --used;
        // The table follows what the script holds: after a commit let go of
        // many objects it shrinks (to half full), or keeps its size when
        // memory is short.
        if (capacity() > 64 && used * 8 < capacity()) (void)resize(std::max<size_t>(64, std::bit_ceil(used * 2)));
    }
    void clear() {
        ::free(slots);
        slots = nullptr;
        mask = 0;
        used = 0;
    }
    template <class F> void each(F f) {
        for (size_t i = 0; i < capacity(); ++i)
            if (slots[i].oid) f(slots[i]);
    }

private:
    size_t capacity() const { return slots ? mask + 1 : 0; }
    // Identifiers are handed out mostly in sequence: a run of them within one
    // table-sized block takes slots in the same order, so that objects met in
    // order are met in memory order, and never collide. The block number
    // flips low slot bits, so that identifiers a power of two apart (every
    // 1024th object) still spread over the table.
    size_t home(uint32_t oid) const { return (size_t(oid) ^ (size_t(oid) >> bits)) & mask; }
    size_t distance(uint32_t oid, size_t i) const { return (i - home(oid)) & mask; }
    // Robin Hood order: a slot goes to the entry farther from its home, so a
    // search stops at the first entry nearer to its own, and a removal
    // shifts back only the entries that sit away from theirs.
    void place(cached c) {
        for (size_t i = home(c.oid), d = 0;; i = (i + 1) & mask, ++d) {
            if (!slots[i].oid) {
                slots[i] = c;
                return;
            }
            size_t e = distance(slots[i].oid, i);
            if (e < d) {
                std::swap(c, slots[i]);
                d = e;
            }
        }
    }
    bool resize(size_t n) {
        size_t old_capacity = capacity();
        auto* fresh = static_cast<cached*>(calloc(n, sizeof(cached)));
        if (!fresh) return false;
        cached* old = slots;
        slots = fresh;
        mask = n - 1;
        bits = unsigned(__builtin_ctzll(n));
        for (size_t i = 0; i < old_capacity; ++i)
            if (old[i].oid) place(old[i]);
        ::free(old);
        return true;
    }

    cached* slots = nullptr;
    size_t mask = 0;
    unsigned bits = 0; // log2 of the capacity, at most 32
    size_t used = 0;
};

} // namespace storage_module
