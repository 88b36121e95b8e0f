#pragma once
// tool::t_value: a scalar with two reserved codes meaning "not set". A new
// t_value is not set; val() answers the type's default in that case.
//   t_value<int>                             default 0, codes INT_MIN and INT_MIN + 1
//   t_value<unsigned, 0, 255, 4294967295u>   a tri-state: 0, 1 or not set
#include <limits>

namespace tool {

template <typename T, T D = T(0), T U = std::numeric_limits<T>::min(), T U2 = T(U + 1)> class t_value {
public:
    constexpr t_value() = default;
    constexpr t_value(T v) : v(v) {}

    constexpr bool is_undefined() const { return v == U || v == U2; }
    constexpr bool is_defined() const { return !is_undefined(); }
    // The value, or `d` when it is not set.
    constexpr T val(T d = D) const { return is_undefined() ? d : v; }
    // The stored word as it is, reserved codes included.
    constexpr T raw() const { return v; }
    constexpr operator T() const { return val(); }

    static constexpr T undefined_code = U;

private:
    T v = U;
};

} // namespace tool
