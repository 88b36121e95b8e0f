/*
 * Turns colour text, style values and colour models into color_v words or RGB bytes, and turns
 * those words into ARGB when something is drawn. parse_color is the entry for text: "#" goes to
 * parse_hash, function forms go to parse_function, which may pass through hsl or hsv, and the rest
 * is looked up in the name table. These routes all end in the same 64-bit word. A system colour
 * stays an id until to_argb asks the replaceable pointer get_current_system_color, so one stored
 * word can give different colours over time. That pointer is the mutable state shared here; the
 * tables are constant.
 */
#include "gool/color.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include "tool/function_value.h"
#include "tool/text.h"
#include "tool/value.h"
#include "tool/wildcard.h"

namespace gool {

// ---- colour models

rgb::rgb(const hsl& c) {
    // fmod keeps the sign of its input, so -30 stays negative and becomes 330 by adding 360. The
    // negated test also catches NaN, which becomes 0.
    float h = std::fmod(c.h, 360.0f);
    if (!(h >= 0)) h = std::isnan(h) ? 0 : h + 360;
    // v is the largest channel and m the smallest, since lightness is their mean. hsl(120, 1, 0.5)
    // gives v 1, m 0 and h6 2, so sextant 2 puts v in green and the result is (0, 255, 0).
    float v = c.l <= 0.5f ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    // The channels start at 0 through their member initialisers, so returning leaves black, and
    // the division by v below never meets 0.
    if (!(v > 0)) return; // black
    float m = 2 * c.l - v;
    float sv = (v - m) / v;
    float h6 = h / 360 * 6;
    int sextant = int(h6);
    // A tiny negative hue plus 360 can round to exactly 360, giving sextant 6. That is the same
    // angle as 0, so it wraps there.
    if (sextant >= 6) sextant = 0, h6 -= 6;
    float f = h6 - float(sextant);
    // vsf is (v - m) * f: mid1 climbs from m to v across the even sextants, mid2 falls from v to m
    // across the odd ones.
    float vsf = v * sv * f;
    float mid1 = m + vsf, mid2 = v - vsf;
    float ch[3];
    switch (sextant) {
    case 0: ch[0] = v, ch[1] = mid1, ch[2] = m; break;
    case 1: ch[0] = mid2, ch[1] = v, ch[2] = m; break;
    case 2: ch[0] = m, ch[1] = v, ch[2] = mid1; break;
    case 3: ch[0] = m, ch[1] = mid2, ch[2] = v; break;
    case 4: ch[0] = mid1, ch[1] = m, ch[2] = v; break;
    default: ch[0] = v, ch[1] = m, ch[2] = mid2; break;
    }
    auto byte = [](float x) -> uint8_t {
        float y = x * 256; // 256, not 255: 1.0 saturates
        if (!(y > 0)) return 0;
        // 255 and above is caught before rounding, so the cast always fits a byte; 0.5 gives 128.
        return y >= 255 ? 255 : uint8_t(std::lround(y));
    };
    r = byte(ch[0]), g = byte(ch[1]), b = byte(ch[2]);
}

rgb::rgb(const cmyk& c) {
    // Black is laid over each ink before inverting. With c 0 and k 128, red is (1 - 0.502) * 255 +
    // 0.5, which truncates to 127.
    float k = c.k / 255.0f;
    auto channel = [k](uint8_t x) { return uint8_t(int((1 - (x / 255.0f * (1 - k) + k)) * 255 + 0.5f)); };
    r = channel(c.c), g = channel(c.m), b = channel(c.y);
}

namespace {
// Hue in degrees of channels whose maximum is not their minimum; red wins ties
// with green and blue, green wins ties with blue.
float hue_of(int r, int g, int b, int max, int d) {
    // d must not be 0; both callers return early for greys. Each branch places the hue within 60
    // degrees of its own channel: red at 0, green at 120, blue at 240. For (255, 0, 128) the first
    // branch gives about -30.1, lifted to 329.9.
    float h;
    if (r == max) h = 60 * (float(g - b) / float(d));
    else if (g == max) h = 60 * (float(b - r) / float(d) + 2);
    else h = 60 * (float(r - g) / float(d) + 4);
    return h < 0 ? h + 360 : h;
}
} // namespace

hsl::hsl(const rgb& c) {
    int max = std::max({c.r, c.g, c.b}), min = std::min({c.r, c.g, c.b});
    // Integer halving drops the odd half: pure red has max 255 and min 0, so half is 127 and l is
    // about 0.498.
    int half = (max + min) / 2;
    l = float(half) / 255;
    // Greys keep h and s at their initial 0; going on would make hue_of divide by a d of 0.
    if (max == min) return;
    int d = max - min;
    // Past the grey test max + min is at least 1 and 512 - max - min at least 3, so neither
    // divisor is 0. Pure red takes the first: 255 / 255 = 1.
    s = half <= 127 ? float(d) / float(max + min) : float(d) / float(512 - max - min);
    h = hue_of(c.r, c.g, c.b, max, d);
}

hsl::hsl(argb c) : hsl(rgb(uint8_t(red_of(c)), uint8_t(green_of(c)), uint8_t(blue_of(c)))) {}

void hsv::get(uint8_t& r, uint8_t& g, uint8_t& b) {
    // Truncates where the hsl conversion rounds: 127.5 becomes 127.
    auto byte = [](float x) -> uint8_t { return x <= 0 ? 0 : x >= 255 ? 255 : uint8_t(x); };
    // Without saturation the hue has no effect, so the grey is written at once and the stored h is
    // left unreduced.
    if (s == 0) {
        r = g = b = byte(v * 255);
        return;
    }
    h = std::fmod(h, 360.0f);
    if (!(h >= 0)) h = std::isnan(h) ? 0 : h + 360;
    float sector = h / 60;
    // i is the 60-degree sector and f the position inside it. If h rounded up to 360, i is 6 with
    // f 0, and the default case gives the same channels as hue 0. For h 60, s 1, v 1: i is 1, q
    // 255 and p 0, so yellow (255, 255, 0).
    int i = int(std::floor(sector));
    float f = sector - float(i);
    float vv = v * 255, p = (1 - s) * v * 255, q = (1 - s * f) * v * 255, t = (1 - (1 - f) * s) * v * 255;
    float ch[3];
    switch (i) {
    case 1: ch[0] = q, ch[1] = vv, ch[2] = p; break;
    case 2: ch[0] = p, ch[1] = vv, ch[2] = t; break;
    case 3: ch[0] = p, ch[1] = q, ch[2] = vv; break;
    case 4: ch[0] = t, ch[1] = p, ch[2] = vv; break;
    case 5: ch[0] = vv, ch[1] = p, ch[2] = q; break;
    default: ch[0] = vv, ch[1] = t, ch[2] = p; break;
    }
    r = byte(ch[0]), g = byte(ch[1]), b = byte(ch[2]);
}

void hsv::set(uint8_t r, uint8_t g, uint8_t b) {
    int max = std::max({r, g, b}), min = std::min({r, g, b});
    v = float(max) / 255;
    // Cleared before the early returns, so black and greys end with hue 0 and not with that of an
    // earlier colour. The returns also keep max and hue_of's d from dividing as 0.
    h = s = 0;
    if (max == 0) return;
    s = float(max - min) / float(max);
    if (s == 0) return;
    h = hue_of(r, g, b, max, max - min);
    if (h >= 360) h = 359.99f;
}

// ---- colour words

argb _get_current_system_color(unsigned id) {
    // Until the platform layer installs its theme's colours
    // (osx::install_system_colors), every system colour is opaque black.
    (void)id;
    return 0xFF000000;
}

// to_argb calls through this pointer, so replacing it changes how system colours resolve from then
// on without touching any stored color_v.
argb (*get_current_system_color)(unsigned id) = _get_current_system_color;

bool color_v::from_value(const tool::value& v, color_v& out) {
    switch (v.type()) {
    case tool::value::T_UNDEFINED: out = color_v(); return true;
    case tool::value::T_NULL:
        if (v.units() != tool::value::NULL_INHERIT) return false;
        out = inherit();
        return true;
    // The raw 64 bits are taken over as a color_v word unconverted, so a system colour stays a
    // system colour.
    case tool::value::T_COLOR: out = color_v(v.raw()); return true;
    case tool::value::T_FUNCTION:
        // Only the function's name decides; its arguments are not looked at.
        if (v.get_function()->name != tool::wchars(u"currentcolor")) return false;
        out = system(SC_CURRENTCOLOR);
        return true;
    default: return false;
    }
}

argb morph(argb a, argb b, double t) {
    // Truncates, so 0 to 255 at t 0.5 gives 127. t is expected in 0..1: it is not clamped, and
    // make_argb keeps only the low byte of what comes out.
    auto mix = [t](unsigned x, unsigned y) { return unsigned(int(x + (double(y) - double(x)) * t)); };
    unsigned aa = alpha_of(a), ab = alpha_of(b);
    if (aa == ab)
        return make_argb(aa, mix(red_of(a), red_of(b)), mix(green_of(a), green_of(b)), mix(blue_of(a), blue_of(b)));
    // Moving just the alpha skips the premultiply and divide below, whose integer rounding could
    // shift channels that should stay still.
    if ((a & 0xFFFFFF) == (b & 0xFFFFFF)) return make_argb(mix(aa, ab), red_of(a), green_of(a), blue_of(a));
    unsigned h = mix(aa, ab);
    // h is the divisor in the loop below.
    if (h == 0) return 0;
    auto pre = [](unsigned c, unsigned alpha) { return alpha == 255 ? c : c * alpha / 255; };
    unsigned ch[3];
    unsigned ca[3] = {red_of(a), green_of(a), blue_of(a)}, cb[3] = {red_of(b), green_of(b), blue_of(b)};
    for (int i = 0; i < 3; ++i) {
        // Premultiplying lets each end count by its alpha. Opaque red to 0x000000FF at t 0.5: h is
        // 127, red mixes 255 with 0 to 127, and 127 * 256 / 127 is 256, capped at 255. Blue was
        // multiplied by alpha 0, so the result is 0x7FFF0000 with no blue tint.
        unsigned m = mix(pre(ca[i], aa), pre(cb[i], ab));
        ch[i] = h == 255 ? m : std::min(255u, m * 256 / h);
    }
    return make_argb(h, ch[0], ch[1], ch[2]);
}

argb color_v::to_argb() const {
    if (is_literal()) {
        uint32_t w = uint32_t(word);
        // The word holds its channels in the reverse order of argb and its alpha inverted:
        // 0x000000FF, opaque red, becomes 0xFFFF0000.
        return make_argb(255 - (w >> 24), w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF);
    }
    // The inherit marker does not stop here: its low byte is 1, so it resolves as system colour 1.
    // A caller that means inheritance has to test is_inherit first.
    if ((word & 0xFFFFFFFF) == 0) return 0x00FFFFFF; // no colour: transparent white
    unsigned id = unsigned(word & 0xFF);
    // Answered here with alpha 0, without asking the platform function.
    if (id == SC_WINDOW_SYSTEM_BACKGROUND) return 0x00282828;
    if (id == SC_WINDOW_ACCENT_TEXT_COLOR) {
        // Black on light accents, white on dark ones.
        argb accent = get_current_system_color(0xFF000000 | SC_WINDOW_ACCENT_COLOR);
        // Green counts twice, so the sum runs from 0 to 1020 and 512 is about the middle. An
        // accent of 0xFF000000 sums to 0 and gets white text.
        return red_of(accent) + blue_of(accent) + 2 * green_of(accent) >= 512 ? 0xFF000000 : 0xFFFFFFFF;
    }
    return get_current_system_color(0xFF000000 | id);
}

rgb color_v::to_rgb() const {
    // No colour comes back from to_argb as transparent white, so with the alpha dropped it turns
    // into plain white.
    argb c = to_argb();
    return rgb(uint8_t(red_of(c)), uint8_t(green_of(c)), uint8_t(blue_of(c)));
}

// ---- names

namespace {
// The colour-name table: 141 CSS keywords, three extra literals, "transparent" and the
// system colours. Literals are 0xTTBBGGRR (T = 255 - alpha); 0xFF0000NN names
// system colour NN.
struct named_color {
    // Must be lower case to be found by lower-case text, as the lookup compares bytes without
    // folding.
    std::string_view name;
    uint32_t value;
};

constexpr named_color color_names[] = {
    {"aliceblue", 0x00FFF8F0},
    {"antiquewhite", 0x00D7EBFA},
    {"aqua", 0x00FFFF00},
    {"aquamarine", 0x00D4FF7F},
    {"azure", 0x00FFFFF0},
    {"beige", 0x00DCF5F5},
    {"bisque", 0x00C4E4FF},
    {"black", 0x00000000},
    {"blanchedalmond", 0x00CDEBFF},
    {"blue", 0x00FF0000},
    {"blueviolet", 0x00E22B8A},
    {"brown", 0x002A2AA5},
    {"burlywood", 0x0087B8DE},
    {"cadetblue", 0x00A09E5F},
    {"chartreuse", 0x0000FF7F},
    {"chocolate", 0x001E69D2},
    {"coral", 0x00507FFF},
    {"cornflowerblue", 0x00ED9564},
    {"cornsilk", 0x00DCF8FF},
    {"crimson", 0x003C14DC},
    {"cyan", 0x00FFFF00},
    {"darkblue", 0x008B0000},
    {"darkcyan", 0x008B8B00},
    {"darkgoldenrod", 0x000B86B8},
    {"darkgray", 0x00A9A9A9},
    {"darkgreen", 0x00006400},
    {"darkkhaki", 0x006BB7BD},
    {"darkmagenta", 0x008B008B},
    {"darkolivegreen", 0x002F6B55},
    {"darkorange", 0x00008CFF},
    {"darkorchid", 0x00CC3299},
    {"darkred", 0x0000008B},
    {"darksalmon", 0x007A96E9},
    {"darkseagreen", 0x008FBC8F},
    {"darkslateblue", 0x008B3D48},
    {"darkslategray", 0x004F4F2F},
    {"darkturquoise", 0x00D1CE00},
    {"darkviolet", 0x00D30094},
    {"deeppink", 0x009314FF},
    {"deepskyblue", 0x00FFBF00},
    {"dimgray", 0x00696969},
    {"dodgerblue", 0x00FF901E},
    {"firebrick", 0x002222B2},
    {"floralwhite", 0x00F0FAFF},
    {"forestgreen", 0x00228B22},
    {"fuchsia", 0x00FF00FF},
    {"gainsboro", 0x00DCDCDC},
    {"ghostwhite", 0x00FFF8F8},
    {"gold", 0x0000D7FF},
    {"goldenrod", 0x0020A5DA},
    {"gray", 0x00808080},
    {"green", 0x00008000},
    {"greenyellow", 0x002FFFAD},
    {"grey", 0x00808080},
    {"honeydew", 0x00F0FFF0},
    {"hotpink", 0x00B469FF},
    {"indianred", 0x005C5CCD},
    {"indigo", 0x0082004B},
    {"ivory", 0x00F0FFFF},
    {"khaki", 0x008CE6F0},
    {"lavender", 0x00FAE6E6},
    {"lavenderblush", 0x00F5F0FF},
    {"lawngreen", 0x0000FC7C},
    {"lemonchiffon", 0x00CDFAFF},
    {"lightblue", 0x00E6D8AD},
    {"lightcoral", 0x008080F0},
    {"lightcyan", 0x00FFFFE0},
    {"lightgoldenrodyellow", 0x00D2FAFA},
    {"lightgreen", 0x0090EE90},
    {"lightgrey", 0x00D3D3D3},
    {"lightpink", 0x00C1B6FF},
    {"lightsalmon", 0x007AA0FF},
    {"lightseagreen", 0x00AAB220},
    {"lightskyblue", 0x00FACE87},
    {"lightslategray", 0x00998877},
    {"lightsteelblue", 0x00DEC4B0},
    {"lightyellow", 0x00E0FFFF},
    {"lime", 0x0000FF00},
    {"limegreen", 0x0032CD32},
    {"linen", 0x00E6F0FA},
    {"magenta", 0x00FF00FF},
    {"maroon", 0x00000080},
    {"mediumaquamarine", 0x00AACD66},
    {"mediumblue", 0x00CD0000},
    {"mediumorchid", 0x00D355BA},
    {"mediumpurple", 0x00D87093},
    {"mediumseagreen", 0x0071B33C},
    {"mediumslateblue", 0x00EE687B},
    {"mediumspringgreen", 0x009AFA00},
    {"mediumturquoise", 0x00CCD148},
    {"mediumvioletred", 0x008515C7},
    {"midnightblue", 0x00701919},
    {"mintcream", 0x00FAFFF5},
    {"mistyrose", 0x00E1E4FF},
    {"moccasin", 0x00B5E4FF},
    {"navajowhite", 0x00ADDEFF},
    {"navy", 0x00800000},
    {"oldlace", 0x00E6F5FD},
    {"olive", 0x00008080},
    {"olivedrab", 0x00238E6B},
    {"orange", 0x0000A5FF},
    {"orangered", 0x000045FF},
    {"orchid", 0x00D670DA},
    {"palegoldenrod", 0x00AAE8EE},
    {"palegreen", 0x0098FB98},
    {"paleturquoise", 0x00EEEEAF},
    {"palevioletred", 0x009370D8},
    {"papayawhip", 0x00D5EFFF},
    {"peachpuff", 0x00B9DAFF},
    {"peru", 0x003F85CD},
    {"pink", 0x00CBC0FF},
    {"plum", 0x00DDA0DD},
    {"powderblue", 0x00E6E0B0},
    {"purple", 0x00800080},
    {"red", 0x000000FF},
    {"rosybrown", 0x008F8FBC},
    {"royalblue", 0x00E16941},
    {"saddlebrown", 0x0013458B},
    {"salmon", 0x007280FA},
    {"sandybrown", 0x0060A4F4},
    {"seagreen", 0x00578B2E},
    {"seashell", 0x00EEF5FF},
    {"sienna", 0x002D52A0},
    {"silver", 0x00C0C0C0},
    {"skyblue", 0x00EBCE87},
    {"slateblue", 0x00CD5A6A},
    {"slategray", 0x00908070},
    {"snow", 0x00FAFAFF},
    {"springgreen", 0x007FFF00},
    {"steelblue", 0x00B48246},
    {"tan", 0x008CB4D2},
    {"teal", 0x00808000},
    {"thistle", 0x00D8BFD8},
    {"tomato", 0x004763FF},
    {"turquoise", 0x00D0E040},
    {"violet", 0x00EE82EE},
    {"wheat", 0x00B3DEF5},
    {"white", 0x00FFFFFF},
    {"whitesmoke", 0x00F5F5F5},
    {"yellow", 0x0000FFFF},
    {"yellowgreen", 0x0032CD9A},
    {"feldspar", 0x007592D1},
    {"lightslateblue", 0x00FF7084},
    {"violetred", 0x009020D0},
    {"transparent", 0xFFFFFFFF},
    {"desktopbackground", 0xFF000001},
    {"activecaption", 0xFF000002},
    {"currentcolor", 0xFF000003},
    {"window", 0xFF000005},
    {"windowtext", 0xFF000008},
    {"activecaptiontext", 0xFF000009},
    {"appworkspace", 0xFF00000C},
    {"highlight", 0xFF00000D},
    {"highlighttext", 0xFF00000E},
    {"threedface", 0xFF00000F},
    {"threedshadow", 0xFF000010},
    {"graytext", 0xFF000011},
    {"threedtext", 0xFF000012},
    {"inactivecaptiontext", 0xFF000013},
    {"threedhighlight", 0xFF000014},
    {"threeddarkshadow", 0xFF000015},
    {"threedlight", 0xFF000016},
    {"infotext", 0xFF000017},
    {"infobackground", 0xFF000018},
    {"inactivecaption", 0xFF00001C},
    {"scrollbar", 0xFF00001F},
    {"threedlightshadow", 0xFF000020},
    {"invert", 0xFF000021},
    {"menuhighlight", 0xFF000022},
    {"menuhighlighttext", 0xFF000023},
    {"windowborder", 0xFF000024},
    {"gridcolor", 0xFF000025},
    {"window-accent-color", 0xFF000026},
    {"window-accent-text-color", 0xFF000027},
    {"window-system-background", 0xFF000028},
};
// Pins the entry count, so adding or removing a name means changing this number too.
static_assert(std::size(color_names) == 175);

// Sorted at compile time, so color_names may stay in any order. The comparison must agree with the
// one in find_named_color, or its binary search would miss names. Names must be unique, since the
// order of equal ones is unspecified.
constexpr auto sorted_names = [] {
    std::array<named_color, std::size(color_names)> a{};
    std::copy(std::begin(color_names), std::end(color_names), a.begin());
    std::sort(a.begin(), a.end(), [](const named_color& x, const named_color& y) { return x.name < y.name; });
    return a;
}();
} // namespace

bool find_named_color(tool::chars name, color_v& out) {
    // The bounds are the shortest and longest names in the table, such as "red" and
    // "window-accent-text-color". A name outside them needs the bounds moved, or it will never be
    // found.
    if (name.length < 3 || name.length > 24) return false;
    std::string_view key(name.start, name.length);
    auto it = std::lower_bound(sorted_names.begin(), sorted_names.end(), key,
                               [](const named_color& c, std::string_view k) { return c.name < k; });
    if (it == sorted_names.end() || it->name != key) return false;
    // Tells 0xFF0000NN system entries from literals. "transparent", 0xFFFFFFFF, fails the mask and
    // stays a literal with alpha 0. Ids now end at 40; one above 48 would be taken for a literal.
    // Widening the unsigned value to 64 bits keeps bit 63 clear, which is what marks a literal.
    if ((it->value & 0xFFFFFF00u) == 0xFF000000u && (it->value & 0xFF) <= 48)
        out = color_v::system(it->value & 0xFF);
    else
        out = color_v(int64_t(it->value));
    return true;
}

// ---- the parser

namespace {

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa". Channels are read in turn, each of
// one or two hex digits; reading stops at the first channel without a digit,
// which leaves it and the rest at 0 (alpha at 255).
color_v parse_hash(tool::chars t) {
    // The length, "#" included, alone selects the form; other lengths give no colour before a
    // digit is read.
    int digits, channels;
    switch (t.length) {
    case 4: digits = 1, channels = 3; break;
    case 5: digits = 1, channels = 4; break;
    case 7: digits = 2, channels = 3; break;
    case 9: digits = 2, channels = 4; break;
    default: return color_v();
    }
    unsigned ch[4] = {0, 0, 0, 255};
    size_t at = 1;
    for (int i = 0; i < channels; ++i) {
        // A two-digit channel may end after one digit and then keeps that digit's plain value:
        // "#1g3456" gives red 1, then stops at "g" with green and blue 0. In the short form "#f80"
        // gives 255, 136, 0.
        unsigned v = 0;
        int read = 0;
        while (read < digits && at < t.length && tool::hex_digit_value((unsigned char)t[at]) >= 0) v = v * 16 + unsigned(tool::hex_digit_value((unsigned char)t[at++])), ++read;
        if (!read) break;
        ch[i] = digits == 1 ? v * 17 : v; // 0xF doubles to 0xFF
    }
    return color_v::literal(ch[0], ch[1], ch[2], ch[3]);
}

// An integer component: white space, then decimal digits (no sign, no
// fraction; none read gives 0); "%" right after them scales 100% to 255.
int int_component(tool::chars c, bool percent) {
    unsigned v = 0;
    tool::parse_uint(c, v, 10);
    int n = v > 100000000 ? 100000000 : int(v); // far beyond any clamp; scaling cannot overflow
    // "50%" gives 50 * 255 / 100 = 127. The hue, saturation, lightness and value parts pass false,
    // so a "%" after them changes nothing.
    if (percent && !c.is_empty() && c[0] == '%') n = n * 255 / 100;
    return n;
}

// The alpha of rgba(): a decimal number times 255, divided by 100 when "%"
// follows it; without digits the number is 1. Answers the alpha 0..255.
int alpha_component(tool::chars c) {
    double x = tool::to_double(c, 1) * 255;
    // "0.5" and "50%" both reach 127.5 and truncate to 127, while an empty part counts as 1 and
    // gives 255. The result is already bounded, so parse_function does not clamp it.
    if (!c.is_empty() && c[0] == '%') x /= 100;
    if (!(x > 0)) return 0;
    return x >= 255 ? 255 : int(x);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

enum form { RGBA, RGB, HSL, HSV };

color_v parse_function(form kind, tool::chars args) {
    tool::chars part[4];
    int n = 0;
    size_t from = 0;
    for (size_t i = 0; i <= args.length && n < 4; ++i)
        if (i == args.length || args[i] == ',') {
            // The end of the text closes the last part like a comma does: "1,2,3" is cut at 1, 3
            // and 5. Cutting stops after four parts; a fourth is ignored by the three-part kinds.
            part[n++] = args.sub(from, i);
            from = i + 1;
        }
    switch (kind) {
    case RGBA:
        if (n < 4) return color_v();
        return color_v::literal(clamp(int_component(part[0], true), 0, 255), clamp(int_component(part[1], true), 0, 255),
                                clamp(int_component(part[2], true), 0, 255), alpha_component(part[3]));
    case RGB:
        if (n < 3) return color_v();
        return color_v::literal(clamp(int_component(part[0], true), 0, 255), clamp(int_component(part[1], true), 0, 255),
                                clamp(int_component(part[2], true), 0, 255));
    case HSL: {
        if (n < 3) return color_v();
        // Saturation and lightness arrive as 0..100 and are scaled to 0..1. "120,100,50" gives (0,
        // 255, 0). A hue above 360 is clamped to 360, which the conversion wraps to 0.
        rgb c(hsl(float(clamp(int_component(part[0], false), 0, 360)), clamp(int_component(part[1], false), 0, 100) / 100.0f,
                  clamp(int_component(part[2], false), 0, 100) / 100.0f));
        return color_v::literal(c.r, c.g, c.b);
    }
    case HSV: {
        if (n < 3) return color_v();
        hsv c;
        // Large hues stop at 359.99 here and do not wrap to 0 as in the HSL case; no lower bound
        // is needed because int_component reads no sign. "120,100,50" gives (0, 127, 0), as v is
        // half of full brightness.
        c.h = std::min(float(int_component(part[0], false)), 359.99f);
        c.s = clamp(int_component(part[1], false), 0, 100) / 100.0f;
        c.v = clamp(int_component(part[2], false), 0, 100) / 100.0f;
        uint8_t r, g, b;
        c.get(r, g, b);
        return color_v::literal(r, g, b);
    }
    }
    // Each case returns, so this is reached only by a kind outside the enum.
    return color_v();
}

} // namespace

color_v parse_color(tool::chars t) {
    // Must come first, since t[0] is read next.
    if (t.is_empty()) return color_v();
    if (t[0] == '#') return parse_hash(t);
    static const struct {
        const char* pattern;
        form kind;
        size_t open; // length up to and including "("
    } forms[] = {
        {"rgba(*,*,*,*)", RGBA, 5},
        {"rgb(*,*,*)", RGB, 4},
        {"hsl(*,*,*)", HSL, 4},
        {"hsv(*,*,*)", HSV, 4},
    };
    // A result of 0 counts as a match. The slice drops the name with "(" and the closing ")":
    // "rgb(1,2,3)" has length 10, so sub(4, 9) is "1,2,3". A matched form is final; its text is
    // not tried as a colour name afterwards.
    for (const auto& f : forms)
        if (tool::wildcard_match(t, f.pattern) == 0) return parse_function(f.kind, t.sub(f.open, t.length - 1));
    color_v c;
    return find_named_color(t, c) ? c : color_v();
}

// ---- back-end names

int graphics_caps(tool::chars name) {
    // 0 means an unknown name, so an entry added here needs a level of at least 1 to be told
    // apart.
    static const struct {
        const char* name;
        int level;
    } levels[] = {
        {"raster", 1}, {"software", 1}, {"direct2d-warp", 2}, {"direct2d", 3},
        {"opengl", 5}, {"vulkan", 5},   {"metal", 7},         {"gpu", 9},
    };
    for (const auto& l : levels)
        if (name == tool::chars(l.name)) return l.level;
    return 0;
}

} // namespace gool
