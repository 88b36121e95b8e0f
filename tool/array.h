#pragma once
// tool::array: the one dynamic array. One pointer to a counted block
// {count, length, capacity, items}, null until it first grows; the room
// beyond the length is not initialised. Copies copy the
// items (arrays are not copy-on-write); the block count only serves explicit
// sharing (`share`) by holders that read. Reading outside the array yields the
// item type's default item.
//
// Item kinds: trivially constructible items start as zero bytes, others are
// default-constructed; trivially copyable items move as bytes.
#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>
#include "tool/block_size.h"
#include "tool/heap_pages.h"
#include "tool/slice.h"

namespace tool {

template <typename T> class array {
public:
    array() = default;
    array(const array& a) { *this = a.items(); }
    array(array&& a) noexcept : b(a.b) { a.b = nullptr; }
    array(slice<T> s) { *this = s; }
    array(std::initializer_list<T> l) { push(l.begin(), l.size()); }
    ~array() { clear(); }

    array& operator=(const array& a) {
        if (this != &a) *this = a.items();
        return *this;
    }
    array& operator=(array&& a) noexcept {
        if (this != &a) take(a);
        return *this;
    }
    // The items become a copy of `s`, which may lie inside this array.
    array& operator=(slice<T> s) {
        if (b && s.start >= b->items() && s.start < b->items() + b->length) {
            // Move the run to the front first, then drop the tail.
            tool::move(b->items(), s.start, s.length);
            size((long long)s.length);
        } else {
            size((long long)s.length);
            target().copy(s);
        }
        return *this;
    }

    int size() const { return b ? int(b->length) : 0; }
    int length() const { return size(); }
    bool is_empty() const { return size() == 0; }
    size_t capacity() const { return b ? b->capacity : 0; }
    // Sets the length; a negative count means 0. New items get the item default.
    void size(long long n);

    T& operator[](int i) {
        if (b && i >= 0 && size_t(i) < b->length) return b->items()[i];
        return null_item();
    }
    const T& operator[](int i) const {
        if (b && i >= 0 && size_t(i) < b->length) return b->items()[i];
        return const_null_item();
    }
    T& last() { return (*this)[size() - 1]; }
    const T& last() const { return (*this)[size() - 1]; }

    T* head() { return b ? b->items() : nullptr; }
    const T* head() const { return b ? b->items() : nullptr; }
    T* begin() { return head(); }
    T* end() { return head() + size(); }
    const T* begin() const { return head(); }
    const T* end() const { return head() + size(); }

    slice<T> items() const { return slice<T>(head(), size_t(size())); }
    operator slice<T>() const { return items(); }
    tslice<T> target() { return tslice<T>(head(), size_t(size())); }
    // Items from `from` up to `to`, both clamped to the array.
    slice<T> sub(int from, int to) const {
        int n = size();
        from = from < 0 ? 0 : from > n ? n : from;
        to = to < from ? from : to > n ? n : to;
        return b ? slice<T>(b->items() + from, size_t(to - from)) : slice<T>();
    }

    void push(const T& item) {
        if (aliases(&item)) { T copy(item); push_move(copy); return; }
        int n = size();
        size(n + 1);
        b->items()[n] = item;
    }
    void push(T&& item) { push_move(item); }
    void push(const T* p, size_t n) { push(slice<T>(p, n)); }
    void push(slice<T> s) {
        if (s.length == 0) return;
        if (aliases(s.start)) { array copy(s); push(copy.items()); return; }
        int n = size();
        size(n + (long long)s.length);
        target().copy(size_t(n), s);
    }
    // Inserts before item i (i < 1 means 0), or appends when i is at or past the end.
    // Answers the index the item now has.
    int insert(int i, const T& item) {
        if (aliases(&item)) { T copy(item); return insert(i, copy); }
        int n = size();
        if (i < 0) i = 0;
        if (!b || i >= n) {
            push(item);
            return size() - 1;
        }
        size(n + 1);
        T* p = b->items();
        shift_up(p + i, size_t(n - i));
        p[i] = item;
        return i;
    }
    // Removes item i and answers it; an index outside the array changes nothing.
    T remove(int i) {
        int n = size();
        if (i < 0 || i >= n) return T();
        T* p = b->items();
        T r(std::move(p[i]));
        if (i < n - 1) shift_down(p + i, size_t(n - 1 - i));
        size(n - 1);
        return r;
    }
    int index_of(const T& item) const {
        const T* p = head();
        for (int i = 0, n = size(); i < n; ++i)
            if (p[i] == item) return i;
        return -1;
    }
    // Makes room for n items without creating any.
    void reserve(size_t n) {
        if (n > capacity()) grow(n);
    }
    // Makes room for exactly n items, no growth margin, when it has less:
    // for arrays whose final size is known before they are filled.
    void reserve_exact(size_t n) {
        if (n <= capacity()) return;
        block_size(block::items_offset, n, sizeof(T)); // throws when it cannot be held
        reallocate(n);
    }
    // Gives back the room beyond the items (growth keeps some): the block
    // then holds exactly the items, and an empty array none. For arrays that
    // are kept long and rarely grow again.
    void compact() {
        if (!b || b->capacity == b->length) return;
        if (b->length == 0) clear();
        else reallocate(b->length);
    }

    // Adopts the other's block and leaves it null.
    void take(array& a) {
        if (&a == this) return;
        clear();
        b = a.b;
        a.b = nullptr;
    }
    // Holds the other's block too (no copy); the holders only read while sharing.
    void share(const array& a) {
        if (a.b == b) return;
        clear();
        b = a.b;
        if (b) b->count.fetch_add(1, std::memory_order_relaxed);
    }
    void clear() {
        if (b) release(b);
        b = nullptr;
    }
    long long use_count() const { return b ? b->count.load() : 0; }

    friend bool operator==(const array& x, const array& y) { return x.items() == y.items(); }

    // The shared default item, reset before every out-of-range hand-out so that
    // a value written through it never reaches a later reader.
    static T& null_item() {
        static T item{};
        item = T();
        return item;
    }
    static const T& const_null_item() {
        static const T item{};
        return item;
    }

private:
    struct block {
        std::atomic<long long> count;
        size_t length;
        size_t capacity;
        static constexpr size_t items_offset =
            (sizeof(std::atomic<long long>) + 2 * sizeof(size_t) + alignof(T) - 1) / alignof(T) * alignof(T);
        T* items() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + items_offset); }
    };
    static constexpr bool zero_default = std::is_trivially_default_constructible_v<T>;

    void grow(size_t n);
    // Moves the items into a new block of exactly `cap` items (cap >= size()).
    void reallocate(size_t cap);
    bool aliases(const T* p) const { return b && p >= b->items() && p < b->items() + b->capacity; }
    void push_move(T& item) {
        int n = size();
        size(n + 1);
        b->items()[n] = std::move(item);
    }
    // The n items from p move one place up (down, from p + 1). Moves, not
    // copies: shifting counted handles must not touch every item's count.
    static void shift_up(T* p, size_t n) {
        if constexpr (is_plain<T>)
            tool::move(p + 1, p, n);
        else
            for (size_t i = n; i-- > 0;) p[i + 1] = std::move(p[i]);
    }
    static void shift_down(T* p, size_t n) {
        if constexpr (is_plain<T>)
            tool::move(p, p + 1, n);
        else
            for (size_t i = 0; i < n; ++i) p[i] = std::move(p[i + 1]);
    }
    static void create(T* p, size_t n) {
        // One item (a push) is cleared with a size the compiler knows: a
        // store or two in place of a call.
        if constexpr (zero_default) {
            if (n == 1)
                std::memset(static_cast<void*>(p), 0, sizeof(T));
            else
                std::memset(static_cast<void*>(p), 0, n * sizeof(T));
        } else {
            for (size_t i = 0; i < n; ++i) new (p + i) T();
        }
    }
    static void destroy(T* p, size_t n) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = 0; i < n; ++i) p[i].~T();
    }
    static void release(block* x) {
        if (x->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            destroy(x->items(), x->length);
            std::free(x);
        }
    }
    block* b = nullptr;
};

template <typename T> void array<T>::size(long long n) {
    if (n < 0) n = 0;
    size_t l = b ? b->length : 0, un = size_t(n);
    if (un == l) return;
    if (un < l) {
        destroy(b->items() + un, l - un);
        b->length = un;
        return;
    }
    if (!b || b->capacity < un) grow(un);
    create(b->items() + l, un - l);
    b->length = un;
}

// A new block with room for at least n items (growth policy applied) that
// holds the current items.
template <typename T> void array<T>::grow(size_t un) {
    size_t grown = b && b->capacity ? b->capacity + b->capacity / 2 : (un < 5 ? 4 : un);
    size_t cap = un > grown ? un : grown;
    block_size(block::items_offset, un, sizeof(T)); // throws when even the request cannot be held
    if (cap > SIZE_MAX / 2 / sizeof(T)) cap = un; // the growth margin must not wrap either
    reallocate(cap);
}

template <typename T> void array<T>::reallocate(size_t cap) {
    size_t l = b ? b->length : 0;
    const size_t bytes = block_size(block::items_offset, cap, sizeof(T));
    // While a large document loads, a large block is made afresh and marked
    // for huge pages before it is filled (tool/heap_pages.h).
    const bool huge = bytes >= (size_t(4) << 20) && large_heap_held();
    if constexpr (is_plain<T>) {
        // A block held by this array alone is resized where it lies when
        // the allocator can: no copy, and no fresh pages for one.
        if (b && b->count.load(std::memory_order_acquire) == 1 && !huge) {
            auto* nb = static_cast<block*>(std::realloc(b, bytes));
            if (!nb) throw std::bad_alloc();
            nb->capacity = cap;
            b = nb;
            return;
        }
    }
    // malloc, not calloc: glibc serves small calloc blocks without its
    // thread cache, and every item is created or moved in before it is read.
    auto* nb = static_cast<block*>(std::malloc(bytes));
    if (!nb) throw std::bad_alloc();
    if (huge) advise_huge_pages(nb, bytes);
    new (&nb->count) std::atomic<long long>(1);
    nb->capacity = cap;
    nb->length = l;
    T* to = nb->items();
    if (b) {
        T* from = b->items();
        if constexpr (is_plain<T>) {
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), l * sizeof(T));
        } else if (b->count.load(std::memory_order_acquire) == 1) {
            for (size_t i = 0; i < l; ++i) new (to + i) T(std::move(from[i]));
        } else {
            for (size_t i = 0; i < l; ++i) new (to + i) T(from[i]);
        }
        release(b);
    }
    b = nb;
}

} // namespace tool
