/*
 * Carries drawing from a surface into a stored recording or a bitmap's pixels, and replays stored
 * recordings onto other surfaces. The recording surfaces hand their recorder's canvas to the
 * graphics base, so drawing calls pile up there and take effect only in the destructor. The direct
 * surface draws on a canvas over the bitmap's pixels, and its destructor only flushes and counts
 * the change. In each destructor the open states are popped first, while the canvas still exists.
 */
#include "xgl/bitmap_graphics.h"
#include <cmath>
#include "gool/bitmap.h"
#include "platform/cairo/image.h"
#include "xgl/sk_bitmap.h"

namespace xgl {

namespace {

// Premultiplied pixels of `b` that drawing may change in place, as an image.
tool::handle<raster::image> writable_view(gool::bitmap* b) {
    b->pixels_for_write();
    return sk_bitmap(b);
}

raster::rect bounds_of(gool::sizei s) { return {0, 0, float(s.x), float(s.y)}; }

} // namespace

// ---- command lists

command_list::~command_list() { drop_cache(); }

void command_list::draw(gool::graphics* g, const gool::geom::rect_t<int>& dst, const gool::geom::rect_t<int>& src,
                        uint8_t opacity) {
    draw(g, gool::geom::rect_t<float>(dst), src, opacity);
}

void command_list::draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::geom::rect_t<int>& src,
                        uint8_t opacity) {
    auto* xg = dynamic_cast<graphics*>(g);
    // The source size divides below, so an empty source has to leave here.
    if (!picture || !xg || src.width() == 0 || src.height() == 0) return;
    auto* regs = static_cast<state_registers*>(xg->registers());
    // note: as with bitmaps, the opacity and blend mode stay on the state's paint.
    regs->paint.set_alphaf(float(opacity) * 0.003921569f);
    regs->paint.blend = blend_mode_of(regs->blend);
    // Source (10,0)-(30,20) onto destination (100,50)-(140,90) gives scale 2 and translation 100 -
    // 10 * 2 = 80 across, 50 - 0 down, so the source corner (10,0) lands on (100,50).
    double sx = double(dst.width()) / src.width(), sy = double(dst.height()) / src.height();
    double dx = std::min(dst.s.x, dst.e.x), dy = std::min(dst.s.y, dst.e.y);
    double ox = std::min(src.s.x, src.e.x), oy = std::min(src.s.y, src.e.y);
    raster::matrix m{sx, 0, 0, sy, dx - ox * sx, dy - oy * sy};
    xg->canvas()->draw_picture(picture, &m, &regs->paint);
}

command_list_graphics::command_list_graphics(command_list* l)
    : graphics(recorder.begin_recording(bounds_of(l->size)), true), list(l) {
    clip_bounds = gool::recti(gool::pointi(0, 0), l->size);
}

tool::handle<command_list_graphics> command_list_graphics::create(html::iwindow*, command_list* list) {
    if (!list) return {};
    return new command_list_graphics(list);
}

command_list_graphics::~command_list_graphics() {
    // States left open must be closed while the recorder still records, before the recording is
    // finished.
    while (pop_state()) {}
    tool::handle<raster::picture> pic = recorder.finish_recording();
    if (pic && (!list->picture || pic->op_count() > 3)) list->picture = pic;
}

// With the stored recording gone, the destructor keeps whatever was recorded, even 3 operations or
// fewer.
void command_list_graphics::clear_previous_content() { list->picture = nullptr; }

void command_list_graphics::restore_previous_content() {
    if (!list->picture) return;
    tool::handle<raster::image> img = raster::image::make(list->size.x, list->size.y);
    if (!img) return;
    {
        // The inner scope ends the canvas, already flushed, before the image is drawn from.
        raster::surface_canvas c(img);
        c.draw_picture(list->picture, nullptr, nullptr);
        c.flush();
    }
    // The image is already laid out in list coordinates, so the current transform is set aside for
    // the draw and put back afterwards; otherwise the old content would be transformed too.
    gool::geom::trans_affine<float> kept = transform();
    reset_transform(gool::geom::trans_affine<float>());
    canvas()->draw_image(img, 0, 0, raster::sampling::linear, nullptr);
    reset_transform(kept);
}

// ---- bitmap surfaces

bitmap_graphics::bitmap_graphics(gool::bitmap* b, gool::argb bg)
    : graphics(recorder.begin_recording(bounds_of(b->dim())), bg < 0xFF000000u), target(b) {
    clip_bounds = gool::recti(gool::pointi(0, 0), b->dim());
}

tool::handle<bitmap_graphics> bitmap_graphics::create(html::iwindow*, gool::bitmap* target, gool::argb bg) {
    if (!target) return {};
    tool::handle<bitmap_graphics> g = new bitmap_graphics(target, bg);
    // Being recorded first, the fill lies under all later drawing at replay.
    if (bg != no_background) g->fill(bg, gool::recti(gool::pointi(0, 0), target->dim()));
    return g;
}

bitmap_graphics::~bitmap_graphics() {
    while (pop_state()) {}
    tool::handle<raster::picture> pic = recorder.finish_recording();
    tool::handle<raster::image> view = pic ? writable_view(target) : nullptr;
    if (view && view->width() > 0) {
        raster::surface_canvas c(view);
        c.draw_picture(pic, nullptr, nullptr);
        c.flush();
    }
    // Counts a change even when nothing was replayed.
    target->touch();
}

// Alpha is the top byte, so one unsigned comparison finds a translucent background: 0x80FFFFFF is
// below 0xFF000000, while opaque black is not.
bitmap_bits_graphics::bitmap_bits_graphics(gool::bitmap* b, raster::image* pixels, gool::argb bg)
    : bits_holder(pixels), graphics(&bits_canvas, bg < 0xFF000000u, no_background), target(b) {
    text_paint.anti_alias = true;
    clip_bounds = gool::recti(gool::pointi(0, 0), b->dim());
}

tool::handle<bitmap_bits_graphics> bitmap_bits_graphics::create(gool::bitmap* target, gool::argb bg) {
    if (!target) return {};
    tool::handle<raster::image> view = writable_view(target);
    tool::handle<bitmap_bits_graphics> g = new bitmap_bits_graphics(target, view, bg);
    if (bg != no_background) g->fill(bg, gool::recti(gool::pointi(0, 0), target->dim()));
    return g;
}

bitmap_bits_graphics::~bitmap_bits_graphics() {
    while (pop_state()) {}
    // Pending drawing has to reach the pixels before the change is counted.
    bits_canvas.flush();
    target->touch();
}

} // namespace xgl
