#pragma once
// The image transformations of "background-image-transformation" and
// "foreground-image-transformation": the kinds of gool::image_filter that CSS
// creates (colour schemas, contrast/brightness/gamma, colorize, opacity, hue,
// saturation, flips), and the readers that chain them into an image layer.
// Implementation: image_filters.cpp (kinds), filters.cpp (readers).
#include "gool/color.h"
#include "gool/image_filter.h"
#include "html/css/style.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

namespace gool {

class image_filter_none : public image_filter {
public:
    int kind() const override { return 0; }
    image_filter* clone() const override;
    bool equal(const image_filter* o) const override { return o && o->kind() == kind(); }
    unsigned hash() const override { return 0; }
    void apply(bitmap*) const override {}
    void emit(tool::stream_o<char>& out) const override;
};

// A five-colour grey palette, dark to light.
class image_filter_color_schema_5 : public image_filter {
public:
    int kind() const override { return 1; }
    image_filter* clone() const override;
    int schema_size() const override { return 5; }
    bool equal(const image_filter* o) const override;
    unsigned hash() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;

    argb colors[5] = {};
};

// The base of the one-colour kinds.
class image_filter_color_t : public image_filter {
public:
    bool equal(const image_filter* o) const override;
    unsigned hash() const override;

    argb color = 0;
};

class image_filter_color_schema_1 : public image_filter_color_t {
public:
    int kind() const override { return 1; }
    image_filter* clone() const override;
    int schema_size() const override { return 1; }
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;
};

class image_filter_contrast_brightness_gamma : public image_filter {
public:
    int kind() const override { return 2; }
    image_filter* clone() const override;
    bool equal(const image_filter* o) const override;
    unsigned hash() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;

    float contrast = 0.5f, brightness = 0.5f, gamma = 1.0f;
};

class image_filter_colorize : public image_filter_color_t {
public:
    int kind() const override { return 3; }
    image_filter* clone() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;
};

// The kinds with one float: opacity (4), hue in degrees (5), saturation (6).
class image_filter_float_t : public image_filter {
public:
    bool equal(const image_filter* o) const override;
    unsigned hash() const override;

    float value = 0;
};

class image_filter_opacity : public image_filter_float_t {
public:
    int kind() const override { return 4; }
    image_filter* clone() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;
};

class image_filter_hue : public image_filter_float_t {
public:
    int kind() const override { return 5; }
    image_filter* clone() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;
};

class image_filter_saturation : public image_filter_float_t {
public:
    int kind() const override { return 6; }
    image_filter* clone() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;
};

class image_filter_flip_x : public image_filter_none {
public:
    int kind() const override { return 7; }
    image_filter* clone() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;
};

class image_filter_flip_y : public image_filter_none {
public:
    int kind() const override { return 8; }
    image_filter* clone() const override;
    void apply(bitmap* b) const override;
    void emit(tool::stream_o<char>& out) const override;
};

} // namespace gool

namespace html {

// "rgb(r,g,b)" when opaque, else "rgba(r,g,b,A%)" with the alpha as a whole
// percentage rounded down.
tool::string argb_to_string(gool::argb c);

// Reads a list of transformations into the layer: "~" marks the chain as one
// to add to the chain in force; every other item becomes the next link of a
// new chain that replaces the layer's. An item that cannot be read is
// reported and leaves the layer with no chain. The style is not read.
void image_transformation(const style* st, rect_style::image_def& layer, tool::slice<tool::value> values);
// One transformation; null (reported, unless the value is no call at all)
// when it cannot be read.
tool::handle<gool::image_filter> image_transformation_1(const style* st, rect_style::image_def& layer,
                                                        const tool::value& v);

} // namespace html
