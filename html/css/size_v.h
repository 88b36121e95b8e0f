#pragma once
// html::size_v: a CSS length. A value (unit, payload) plus an optional minimum
// and maximum that only flexible lengths written as fx(weight, min, max) fill.
// Numeric payloads are signed 32-bit fixed point, value × 1000: 12.5px is
// unit PX, payload 12500. A keyword length (unit KEYWORD) holds a
// tool::value::length_special_values code; a calc() length (unit EXPR) holds a
// counted tool::eval::conduit.
//
// Lengths stay unresolved in styles; layout and painting turn them into pixels
// with html::pixels (html/css/pixels.h) against an element and a box, or with
// the element-free conversions below. Implementation: size_v.cpp (values,
// text, equality, interpolation), size_v_resolve.cpp (pixels and points).
#include <cstdint>
#include "gool/geom.h"
#include "tool/string.h"

namespace tool {
class value;
}
namespace tool::eval {
class conduit;
}
namespace gool {
class resolution_provider;
}

namespace html {

class view;
class element;

// How html::from_string reads a number without a suffix.
enum SIZE_FROM_STRING : int {
    SFS_NUMBER = 0,   // plain number (unit NUMBER)
    SFS_PPX = 1,      // physical pixels; the CSS value parser's mode
    SFS_DIP = 2,      // device-independent pixels
    SFS_FRACTION = 3, // a fraction: 0.5 is 50%
};

class size_v {
public:
    enum unit_type : uint32_t {
        NONE = 0,
        EM = 1,
        EX = 2,
        PR = 3,      // percent of a base
        SP = 4,      // flexible ("spring"); payload = weight × 1000
        REL = 5,     // font-size step: payload -1 smaller, +1 larger
        KEYWORD = 6, // payload = a length keyword code
        PX = 7,
        IN = 8,
        CM = 9,
        MM = 10,
        PT = 11,
        PC = 12,
        DIP = 13,       // 1/96 inch
        NUMBER = 14,    // plain number ("#")
        EXPR = 15,      // calc(); payload = counted tool::eval::conduit
        PR_WIDTH = 16,  // width(N%) of the element itself
        PR_HEIGHT = 17, // height(N%)
        VW = 18,
        VH = 19,
        VMIN = 20,
        VMAX = 21,
        REM = 22,
        PPX = 23, // physical pixels, never scaled
        CH = 24,  // width of "0" in the element's font
    };
    // How set() reads a plain number.
    enum NUMERIC_CONVERSION : int {
        AS_NUMBER = 0, // unit NUMBER
        AS_PX = 1,
        AS_DIP = 2,      // rounded to whole dips
        AS_FRACTION = 3, // 0.5 is 50%
    };

    // Pixels, maximum and flex weight of a length resolved as a spring; each
    // UNDEFINED_INT unless set.
    struct px_spring {
        int32_t pixels, max, weight;
    };

    size_v() = default;
    size_v(int32_t number, unit_type u) : unit(u), payload(number) {}
    size_v(const size_v& s);
    size_v(size_v&& s) noexcept;
    ~size_v() { clear(); }
    size_v& operator=(const size_v& s);
    size_v& operator=(size_v&& s) noexcept;

    // Releases a held expression and zeroes all six parts.
    void clear();

    // Sets the length from a parsed value; false when it is no length (the
    // length then keeps what was set so far). The none marker clears, the auto
    // and inherit markers give their keywords, "fx", "width" and "height"
    // calls, calc() objects, position words, numbers and length values.
    bool set(const tool::value& v, NUMERIC_CONVERSION conv = AS_NUMBER);
    static bool from_value(const tool::value& v, size_v& out) { return out.set(v, AS_NUMBER); }
    // The undefined value for no length; width(%)/height(%) as their calls;
    // calc() as the text "calc(...)"; every other unit as a length value.
    tool::value to_value() const;

    // The unit's text ("px", "50%", "auto", "width(50%)"); empty for none.
    tool::ustring units_to_string() const;
    // "12px", "12.5px", "50%", "auto"; empty for units without text.
    tool::ustring to_string() const;

    // Empty and zero lengths (unit or payload 0) are all equal, whatever the
    // unit; otherwise units and payloads, calc() by expression.
    bool operator==(const size_v& o) const;
    unsigned hash() const;

    // Interpolates from → to at t into this length; true when the payload
    // changed. Different units meet at 0 flex or 0% when one end is one, else
    // both ends (and two calc() ends) are converted to physical pixels.
    bool morph(view& v, element* el, size_v from, size_v to, double t);

    // Pixels without view or element: px, ppx and numbers rounded away from
    // zero, absolute units through the desktop's pixels per inch, border
    // keywords 1/2/3, font-size keywords in points × 1000, window metrics;
    // `def` for everything else.
    int pixels(int def) const;
    // Pixels against a font size, a box and a provider (null: the desktop's).
    int pixels(const size_v& font_size, gool::geom::size_t<int> box, bool vertical,
               gool::resolution_provider* rp) const;
    // Turns a font size into points × 1000 (unit PT) in place against the
    // parent's font size `base`.
    void resolve(view& v, const size_v& base);
    // With this length as the base font size, computes the declared size in place.
    void derive(const size_v& declared);
    // Converts in place into device pixels (unit PX) against a base font size.
    void resolve_pixels(gool::resolution_provider* rp, const size_v& base);
    px_spring pixels_n_spring_w(view& v, element* el, int base) const;
    px_spring pixels_n_spring_h(view& v, element* el, int base) const;

    // Minimum and maximum of a flexible length; assigning releases an old expression.
    void set_min(const size_v& m);
    void set_max(const size_v& m);
    size_v get_min() const;
    size_v get_max() const;

    unit_type units() const { return unit_type(unit); }
    // The fixed-point number (value × 1000, or the keyword code).
    int32_t number() const { return int32_t(payload); }
    tool::eval::conduit* expression() const;
    bool is_defined() const { return unit != NONE; }
    bool is_undefined() const { return unit == NONE; }
    // Empty or zero: the lengths that compare equal to every other zero.
    bool is_zero() const { return unit == NONE || payload == 0; }
    bool is_percent() const { return unit == PR; }
    bool is_flex() const { return unit == SP; }
    bool is_keyword(int code) const { return unit == KEYWORD && payload == code; }
    bool is_auto() const;
    bool is_inherit() const;
    // A plain fixed-point number: every unit but none, keywords, steps and calc().
    bool is_numeric() const {
        return unit != NONE && unit != KEYWORD && unit != REL && unit != EXPR;
    }

    // Points × 1000 of a number in IN, CM, MM, PT, PC or DIP (64-bit, so
    // 1000cm fits); 0 for other units.
    static int64_t absolute_points(uint32_t unit, int64_t number);
    // number / 1000 rounded away from zero: 1001 gives 2, -1001 gives -2.
    static int round_out(int64_t number);

    // Holds a new reference to the expression.
    void set_expression(tool::eval::conduit* c);

private:
    px_spring spring(view& v, element* el, int base, bool vertical) const;

public:
    uint32_t unit = NONE;
    uint32_t min_unit = NONE;
    uint32_t max_unit = NONE;
    int64_t payload = 0;
    int64_t min_payload = 0;
    int64_t max_payload = 0;
};

// The whole text as a length; see the modes above. Text that does not parse
// leaves an empty length; a number with an unknown suffix is px.
void from_string(size_v& out, tool::wchars text, SIZE_FROM_STRING mode);
// A number with an optional unit at the slice's start, the slice advanced past
// both; an empty length (slice unchanged) when no number is there.
size_v parse_size_v(tool::wchars& text);
inline tool::ustring to_string(const size_v& s) { return s.to_string(); }

// A percentage length as a fraction (50% is 0.5), a float value as itself,
// else `def`.
float fraction_value(const tool::value& v, float def);
// Radians of an angle value, or of a number taken as degrees; else `def`.
float value_to_radians(const tool::value& v, float def);

} // namespace html
