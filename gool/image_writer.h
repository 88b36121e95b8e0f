#pragma once
// Image writers: encode an image's pixels and append the bytes to an array.
#include <vector>
#include "tool/array.h"

namespace gool {

class image;
class bitmap;

// The bitmap's pixels un-premultiplied, rows top-down, into `out` (words
// whose bytes are B, G, R, A); false when they cannot be had.
bool unpremultiplied_pixels(bitmap* b, std::vector<uint32_t>& out);

class image_writer {
public:
    explicit image_writer(tool::array<unsigned char>& out) : out(out) {}
    virtual ~image_writer() = default;
    // Appends the encoded image; answers the length of the array afterwards,
    // 0 when the image cannot be encoded (bytes already appended stay).
    virtual size_t write(image* img, int quality) = 0;

    tool::array<unsigned char>& out;
};

// PNG, 8-bit RGBA, not interlaced, colours un-premultiplied. Quality unused.
class png_writer : public image_writer {
public:
    using image_writer::image_writer;
    size_t write(image* img, int quality) override;
};

// Baseline JPEG at the given quality; colours un-premultiplied (transparent
// pixels become black).
class jpg_writer : public image_writer {
public:
    using image_writer::image_writer;
    size_t write(image* img, int quality) override;
};

// WebP: quality exactly 0 is lossless, anything else lossy at quality
// clamped to 0 … 100. Colours un-premultiplied. Answers the length of the
// encoded bytes it appended.
class webp_writer : public image_writer {
public:
    using image_writer::image_writer;
    size_t write(image* img, int quality) override;
};

} // namespace gool
