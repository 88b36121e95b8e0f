#pragma once
// tool::string_t: one pointer to a counted copy-on-write character buffer.
//   tool::ustring = string_t<char16_t, char>   UTF-16 text
//   tool::string  = string_t<char, char16_t>   8-bit text (UTF-8 or ASCII)
// Copies share the buffer; a write first detaches a shared buffer; every empty
// string of a width points at one static buffer, so empty strings never allocate.
#include <atomic>
#include <cstdarg>
#include "tool/slice.h"

namespace tool {

template <typename T> struct string_data {
    std::atomic<long long> count; // strings sharing the buffer
    size_t capacity;              // characters, not counting the terminator
    size_t length;
    T text[1];                    // length characters, then a zero
};

// note: never written and never freed; recognised by its address.
template <typename T> inline constinit string_data<T> string_null_data{{1}, 0, 0, {0}};

template <typename T, typename TO> class string_t {
public:
    using data = string_data<T>;
    using char_type = T;

    string_t() : d(null_data()) {}
    string_t(const string_t& s) : d(s.d) { add_ref(d); }
    string_t(string_t&& s) noexcept : d(s.d) { s.d = null_data(); }
    string_t(const T* zstr) : string_t(slice<T>(zstr)) {}
    string_t(const T* s, size_t n) : string_t(slice<T>(s, n)) {}
    string_t(slice<T> s) : d(null_data()) { set(s); }
    // From text of the other width: UTF-8 is decoded, UTF-16 encoded.
    explicit string_t(const TO* zstr) : string_t(slice<TO>(zstr)) {}
    explicit string_t(slice<TO> s) : d(null_data()) { set(s); }
    explicit string_t(const string_t<TO, T>& s) : string_t(s.chars()) {}
    // UTF-16 strings only: from UTF-8 bytes.
    explicit string_t(bytes s) requires(sizeof(T) == 2) : d(null_data()) { set_utf8(s); }
    ~string_t() { release(d); }

    string_t& operator=(const string_t& s);
    string_t& operator=(string_t&& s) noexcept;
    string_t& operator=(slice<T> s) { set(s); return *this; }
    string_t& operator=(const T* zstr) { set(slice<T>(zstr)); return *this; }
    string_t& operator=(T c); // the string becomes exactly this one unit

    size_t length() const { return d->length; }
    size_t size() const { return d->length; }
    bool is_empty() const { return d->length == 0; }
    const T* c_str() const { return d->text; }
    slice<T> chars() const { return slice<T>(d->length ? d->text : nullptr, d->length); }
    operator slice<T>() const { return chars(); }
    T operator[](size_t i) const { return i < d->length ? d->text[i] : T(0); }
    const T* begin() const { return d->text; }
    const T* end() const { return d->text + d->length; }

    // Detaches, then points at character i; a negative i counts from the end.
    T* at(long long i);
    // A writable view of all characters (detaches first).
    tslice<T> target();

    // Replaces the text; `s` may point into this string's own buffer.
    void set(slice<T> s);
    // Replaces the text with the conversion of text of the other width.
    void set(slice<TO> s);
    // Length n; keep=true keeps min(n, old length) characters. False for n = 0.
    bool set_length(size_t n, bool keep = true);
    void clear() { set_length(0); }
    void assign_if_not_empty(const string_t& s) { if (!s.is_empty()) *this = s; }

    string_t& operator+=(T c);
    string_t& operator+=(slice<T> s);
    string_t& operator+=(const string_t& s) { return *this += s.chars(); }
    string_t& operator+=(const T* zstr) { return *this += slice<T>(zstr); }

    void to_lower();
    void to_upper();

    // The string becomes the formatted text, in the printf language of
    // tool/printf.h (a format of the string's own width).
    string_t& format(const T* fmt, ...);
    string_t& format_args(const T* fmt, va_list args);

    // 8-bit strings only: the string becomes a list-marker numeral of n
    // (tool/text.cpp). roman(1994) is "mcmxciv" (4,000,000 and more give
    // "???"), alpha(703) is "aaa" (0 gives the empty string).
    string_t& roman(unsigned n, bool upper = false) requires(sizeof(T) == 1);
    string_t& alpha(unsigned n, bool upper = false) requires(sizeof(T) == 1);

    int index_of(slice<T> what, int from = 0) const { return chars().index_of(what, from); }
    int index_of(T c, int from = 0) const { return chars().index_of(c, from); }
    int last_index_of(T c) const { return chars().last_index_of(c); }
    bool like(slice<T> s) const; // equal ignoring case

    // Same buffer, or same length and characters.
    friend bool operator==(const string_t& a, const string_t& b) { return a.d == b.d || a.chars() == b.chars(); }
    friend bool operator==(const string_t& a, slice<T> b) { return a.chars() == b; }
    friend bool operator==(const string_t& a, const T* b) { return a.chars() == slice<T>(b); }

    friend string_t operator+(const string_t& a, const string_t& b) { return concat(a, b.chars(), &b); }
    friend string_t operator+(const string_t& a, slice<T> b) { return concat(a, b, nullptr); }
    friend string_t operator+(const string_t& a, const T* b) { return concat(a, slice<T>(b), nullptr); }
    friend string_t operator+(slice<T> a, const string_t& b) { return concat(string_t(), a, nullptr) + b; }

    // Buffer internals, for tests and for code that must know about sharing.
    const data* buffer() const { return d; }
    static data* null_data() { return &string_null_data<T>; }

private:
    static string_t concat(const string_t& a, slice<T> b, const string_t* bs);
    void set_utf8(bytes s);
    void detach();
    static void add_ref(data* p) {
        if (p != null_data()) p->count.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(data* p);
    data* d;
};

using ustring = string_t<char16_t, char>;
using string = string_t<char, char16_t>;

extern template class string_t<char16_t, char>;
extern template class string_t<char, char16_t>;

// Ordering: the first differing character decides (mapped to lower case when
// ignoring case); otherwise the shorter text sorts first by length a - length b.
int compare_strings(wchars a, wchars b, bool ignore_case = false);
int compare_strings(chars a, chars b, bool ignore_case = false);

// Equality ignoring case (UTF-16 through the Unicode case tables, 8-bit ASCII only).
bool equal_ignore_case(wchars a, wchars b);
bool equal_ignore_case(chars a, chars b);

} // namespace tool
