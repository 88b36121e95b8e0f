#pragma once
// gool::filter_graph_builder: how painting describes a filtered layer to a
// drawing back end. Painting calls one operation per CSS filter function, in
// the order of the filter list; the back end builds its own filter from the
// calls. Every operation answers whether it was taken.
#include "gool/color.h"

namespace gool {

class filter_graph_builder {
public:
    virtual ~filter_graph_builder() = default;
    // The sigma of a Gaussian blur, in pixels.
    virtual bool blur(float sigma) = 0;
    // Adds x to red, green and blue.
    virtual bool brightness(float x) = 0;
    virtual bool contrast(float x) = 0;
    virtual bool grayscale(float x) = 0;
    virtual bool hue_rotate(float radians) = 0;
    virtual bool invert(float x) = 0;
    virtual bool opacity(float x) = 0;
    virtual bool saturate(float x) = 0;
    virtual bool sepia(float x) = 0;
    virtual bool drop_shadow(argb c, float dx, float dy, float sigma) = 0;
};

} // namespace gool
