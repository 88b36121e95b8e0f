#pragma once
// Interning pools: equal contents share one stored instance, named by an index.
//   tool::pool<T, TRAITS>   strings or values under the pool's own mutex; an
//                           index stays valid for the pool's life.
//   tool::handle_pool<T>    counted objects, one thread at a time; every 101st
//                           creation first drops the objects only the pool holds
//                           (indexes handed out before that are stale).
// Both keep a fixed number of buckets (no rehash) whose words hold the item's
// hash in the low 32 bits and its index in the high 32 bits.
#include <cstdint>
#include <type_traits>
#include "tool/array.h"
#include "tool/hash.h"
#include "tool/mutex.h"
#include "tool/resource.h"

namespace tool {

// The object's hash: its `hash()` member when it has one, else tool::hash.
template <typename K> unsigned object_hash(const K& k) {
    if constexpr (requires { k.hash(); }) return k.hash();
    else return hash(k);
}

// The item type's own hash and equality.
template <typename T> struct pool_traits {
    static unsigned hash(const T& v) { return object_hash(v); }
    static bool equal(const T& a, const T& b) { return a == b; }
};

// UTF-16 text compared and hashed through lower-case units.
struct ustring_ignore_case {
    static unsigned hash(const ustring& s);
    static bool equal(const ustring& a, const ustring& b);
};

namespace pool_detail {
inline uint64_t word(unsigned hash, int index) { return uint64_t(hash) | (uint64_t(uint32_t(index)) << 32); }
inline unsigned word_hash(uint64_t w) { return unsigned(w); }
inline int word_index(uint64_t w) { return int(uint32_t(w >> 32)); }
} // namespace pool_detail

template <typename T, typename TRAITS = pool_traits<T>> class pool {
public:
    explicit pool(unsigned bucket_count = 36)
        : nbuckets(bucket_count ? bucket_count : 1), buckets(new array<uint64_t>[nbuckets]) {}
    pool(const pool&) = delete;
    pool& operator=(const pool&) = delete;
    virtual ~pool() {
        {
            critical_section cs(guard);
            for (size_t b = 0; b < nbuckets; ++b) buckets[b].size(0);
            items.size(0);
        }
        delete[] buckets;
    }

    // Index of the stored item equal to the key; when absent, a copy of the key
    // is stored if `create` is set, else -1. note: takes no lock; callers from
    // outside hold `guard`.
    int get_index(const T& key, bool create) {
        unsigned h = TRAITS::hash(key);
        array<uint64_t>& bucket = buckets[h % nbuckets];
        for (uint64_t w : bucket)
            if (pool_detail::word_hash(w) == h && TRAITS::equal(items[pool_detail::word_index(w)], key))
                return pool_detail::word_index(w);
        if (!create) return -1;
        int index = items.size();
        items.push(key);
        bucket.push(pool_detail::word(h, index));
        return index;
    }

    // The stored item equal to the key, stored first when absent. Answers a
    // copy made under the lock (strings share the stored buffer), so no other
    // thread's insertion can move it under the caller.
    T intern(const T& key) {
        critical_section cs(guard);
        return items[get_index(key, true)];
    }
    // A copy of item i; the default item for an index outside the pool.
    T operator[](int i) const {
        critical_section cs(guard);
        return items[i];
    }
    int size() const {
        critical_section cs(guard);
        return items.size();
    }

    mutable mutex guard;

private:
    size_t nbuckets;
    array<uint64_t>* buckets;
    array<T> items;
};

// T is a counted object (tool::resource) constructible from the key type and
// comparable with it by ==.
template <typename T> class handle_pool {
public:
    static constexpr unsigned COLLECT_EVERY = 101;

    explicit handle_pool(unsigned bucket_count = 32)
        : nbuckets(bucket_count ? bucket_count : 1), buckets(new array<uint64_t>[nbuckets]) {}
    handle_pool(const handle_pool&) = delete;
    handle_pool& operator=(const handle_pool&) = delete;
    virtual ~handle_pool() {
        clear();
        delete[] buckets;
    }

    // Index of the stored object equal to the key; when absent and `create` is
    // set, a new T made from the key is stored (after collecting on every
    // 101st creation); else -1.
    template <typename K>
        requires(!std::is_pointer_v<K>)
    int intern(const K& key, bool create = true) {
        unsigned h = object_hash(key);
        if (int i = find(key, h); i >= 0 || !create) return i;
        if (++creations == COLLECT_EVERY) {
            creations = 0;
            collect();
        }
        int index = items.size();
        items.push(handle<T>(new T(key)));
        buckets[h % nbuckets].push(pool_detail::word(h, index));
        return index;
    }

    // The same for an object given by pointer.
    int intern(const T* key, bool create = true) { return intern<T>(*key, create); }

    // The stored handle; a null handle for an index outside the pool.
    const handle<T>& operator[](int i) const { return items[i]; }
    int size() const { return items.size(); }
    // Creations since the last collection.
    unsigned insertions() const { return creations; }

    // Drops the objects that only the pool holds and renumbers the rest in
    // their old order.
    void collect() {
        bool any = false;
        for (const handle<T>& h : items) any = any || h->get_ref_count() == 1;
        if (!any) return;
        for (size_t b = 0; b < nbuckets; ++b) buckets[b].size(0);
        array<handle<T>> old;
        old.take(items);
        for (handle<T>& h : old) {
            if (h->get_ref_count() == 1) continue;
            unsigned hash = object_hash(*h.get());
            buckets[hash % nbuckets].push(pool_detail::word(hash, items.size()));
            items.push(std::move(h));
        }
    }

    void clear() {
        for (size_t b = 0; b < nbuckets; ++b) buckets[b].clear();
        items.clear();
    }

private:
    template <typename K> int find(const K& key, unsigned h) const {
        for (uint64_t w : buckets[h % nbuckets])
            if (pool_detail::word_hash(w) == h && *items[pool_detail::word_index(w)] == key)
                return pool_detail::word_index(w);
        return -1;
    }

    size_t nbuckets;
    array<uint64_t>* buckets;
    array<handle<T>> items;
    unsigned creations = 0;
};

} // namespace tool
