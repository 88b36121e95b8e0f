// The Color class: immutable colours with alpha. The object's opaque slot is
// the colour word itself (0xTTBBGGRR, T = 255 - alpha), so a colour costs no
// block of its own and its finalizer frees nothing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "engine/xdomjs/graphics/value_class.h"

namespace qjs {

// Colours live in the engine as argb and in script objects as a packed word, and word_of and
// argb_of translate between the two. Members go through with_color to conv<gool::argb>::unwrap,
// which accepts a Color object, a number or a text, so they work on such receivers as well. The
// constructor and the statics compute channel bytes, each by its own rounding rule, and end in
// new_color_object, so a result is a new object and an existing one is not altered.
// init_Color_class registers the class in the given namespace and sets the same constructor as a
// global.
JSClassID Color_class_id;

namespace {

// Alpha is stored inverted, so an opaque colour has a zero top byte: opaque red is 255 and opaque
// black is 0.
constexpr uint32_t word_of(gool::argb c) {
    return (255 - gool::alpha_of(c)) << 24 | gool::blue_of(c) << 16 | gool::green_of(c) << 8 | gool::red_of(c);
}
// Undoes word_of: 0x80000000 has top byte 128, which gives black with alpha 255 - 128 = 127.
constexpr gool::argb argb_of(uint32_t w) { return gool::make_argb(255 - (w >> 24), w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF); }

constexpr gool::argb opaque_black = 0xFF000000u;

// The result is a number in pointer form and must not be followed or freed. Opaque black gives a
// null pointer, so an empty slot does not mean that a colour is absent.
void* opaque_of(gool::argb c) { return reinterpret_cast<void*>(uintptr_t(word_of(c))); }

JSValue new_color_object(JSContext* ctx, JSValueConst new_target, gool::argb c) {
    JSValue obj = new_value_object(ctx, new_target, Color_class_id);
    if (JS_IsObject(obj)) JS_SetOpaque(obj, opaque_of(c));
    return obj;
}

template <typename F> JSValue with_color(JSContext* ctx, JSValueConst self, F body) {
    return guarded(ctx, [&] { return body(conv<gool::argb>::unwrap(ctx, self)); });
}

// --- members -------------------------------------------------------------

// The text of a format argument, compared byte for byte; an explicit
// undefined is "undefined", a value without text matches no format.
class format_text {
public:
    format_text(JSContext* ctx, int argc, JSValueConst* argv) : ctx(ctx) {
        // Leaves s null and len 0, so empty() is true and toString picks its default format.
        if (argc == 0) return;
        s = JS_ToCStringLen(ctx, &len, argv[0]);
        if (!s) {
            drop_exception(ctx);
            // A length no text can have makes empty() false, while the null s makes is() false, so
            // the value matches no format at all.
            len = SIZE_MAX;
        }
    }
    // s can be null here, which JS_FreeCString accepts.
    ~format_text() { JS_FreeCString(ctx, s); }
    bool is(const char* f) const { return s && len == std::strlen(f) && std::memcmp(s, f, len) == 0; }
    bool empty() const { return len == 0; }

private:
    JSContext* ctx;
    const char* s = nullptr;
    size_t len = 0;
};

JSValue color_to_string(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_color(ctx, self, [&](gool::argb c) {
        unsigned r = gool::red_of(c), g = gool::green_of(c), b = gool::blue_of(c), a = gool::alpha_of(c);
        format_text f(ctx, argc, argv);
        // Without a format, alpha is shown only when it matters: red at alpha 128 reads
        // "#ff000080" and opaque red "#ff0000". "RGB" leaves alpha out, and "RGBA" includes it
        // even at 255.
        bool with_alpha = f.is("RGBA") || (f.empty() && a != 255);
        char buf[64];
        int len = 0;
        if (f.empty() || f.is("RGB") || f.is("RGBA"))
            len = with_alpha ? std::snprintf(buf, sizeof(buf), "#%02x%02x%02x%02x", r, g, b, a)
                             : std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", r, g, b);
        else if (f.is("rgb")) len = std::snprintf(buf, sizeof(buf), "rgb(%u,%u,%u)", r, g, b);
        else if (f.is("rgba")) len = std::snprintf(buf, sizeof(buf), "rgba(%u,%u,%u,%.3g)", r, g, b, double(a) / 255);
        // An unknown format leaves len at 0, so the result is an empty string and the unset buffer
        // is not read.
        return JS_NewStringLen(ctx, buf, size_t(len));
    });
}

JSValue color_value_of(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    // The signed result is negative for alpha 127 and below: transparent black is -16777216.
    // unwrap turns it back into the same word.
    return with_color(ctx, self, [&](gool::argb c) { return JS_NewInt32(ctx, int32_t(word_of(c))); });
}

template <unsigned (*Channel)(gool::argb)> JSValue channel_byte(JSContext* ctx, JSValueConst self) {
    return with_color(ctx, self, [&](gool::argb c) { return JS_NewInt32(ctx, int32_t(Channel(c))); });
}
// Backs the lower-case members with values from 0 to 1, where the upper-case ones give the byte:
// 128 reads as about 0.502.
template <unsigned (*Channel)(gool::argb)> JSValue channel_part(JSContext* ctx, JSValueConst self) {
    return with_color(ctx, self, [&](gool::argb c) { return JS_NewFloat64(ctx, double(Channel(c)) / 255); });
}

JSValue color_hsva(JSContext* ctx, JSValueConst self) {
    return with_color(ctx, self, [&](gool::argb c) {
        gool::hsv m;
        m.set(uint8_t(gool::red_of(c)), uint8_t(gool::green_of(c)), uint8_t(gool::blue_of(c)));
        // Alpha is the fourth entry, from 0 to 1, so the array has four numbers although the
        // member is called hsv.
        const float v[4] = {m.h, m.s, m.v, float(gool::alpha_of(c)) / 255};
        return new_number_array(ctx, v, 4);
    });
}

JSValue color_hsla(JSContext* ctx, JSValueConst self) {
    return with_color(ctx, self, [&](gool::argb c) {
        gool::hsl m(c);
        const float v[4] = {m.h, m.s, m.l, float(gool::alpha_of(c)) / 255};
        return new_number_array(ctx, v, 4);
    });
}

member_table Color_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Graphics.Color"),
        method("toString", 1, color_to_string),
        method("valueOf", 0, color_value_of),
        property("r", channel_part<gool::red_of>),
        property("g", channel_part<gool::green_of>),
        property("b", channel_part<gool::blue_of>),
        property("a", channel_part<gool::alpha_of>),
        property("R", channel_byte<gool::red_of>),
        property("G", channel_byte<gool::green_of>),
        property("B", channel_byte<gool::blue_of>),
        property("A", channel_byte<gool::alpha_of>),
        property("hsv", color_hsva),
        property("hsl", color_hsla),
    };
    return member_table(members, std::size(members));
}

// --- constructor and statics ---------------------------------------------

// The low byte of the integer part of x; 0 when x is not finite or leaves
// the 32-bit range.
unsigned low_byte(double x) {
    // Written as a negated test so that NaN fails it too, and it keeps the cast below defined.
    // Values inside the range wrap instead of saturating: 256 gives 0 and -1 gives 255.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return 0;
    return unsigned(int32_t(x)) & 0xFF;
}

// A constructor channel 0..1: x × 255 rounded half up, in double precision.
unsigned unit_channel(JSContext* ctx, JSValueConst v) { return low_byte(conv<double>::unwrap(ctx, v) * 255 + 0.5); }

JSValue Color_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Stays the result for argument counts other than 1, 3 and 4.
        gool::argb c = opaque_black;
        if (argc == 1) c = conv<gool::argb>::unwrap(ctx, argv[0]);
        else if (argc == 3 || argc == 4) {
            unsigned r = unit_channel(ctx, argv[0]), g = unit_channel(ctx, argv[1]), b = unit_channel(ctx, argv[2]);
            unsigned a = argc == 4 ? unit_channel(ctx, argv[3]) : 255;
            c = gool::make_argb(a, r, g, b);
        }
        return new_color_object(ctx, new_target, c);
    });
}

// A channel of rgb, hsv and hsl: single precision × 255, truncated.
unsigned float_channel(float x) { return low_byte(double(x * 255.0f)); }

// The optional alpha 0..1 of the statics: a number, else opaque.
unsigned alpha_arg(int argc, JSValueConst* argv, int i) {
    // Text such as "0.5" is not a number here, so it gives an opaque colour and no error.
    if (i >= argc || !JS_IsNumber(argv[i])) return 255;
    return float_channel(float(number_of(argv[i])));
}


// NaN goes to the low end.
float clamped(float x, float lo, float hi) { return !(x > lo) ? lo : x > hi ? hi : x; }

JSValue Color_rgba(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // 0.5 gives 127 here, as 127.5 is cut, while the constructor rounds it to 128.
        unsigned r = float_channel(float_arg(ctx, argc, argv, 0)), g = float_channel(float_arg(ctx, argc, argv, 1)),
                 b = float_channel(float_arg(ctx, argc, argv, 2));
        return new_color(ctx, gool::make_argb(alpha_arg(argc, argv, 3), r, g, b));
    });
}

JSValue Color_RGBA(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Channels that are not given stay 0, and given ones keep only their low byte, so 300
        // becomes 44.
        unsigned ch[3] = {};
        for (int i = 0; i < 3 && i < argc; ++i) ch[i] = unsigned(conv<int>::unwrap(ctx, argv[i])) & 0xFF;
        unsigned a = 255;
        if (argc > 3 && !JS_IsNull(argv[3]) && !JS_IsUndefined(argv[3])) {
            int given = conv<int>::unwrap(ctx, argv[3]);
            // -1 means opaque and -2 transparent; masking alone would turn -2 into 254. Other
            // values keep their low byte.
            a = given == -1 ? 255 : given == -2 ? 0 : unsigned(given) & 0xFF;
        }
        return new_color(ctx, gool::make_argb(a, ch[0], ch[1], ch[2]));
    });
}

JSValue Color_hsva(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::hsv m;
        // Hue is clamped, not wrapped: 400 becomes 359.99, not 40.
        m.h = clamped(float_arg(ctx, argc, argv, 0), 0, 359.99f);
        m.s = clamped(float_arg(ctx, argc, argv, 1), 0, 1);
        m.v = clamped(float_arg(ctx, argc, argv, 2), 0, 1);
        uint8_t r = 0, g = 0, b = 0;
        m.get(r, g, b);
        return new_color(ctx, gool::make_argb(alpha_arg(argc, argv, 3), r, g, b));
    });
}

JSValue Color_hsla(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::rgb c(gool::hsl(float_arg(ctx, argc, argv, 0), float_arg(ctx, argc, argv, 1), float_arg(ctx, argc, argv, 2)));
        return new_color(ctx, gool::make_argb(alpha_arg(argc, argv, 3), c.r, c.g, c.b));
    });
}

JSValue Color_morph(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Only a missing argument means opaque black. An explicit undefined goes to the
        // conversion, which throws.
        gool::argb a = argc > 0 ? conv<gool::argb>::unwrap(ctx, argv[0]) : opaque_black;
        gool::argb b = argc > 1 ? conv<gool::argb>::unwrap(ctx, argv[1]) : opaque_black;
        double t = number_arg(ctx, argc, argv, 2);
        // The negated test sends NaN to 0 along with the negative values.
        t = !(t > 0) ? 0 : t > 1 ? 1 : t;
        return new_color(ctx, gool::morph(a, b, t));
    });
}

member_table Color_static_def() {
    static const JSCFunctionListEntry statics[] = {
        method("rgb", 4, Color_rgba), method("RGB", 4, Color_RGBA), method("hsv", 4, Color_hsva),
        method("hsl", 4, Color_hsla), method("morph", 3, Color_morph),
    };
    return member_table(statics, std::size(statics));
}

void free_nothing(JSRuntime*, JSValue) {}

} // namespace

JSValue new_color(JSContext* ctx, gool::argb c) { return new_color_object(ctx, JS_UNDEFINED, c); }

gool::argb conv<gool::argb>::unwrap(JSContext* ctx, JSValueConst v) {
    // The normalised tag is needed because, where QuickJS packs doubles into NaN boxes, their raw
    // tags vary.
    switch (JS_VALUE_GET_NORM_TAG(v)) {
    case JS_TAG_OBJECT: {
        void* p = nullptr;
        // The class id decides, not the slot, because the slot of opaque black is null.
        if (!Color_class_id || JS_GetClassID(v, &p) != Color_class_id) break;
        return argb_of(uint32_t(reinterpret_cast<uintptr_t>(p)));
    }
    case JS_TAG_INT: return argb_of(uint32_t(JS_VALUE_GET_INT(v)));
    case JS_TAG_FLOAT64: {
        int32_t w = 0;
        // Wraps modulo 2^32, so 4278190080, too large for a 32-bit signed integer, still gives the
        // word 0xFF000000, transparent black.
        JS_ToInt32(ctx, &w, v); // a number converts without failing
        return argb_of(uint32_t(w));
    }
    case JS_TAG_STRING:
    // Text joined from pieces can arrive as a rope with its own tag. JS_ToCStringLen handles both
    // forms.
    case JS_TAG_STRING_ROPE: {
        size_t len = 0;
        const char* s = JS_ToCStringLen(ctx, &len, v);
        if (!s) {
            // Clears the pending script exception, so the type error thrown below is the only one.
            drop_exception(ctx);
            break;
        }
        // Parsed before the text is freed, since the slice points into it.
        gool::color_v parsed = gool::parse_color(tool::chars(s, len));
        JS_FreeCString(ctx, s);
        return parsed.to_argb();
    }
    default: break;
    }
    throw om::type_error("Cannot coerce value to color");
}

void init_Color_class(JSContext* ctx, JSValueConst ns) {
    hvalue ctor = register_class(
        ctx, value_class("Color", &Color_class_id, free_nothing, Color_def(), {}, Color_static_def(), Color_construct, 4),
        ns);
    hvalue global(JS_GetGlobalObject(ctx));
    // The define call takes over the reference it is given, so it gets a copy and ctor keeps its
    // own. With the configurable flag alone, scripts cannot assign to the global but can redefine
    // or delete it.
    JS_DefinePropertyValueStr(ctx, global.get(), "Color", ctor.copy(), JS_PROP_CONFIGURABLE);
}

} // namespace qjs
