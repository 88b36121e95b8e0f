/*
 * Draws a glyph run and its shadows on the cairo canvas of the platform graphics. Positions are
 * worked out once, relative to the pen, and used again for each shadow and for the text, which
 * comes last so that it covers the shadows.
 */
#include "osx/glyph_run.h"
#include <algorithm>
#include "osx/graphics.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "platform/fonts/face.h"
#include "tool/array.h"
#include "xgl/font.h"

namespace osx {

void osx_draw_glyph_run(gool::graphics* g, const xgl::glyph_run_view& run, gool::geom::point_t<float> pen,
                        gool::argb colour, tool::slice<xgl::text_shadow> shadows, gool::argb text_colour) {
    auto* og = dynamic_cast<graphics*>(g);
    // Draws nothing for a foreign graphics object, a font without a face or an empty run.
    if (!og || !run.f || !run.f->sk_font || run.glyph_count == 0) return;
    // Runs of up to 256 glyphs need no allocation.
    constexpr unsigned inline_count = 256;
    uint16_t local_ids[inline_count];
    raster::point local_pos[inline_count];
    gool::pointf local_at[inline_count];
    tool::array<uint16_t> heap_ids;
    tool::array<raster::point> heap_pos;
    tool::array<gool::pointf> heap_at;
    uint16_t* ids = local_ids;
    raster::point* pos = local_pos;
    gool::pointf* at = local_at;
    unsigned n = run.glyph_count;
    if (n > inline_count) {
        heap_ids.size(n), heap_pos.size(n), heap_at.size(n);
        ids = heap_ids.head(), pos = heap_pos.head(), at = heap_at.head();
    }
    xgl::glyph_positions(run, at, n);
    for (unsigned i = 0; i < n; ++i) {
        size_t k = size_t(run.first_glyph) + i;
        // An index past the flow's glyphs becomes glyph 0 instead of a read outside the array.
        ids[i] = k < run.glyphs.length ? run.glyphs[k] : 0;
        pos[i] = {at[i].x, at[i].y};
    }
    tool::slice<uint16_t> id_list(ids, n);
    tool::slice<raster::point> pos_list(pos, n);
    raster::canvas* cv = og->canvas();
    // A copy, so the changes below do not reach the paint kept in the graphics.
    raster::paint paint = og->text_paint;
    paint.mask_blur = 0;
    // The run's extent about the pen: a blurred shadow's layer covers only it.
    float lo = 0, hi = 0;
    // Both ends start at 0, so the pen itself is inside the extent.
    for (unsigned i = 0; i < n; ++i) lo = std::min(lo, pos[i].x), hi = std::max(hi, pos[i].x);
    float em = run.f->size > 0 ? run.f->size : 16;
    for (const xgl::text_shadow& s : shadows) {
        raster::paint shadow = paint;
        shadow.set_color(s.has_color ? s.color : text_colour);
        float sigma = xgl::blur_sigma(s.radius);
        if (sigma > 0) {
            raster::paint blur;
            blur.image_filter = raster::image_filter::blur(sigma, sigma, nullptr);
            // A Gaussian blur has nearly faded out at three sigma. With sigma 2, em 16, x 10, y 50
            // and an extent of 0 to 100, the margin is 6 and the area runs from -12 to 148 across
            // and from 12 to 72 down.
            float m = 3 * sigma, x = pen.x + s.dx, y = pen.y + s.dy;
            raster::rect area{x + lo - em - m, y - 2 * em - m, x + hi + 2 * em + m, y + em + m};
            cv->save_layer(&area, &blur);
            cv->draw_glyphs(run.f->sk_font, id_list, pos_list, {pen.x + s.dx, pen.y + s.dy}, shadow);
            // Ends the layer and puts it on the canvas through the blur; each save_layer needs
            // this partner.
            cv->restore();
        } else {
            cv->draw_glyphs(run.f->sk_font, id_list, pos_list, {pen.x + s.dx, pen.y + s.dy}, shadow);
        }
    }
    paint.set_color(colour);
    cv->draw_glyphs(run.f->sk_font, id_list, pos_list, {pen.x, pen.y}, paint);
}

} // namespace osx
