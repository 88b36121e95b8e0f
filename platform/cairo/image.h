#pragma once
// raster::image: a grid of premultiplied 0xAARRGGBB words, the pixel format
// bitmaps keep, so a bitmap's memory is drawn from and into as it is. An
// image either owns its pixels or lends someone else's, keeping their owner
// alive.
#include <cstdint>
#include "tool/resource.h"

struct _cairo_surface;

namespace raster {

class image : public tool::resource {
public:
    // Sides above this are refused: the rasterizer addresses no more.
    static constexpr int max_side = 32767;

    // Transparent pixels of its own; null when a side is negative or too big.
    static tool::handle<image> make(int width, int height);
    // Pixels of its own whose content is undefined, for a buffer cleared
    // before each use (a window's frames): the whole 2 MiB blocks of a large
    // one are asked of the system as huge pages, and its pages are made
    // present at once, rather than by a fault per 4 KiB page at its first
    // writes.
    static tool::handle<image> make_buffer(int width, int height);
    // Draws from and into `pixels` (width × height words, rows packed) without
    // copying; `keeper` (may be null) is held while the image lives.
    static tool::handle<image> wrap(uint32_t* pixels, int width, int height, tool::resource* keeper);
    // Takes over the reference to `s`, an image surface of 32-bit
    // premultiplied pixels with rows packed, as made elsewhere (in memory
    // shared with a display); null, and `s` released, when it is not one.
    static tool::handle<image> adopt(_cairo_surface* s);
    ~image() override;

    int width() const { return w; }
    int height() const { return h; }
    uint32_t* pixels() const { return bits; }
    // The pixel at (x, y); 0 outside.
    uint32_t pixel(int x, int y) const;
    // A new value whenever the pixels were changed behind the image's back
    // and notify_changed told it; the first is unique to this image.
    uint64_t generation() const { return gen; }
    // Call after writing pixels directly, before drawing from them again.
    void notify_changed();
    // Makes pending drawing visible in pixels().
    void flush() const;
    // The part (x, y, w, h) cut to the image: the image itself when that is
    // all of it, else a copy; null when nothing is left.
    tool::handle<image> subset(int x, int y, int w, int h);
    // Writes the image as a PNG file; false on failure.
    bool write_png(const char* file_name) const;

    _cairo_surface* surface() const { return surf; }

private:
    image(_cairo_surface* s, uint32_t* bits, int w, int h, tool::resource* keeper);

    _cairo_surface* surf;
    uint32_t* bits;
    int w, h;
    uint64_t gen;
    tool::handle<tool::resource> keeper;
};

} // namespace raster
