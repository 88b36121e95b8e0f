#pragma once
// In-place colour filters and flips of a bitmap. The colour filters work one
// pixel at a time: un-premultiply, apply the filter to R, G and B (alpha kept
// unless said), premultiply again. A fully transparent pixel stays 0. Each
// counts as a change of the pixels.
//
// Luma, where a filter needs it, is (R × 77 + G × 151 + B × 28) >> 8.
// The blur and flip_vertically are members of gool::bitmap (also here, in
// bitmap_filters.cpp).
#include "gool/color.h"

namespace gool {

class bitmap;

// Maps luma through a grey palette made from one colour: five shades of its
// hue and saturation, from dark to light.
void cvt_grey(bitmap* b, argb c);
// Maps luma through the palette 0, c1 … c5 at 0, 51, 102, 153, 204 and 255,
// interpolated between. Strongly coloured pixels keep their colour; grey ones
// take the palette's.
void cvt_grey(bitmap* b, argb c1, argb c2, argb c3, argb c4, argb c5);
// Contrast, brightness and gamma per channel; (0.5, 0.5, 1) changes nothing.
void cvt_cbg(bitmap* b, float contrast, float brightness, float gamma);
// Scales alpha; 1 (or more) changes nothing. Makes the bitmap transparent.
void cvt_opacity(bitmap* b, float opacity);
// Reverses every row.
void cvt_flip_x(bitmap* b);
// Swaps rows top to bottom.
void cvt_flip_y(bitmap* b);
// Tints luma toward white by the colour.
void cvt_colorize(bitmap* b, argb tint);
// Replaces the hue (degrees).
void cvt_hue(bitmap* b, float hue);
// Replaces the saturation (0 … 1).
void cvt_saturation(bitmap* b, float saturation);

} // namespace gool
