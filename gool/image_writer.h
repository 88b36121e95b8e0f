#pragma once
// Image writers: encode an image's pixels and append the bytes to an array.
#include "tool/array.h"

namespace gool {

class image;

class image_writer {
public:
    explicit image_writer(tool::array<unsigned char>& out) : out(out) {}
    virtual ~image_writer() = default;
    // Appends the encoded image; answers the length of the array afterwards,
    // 0 when the image cannot be encoded.
    virtual size_t write(image* img, int quality) = 0;

    tool::array<unsigned char>& out;
};

// PNG, 8-bit RGBA, not interlaced, colours un-premultiplied.
// todo: the pixel data is stored without compression; the image codecs bring
// a compressing encoder.
class png_writer : public image_writer {
public:
    using image_writer::image_writer;
    size_t write(image* img, int quality) override;
};

} // namespace gool
