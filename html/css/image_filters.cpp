/*
 * Implements the image filters that CSS can name: they copy themselves, compare and hash their
 * parameters, change a bitmap through the cvt_ functions, and write themselves back as CSS text.
 * The one-colour and the one-float kinds take equal and hash from a common base, which tells its
 * subclasses apart by kind(). Text goes to the stream through the put helpers, with colours
 * spelled by html::argb_to_string. Neither equal nor hash looks at the next link, so they speak
 * for one filter and not for a chain.
 */
#include "html/css/image_filters.h"
#include <cstring>
#include "gool/bitmap_filters.h"
#include "tool/hash.h"
#include "tool/stream.h"

namespace gool {

namespace {

void put(tool::stream_o<char>& out, const char* text) { out.write(text, std::strlen(text)); }
void put(tool::stream_o<char>& out, const tool::string& text) { out.write(text.c_str(), text.length()); }

void put_call(tool::stream_o<char>& out, const char* name, const tool::string& args) {
    put(out, name);
    put(out, "(");
    put(out, args);
    put(out, ")");
}

// Hashes the bit pattern, since a conversion to unsigned would drop the fraction and give 0.2 and
// 0.7 the same hash. memcpy reads the bits without breaking the aliasing rules.
unsigned float_hash(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return tool::hash(unsigned(bits));
}

// T is deduced from the static type of *this, so every concrete class needs a clone of its own; an
// inherited one would create an object of the base class and lose the kind.
template <typename T> image_filter* copy_of(const T& f) { return new T(f); }

} // namespace

// clone shares `next`: the copy constructor of the handle takes a reference.
image_filter* image_filter_none::clone() const { return copy_of(*this); }
void image_filter_none::emit(tool::stream_o<char>& out) const { put(out, "none"); }

image_filter* image_filter_color_schema_5::clone() const { return copy_of(*this); }
// Kind 1 is shared with the one-colour schema, which has no colors array, so the size must be
// tested before the cast.
bool image_filter_color_schema_5::equal(const image_filter* o) const {
    if (!o || o->kind() != kind() || o->schema_size() != 5) return false;
    return std::memcmp(colors, static_cast<const image_filter_color_schema_5*>(o)->colors, sizeof colors) == 0;
}
unsigned image_filter_color_schema_5::hash() const {
    unsigned h = 5;
    for (argb c : colors) h = tool::hash_combine(h, tool::hash(unsigned(c)));
    return h;
}
void image_filter_color_schema_5::apply(bitmap* b) const { cvt_grey(b, colors[0], colors[1], colors[2], colors[3], colors[4]); }
void image_filter_color_schema_5::emit(tool::stream_o<char>& out) const {
    tool::string args;
    for (int i = 0; i < 5; ++i) {
        if (i) args += ",";
        args += html::argb_to_string(colors[i]);
    }
    put_call(out, "color-schema", args);
}

// The size test keeps a five-colour schema, also of kind 1 but not derived from this class, away
// from the cast.
bool image_filter_color_t::equal(const image_filter* o) const {
    if (!o || o->kind() != kind() || o->schema_size() != schema_size()) return false;
    return static_cast<const image_filter_color_t*>(o)->color == color;
}
// The kind is the seed, so a colorize and a one-colour schema of the same colour start from
// different values.
unsigned image_filter_color_t::hash() const { return tool::hash_combine(unsigned(kind()), tool::hash(unsigned(color))); }

image_filter* image_filter_color_schema_1::clone() const { return copy_of(*this); }
void image_filter_color_schema_1::apply(bitmap* b) const { cvt_grey(b, color); }
void image_filter_color_schema_1::emit(tool::stream_o<char>& out) const {
    put_call(out, "color-schema", html::argb_to_string(color));
}

image_filter* image_filter_contrast_brightness_gamma::clone() const { return copy_of(*this); }
bool image_filter_contrast_brightness_gamma::equal(const image_filter* o) const {
    if (!o || o->kind() != kind()) return false;
    auto* f = static_cast<const image_filter_contrast_brightness_gamma*>(o);
    return f->contrast == contrast && f->brightness == brightness && f->gamma == gamma;
}
unsigned image_filter_contrast_brightness_gamma::hash() const {
    return tool::hash_combine(tool::hash_combine(float_hash(contrast), float_hash(brightness)), float_hash(gamma));
}
void image_filter_contrast_brightness_gamma::apply(bitmap* b) const { cvt_cbg(b, contrast, brightness, gamma); }
void image_filter_contrast_brightness_gamma::emit(tool::stream_o<char>& out) const {
    tool::string args;
    // Each number is a precision, a value and the separator after it, the last one empty. The
    // defaults give "0.5,0.5,1.0"; with one decimal, 0.54 is written as 0.5.
    args.format("%.*f%s%.*f%s%.*f%s", 1, double(contrast), ",", 1, double(brightness), ",", 1, double(gamma), "");
    put_call(out, "contrast-brightness-gamma", args);
}

image_filter* image_filter_colorize::clone() const { return copy_of(*this); }
void image_filter_colorize::apply(bitmap* b) const { cvt_colorize(b, color); }
void image_filter_colorize::emit(tool::stream_o<char>& out) const { put_call(out, "colorize", html::argb_to_string(color)); }

// Opacity, hue and saturation share this test; without the kind, an opacity of 0.5 would equal a
// saturation of 0.5.
bool image_filter_float_t::equal(const image_filter* o) const {
    return o && o->kind() == kind() && static_cast<const image_filter_float_t*>(o)->value == value;
}
unsigned image_filter_float_t::hash() const { return tool::hash_combine(unsigned(kind()), float_hash(value)); }

image_filter* image_filter_opacity::clone() const { return copy_of(*this); }
void image_filter_opacity::apply(bitmap* b) const { cvt_opacity(b, value); }
void image_filter_opacity::emit(tool::stream_o<char>& out) const {
    tool::string s;
    put(out, s.format("opacity(%f)", double(value)));
}

image_filter* image_filter_hue::clone() const { return copy_of(*this); }
void image_filter_hue::apply(bitmap* b) const { cvt_hue(b, value); }
void image_filter_hue::emit(tool::stream_o<char>& out) const {
    // Truncated; a hue beyond the integer range is not a hue anyone wrote.
    double h = double(value);
    // Converting a double outside the int range is undefined, so the range is tested first: 359.9
    // gives 359, 3e9 gives 0, and NaN fails both comparisons and gives 0 too.
    int whole = h >= -2147483648.0 && h < 2147483648.0 ? int(h) : 0;
    tool::string s;
    put(out, s.format("hue(%d)", whole));
}

image_filter* image_filter_saturation::clone() const { return copy_of(*this); }
void image_filter_saturation::apply(bitmap* b) const { cvt_saturation(b, value); }
void image_filter_saturation::emit(tool::stream_o<char>& out) const {
    tool::string s;
    put(out, s.format("saturation(%f)", double(value)));
}

// The flips have no parameters, so equal and hash come from image_filter_none: equal compares the
// virtual kind(), while the hash is 0 for both flips.
image_filter* image_filter_flip_x::clone() const { return copy_of(*this); }
void image_filter_flip_x::apply(bitmap* b) const { cvt_flip_x(b); }
void image_filter_flip_x::emit(tool::stream_o<char>& out) const { put(out, "flip-x()"); }

image_filter* image_filter_flip_y::clone() const { return copy_of(*this); }
void image_filter_flip_y::apply(bitmap* b) const { cvt_flip_y(b); }
void image_filter_flip_y::emit(tool::stream_o<char>& out) const { put(out, "flip-y()"); }

} // namespace gool

namespace html {

tool::string argb_to_string(gool::argb c) {
    tool::string s;
    unsigned a = gool::alpha_of(c);
    if (a == 255) return s.format("rgb(%d,%d,%d)", gool::red_of(c), gool::green_of(c), gool::blue_of(c));
    // 3289700 / 2^23 is just above 100/255, so the shift divides without a float and whole
    // percentages do not slip one lower: 51 gives 20%, 128 gives 50%, 254 gives 99%. The largest
    // product, for 254, still fits in 32 bits.
    return s.format("rgba(%d,%d,%d,%d%%)", gool::red_of(c), gool::green_of(c), gool::blue_of(c),
                    int((a * 3289700u) >> 23));
}

} // namespace html
