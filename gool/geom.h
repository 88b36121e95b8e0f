#pragma once
// The value types everything in the graphics layer is measured in: points,
// sizes, rectangles and ranges over int or float, polygons and the 2-D affine
// matrix.
//
// note: a rectangle's first corner (s) is its left/top corner and its second
// corner (e) its right/bottom corner, exclusive: (0,0)-(5,5) is 5 wide, and
// only x1 < x2 and y1 < y2 make a rectangle non-empty.
#include <limits>
#include <type_traits>
#include "tool/array.h"

namespace gool::geom {

template <typename T> struct point_t {
    T x = 0, y = 0;

    constexpr point_t() = default;
    constexpr point_t(T x, T y) : x(x), y(y) {}
    template <typename U> constexpr explicit point_t(const point_t<U>& p) : x(T(p.x)), y(T(p.y)) {}

    constexpr point_t operator+(point_t p) const { return point_t(x + p.x, y + p.y); }
    constexpr point_t operator-(point_t p) const { return point_t(x - p.x, y - p.y); }
    constexpr point_t operator*(T k) const { return point_t(x * k, y * k); }
    constexpr point_t& operator+=(point_t p) { x += p.x; y += p.y; return *this; }
    constexpr point_t& operator-=(point_t p) { x -= p.x; y -= p.y; return *this; }
    constexpr bool operator==(const point_t&) const = default;
};

// A width (x) and a height (y).
template <typename T> struct size_t {
    T x = 0, y = 0;

    constexpr size_t() = default;
    constexpr size_t(T x, T y) : x(x), y(y) {}
    template <typename U> constexpr explicit size_t(const size_t<U>& s) : x(T(s.x)), y(T(s.y)) {}

    constexpr bool operator==(const size_t&) const = default;
};

template <typename T> constexpr point_t<T> operator+(point_t<T> p, size_t<T> s) { return point_t<T>(p.x + s.x, p.y + s.y); }

template <typename T> struct rect_t {
    point_t<T> s, e; // first (left/top) and second (right/bottom, exclusive) corner

    constexpr rect_t() = default;
    constexpr rect_t(T x1, T y1, T x2, T y2) : s(x1, y1), e(x2, y2) {}
    constexpr rect_t(point_t<T> s, point_t<T> e) : s(s), e(e) {}
    constexpr rect_t(point_t<T> origin, size_t<T> sz) : s(origin), e(origin + sz) {}
    template <typename U> constexpr explicit rect_t(const rect_t<U>& r) : s(r.s), e(r.e) {}

    // Integer sizes are measured in 64 bits and held at the type's maximum.
    constexpr T width() const { return distance(s.x, e.x); }
    constexpr T height() const { return distance(s.y, e.y); }
    constexpr size_t<T> size() const { return size_t<T>(width(), height()); }
    constexpr bool is_empty() const { return !(s.x < e.x && s.y < e.y); }
    constexpr bool operator==(const rect_t&) const = default;

    // Bounding box of both when both are non-empty; an empty rectangle takes a
    // copy of the operand, and an empty operand changes nothing.
    constexpr rect_t& operator|=(const rect_t& r) {
        if (is_empty()) *this = r;
        else if (!r.is_empty()) {
            s = point_t<T>(r.s.x < s.x ? r.s.x : s.x, r.s.y < s.y ? r.s.y : s.y);
            e = point_t<T>(r.e.x > e.x ? r.e.x : e.x, r.e.y > e.y ? r.e.y : e.y);
        }
        return *this;
    }
    // Intersection: the larger first corner and the smaller second corner.
    constexpr rect_t& operator&=(const rect_t& r) {
        s = point_t<T>(r.s.x > s.x ? r.s.x : s.x, r.s.y > s.y ? r.s.y : s.y);
        e = point_t<T>(r.e.x < e.x ? r.e.x : e.x, r.e.y < e.y ? r.e.y : e.y);
        return *this;
    }
    constexpr rect_t operator&(const rect_t& r) const { rect_t t = *this; return t &= r; }

    constexpr rect_t& offset(point_t<T> d) { s += d; e += d; return *this; }

    // Moves the rectangle into `c` without changing its size, shrinking it
    // first where it is larger. Per axis the start wins: (-5,0)-(5,10) into
    // (0,0)-(100,100) gives (0,0)-(10,10), (95,0)-(105,10) gives (90,0)-(100,10).
    constexpr rect_t& inscribe(const rect_t& c) {
        inscribe_axis(s.x, e.x, c.s.x, c.e.x);
        inscribe_axis(s.y, e.y, c.s.y, c.e.y);
        return *this;
    }

private:
    static constexpr T distance(T a, T b) {
        if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(long long)) {
            long long d = (long long)b - (long long)a;
            if (d < 0) d = -d;
            return d > (long long)std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : T(d);
        } else {
            return b < a ? a - b : b - a;
        }
    }
    static constexpr void inscribe_axis(T& a0, T& b0, T ca0, T cb0) {
        using W = std::conditional_t<std::is_integral_v<T>, long long, T>; // no int overflow at the range's ends
        W a = a0, b = b0, ca = ca0, cb = cb0;
        if (b - a > cb - ca) b = a + (cb - ca);
        if (a < ca) { b += ca - a; a = ca; }
        else if (b > cb) { a -= b - cb; b = cb; }
        a0 = T(a);
        b0 = T(b);
    }
};

// A one-dimensional interval, start and end; page ranges use it.
template <typename T> struct range_t {
    T s = 0, e = 0;

    constexpr range_t() = default;
    constexpr range_t(T s, T e) : s(s), e(e) {}
    constexpr bool operator==(const range_t&) const = default;
};

// The vertices of a closed polygon, in order.
template <typename T> struct polygon_t : tool::array<point_t<T>> {
    using tool::array<point_t<T>>::array;
};

// A 2-D affine matrix: a point maps to (x·sx + y·shx + tx, x·shy + y·sy + ty).
template <typename T = float> struct trans_affine {
    T sx = 1, shy = 0, shx = 0, sy = 1, tx = 0, ty = 0;

    constexpr trans_affine() = default;
    constexpr trans_affine(T sx, T shy, T shx, T sy, T tx, T ty) : sx(sx), shy(shy), shx(shx), sy(sy), tx(tx), ty(ty) {}

    // This matrix applied first, then m.
    constexpr trans_affine& multiply(const trans_affine& m) {
        T a = sx * m.sx + shy * m.shx;
        T c = shx * m.sx + sy * m.shx;
        T x = tx * m.sx + ty * m.shx + m.tx;
        shy = sx * m.shy + shy * m.sy;
        sy = shx * m.shy + sy * m.sy;
        ty = tx * m.shy + ty * m.sy + m.ty;
        sx = a;
        shx = c;
        tx = x;
        return *this;
    }
    constexpr void transform(T& x, T& y) const {
        T nx = x * sx + y * shx + tx;
        y = x * shy + y * sy + ty;
        x = nx;
    }
    constexpr point_t<T> transform(point_t<T> p) const { transform(p.x, p.y); return p; }
    constexpr bool operator==(const trans_affine&) const = default;
};

} // namespace gool::geom
