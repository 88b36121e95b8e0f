#pragma once
// The engine's bitmaps and cursors as the desktop back ends take them, and
// bitmaps the back ends fill: the pixels are lent or written in place, never
// copied on the way.
#include "platform/desktop/records.h"
#include "tool/resource.h"

namespace gool {
class bitmap;
class cursor;
} // namespace gool

namespace desktop {
class backend;
}

namespace osx {

// A view of the bitmap's pixels that the bitmap keeps alive (back ends only
// read it); empty for a null bitmap, and without data (but owned) for a
// bitmap without pixels.
desktop::pixel_buffer pixels_of(gool::bitmap* bm);

// The cursor as the desktop shows it: its theme shape, else its image; the
// back end keeps its own object for it in the cursor.
desktop::cursor_shape shape_of(gool::cursor* c);

// A new bitmap for each image a back end makes; `made` holds the last.
class bitmap_store : public desktop::pixel_store {
public:
    desktop::pixel_buffer make(desktop::sizei size, bool transparent) override;
    // The bitmap, its change counted, when `filled` (what the back end
    // answered); else null.
    tool::handle<gool::bitmap> take(bool filled);

private:
    tool::handle<gool::bitmap> made;
};

// The back end's shot of screen `index`; null for a bad index.
tool::handle<gool::bitmap> screen_shot(desktop::backend& b, int index);

} // namespace osx
