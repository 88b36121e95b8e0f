#pragma once
// tool::t_value: a scalar with two reserved codes meaning "not set". A new
// t_value is not set; val() answers the type's default in that case.
//   t_value<int>                             default 0, codes INT_MIN and INT_MIN + 1
//   t_value<unsigned, 0, 255, 4294967295u>   a tri-state: 0, 1 or not set
// Style fields wrap it: enumv and flagsv hold keyword codes and bit sets with
// the two style markers (INT_MIN not set, INT_MIN + 1 inherit); float_v is a
// float whose "not set" is +infinity.
#include <cmath>
#include <limits>

namespace tool {

template <typename T, T D = T(0), T U = std::numeric_limits<T>::min(), T U2 = T(U + 1)> class t_value {
public:
    constexpr t_value() = default;
    constexpr t_value(T v) : v(v) {}

    constexpr bool is_undefined() const { return v == U || v == U2; }
    // The second reserved code (inherit, for style fields).
    constexpr bool is_inherit() const { return v == U2; }
    constexpr bool is_defined() const { return !is_undefined(); }
    // The value, or `d` when it is not set.
    constexpr T val(T d = D) const { return is_undefined() ? d : v; }
    // The stored word as it is, reserved codes included.
    constexpr T raw() const { return v; }
    constexpr operator T() const { return val(); }

    void clear() { v = U; }

    static constexpr T undefined_code = U;
    static constexpr T inherit_code = U2;

private:
    T v = U;
};

// A keyword code of a style field, typed by the enumeration of its codes.
template <typename E> class enumv : public t_value<int> {
public:
    constexpr enumv() = default;
    constexpr enumv(E e) : t_value<int>(int(e)) {}
    constexpr enumv(const t_value<int>& v) : t_value<int>(v) {}
    static constexpr enumv inherit() { return enumv(t_value<int>(inherit_code)); }
    // The code, or `d` when not set (either marker).
    constexpr E get(E d = E(0)) const { return E(val(int(d))); }
};

// A bit set over an enumeration of flags; either marker reads as no flags.
template <typename E> class flagsv : public t_value<int> {
public:
    constexpr flagsv() = default;
    constexpr flagsv(E e) : t_value<int>(int(e)) {}
    constexpr flagsv(const t_value<int>& v) : t_value<int>(v) {}
    constexpr bool has(E flag) const { return (val() & int(flag)) != 0; }
    // Adds the flag; a field that was not set starts from no flags.
    void add(E flag) { *this = flagsv(t_value<int>(val() | int(flag))); }
};

// A float style field: +infinity means not set; any non-finite value reads
// as the default.
class float_v {
public:
    constexpr float_v() = default;
    constexpr float_v(float f) : v(f) {}

    bool is_defined() const { return std::isfinite(v); }
    bool is_undefined() const { return !is_defined(); }
    float val(float d = 0) const { return is_defined() ? v : d; }
    constexpr float raw() const { return v; }
    operator float() const { return val(); }
    void clear() { v = undefined_value; }

    static constexpr float undefined_value = std::numeric_limits<float>::infinity();

private:
    float v = undefined_value;
};

} // namespace tool
