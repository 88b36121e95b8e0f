// The readers of "filter" / "backdrop-filter" and of the image transformations.
#include <cmath>
#include <numbers>
#include "html/css/element_context.h"
#include "html/css/filter_v.h"
#include "html/css/image_filters.h"
#include "html/css/size_v.h"
#include "html/css/value_readers.h"
#include "html/view/view.h"
#include "tool/function_value.h"
#include "tool/hash.h"

namespace html {

using V = tool::value;

namespace {

// The positional arguments of a call; a space-separated list given as one
// argument counts item by item where `flatten` is set.
tool::array<V> positional(const tool::function_value& f, bool flatten = false) {
    tool::array<V> out;
    for (int i = 0; i < f.params.size(); ++i) {
        if (!f.params.key(i).is_undefined()) continue;
        const V& p = f.params.value(i);
        // drop-shadow(2px 2px red) can arrive as one array of three items: with flatten it counts
        // as three arguments, without it as one. A units() of 1 marks the space-separated kind of
        // array.
        if (flatten && p.is_array() && p.units() == 1 && p.get_array())
            out.push(p.get_array()->items.items());
        else
            out.push(p);
    }
    return out;
}

} // namespace

tool::array<V> filter_call_arguments(const tool::function_value& f) { return positional(f, true); }

namespace {

bool is_number(const V& v) { return v.type() == V::T_INT || v.type() == V::T_FLOAT || v.type() == V::T_BIG_INT; }

// Decides whether one call may enter a filter list. Names are compared exactly. invert passes with
// any arguments, drop-shadow counts its lengths and colours, and the other functions need exactly
// one positional argument of a fitting type; an unknown name fails.
bool valid_filter_call(const tool::function_value& f) {
    tool::wchars name = f.name.chars();
    auto is = [&](const char16_t* s) { return name == tool::wchars(s); };
    if (is(u"invert")) return true;
    if (is(u"drop-shadow")) {
        // Offsets and blur as 2 to 4 lengths, and at most one colour.
        int lengths = 0, colors = 0;
        for (const V& a : positional(f, true)) {
            // A bare integer 0 without a unit counts as a length. So 2px 0 4px red gives three
            // lengths and one colour and passes, while 2px red has only one length and fails.
            if (a.is_length() || (a.type() == V::T_INT && a.get_int() == 0 && a.units() == 0))
                ++lengths;
            else if (is_color_value(a))
                ++colors;
            else
                return false;
        }
        return lengths >= 2 && lengths <= 4 && colors <= 1;
    }
    tool::array<V> args = positional(f);
    if (args.size() != 1) return false;
    if (is(u"blur")) return args[0].is_length();
    if (is(u"brightness") || is(u"contrast") || is(u"grayscale") || is(u"opacity") || is(u"saturate") ||
        is(u"sepia"))
        return percent_or_number(args[0]);
    // A plain number has another type, so hue-rotate(90) is refused.
    if (is(u"hue-rotate")) return args[0].type() == V::T_ANGLE;
    return false;
}

void report(const char* fmt, tool::wchars text = tool::wchars()) {
    tool::ustring t(text);
    debug_printf(nullptr, 2, 2, fmt, t.c_str());
}

// A colour argument; a string is read as colour text first.
bool read_argb(const V& v, gool::argb& out) {
    V c = v.is_string() ? parse_value(tool::ustring(v.get_chars())) : v;
    if (c.type() != V::T_COLOR) return false;
    gool::color_v word;
    // An undefined or inherited colour has no channels of its own to hand out, so both fail and
    // out stays unwritten.
    if (!gool::color_v::from_value(c, word) || word.is_undefined() || word.is_inherit()) return false;
    out = word.to_argb();
    return true;
}

gool::hsv hsv_of(gool::argb c) {
    gool::hsv h;
    h.set(uint8_t(gool::red_of(c)), uint8_t(gool::green_of(c)), uint8_t(gool::blue_of(c)));
    return h;
}

// Limits v to the range 0 to hi. NaN has to be replaced first, since std::max and std::min called
// in this way would let it through. With a hi of 4, 7 gives 4 and -1 gives 0.
float clamped(double v, double hi) { return float(std::isnan(v) ? 0.0 : std::min(std::max(v, 0.0), hi)); }

using filter_h = tool::handle<gool::image_filter>;

// Builds the one filter type that contrast, brightness and gamma share; a function that sets a
// single value passes 0.5, 0.5 or 1.0 for the ones it leaves alone.
filter_h cbg(float c, float b, float g) {
    auto* f = new gool::image_filter_contrast_brightness_gamma();
    f->contrast = c;
    f->brightness = b;
    f->gamma = g;
    return f;
}

template <typename T> filter_h float_filter(float value) {
    auto* f = new T();
    f->value = value;
    return f;
}

template <typename T> filter_h color_filter(gool::argb c) {
    auto* f = new T();
    f->color = c;
    return f;
}

// Accepts the word system, one colour or five colours. The word is tested first, because read_argb
// would otherwise try to read it as colour text.
filter_h color_schema(const tool::array<V>& args) {
    if (args.size() == 1 && args[0].is_string() && args[0].get_chars() == tool::wchars(u"system")) {
        auto* f = new gool::image_filter_color_schema_5();
        const unsigned ids[5] = {0x15, 0x10, 0x0F, 0x16, 0x14}; // dark shadow, shadow, face, light, highlight
        // The system colours are looked up once, here, and stored as plain values, so this filter
        // does not follow a later change of them.
        for (int i = 0; i < 5; ++i) f->colors[i] = gool::get_current_system_color(0xFF000000u | ids[i]);
        return f;
    }
    if (args.size() != 1 && args.size() != 5) {
        report("image-transformation, color-schema() function: wrong number of arguments - either 1 or 5\n");
        return nullptr;
    }
    gool::argb colors[5];
    // colors has room for five entries, and the count test above keeps this loop inside it. No
    // filter is allocated until every colour has been read.
    for (int i = 0; i < args.size(); ++i)
        if (!read_argb(args[i], colors[i])) {
            report("image-transformation, color-schema() function: bad color value\n");
            return nullptr;
        }
    if (args.size() == 1) return color_filter<gool::image_filter_color_schema_1>(colors[0]);
    auto* f = new gool::image_filter_color_schema_5();
    for (int i = 0; i < 5; ++i) f->colors[i] = colors[i];
    return f;
}

} // namespace

bool filter_v::list_t::is_identical(const list_t& o) const {
    if (items.size() != o.items.size()) return false;
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].equal(o.items[i])) return false;
    return true;
}

// Uses the size and the items in order, the same data that is_identical compares, so that
// identical lists hash alike as long as equal items do.
unsigned filter_v::list_t::hash() const {
    unsigned h = tool::hash(items.size());
    for (const V& v : items) h = tool::hash_combine(h, v.hash());
    return h;
}

bool filter_value(filter_v& out, tool::slice<V> values) {
    if (values.length == 0) return true;
    for (const V& v : values) {
        if (!v.is_function()) {
            // A none value ends the reading: values after it are not looked at, and calls before
            // it are dropped in favour of the empty list.
            if (!is_none_value(v)) return false;
            out.list = new filter_v::list_t();
            return true;
        }
        if (!v.get_function() || !valid_filter_call(*v.get_function())) return false;
    }
    // A new list is built instead of changing the old one, which other holders of the same handle
    // may still use.
    auto* list = new filter_v::list_t();
    list->items.push(values);
    out.list = list;
    return true;
}

tool::ustring filter_string(const filter_v&) { return tool::ustring(); }

// Links the filters in the order given through their next fields: contrast(0.7) flip-x() gives a
// contrast filter whose next is the flip. A ~ adds no filter and only sets the additive flag.
void image_transformation(const style*, rect_style::image_def& layer, tool::slice<V> values) {
    gool::image_filter* last = nullptr;
    for (const V& v : values) {
        if (v.is_string() && v.get_chars() == tool::wchars(u"~")) {
            layer.transformation_additive = true;
            continue;
        }
        filter_h f = image_transformation_1(nullptr, layer, v);
        if (!f) {
            // One bad entry discards the whole chain, including the filters already linked, and
            // the flag that a ~ may have set.
            layer.transformation = nullptr;
            layer.transformation_additive = false;
            return;
        }
        if (last)
            last->next = f;
        else
            layer.transformation = f;
        // A plain pointer is enough here: the layer or the preceding filter keeps f alive after
        // the local handle is gone.
        last = f.get();
    }
}

// Makes one filter from one value, or null on failure, on which image_transformation drops the
// chain. Function names are compared exactly, and only positional arguments are counted.
filter_h image_transformation_1(const style*, rect_style::image_def&, const V& v) {
    if (is_none_value(v)) return new gool::image_filter_none();
    if (!v.is_function() || !v.get_function()) return nullptr;
    const tool::function_value& f = *v.get_function();
    tool::wchars name = f.name.chars();
    auto is = [&](const char16_t* s) { return name == tool::wchars(s); };
    tool::array<V> args = positional(f);
    auto one_argument = [&](const char* what) {
        if (args.size() == 1) return true;
        tool::string msg;
        msg.format("image-transformation, %s() function: wrong number of arguments - 1\n", what);
        debug_printf(nullptr, 2, 2, "%s", msg.c_str());
        return false;
    };
    if (is(u"contrast-brightness-gamma")) {
        if (args.size() != 3) {
            report("image-transformation, contrast-brightness-gamma() function: wrong number of arguments - 3\n");
            return nullptr;
        }
        return cbg(clamped(args[0].get_double(0), 1), clamped(args[1].get_double(0), 1),
                   clamped(args[2].get_double(0), 4));
    }
    if (is(u"contrast")) return one_argument("contrast") ? cbg(clamped(args[0].get_double(0), 1), 0.5f, 1.0f) : nullptr;
    if (is(u"brightness"))
        return one_argument("brightness") ? cbg(0.5f, clamped(args[0].get_double(0), 1), 1.0f) : nullptr;
    if (is(u"gamma")) return one_argument("gamma") ? cbg(0.5f, 0.5f, clamped(args[0].get_double(0), 4)) : nullptr;
    if (is(u"colorize")) {
        if (!one_argument("colorize")) return nullptr;
        gool::argb c;
        if (read_argb(args[0], c)) return color_filter<gool::image_filter_colorize>(c);
        report("image-transformation, colorize() function: bad color value: %S\n", args[0].get().chars());
        return nullptr;
    }
    if (is(u"hue")) {
        if (!one_argument("hue")) return nullptr;
        gool::argb c;
        // A colour is tried first and lends its hue; a number is used as it stands; an angle is
        // treated as radians and turned into degrees, so pi/2 gives 90.
        if (read_argb(args[0], c)) return float_filter<gool::image_filter_hue>(hsv_of(c).h);
        if (is_number(args[0])) return float_filter<gool::image_filter_hue>(float(args[0].get_double(0)));
        if (args[0].type() == V::T_ANGLE)
            return float_filter<gool::image_filter_hue>(float(args[0].get_numeric(0) * 180.0 / std::numbers::pi));
        report("image-transformation, hue() function: bad hue value: %S\n", args[0].get().chars());
        return nullptr;
    }
    if (is(u"saturation")) {
        if (!one_argument("saturation")) return nullptr;
        gool::argb c;
        if (read_argb(args[0], c)) return float_filter<gool::image_filter_saturation>(hsv_of(c).s);
        if (is_number(args[0])) return float_filter<gool::image_filter_saturation>(float(args[0].get_double(0)));
        report("image-transformation, saturation() function: bad color value: %S\n", args[0].get().chars());
        return nullptr;
    }
    if (is(u"opacity")) {
        if (!one_argument("opacity")) return nullptr;
        // The number type chooses the scale: an integer is divided by 255, so 51 gives 0.2, while
        // a float is taken as it is. Hence 1 and 1.0 give very different results.
        if (args[0].type() == V::T_INT) return float_filter<gool::image_filter_opacity>(float(args[0].get_int(0)) / 255.0f);
        if (args[0].type() == V::T_FLOAT) return float_filter<gool::image_filter_opacity>(float(args[0].get_numeric(0)));
        report("image-transformation, opacity() function: bad opacity value\n");
        return nullptr;
    }
    if (is(u"flip-x")) return new gool::image_filter_flip_x();
    if (is(u"flip-y")) return new gool::image_filter_flip_y();
    if (is(u"color-schema")) return color_schema(args);
    report("image-transformation, function '%S' is not supported\n", name);
    return nullptr;
}

} // namespace html
