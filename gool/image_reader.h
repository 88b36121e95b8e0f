#pragma once
// Image readers: each turns encoded bytes of one format into an image, or
// answers null when the bytes are not its format or fail to decode.
// gool::image::create tries them in a fixed order (gool/image_codecs.cpp).
#include "gool/image.h"

namespace html {
class document;
}

namespace gool {

// Whether a picture of that size is acceptable as a bitmap and can come
// from `bytes` of encoded data, when one byte yields at most
// `pixels_per_byte` pixels (the format's best compression). A refusal is
// reported; a reader checks before it allocates anything of that size.
bool data_can_hold(long long width, long long height, size_t bytes, long long pixels_per_byte);

class image_reader {
public:
    image_reader(tool::bytes data, tool::chars url) : data(data), url(url) {}
    virtual ~image_reader() = default;
    // The decoded image, or null. `doc` is used by the SVG reader only.
    virtual tool::handle<image> read(html::document* doc) = 0;

    tool::bytes data;
    tool::chars url;
};

// "BGRA", big-endian width and height, then exactly width × height × 4 bytes
// B, G, R, A (not premultiplied), rows top-down.
class bgra_reader : public image_reader {
public:
    using image_reader::image_reader;
    tool::handle<image> read(html::document* doc) override;
};

// One frame gives its bitmap, several an animated image.
class gif_reader : public image_reader {
public:
    using image_reader::image_reader;
    tool::handle<image> read(html::document* doc) override;
};

// Still PNG, or animated PNG split into frames by the project's own chunk walker.
class png_reader : public image_reader {
public:
    using image_reader::image_reader;
    tool::handle<image> read(html::document* doc) override;
};

// SVG belongs to painting, which sits above the image library: it installs its
// reader here at start-up. Until then SVG bytes read as nothing.
using svg_read_fn = tool::handle<image> (*)(tool::bytes data, tool::chars url, html::document* doc);
void set_svg_reader(svg_read_fn fn);

class svg_reader : public image_reader {
public:
    using image_reader::image_reader;
    tool::handle<image> read(html::document* doc) override;
};

// Still WebP gives a bitmap, animated WebP (even of one frame) an animated image.
class webp_reader : public image_reader {
public:
    using image_reader::image_reader;
    tool::handle<image> read(html::document* doc) override;
};

class jpg_reader : public image_reader {
public:
    using image_reader::image_reader;
    tool::handle<image> read(html::document* doc) override;
};

// Decodes a whole JPEG of exactly that size into B, G, R, A rows `stride`
// bytes apart (a camera's motion-JPEG frames, without a bitmap each); false
// for anything else, and then the rows hold no whole picture.
bool decode_jpeg_into(tool::bytes data, sizei size, unsigned char* rows, size_t stride);

// Premultiplies every pixel of a freshly decoded bitmap and counts the change.
void premultiply_pixels(bitmap* b);

// Turns a bitmap upright for an EXIF orientation (2 to 8; others change
// nothing). Answers the bitmap to use: the same one, or for the transposing
// orientations a new one of swapped size.
tool::handle<bitmap> apply_orientation(bitmap* b, int orientation);

} // namespace gool
