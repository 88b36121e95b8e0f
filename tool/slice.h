#pragma once
// Non-owning views of items: tool::slice (read-only) and tool::tslice
// (writable), and the overlap-safe run operations that arrays and strings
// are built from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tool {

// Items that can be moved and copied as bytes.
template <typename T>
inline constexpr bool is_plain = std::is_trivially_copyable_v<T>;

// Assigns `count` items from `src` to `dst` in the order that is right when the
// ranges overlap: first to last when dst starts before src, last to first when after.
template <typename T> void move(T* dst, const T* src, size_t count) {
    if (dst == src || count == 0) return;
    if constexpr (is_plain<T>)
        std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), count * sizeof(T));
    else if (dst < src)
        for (size_t i = 0; i < count; ++i) dst[i] = src[i];
    else
        for (size_t i = count; i-- > 0;) dst[i] = src[i];
}

// Assigns min(n, m) items front to back, skipping items that are the same place.
template <typename T> long long copy_items(T* dst, long long n, const T* src, long long m) {
    long long k = n < m ? n : m;
    for (long long i = 0; i < k; ++i)
        if (dst + i != src + i) dst[i] = src[i];
    return k > 0 ? k : 0;
}

template <typename T> struct slice {
    const T* start = nullptr;
    size_t length = 0;

    constexpr slice() = default;
    constexpr slice(const T* s, size_t n) : start(s), length(s ? n : 0) {}
    // A zero-terminated run of characters.
    template <typename C = T, std::enable_if_t<std::is_integral_v<C>, int> = 0>
    constexpr slice(const T* z) : start(z), length(0) {
        if (z) while (z[length]) ++length;
    }

    size_t size() const { return length; }
    bool is_empty() const { return length == 0; }
    explicit operator bool() const { return length != 0; }
    const T& operator[](size_t i) const { return start[i]; }
    const T* begin() const { return start; }
    const T* end() const { return start + length; }
    const T& last() const { return start[length - 1]; }

    // Items from `from` up to (not including) `to`, both clamped to the slice.
    slice sub(size_t from, size_t to = SIZE_MAX) const {
        if (from > length) from = length;
        if (to > length) to = length;
        if (to < from) to = from;
        return slice(start + from, to - from);
    }
    void prune(size_t n) { n = n < length ? n : length; start += n; length -= n; }

    // First position at or after `from` where `needle` occurs; -1 when none,
    // when the needle is empty or longer than the slice.
    int index_of(slice needle, int from = 0) const {
        size_t m = needle.length;
        if (m == 0 || m > length || uint32_t(length - m) < uint32_t(from)) return -1;
        for (size_t p = size_t(from < 0 ? 0 : from); p <= length - m; ++p)
            if (equal_items(start + p, needle.start, m)) return int(p);
        return -1;
    }
    int index_of(const T& item, int from = 0) const { return index_of(slice(&item, 1), from); }
    // Last position where `needle` occurs; -1 when none or the needle is longer.
    int last_index_of(slice needle) const {
        size_t m = needle.length;
        if (m == 0 || m > length) return -1;
        for (size_t p = length - m + 1; p-- > 0;)
            if (equal_items(start + p, needle.start, m)) return int(p);
        return -1;
    }
    int last_index_of(const T& item) const { return last_index_of(slice(&item, 1)); }
    bool starts_with(slice s) const { return s.length <= length && equal_items(start, s.start, s.length); }
    bool ends_with(slice s) const {
        return s.length <= length && equal_items(start + length - s.length, s.start, s.length);
    }

    friend bool operator==(slice a, slice b) {
        return a.length == b.length && (a.start == b.start || equal_items(a.start, b.start, a.length));
    }

    static bool equal_items(const T* a, const T* b, size_t n) {
        if constexpr (std::is_integral_v<T>)
            return n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0;
        else {
            for (size_t i = 0; i < n; ++i)
                if (!(a[i] == b[i])) return false;
            return true;
        }
    }
};

template <typename T> struct tslice {
    T* start = nullptr;
    size_t length = 0;

    constexpr tslice() = default;
    constexpr tslice(T* s, size_t n) : start(s), length(s ? n : 0) {}

    size_t size() const { return length; }
    T& operator[](size_t i) const { return start[i]; }
    T* begin() const { return start; }
    T* end() const { return start + length; }
    operator slice<T>() const { return slice<T>(start, length); }

    // Copies min(length, src.length) items to the start of this slice (a move when
    // the ranges overlap, each target item getting its source's value from before
    // the copy) and answers the rest of this slice.
    tslice copy(slice<T> src) const {
        if (!start) return tslice();
        size_t n = length < src.length ? length : src.length;
        const T* s = src.start;
        bool overlap = s < start + length && start < s + src.length;
        if (overlap) {
            if (src.length == 0) return *this;
            ptrdiff_t d = s - start;
            if (d > 0 && size_t(d) < length && n > length - size_t(d)) n = length - size_t(d);
            tool::move(start, s, n);
        } else if constexpr (is_plain<T>) {
            if (n) std::memcpy(static_cast<void*>(start), static_cast<const void*>(s), n * sizeof(T));
        } else {
            for (size_t i = 0; i < n; ++i) start[i] = s[i];
        }
        return tslice(start + n, length - n);
    }
    // The same after advancing this slice by min(pos, length).
    tslice copy(size_t pos, slice<T> src) const {
        size_t a = pos < length ? pos : length;
        return tslice(start ? start + a : nullptr, length - a).copy(src);
    }
};

using chars = slice<char>;
using wchars = slice<char16_t>;
using bytes = slice<unsigned char>;

} // namespace tool
