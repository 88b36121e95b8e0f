/*
 * Places glyphs along a pen and draws them on an xgl surface. place serves both glyph_positions
 * and draw_glyph_run, so the positions a test reads are those that are drawn. measured_run makes a
 * view from plain text that either function can take.
 */
#include "xgl/glyph_run.h"
#include <cmath>
#include "platform/fonts/face.h"
#include "tool/array.h"
#include "xgl/font.h"
#include "xgl/graphics.h"

namespace xgl {

namespace {

// A template because the callers use different point types; P must accept two floats in braces.
template <typename P> unsigned place(const glyph_run_view& run, P* out, unsigned capacity) {
    unsigned n = run.glyph_count < capacity ? run.glyph_count : capacity;
    float pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        // Widened before the addition, so that on 64-bit platforms a large first_glyph cannot wrap
        // round to the start of the arrays.
        size_t k = size_t(run.first_glyph) + i;
        float advance = k < run.advances.length ? run.advances[k] : 0;
        float dy = k < run.offsets.length ? run.offsets[k].y : 0;
        if (run.right_to_left) pen -= advance;
        out[i] = {pen, dy};
        if (!run.right_to_left) pen += advance;
    }
    return n;
}

} // namespace

measured_run::measured_run(const font* f, tool::wchars text) {
    if (f)
        f->get_glyph_indices_and_advances(text, [&](unsigned short g, float a, float) {
            glyphs.push(g);
            advances.push(a);
        });
    // The view is set after the last push, since a push may move the arrays. Copying is deleted
    // because a copied view would still point into the first object. A null font leaves an empty
    // run.
    view.f = f;
    view.glyphs = glyphs.items();
    view.advances = advances.items();
    view.glyph_count = unsigned(glyphs.size());
}

unsigned glyph_positions(const glyph_run_view& run, gool::geom::point_t<float>* out, unsigned capacity) {
    return place(run, out, capacity);
}

void draw_glyph_run(gool::graphics* g, const glyph_run_view& run, gool::geom::point_t<float> origin,
                    gool::argb colour, tool::slice<text_shadow> shadows, gool::argb text_colour) {
    auto* xg = dynamic_cast<graphics*>(g);
    if (!xg || !run.f || !run.f->sk_font || run.glyph_count == 0) return;
    // Stack first: most runs are words or short lines.
    constexpr unsigned inline_count = 256;
    uint16_t local_ids[inline_count];
    raster::point local_pos[inline_count];
    tool::array<uint16_t> heap_ids;
    tool::array<raster::point> heap_pos;
    uint16_t* ids = local_ids;
    raster::point* pos = local_pos;
    unsigned n = run.glyph_count;
    // Positions and ids share one count, so both buffers move to the heap together.
    if (n > inline_count) {
        heap_ids.size(n), heap_pos.size(n);
        ids = heap_ids.head(), pos = heap_pos.head();
    }
    place(run, pos, n);
    for (unsigned i = 0; i < n; ++i) {
        size_t k = size_t(run.first_glyph) + i;
        ids[i] = k < run.glyphs.length ? run.glyphs[k] : 0;
    }
    tool::slice<uint16_t> id_list(ids, n);
    tool::slice<raster::point> pos_list(pos, n);
    raster::point at{std::trunc(origin.x) + 0.5f, origin.y};

    raster::paint& paint = xg->text_paint;
    paint.set_color(colour);
    for (const text_shadow& s : shadows) {
        // A copy, so that the blur and shadow colour do not reach the text drawn last. Other
        // settings of the text paint carry over to the shadow.
        raster::paint shadow = paint;
        shadow.anti_alias = true;
        shadow.set_color(s.has_color ? s.color : text_colour);
        // A radius of 4 gives a sigma of about 2.81.
        shadow.mask_blur = blur_sigma(s.radius);
        xg->canvas()->draw_glyphs(run.f->sk_font, id_list, pos_list, {at.x + s.dx, at.y + s.dy}, shadow);
    }
    xg->canvas()->draw_glyphs(run.f->sk_font, id_list, pos_list, at, paint);
}

} // namespace xgl
