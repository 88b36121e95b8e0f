#pragma once
// Colours: the packed gool::argb every drawing operation takes, the 64-bit
// gool::color_v that style values keep (a literal or a system colour resolved
// when used), the colour models next to them, colour names and the parser of
// colour text.
#include <cstdint>
#include "tool/slice.h"

namespace tool {
class value;
}

namespace gool {

// 0xAARRGGBB, not premultiplied; alpha 255 is opaque.
using argb = uint32_t;

constexpr argb make_argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return argb((a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
}
constexpr unsigned alpha_of(argb c) { return c >> 24; }
constexpr unsigned red_of(argb c) { return (c >> 16) & 0xFF; }
constexpr unsigned green_of(argb c) { return (c >> 8) & 0xFF; }
constexpr unsigned blue_of(argb c) { return c & 0xFF; }

// System colour ids; each has its name in the colour-name table.
enum SYSTEM_COLORS : unsigned {
    SC_DESKTOPBACKGROUND = 1,
    SC_ACTIVECAPTION = 2,
    SC_CURRENTCOLOR = 3,
    SC_WINDOW = 5,
    SC_WINDOWTEXT = 8,
    SC_ACTIVECAPTIONTEXT = 9,
    SC_APPWORKSPACE = 12,
    SC_HIGHLIGHT = 13,
    SC_HIGHLIGHTTEXT = 14,
    SC_THREEDFACE = 15,
    SC_THREEDSHADOW = 16,
    SC_GRAYTEXT = 17,
    SC_THREEDTEXT = 18,
    SC_INACTIVECAPTIONTEXT = 19,
    SC_THREEDHIGHLIGHT = 20,
    SC_THREEDDARKSHADOW = 21,
    SC_THREEDLIGHT = 22,
    SC_INFOTEXT = 23,
    SC_INFOBACKGROUND = 24,
    SC_INACTIVECAPTION = 28,
    SC_SCROLLBAR = 31,
    SC_THREEDLIGHTSHADOW = 32,
    SC_INVERT = 33,
    SC_MENUHIGHLIGHT = 34,
    SC_MENUHIGHLIGHTTEXT = 35,
    SC_WINDOWBORDER = 36,
    SC_GRIDCOLOR = 37,
    SC_WINDOW_ACCENT_COLOR = 38,
    SC_WINDOW_ACCENT_TEXT_COLOR = 39,
    SC_WINDOW_SYSTEM_BACKGROUND = 40,
};

struct hsl;
struct cmyk;

// Three bytes in memory order blue, green, red.
struct rgb {
    uint8_t b = 0, g = 0, r = 0;

    constexpr rgb() = default;
    constexpr rgb(uint8_t r, uint8_t g, uint8_t b) : b(b), g(g), r(r) {}
    explicit rgb(const hsl& c);
    explicit rgb(const cmyk& c);
    constexpr bool operator==(const rgb&) const = default;
};

// Hue in degrees, saturation and lightness 0..1.
struct hsl {
    float h = 0, s = 0, l = 0;

    constexpr hsl() = default;
    constexpr hsl(float h, float s, float l) : h(h), s(s), l(l) {}
    explicit hsl(const rgb& c);
    explicit hsl(argb c); // alpha is ignored
};

// Hue in degrees, saturation and value 0..1.
struct hsv {
    float h = 0, s = 0, v = 0;

    // Writes the colour's channels; reduces the stored hue modulo 360 first.
    void get(uint8_t& r, uint8_t& g, uint8_t& b);
    void set(uint8_t r, uint8_t g, uint8_t b);
};

struct cmyk {
    uint8_t c = 0, m = 0, y = 0, k = 0;
};

// One signed 64-bit word:
//   bit 63 clear              a literal 0xTTBBGGRR in the low 32 bits (red lowest,
//                             T = 255 − alpha, so 0x00BBGGRR is opaque)
//   0x8000000000000000        no colour
//   0x8000000000000001        the inherit marker (the same word as system colour 1)
//   bit 63 set, low byte NN   system colour NN
struct color_v {
    static constexpr int64_t no_color_word = INT64_MIN;
    static constexpr int64_t inherit_word = INT64_MIN + 1;

    int64_t word = no_color_word;

    constexpr color_v() = default;
    constexpr explicit color_v(int64_t w) : word(w) {}

    static constexpr color_v literal(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
        return color_v(int64_t((255 - (a & 0xFF)) << 24 | (b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF)));
    }
    static constexpr color_v system(unsigned id) { return color_v(no_color_word | int64_t(id & 0xFF)); }
    static constexpr color_v inherit() { return color_v(inherit_word); }

    constexpr bool is_undefined() const { return word == no_color_word; }
    constexpr bool is_inherit() const { return word == inherit_word; }
    constexpr bool is_literal() const { return word >= 0; }
    constexpr bool is_system() const { return word < 0 && (word & 0xFF) != 0; }
    constexpr unsigned system_id() const { return is_system() ? unsigned(word & 0xFF) : 0; }

    // The colour now: literals as they are, system colours as the platform has them.
    argb to_argb() const;
    // The same without its alpha.
    rgb to_rgb() const;

    // Undefined gives no colour, the inherit null the inherit word, a colour
    // value its word and the call currentcolor() the current colour; false,
    // `out` unchanged, for anything else.
    static bool from_value(const tool::value& v, color_v& out);

    constexpr bool operator==(const color_v&) const = default;
};

// From a to b at t, channels in double precision truncated. With one alpha
// only the colours move, with one colour only the alpha; otherwise the
// channels are premultiplied, moved and divided by the new alpha (0 gives 0).
argb morph(argb a, argb b, double t);

// Exact, case-sensitive lookup of a colour name of 3 to 24 characters: CSS
// keywords, a few extra literals, "transparent" and the system colour names.
bool find_named_color(tool::chars name, color_v& out);

// Colour text as it stands, without trimming or case folding: "#rgb", "#rgba",
// "#rrggbb", "#rrggbbaa", "rgba(r,g,b,a)", "rgb(r,g,b)", "hsl(h,s,l)",
// "hsv(h,s,v)" or a colour name. Anything else gives no colour.
color_v parse_color(tool::chars text);

// The current ARGB of a system colour, asked with 0xFF0000NN for id NN.
// Replaceable process-wide; it starts as _get_current_system_color.
extern argb (*get_current_system_color)(unsigned id);
argb _get_current_system_color(unsigned id);

// The level of a graphics back end by its exact name: "raster" and "software"
// 1, "direct2d-warp" 2, "direct2d" 3, "opengl" and "vulkan" 5, "metal" 7,
// "gpu" 9, anything else 0.
int graphics_caps(tool::chars name);

} // namespace gool
