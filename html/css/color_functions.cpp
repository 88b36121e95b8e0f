// The colour functions rgb, rgba, hsl, hsv, color, currentcolor, tint and
// morph, and the length() call, evaluated against an element context.
#include <algorithm>
#include <cmath>
#include "gool/name.h"
#include "html/css/element_context.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/css/variables.h"
#include "html/dom/element.h"
#include "tool/array.h"
#include "tool/function_value.h"

namespace html {

using V = tool::value;

namespace {

const char16_t* const color_function_names[] = {u"rgb", u"rgba", u"color", u"hsl",
                                                u"hsv", u"tint", u"morph", u"currentcolor"};

bool is_number(const V& v) {
    return v.type() == V::T_INT || v.type() == V::T_FLOAT || v.type() == V::T_BIG_INT;
}

// The arguments of a colour call: the items of a single space-separated list,
// the items of a slash pair's left side followed by its right side (so that
// "rgb(1 2 3 / 0.5)" reads as four arguments), else every parameter value.
tool::array<V> arguments_of(const tool::function_value& f) {
    tool::array<V> out;
    if (f.params.size() == 1) {
        const V& only = f.params.value(0);
        if (tool::array_value* a = only.get_array()) {
            if (only.units() == 1) {
                out = a->items;
                return out;
            }
            if (only.units() == 3) {
                const V left = a->items.size() > 0 ? a->items[0] : V();
                if (tool::array_value* l = left.get_array())
                    out = l->items;
                else
                    out.push(left);
                out.push(a->items.size() > 1 ? a->items[1] : V());
                return out;
            }
        }
    }
    for (int i = 0; i < f.params.size(); ++i)
        out.push(f.params.value(i));
    return out;
}

// A red, green or blue channel: an integer as it is, a percentage or a float
// of 255.
bool read_channel(const V& v, unsigned& out) {
    if (v.type() == V::T_INT)
        out = unsigned(v.get_int()) & 0xFF;
    else if (v.type() == V::T_LENGTH && v.units() == size_v::PR)
        out = unsigned(int(fraction_value(v, 0) * 255)) & 0xFF;
    else if (v.type() == V::T_FLOAT)
        out = unsigned(int(v.get_numeric() * 255)) & 0xFF;
    else
        return false;
    return true;
}

// Alpha: an integer 1 is opaque and 0 transparent, (256 - v) mod 256; a
// percentage or a float of 255.
bool read_alpha(const V& v, unsigned& out) {
    if (v.type() != V::T_INT) return read_channel(v, out);
    out = unsigned(256 - v.get_int()) & 0xFF;
    return true;
}

V color_of(unsigned r, unsigned g, unsigned b, unsigned alpha) {
    return V::make_color((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 |
                         (255 - (alpha & 0xFF)) << 24);
}

// The variable named by a string value ("--x" or "x"), looked up through the element.
bool find_var(const element_context& ctx, const V& name, V& out) {
    if (!ctx.el) return false;
    tool::wchars n = name.get_chars();
    if (n.starts_with(tool::wchars(u"--"))) n.prune(2);
    return ctx.el->get_var(ctx, gool::name::symbol(tool::string(n)), out, ctx.st);
}

V rgb_function(const tool::value& call, const tool::array<V>& args) {
    if (args.size() < 3) return call;
    unsigned r, g, b, alpha = 255;
    if (!read_channel(args[0], r) || !read_channel(args[1], g) || !read_channel(args[2], b))
        return call;
    if (args.size() == 4 && !read_alpha(args[3], alpha)) return call;
    return color_of(r, g, b, alpha);
}

V hsl_function(bool hsv, const tool::array<V>& args) {
    if (args.size() != 3 && args.size() != 4) return V();
    float h = 0;
    if (is_number(args[0]))
        h = float(args[0].get_double());
    else if (args[0].type() == V::T_ANGLE)
        h = float(args[0].get_numeric() * 57.2958);
    float s = fraction_value(args[1], 0), l = fraction_value(args[2], 0);
    unsigned alpha = 255;
    if (args.size() == 4 && !read_alpha(args[3], alpha)) return V();
    if (hsv) {
        gool::hsv c{h, s, l};
        uint8_t r, g, b;
        c.get(r, g, b);
        return color_of(r, g, b, alpha);
    }
    gool::rgb c(gool::hsl(h, s, l));
    return color_of(c.r, c.g, c.b, alpha);
}

V color_function(const element_context& ctx, const tool::array<V>& args) {
    if (args.size() == 0 || !args[0].is_string()) return V();
    V out;
    if (find_var(ctx, args[0], out)) return out;
    return args.size() > 1 ? args[1] : V();
}

V current_color(const element_context& ctx, const tool::value& call) {
    if (!ctx.st) return call;
    if (ctx.st->color.is_undefined()) return V();
    return V::make_color_word(ctx.st->color.word);
}

// A colour argument resolved through var() references; false when it is none.
bool color_argument(const element_context& ctx, const V& v, gool::argb& out) {
    V c = resolve_var(ctx, v);
    if (!is_color_value(c)) return false;
    out = ctx.color_value(c);
    return true;
}

float adjusted(float base, float by) { return by > 0 ? base + (1 - base) * by : base + base * by; }

V tint_function(const element_context& ctx, const tool::array<V>& args) {
    gool::argb c;
    if (args.size() < 2 || !color_argument(ctx, args[0], c)) return V();
    gool::hsl h(c);
    float l = std::clamp(fraction_value(args[1], 0), -1.0f, 1.0f);
    float s = args.size() > 2 ? std::clamp(fraction_value(args[2], 0), -1.0f, 1.0f) : 0.0f;
    h.l = adjusted(h.l, l);
    h.s = adjusted(h.s, s);
    gool::rgb r(h);
    return color_of(r.r, r.g, r.b, 255);
}

// The colour that morph() works on, channel by channel.
struct morphing {
    int r, g, b, a;

    explicit morphing(gool::argb c)
        : r(gool::red_of(c)), g(gool::green_of(c)), b(gool::blue_of(c)), a(gool::alpha_of(c)) {}
    gool::argb argb() const { return gool::make_argb(a, r, g, b); }
    void set(gool::argb c) { *this = morphing(c); }
    gool::hsl hsl() const { return gool::hsl(gool::rgb(uint8_t(r), uint8_t(g), uint8_t(b))); }
    void set_hsl(const gool::hsl& h) {
        gool::rgb c(h);
        r = c.r, g = c.g, b = c.b;
    }
    void towards(gool::argb target, float t) {
        set(gool::morph(argb(), target, std::clamp(t, 0.0f, 1.0f)));
    }
};

int clamp_byte(double v) { return int(std::clamp(v, 0.0, 255.0)); }

// One named step of morph(); false for a name that is no step.
bool morph_step(const element_context& ctx, const tool::function_value& f, morphing& m,
                tool::wchars name, const V& amount) {
    auto is = [&](const char16_t* s) { return name == tool::wchars(s); };
    float v = fraction_value(amount, 1);
    if (is(u"hue") || is(u"rotate")) {
        float deg =
            amount.type() == V::T_ANGLE ? float(amount.get_numeric() * 360 / 6.2831855) : v * 360;
        deg = std::fmod(deg, 360.0f);
        gool::hsl h = m.hsl();
        h.h = is(u"rotate") ? h.h + deg : deg;
        if (h.h < 0)
            h.h += 360;
        else if (h.h > 360)
            h.h -= 360;
        m.set_hsl(h);
    } else if (is(u"lightness") || is(u"lighten") || is(u"darken")) {
        gool::hsl h = m.hsl();
        h.l = std::clamp(is(u"lightness") ? v : is(u"lighten") ? h.l + v : h.l - v, 0.0f, 1.0f);
        m.set_hsl(h);
    } else if (is(u"saturation") || is(u"saturate") || is(u"desaturate")) {
        gool::hsl h = m.hsl();
        h.s = std::clamp(is(u"saturation") ? v : is(u"saturate") ? h.s + v : h.s - v, 0.0f, 1.0f);
        m.set_hsl(h);
    } else if (is(u"value")) {
        gool::hsv h;
        h.set(uint8_t(m.r), uint8_t(m.g), uint8_t(m.b));
        h.v = std::clamp(v, 0.0f, 1.0f);
        uint8_t r, g, b;
        h.get(r, g, b);
        m.r = r, m.g = g, m.b = b;
    } else if (is(u"opacity") || is(u"opacify")) {
        // note: the alpha stays a byte whatever the amount, so a negative
        // amount never reaches the colour channels.
        int by = std::clamp(int(v * 255), -255, 255);
        m.a = std::clamp(is(u"opacity") ? by : m.a + by, 0, 255);
    } else if (is(u"mix")) {
        gool::argb other;
        if (f.params.size() < 3 || !color_argument(ctx, f.params.value(1), other)) return false;
        m.towards(other, v);
    } else if (is(u"grayscale")) {
        int gray = (77 * m.r + 151 * m.g + 28 * m.b) >> 8;
        m.towards(gool::make_argb(m.a, gray, gray, gray), v);
    } else if (is(u"sepia")) {
        int r = clamp_byte(0.393 * m.r + 0.769 * m.g + 0.189 * m.b);
        int g = clamp_byte(0.349 * m.r + 0.686 * m.g + 0.168 * m.b);
        int b = clamp_byte(0.272 * m.r + 0.534 * m.g + 0.131 * m.b);
        m.towards(gool::make_argb(m.a, r, g, b), v);
    } else
        return false;
    return true;
}

V morph_function(const element_context& ctx, const tool::function_value& f) {
    gool::argb start;
    if (f.params.size() < 2 || !color_argument(ctx, f.params.value(0), start)) return V();
    morphing m(start);
    for (int i = 1; i < f.params.size(); ++i) {
        const V& key = f.params.key(i);
        const V& amount = f.params.value(i);
        if (key.is_undefined() || amount.is_undefined()) continue;
        if (!morph_step(ctx, f, m, key.get_chars(), amount)) return V();
    }
    return color_of(unsigned(m.r), unsigned(m.g), unsigned(m.b), unsigned(m.a));
}

} // namespace

bool is_color_function_name(tool::wchars name) {
    for (const char16_t* n : color_function_names)
        if (name == tool::wchars(n)) return true;
    return false;
}

bool is_color_value(const V& v) {
    if (v.type() == V::T_COLOR) return true;
    return v.is_function() && is_color_function_name(v.get_function()->name.chars());
}

V resolve_color_function(const element_context& ctx, const V& call) {
    tool::function_value* f = call.is_function() ? call.get_function() : nullptr;
    if (!f) return V();
    auto is = [&](const char16_t* s) { return f->name == tool::wchars(s); };
    if (is(u"morph")) return morph_function(ctx, *f);
    if (is(u"currentcolor")) return current_color(ctx, call);
    tool::array<V> args = arguments_of(*f);
    if (is(u"rgb") || is(u"rgba")) return rgb_function(call, args);
    if (is(u"hsl") || is(u"hsv")) return hsl_function(is(u"hsv"), args);
    if (is(u"color")) return color_function(ctx, args);
    if (is(u"tint")) return tint_function(ctx, args);
    return V();
}

V resolve_length_function(const element_context& ctx, const V& call) {
    tool::function_value* f = call.is_function() ? call.get_function() : nullptr;
    if (!f || f->name != tool::wchars(u"length")) return call;
    if (f->params.size() == 0 || !f->params.value(0).is_string()) return V();
    V out;
    if (find_var(ctx, f->params.value(0), out)) return out;
    return f->params.size() > 1 ? f->params.value(1) : V();
}

} // namespace html
