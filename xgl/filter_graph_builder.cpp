/*
 * Builds a layer paint step by step: colour adjustments become 4 × 5 matrices for add_matrix,
 * while blur and drop_shadow wrap the image filter made so far. The paint is updated within the
 * same call, so it needs no closing step before get_filtered_paint returns it.
 */
#include "xgl/filter_graph_builder.h"
#include <cmath>

namespace xgl {

bool filter_graph_builder::add_matrix(const float m[20]) {
    tool::handle<raster::color_filter> f = raster::color_filter::make(m);
    // The new matrix runs on the output of the filters added before it. Matrices do not commute,
    // so swapping the two would reverse the list order.
    colour_filter = colour_filter ? f->after(colour_filter) : f;
    paint.color_filter = colour_filter;
    return true;
}

bool filter_graph_builder::blur(float sigma) {
    image_filter = raster::image_filter::blur(sigma, sigma, image_filter);
    paint.image_filter = image_filter;
    return true;
}

bool filter_graph_builder::drop_shadow(gool::argb c, float dx, float dy, float sigma) {
    image_filter = raster::image_filter::drop_shadow(dx, dy, sigma, sigma, c, image_filter);
    paint.image_filter = image_filter;
    return true;
}

bool filter_graph_builder::brightness(float x) {
    const float m[20] = {1, 0, 0, 0, x, 0, 1, 0, 0, x, 0, 0, 1, 0, x, 0, 0, 0, 1, 0};
    return add_matrix(m);
}

bool filter_graph_builder::contrast(float x) {
    // The offset keeps mid grey fixed: x = 2 gives k = −0.5, so 0.5 stays 0.5 and 0.75 becomes 1.
    float k = (1 - x) * 0.5f;
    const float m[20] = {x, 0, 0, 0, k, 0, x, 0, 0, k, 0, 0, x, 0, k, 0, 0, 0, 1, 0};
    return add_matrix(m);
}

bool filter_graph_builder::grayscale(float x) {
    // The weights add up to 1, so greys keep their value at any x; x = 0 leaves the identity.
    float u = 1 - x, r = 0.299f * x, g = 0.587f * x, b = 0.114f * x;
    const float m[20] = {r + u, g, b, 0, 0, r, g + u, b, 0, 0, r, g, b + u, 0, 0, 0, 0, 0, 1, 0};
    return add_matrix(m);
}

bool filter_graph_builder::hue_rotate(float radians) {
    // Turns colours about the grey axis (0.57735026 is 1/√3). Each colour row sums to c + 3k = 1,
    // so greys stay put. At 120° c + k and k − q are 0 and k + q is 1, which moves red to green.
    float c = std::cos(radians), s = std::sin(radians), k = (1 - c) / 3, q = 0.57735026f * s;
    const float m[20] = {c + k, k - q, k + q, 0, 0, k + q, c + k, k - q, 0, 0, k - q, k + q, c + k, 0, 0, 0, 0, 0, 1, 0};
    return add_matrix(m);
}

bool filter_graph_builder::invert(float) {
    const float m[20] = {-1, 0, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0, -1, 0, 1, 0, 0, 0, 1, 0};
    return add_matrix(m);
}

bool filter_graph_builder::opacity(float x) {
    const float m[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, x, 0};
    return add_matrix(m);
}

bool filter_graph_builder::saturate(float x) {
    // Luminance weights of the saturation matrix: 0.213, 0.715, 0.072.
    float r = 0.213f * (1 - x), g = 0.715f * (1 - x), b = 0.072f * (1 - x);
    const float m[20] = {r + x, g, b, 0, 0, r, g + x, b, 0, 0, r, g, b + x, 0, 0, 0, 0, 0, 1, 0};
    return add_matrix(m);
}

bool filter_graph_builder::sepia(float) {
    const float m[20] = {0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0,
                         0.272f, 0.534f, 0.131f, 0, 0, 0,      0,      0,      1, 0};
    return add_matrix(m);
}

raster::paint get_filtered_paint(const std::function<bool(gool::filter_graph_builder*)>& producer) {
    filter_graph_builder b;
    producer(&b);
    return b.paint;
}

} // namespace xgl
