/*
 * Implements the shared, counted buffer behind both string widths, along with conversion,
 * formatting and comparison. Writers go through set_length, which reuses a buffer only when this
 * string is its sole holder and it has room, or through detach, which copies a shared one. The
 * static empty buffer is recognised by address and is neither counted, written nor freed. Text
 * passed in may lie inside the string's own buffer, so set and += test for that before they change
 * anything.
 */
#include "tool/string.h"
#include <cstdlib>
#include <new>
#include "tool/block_size.h"
#include "tool/heap_pages.h"
#include "tool/printf.h"
#include "tool/unicode.h"
#include "tool/utf8.h"

namespace tool {

namespace {

template <typename T> string_data<T>* allocate(size_t capacity, bool zero) {
    // The terminator needs one more character, and capacity + 1 would wrap to 0 here. Without zero
    // the caller must set length and the terminator itself, since only count and capacity are
    // filled in.
    if (capacity == SIZE_MAX) throw std::bad_alloc();
    size_t bytes = block_size(offsetof(string_data<T>, text), capacity + 1, sizeof(T));
    void* p = zero ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    // A long text (a file of megabytes) faults its pages in 2 MiB at a time.
    advise_huge_pages(p, bytes);
    auto* d = static_cast<string_data<T>*>(p);
    new (&d->count) std::atomic<long long>(1);
    d->capacity = capacity;
    return d;
}

// True when s lies within the text of d, so that freeing or overwriting d would destroy s before
// it is copied.
template <typename T> inline bool contains(const string_data<T>* d, slice<T> s) {
    return s.start >= d->text && s.start + s.length <= d->text + d->length;
}

} // namespace

template <typename T, typename TO> void string_t<T, TO>::release(data* p) {
    // The holder that takes the count from 1 to 0 frees the buffer. The acquire-release order
    // makes the other holders' earlier accesses complete before the free.
    if (p && p != null_data() && p->count.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(p);
}

template <typename T, typename TO> string_t<T, TO>& string_t<T, TO>::operator=(const string_t& s) {
    // Equal pointers cover self-assignment as well as two strings that already share a buffer; the
    // count is right in both cases.
    if (d != s.d) {
        add_ref(s.d);
        release(d);
        d = s.d;
    }
    return *this;
}

template <typename T, typename TO> string_t<T, TO>& string_t<T, TO>::operator=(string_t&& s) noexcept {
    if (this != &s) {
        // If both strings share one buffer with a count of 2, this drops it to 1, and the
        // reference taken over from s keeps the buffer alive.
        release(d);
        d = s.d;
        s.d = null_data();
    }
    return *this;
}

template <typename T, typename TO> string_t<T, TO>& string_t<T, TO>::operator=(T c) {
    set_length(1, false);
    d->text[0] = c;
    return *this;
}

// Works in place when the buffer is unshared and large enough, otherwise moves to a new one.
// Growing a string of 10 characters in a full buffer to 11 allocates room for 16, so repeated
// appends seldom reallocate. keep matters only for a new buffer; in place the old characters
// simply stay.
template <typename T, typename TO> bool string_t<T, TO>::set_length(size_t n, bool keep) {
    if (n == 0) {
        release(d);
        d = null_data();
        return false;
    }
    if (d != null_data() && d->capacity >= n && d->count.load(std::memory_order_acquire) <= 1) {
        d->length = n;
        d->text[n] = 0;
        return true;
    }
    bool from_empty = d == null_data();
    // Half again as much room, unless the margin cannot be held.
    size_t capacity = from_empty || n > SIZE_MAX / 4 / sizeof(T) ? n : n + n / 2;
    // Only a string that was empty gets zeroed memory. In other cases the characters beyond those
    // kept are indeterminate until the caller writes them.
    data* nd = allocate<T>(capacity, from_empty);
    nd->length = n;
    nd->text[n] = 0;
    if (keep) {
        size_t k = n < d->length ? n : d->length;
        if (k) std::memcpy(nd->text, d->text, k * sizeof(T));
    }
    release(d);
    d = nd;
    return true;
}

template <typename T, typename TO> void string_t<T, TO>::detach() {
    if (d == null_data() || d->count.load(std::memory_order_acquire) <= 1) return;
    // The copy has no spare room, so the next append reallocates.
    data* nd = allocate<T>(d->length, true);
    nd->length = d->length;
    std::memcpy(nd->text, d->text, d->length * sizeof(T));
    // Another holder keeps the old buffer alive: only our count goes.
    d->count.fetch_sub(1, std::memory_order_acq_rel);
    d = nd;
}

// With length 5, -1 gives character 4. The index is not checked. An empty string is not detached,
// so the pointer then leads into the static buffer and must not be written through.
template <typename T, typename TO> T* string_t<T, TO>::at(long long i) {
    detach();
    if (i < 0) i += (long long)d->length;
    return d->text + i;
}

template <typename T, typename TO> tslice<T> string_t<T, TO>::target() {
    detach();
    return tslice<T>(d->length ? d->text : nullptr, d->length);
}

template <typename T, typename TO> void string_t<T, TO>::set(slice<T> s) {
    if (d != null_data() && s.length && contains(d, s)) {
        if (d->count.load(std::memory_order_acquire) <= 1) {
            // The part moves to the front within the same buffer. set_length then cannot
            // reallocate, because the part is no longer than the old text; it only shortens and
            // terminates.
            tool::move(d->text, s.start, s.length);
            set_length(s.length);
        } else {
            // Other strings still read the old buffer, so the part is copied out first and the old
            // buffer is released only afterwards.
            data* nd = allocate<T>(s.length, true);
            nd->length = s.length;
            std::memcpy(nd->text, s.start, s.length * sizeof(T));
            release(d);
            d = nd;
        }
        return;
    }
    // Here s is outside the buffer or empty, so the old text may go before the copy. For empty
    // input set_length returns false and nothing is copied.
    if (set_length(s.length, false)) std::memcpy(d->text, s.start, s.length * sizeof(T));
}

template <typename T, typename TO> void string_t<T, TO>::set(slice<TO> s) {
    if constexpr (sizeof(T) == 1) {
        // UTF-16 -> UTF-8
        size_t n = u8::encoded_length(s);
        if (set_length(n, false)) u8::encode(s, reinterpret_cast<unsigned char*>(d->text));
    } else {
        set_utf8(bytes(reinterpret_cast<const unsigned char*>(s.start), s.length));
    }
}

template <typename T, typename TO> void string_t<T, TO>::set_utf8(bytes s) {
    if constexpr (sizeof(T) == 2) {
        // The length is measured first so that decoding writes straight into a buffer of the right
        // size. Text that is only a byte-order mark ends up empty through set.
        size_t n = u8::decoded_length(s);
        if (!set_length(n, false)) return;
        u8::decode(s, d->text);
        // A byte-order mark that starts the text is not part of it.
        if (d->text[0] == 0xFEFF) set(slice<T>(d->text + 1, n - 1));
    }
}

template <typename T, typename TO> string_t<T, TO>& string_t<T, TO>::operator+=(T c) {
    // The old length is read first because set_length changes it; it is the position of the new
    // character.
    size_t n = d->length;
    set_length(n + 1, true);
    d->text[n] = c;
    return *this;
}

template <typename T, typename TO> string_t<T, TO>& string_t<T, TO>::operator+=(slice<T> s) {
    if (s.length == 0) return *this;
    if (d != null_data() && contains(d, s)) {
        string_t copy(s); // the addition must survive a reallocation
        return *this += copy.chars();
    }
    size_t n = d->length;
    set_length(n + s.length, true);
    std::memcpy(d->text + n, s.start, s.length * sizeof(T));
    return *this;
}

template <typename T, typename TO>
string_t<T, TO> string_t<T, TO>::concat(const string_t& a, slice<T> b, const string_t* bs) {
    // When one side is empty the result shares the other's buffer where a string_t is at hand, and
    // nothing is copied.
    if (a.is_empty()) return bs ? *bs : string_t(b);
    if (b.length == 0) return a;
    string_t r;
    r.set_length(a.length() + b.length, false);
    std::memcpy(r.d->text, a.c_str(), a.length() * sizeof(T));
    std::memcpy(r.d->text + a.length(), b.start, b.length * sizeof(T));
    return r;
}

template <typename T, typename TO> void string_t<T, TO>::to_lower() {
    detach();
    for (size_t i = 0; i < d->length; ++i) {
        if constexpr (sizeof(T) == 1) {
            // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
            if (d->text[i] >= 'A' && d->text[i] <= 'Z') d->text[i] += 32;
        } else {
            d->text[i] = T(uctolower(d->text[i]));
        }
    }
}

template <typename T, typename TO> void string_t<T, TO>::to_upper() {
    detach();
    for (size_t i = 0; i < d->length; ++i) {
        if constexpr (sizeof(T) == 1) {
            if (d->text[i] >= 'a' && d->text[i] <= 'z') d->text[i] -= 32;
        } else {
            d->text[i] = T(uctoupper(d->text[i]));
        }
    }
}

template <typename T, typename TO> bool string_t<T, TO>::like(slice<T> s) const {
    return equal_ignore_case(chars(), s);
}

namespace {
inline long long format_into(char* buffer, uint64_t size, const char* fmt, va_list args) {
    return do_vsnprintf(buffer, size, fmt, args);
}
inline long long format_into(char16_t* buffer, uint64_t size, const char16_t* fmt, va_list args) {
    return do_w_vsnprintf(buffer, size, fmt, args);
}
} // namespace

template <typename T, typename TO> string_t<T, TO>& string_t<T, TO>::format_args(const T* fmt, va_list args) {
    // Most results fit on the stack; a longer one is formatted a second time
    // straight into a new buffer. The arguments may point into this string, so
    // it changes only after formatting.
    T local[256];
    va_list again;
    // The first pass uses up args, so the second needs its own copy, made before that pass.
    va_copy(again, args);
    long long n = format_into(local, sizeof local / sizeof(T), fmt, args);
    if (size_t(n) < sizeof local / sizeof(T)) {
        set(slice<T>(local, size_t(n)));
    } else {
        // 255 characters and their terminator fill local exactly; from 256 on the text is built in
        // r, so the old text stays readable while it is formatted.
        string_t r;
        r.set_length(size_t(n), false);
        format_into(r.d->text, uint64_t(n) + 1, fmt, again);
        *this = std::move(r);
    }
    va_end(again);
    return *this;
}

template <typename T, typename TO> string_t<T, TO>& string_t<T, TO>::format(const T* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    format_args(fmt, args);
    va_end(args);
    return *this;
}

// The header declares both instantiations extern, so the member templates defined above are
// compiled here for all users.
template class string_t<char16_t, char>;
template class string_t<char, char16_t>;

namespace {

// The cast keeps bytes above 127 positive where char is signed, so they sort after ASCII.
inline unsigned fold(char c) { return c >= 'A' && c <= 'Z' ? unsigned(c) + 32 : (unsigned char)c; }
inline unsigned fold(char16_t c) { return uctolower(c); }
inline unsigned plain(char c) { return (unsigned char)c; }
inline unsigned plain(char16_t c) { return c; }

// The sign gives the order: "abc" against "abd" is -1, and "ab" against "abcd" is -2, the
// difference in length.
template <typename T> int compare(slice<T> a, slice<T> b, bool ignore_case) {
    size_t n = a.length < b.length ? a.length : b.length;
    for (size_t i = 0; i < n; ++i) {
        unsigned x = ignore_case ? fold(a[i]) : plain(a[i]);
        unsigned y = ignore_case ? fold(b[i]) : plain(b[i]);
        if (x != y) return int(x) - int(y);
    }
    return int((long long)a.length - (long long)b.length);
}

template <typename T> bool equal_folded(slice<T> a, slice<T> b) {
    if (a.length != b.length) return false;
    for (size_t i = 0; i < a.length; ++i)
        if (a[i] != b[i] && fold(a[i]) != fold(b[i])) return false;
    return true;
}

} // namespace

int compare_strings(wchars a, wchars b, bool ignore_case) { return compare(a, b, ignore_case); }
int compare_strings(chars a, chars b, bool ignore_case) { return compare(a, b, ignore_case); }
bool equal_ignore_case(wchars a, wchars b) { return equal_folded(a, b); }
bool equal_ignore_case(chars a, chars b) { return equal_folded(a, b); }

} // namespace tool
