// The sniffing entry of the image library, the raw BGRA and GIF readers, the
// SVG hook and EXIF orientation. PNG, JPEG and WebP live in png_codec.cpp,
// jpeg_codec.cpp and webp_codec.cpp.
#include <algorithm>
#include <cstring>
#include <new>
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "gool/exif.h"
#include "gool/gif_decoder.h"
#include "gool/image_reader.h"
#include "gool/image_writer.h"
#include "gool/pixels.h"
#include "tool/debug.h"

namespace gool {

namespace {
svg_read_fn svg_hook = nullptr;

// The shifted bytes are widened first: a promoted byte of 0x80 or more shifted by 24 would
// overflow a signed int.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void mirror_rows(bitmap* b) {
    for (int y = 0; y < b->dim().y; ++y)
        if (argb* p = b->row_pixels(y)) std::reverse(p, p + b->dim().x);
    b->touch();
}

// Pixel (x, y) moves to (y, x), so 3 × 2 becomes 2 × 3. The source stays as it was; null means the
// new bitmap could not be made.
tool::handle<bitmap> transposed(bitmap* b) {
    sizei s = b->dim();
    tool::handle<bitmap> t = new bitmap(sizei(s.y, s.x), b->is_transparent());
    if (!t->is_valid()) return {};
    for (int y = 0; y < s.y; ++y) {
        tool::slice<argb> from = b->row(y);
        for (int x = 0; x < s.x && x < int(from.length); ++x) t->row_pixels(x)[y] = from[size_t(x)];
    }
    t->touch();
    return t;
}
} // namespace

void set_svg_reader(svg_read_fn fn) { svg_hook = fn; }

bool data_can_hold(long long width, long long height, size_t bytes, long long pixels_per_byte) {
    if (!bitmap::is_acceptable_size(width, height)) return false;
    // Data with at least max_pixels bytes passes without the multiplication. Otherwise, at 1000
    // pixels per byte, 10 bytes can hold 100 × 100 pixels and 9 bytes cannot.
    if (bytes >= size_t(bitmap::max_pixels) || (long long)bytes * pixels_per_byte >= width * height) return true;
    tool::debug_printf(0, 1, "image of %lld x %lld pixels refused: its %llu bytes cannot hold them\n", width, height,
                       (unsigned long long)bytes);
    return false;
}

void premultiply_pixels(bitmap* b) {
    // Walks the pixels as one run of width × height words, which needs rows without gaps between
    // them.
    if (bitmap::bits px = b->get_bits(); px.pixels)
        std::transform(px.pixels, px.pixels + size_t(px.width) * size_t(px.height), px.pixels, premultiply);
    b->touch();
}

// On false, out may already have its size and some converted rows, so its content must not be
// used.
bool unpremultiplied_pixels(bitmap* b, std::vector<uint32_t>& out) {
    sizei size = b->dim();
    try {
        out.resize(size_t(size.x) * size_t(size.y));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < size.y; ++y) {
        tool::slice<argb> line = b->row(y);
        if (line.length != size_t(size.x)) return false;
        std::transform(line.begin(), line.end(), out.begin() + long(y) * size.x, unpremultiply);
    }
    return true;
}

tool::handle<image> svg_reader::read(html::document* doc) { return svg_hook ? svg_hook(data, url, doc) : nullptr; }

tool::handle<image> bgra_reader::read(html::document* doc) {
    if (data.length < 12 || std::memcmp(data.start, "BGRA", 4) != 0) return {};
    uint32_t w = be32(data.start + 4), h = be32(data.start + 8);
    // The length must match exactly: 2 × 3 pixels need 12 + 24 = 36 bytes.
    if ((unsigned long long)w * h * 4 != data.length - 12) return {};
    if (!bitmap::is_acceptable_size(w, h)) return {};
    tool::handle<bitmap> b = new bitmap(sizei(int(w), int(h)), true);
    if (!b->is_valid()) return {};
    const unsigned char* src = data.start + 12;
    for (uint32_t y = 0; y < h; ++y) {
        argb* row = b->row_pixels(int(y));
        if (!row) return {};
        std::memcpy(row, src + size_t(y) * w * 4, size_t(w) * 4); // bytes B, G, R, A: the word's own order
    }
    // The format stores plain colours while bitmaps hold premultiplied ones.
    premultiply_pixels(b);
    return b;
}

tool::handle<image> gif_reader::read(html::document* doc) {
    tool::handle<image> out;
    if (!decode_gif(data.start, data.length, out) || !out) return {};
    auto* anim = static_cast<animated_image*>(out.get());
    // The returned handle is made before out lets go of the animation, so the frame's bitmap
    // outlives it.
    if (anim->frame_count() == 1) return anim->frame_at(0).image.get();
    return out;
}

// Builds every turn from three steps: transpose, mirror, vertical flip. Orientation 6 transposes
// and then mirrors: the top left pixel of a 3 × 2 bitmap stays at (0, 0) in the 2 × 3 copy, then
// moves to (1, 0), a quarter turn clockwise. Orientations 2 to 4 change b itself; 5 to 8 leave it
// alone and answer null when the copy fails.
tool::handle<bitmap> apply_orientation(bitmap* b, int orientation) {
    if (!b || !b->is_valid()) return b;
    tool::handle<bitmap> r = b;
    switch (orientation) {
    case 2: mirror_rows(r); break;
    case 3: r->flip_vertically(); mirror_rows(r); break;
    case 4: r->flip_vertically(); break;
    case 5: r = transposed(b); break;
    case 6: if ((r = transposed(b))) mirror_rows(r); break;
    case 7:
        if ((r = transposed(b))) {
            mirror_rows(r);
            r->flip_vertically();
        }
        break;
    case 8: if ((r = transposed(b))) r->flip_vertically(); break;
    default: break;
    }
    return r;
}

tool::handle<image> image::create(tool::bytes data, tool::chars url, html::document* doc) {
    if (data.length < 5) return {};
    bgra_reader bgra(data, url);
    gif_reader gif(data, url);
    png_reader png(data, url);
    svg_reader svg(data, url);
    webp_reader webp(data, url);
    jpg_reader jpg(data, url);
    static constexpr PACKAGING order[] = {BMP, GIF, PNG, SVG, WEBP, JPG};
    // Runs parallel to order: the index of the reader that succeeds picks the packaging.
    image_reader* readers[] = {&bgra, &gif, &png, &svg, &webp, &jpg};
    tool::handle<image> img;
    PACKAGING found = UNKNOWN;
    for (size_t i = 0; i < std::size(readers) && !img; ++i) {
        // Memory running out while decoding counts as a failed read. (No C
        // library frame is crossed: the codecs catch inside their callbacks.)
        try {
            if ((img = readers[i]->read(doc))) found = order[i];
        } catch (const std::bad_alloc&) {
            // Leaves img empty so that the loop goes on to the next reader.
            img.reset();
        }
    }
    if (!img) return {};

    // Applies to a bitmap from any reader, not only JPEG; images that are not bitmaps skip it.
    if (img->is_bitmap()) {
        tool::bytes rest = data;
        int orientation = 0;
        exif().get_orientation(rest, orientation);
        if (orientation > 1) {
            img = apply_orientation(static_cast<bitmap*>(img.get()), orientation).get();
            // A failed transpose fails the whole load rather than giving a sideways picture.
            if (!img) return {};
        }
    }
    img->url = tool::string(url);
    img->packaging = found;
    return img;
}

tool::handle<image> image::create(const tool::array<unsigned char>& data, tool::chars url, html::document* doc) {
    tool::handle<image> img = create(data.items(), url, doc);
    // The array keeps the bytes as they came, without the orientation applied to the pixels.
    if (img) img->data.share(data);
    return img;
}

size_t image::save(tool::array<unsigned char>& out, PACKAGING p, int quality) {
    switch (p) {
    case PNG: return png_writer(out).write(this, quality);
    case JPG: return jpg_writer(out).write(this, quality);
    case WEBP: return webp_writer(out).write(this, quality);
    default: return 0;
    }
}

} // namespace gool
