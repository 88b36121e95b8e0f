/*
 * Lends the pixels of engine bitmaps to the desktop back ends and collects bitmaps that they fill.
 * Both directions describe the memory through view_of. For a filled image the back end calls make
 * and writes into the buffer, then the caller passes the back end's answer to take.
 */
#include "osx/desktop_pixels.h"
#include "gool/bitmap.h"
#include "gool/cursor.h"
#include "platform/desktop/backend.h"

namespace osx {

namespace {

// Rows may lie bottom-up in the store: the stride is whatever separates
// logical row 0 from row 1.
desktop::pixel_buffer view_of(gool::bitmap* bm, const gool::argb* first, const gool::argb* second) {
    desktop::pixel_buffer px;
    const gool::sizei size = bm->dim();
    px.width = size.x;
    px.height = size.y;
    px.owner = bm;
    if (!first) return px;
    px.data = reinterpret_cast<unsigned char*>(const_cast<gool::argb*>(first));
    // The distance is signed: rows 10 pixels wide and unpadded give 40 when stored top-down and
    // -40 when bottom-up. Without a second row the width times 4 bytes stands in.
    px.stride = second ? reinterpret_cast<const unsigned char*>(second) - reinterpret_cast<const unsigned char*>(first)
                       : ptrdiff_t(size.x) * 4;
    return px;
}

} // namespace

desktop::pixel_buffer pixels_of(gool::bitmap* bm) {
    if (!bm) return {};
    if (!bm->has_pixels()) return view_of(bm, nullptr, nullptr);
    return view_of(bm, bm->row(0).start, bm->row(1).start);
}

desktop::cursor_shape shape_of(gool::cursor* c) {
    // Only the back ends that make native cursors free them.
    gool::cursor::release_native = &desktop::release_cursor;
    desktop::cursor_shape s;
    s.name = c->native_name();
    // The image is passed only when the cursor has no theme name.
    if (!s.name) s.image = pixels_of(c->image.get());
    s.hot_spot = c->hot_spot;
    // Points into the cursor itself, so the shape must not outlive `c`, which must not be null.
    s.native = &c->native;
    return s;
}

desktop::pixel_buffer bitmap_store::make(desktop::sizei size, bool transparent) {
    made = new gool::bitmap(size, transparent);
    if (!made->has_pixels()) {
        made = nullptr;
        return {};
    }
    return view_of(made.get(), made->row_pixels(0), made->row_pixels(1));
}

tool::handle<gool::bitmap> bitmap_store::take(bool filled) {
    // Moved out before the test, so a bitmap the back end failed to fill is let go and the store
    // is empty either way.
    tool::handle<gool::bitmap> out = std::move(made);
    if (!filled) return nullptr;
    if (out) out->touch();
    return out;
}

tool::handle<gool::bitmap> screen_shot(desktop::backend& b, int index) {
    bitmap_store shot;
    // The argument is evaluated first, so the shot is complete before take runs.
    return shot.take(b.screen_shot(index, shot));
}

} // namespace osx
