#pragma once
// The plain records the desktop back ends speak in: integer points, sizes and
// rectangles, views of pixels and cursor shapes. They know nothing of the
// engine's graphics types; the engine's own points, sizes and rectangles (any
// type of the same shape: x and y, or corners s and e) convert to and from
// them at the call.
#include <concepts>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace tool {
class resource;
}

namespace desktop {

// A type of two ints x and y made from (x, y).
template <typename P>
concept xy_shaped = std::same_as<decltype(P::x), int> && std::same_as<decltype(P::y), int> &&
                    std::constructible_from<P, int, int>;

// A type of two such corners, s (left/top) and e (right/bottom, exclusive),
// made from (x1, y1, x2, y2).
template <typename R>
concept corner_shaped = xy_shaped<decltype(R::s)> && xy_shaped<decltype(R::e)> &&
                        std::constructible_from<R, int, int, int, int>;

struct pointi;
struct sizei;
// Such a type from outside: points and sizes convert to these by their own
// operators, and between each other by constructors only, so that a
// conversion has one candidate.
template <typename P>
concept outside_xy = xy_shaped<P> && !std::same_as<P, pointi> && !std::same_as<P, sizei>;

struct pointi {
    int x = 0, y = 0;

    constexpr pointi() = default;
    constexpr pointi(int x, int y) : x(x), y(y) {}
    template <xy_shaped P> constexpr pointi(const P& p) : x(p.x), y(p.y) {}
    template <outside_xy P> constexpr operator P() const { return P(x, y); }

    constexpr pointi operator+(pointi p) const { return pointi(x + p.x, y + p.y); }
    constexpr pointi operator-(pointi p) const { return pointi(x - p.x, y - p.y); }
    constexpr bool operator==(const pointi&) const = default;
    template <xy_shaped P>
        requires(!std::same_as<P, pointi>)
    friend constexpr bool operator==(const pointi& a, const P& b) { return a == pointi(b); }
};

struct sizei {
    int x = 0, y = 0; // width, height

    constexpr sizei() = default;
    constexpr sizei(int x, int y) : x(x), y(y) {}
    template <xy_shaped S> constexpr sizei(const S& s) : x(s.x), y(s.y) {}
    template <outside_xy S> constexpr operator S() const { return S(x, y); }

    constexpr bool operator==(const sizei&) const = default;
    template <xy_shaped S>
        requires(!std::same_as<S, sizei>)
    friend constexpr bool operator==(const sizei& a, const S& b) { return a == sizei(b); }
};

// (s.x, s.y) to (e.x, e.y), the second corner exclusive.
struct recti {
    pointi s, e;

    constexpr recti() = default;
    constexpr recti(int x1, int y1, int x2, int y2) : s(x1, y1), e(x2, y2) {}
    constexpr recti(pointi s, pointi e) : s(s), e(e) {}
    template <corner_shaped R> constexpr recti(const R& r) : s(r.s.x, r.s.y), e(r.e.x, r.e.y) {}
    template <corner_shaped R> constexpr operator R() const { return R(s.x, s.y, e.x, e.y); }

    // The distance between the corners, whichever comes first, held at
    // the largest int.
    constexpr int width() const { return distance(s.x, e.x); }
    constexpr int height() const { return distance(s.y, e.y); }
    constexpr sizei size() const { return sizei(width(), height()); }
    constexpr bool is_empty() const { return !(s.x < e.x && s.y < e.y); }
    constexpr bool operator==(const recti&) const = default;
    template <corner_shaped R>
        requires(!std::same_as<R, recti>)
    friend constexpr bool operator==(const recti& a, const R& b) { return a == recti(b); }
    // Bounding box of both when both are non-empty; an empty rectangle takes
    // a copy of the operand, and an empty operand changes nothing.
    constexpr recti& operator|=(const recti& r) {
        if (is_empty()) *this = r;
        else if (!r.is_empty()) {
            s = pointi(r.s.x < s.x ? r.s.x : s.x, r.s.y < s.y ? r.s.y : s.y);
            e = pointi(r.e.x > e.x ? r.e.x : e.x, r.e.y > e.y ? r.e.y : e.y);
        }
        return *this;
    }

private:
    static constexpr int distance(int a, int b) {
        long long d = (long long)b - (long long)a;
        if (d < 0) d = -d;
        return d > INT_MAX ? INT_MAX : int(d);
    }
};

// How a pixel is stored: a 32-bit word 0xAARRGGBB, little-endian (bytes B,
// G, R, A), the colour premultiplied by alpha.
enum class pixel_format : uint8_t { bgra_premultiplied };

// Pixels someone else owns: `height` rows of `width` pixels, the first row
// at `data`, `stride` bytes from one row to the next (negative for rows
// stored bottom-up). `owner`, when set, keeps them alive: a back end that
// holds on to the pixels beyond the call holds it.
struct pixel_buffer {
    unsigned char* data = nullptr;
    int width = 0, height = 0;
    ptrdiff_t stride = 0;
    pixel_format format = pixel_format::bgra_premultiplied;
    tool::resource* owner = nullptr;

    bool is_empty() const { return !data || width <= 0 || height <= 0; }
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride); }
};

// Where a back end puts an image it makes for the caller (a screen shot, an
// icon): asked once for pixels of the size (transparent black, or opaque
// black when the image has no alpha); an empty buffer when none can be had.
class pixel_store {
public:
    virtual pixel_buffer make(sizei size, bool transparent) = 0;

protected:
    ~pixel_store() = default;
};

// A mouse cursor: a shape of the desktop's cursor theme by its name
// ("default", "text", "wait" …), else the image with its hot spot. The back
// end keeps the object it makes for the cursor in `*native`, made once, which
// the slot's owner frees with release_cursor.
struct cursor_shape {
    const char* name = nullptr;
    pixel_buffer image;
    pointi hot_spot;
    void** native = nullptr;
};

// Frees a cursor object a back end kept in a cursor_shape's slot.
void release_cursor(void* native);

} // namespace desktop
