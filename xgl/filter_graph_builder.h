#pragma once
// xgl::filter_graph_builder: turns a filter list into a layer paint. Colour
// matrices compose in list order into one colour filter, blurs and drop
// shadows chain in list order into one image filter, and the two are kept
// apart on the paint: blur, grayscale, blur gives one colour filter and a
// chain of two blurs.
#include <functional>
#include "gool/filter_graph_builder.h"
#include "platform/cairo/paint.h"

namespace xgl {

class filter_graph_builder : public gool::filter_graph_builder {
public:
    bool blur(float sigma) override;
    bool brightness(float x) override;
    bool contrast(float x) override;
    bool grayscale(float x) override;
    bool hue_rotate(float radians) override;
    // Full inversion whatever the amount.
    bool invert(float x) override;
    bool opacity(float x) override;
    bool saturate(float x) override;
    // Full sepia whatever the amount.
    bool sepia(float x) override;
    bool drop_shadow(gool::argb c, float dx, float dy, float sigma) override;

    raster::paint paint;
    tool::handle<raster::color_filter> colour_filter;
    tool::handle<raster::image_filter> image_filter;

private:
    // 4 × 5, row-major (R, G, B, A rows); the fifth column is added.
    bool add_matrix(const float m[20]);
};

// The layer paint the producer describes. An empty producer throws
// std::bad_function_call.
raster::paint get_filtered_paint(const std::function<bool(gool::filter_graph_builder*)>& producer);

} // namespace xgl
