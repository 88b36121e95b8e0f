/*
 * Converts brush descriptions into raster shaders. Gradients are converted in the constructor:
 * their stops become two parallel arrays and their transform goes into the shader's matrix, so
 * later changes to the source brush don't show. An image brush only keeps its image and builds a
 * new shader on each request.
 */
#include "xgl/brush.h"
#include <cmath>
#include "gool/bitmap.h"
#include "gool/brush.h"
#include "xgl/graphics.h"
#include "xgl/sk_bitmap.h"

namespace xgl {

namespace {

// The brush's transform, or null when it leaves points where they are. A
// transform never set (all zero) counts as none: it would flatten the
// gradient to nothing.
bool local_matrix(const gool::gradient_brush& b, raster::matrix& out) {
    gool::geom::trans_affine<float> t = b.transform();
    const float is[6] = {t.sx, t.shy, t.shx, t.sy, t.tx, t.ty}, identity[6] = {1, 0, 0, 1, 0, 0};
    bool same = true, zero = true;
    for (int i = 0; i < 6; ++i) {
        same = same && std::fabs(is[i] - identity[i]) <= 1e-7f;
        zero = zero && is[i] == 0;
    }
    // `out` stays untouched on false, so callers must test the result before using it. Identity is
    // matched within 1e-7, all-zero exactly.
    if (same || zero) return false;
    out = {t.sx, t.shy, t.shx, t.sy, t.tx, t.ty};
    return true;
}

} // namespace

void gradient_brush::get_stops(const gool::gradient_brush& b, tool::array<unsigned>& colors,
                               tool::array<float>& positions) {
    for (const gool::color_stop& s : b.get_stops()) {
        colors.push(s.color);
        positions.push(s.position == INFINITY ? 0.0f : s.position);
    }
}

linear_gradient_brush::linear_gradient_brush(const gool::linear_brush& b) {
    tool::array<unsigned> colors;
    tool::array<float> positions;
    get_stops(b, colors, positions);
    // The offset is relative: start (10,20) with offset (100,0) ends at (110,20).
    gool::pointf p = b.start_point(), d = b.offset();
    raster::matrix m;
    bool local = local_matrix(b, m);
    sh = raster::shader::linear({p.x, p.y}, {p.x + d.x, p.y + d.y}, colors, positions, local ? &m : nullptr);
}

radial_gradient_brush::radial_gradient_brush(const gool::radial_brush& b) {
    tool::array<unsigned> colors;
    tool::array<float> positions;
    get_stops(b, colors, positions);
    gool::pointf c = b.centre();
    gool::sizef r = b.radii();
    // A circle of radius rx round the origin, squeezed to ry and moved to the centre.
    raster::matrix m = raster::matrix::translate(c.x, c.y), t;
    // The brush's transform goes between the move and the squeeze, so it acts about the gradient's
    // centre, not the surface's origin.
    if (local_matrix(b, t)) m = m.pre(t);
    // Radii (40,20) scale y by 0.5, taking the circle's point (0,40) to (0,20). A zero rx skips
    // the division.
    if (r.x != r.y && r.x != 0) m = m.pre(raster::matrix::scale(1, double(r.y) / r.x));
    sh = raster::shader::radial({0, 0}, r.x, colors, positions, &m);
}

image_brush::image_brush(const gool::image* i) : img(const_cast<gool::image*>(i)) {}

tool::handle<raster::shader> image_brush::shader(graphics* g) {
    if (!img) return {};
    tool::handle<gool::bitmap> bm = img->get_bitmap(g, img->dim());
    tool::handle<raster::image> pixels = sk_bitmap(bm);
    if (!pixels) return {};
    gool::sizef k = g->pixel_scale();
    // Undoes the surface's scale: at pixel scale 2 the tile shrinks by 0.5, so one image pixel
    // covers one device pixel. A zero scale counts as 1.
    raster::matrix m = raster::matrix::scale(k.x != 0 ? 1 / k.x : 1, k.y != 0 ? 1 / k.y : 1);
    return raster::shader::tiled(pixels, g->sampling_options(), &m);
}

} // namespace xgl
