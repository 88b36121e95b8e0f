#pragma once
// gool::image: anything that draws into a gool::graphics as a picture (raster
// bitmaps, animated and vector images, stock glyphs, theme parts, recorded
// drawing). The base keeps what every image has: the bytes it was made from,
// the encoding of those bytes, its URL and its pixel density. Raster images
// are gool::bitmap (gool/bitmap.h).
#include <cstdint>
#include "gool/color.h"
#include "gool/geom.h"
#include "sh/shandle.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {
class document;
}

namespace gool {

class graphics;
class bitmap;
class image_filter;
struct SECTION_DEFS;

using pointi = geom::point_t<int>;
using sizei = geom::size_t<int>;
using recti = geom::rect_t<int>;
using sizef = geom::size_t<float>;

class image : public tool::resource_x<image>, public sh::shandle<image> {
public:
    // The encoding an image came from or will be saved in.
    enum PACKAGING : uint32_t {
        UNKNOWN = 0,
        PNG = 1,
        JPG = 2,
        GIF = 3,
        BMP = 4, // the raw BGRA format
        SVG = 5,
        ICO = 6,
        WEBP = 7,
    };

    // RGBA pixels exchanged with hosts and scripts: width × height × 4 bytes
    // R, G, B, A, not premultiplied, rows top-down.
    class image_data : public tool::resource {
    public:
        int width = 0;
        int height = 0;
        tool::array<unsigned char> bytes;
    };

    image() = default;
    ~image() override = default;

    // Decodes the bytes with the first reader that accepts them: raw BGRA,
    // GIF, PNG, SVG, WebP, JPEG, in that order; null when none does or for
    // fewer than 5 bytes. The image carries the URL and the winner's
    // packaging; a JPEG is turned upright by its EXIF orientation. `doc` is
    // for the SVG reader. (gool/image_codecs.cpp)
    static tool::handle<image> create(tool::bytes data, tool::chars url, html::document* doc = nullptr);
    // The same, keeping the array (shared) as the image's `data`.
    static tool::handle<image> create(const tool::array<unsigned char>& data, tool::chars url,
                                      html::document* doc = nullptr);
    // Encodes the image as PNG, JPG or WEBP (quality for the last two) and
    // appends it to `out`; answers the writer's answer, 0 for other
    // packagings (nothing written) and on failure.
    size_t save(tool::array<unsigned char>& out, PACKAGING packaging, int quality);

    // A new image of this kind and size, ready to be drawn into.
    virtual tool::handle<image> create_compatible(sizei size) { return {}; }
    virtual bool is_valid() const;
    virtual bool is_transparent() const { return false; }
    // Whether the image still animates for this owner (an element).
    virtual bool is_animating(const void* owner) { return false; }
    virtual int reserved_flag() const { return 0; }
    // The named part of the image; images without parts answer themselves.
    virtual tool::handle<image> get_fragment(tool::chars name) { return this; }
    // What to draw at that size: the image itself, or null when it cannot draw.
    virtual tool::handle<image> get_drawable(graphics* g, sizei size) { return {}; }
    // Pixels of the image at that size; images without pixels answer null.
    virtual tool::handle<bitmap> get_bitmap(graphics* g, sizei size);
    // Draws the source part of the image into the destination; nothing unless
    // both rectangles are non-empty. The default hands the image to the
    // surface's do_draw.
    virtual void draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity);
    virtual void draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity);
    // Nine-section expansion of the source part over dst; the surface does it.
    virtual void expand(graphics* g, const recti& dst, const SECTION_DEFS& defs, const recti& src);
    // True, with the premultiplied colour in `out`, when every pixel of the area is that colour.
    virtual bool is_solid_color(const geom::rect_t<int>& area, argb& out) { return false; }
    // Tiles the source part over `area` from `origin`, each tile `cell` big.
    virtual void tile(graphics* g, const recti& area, const recti& src, pointi origin, sizei cell);
    virtual geom::size_t<int> dim() const { return {}; }
    // The size to draw at when the image is drawn into `area` (scalable images answer the area's).
    virtual geom::size_t<int> dim_for_area(const geom::rect_t<int>& area) const { return dim(); }
    // Drops what drawing cached for the image: back-end copies, filtered and mirrored variants.
    virtual void drop_cache() {}
    // Fills every pixel with the colour (not premultiplied).
    virtual void fill_color(argb c) {}
    // Shows frame `frame` for the owner; false when the image has no frames.
    virtual bool set_frame(int frame, const void* owner) { return false; }
    virtual bool is_bitmap() const { return false; }
    virtual bool is_vector() const { return false; }
    virtual bool is_recorded() const { return false; }
    // The image passed through a chain of filters. The answer is counted: it
    // stays valid after the image drops its caches.
    virtual tool::handle<image> transform(const image_filter* chain) { return this; }
    // The image mirrored left to right.
    virtual tool::handle<image> mapped_left_to_right() { return this; }
    // The image turned so that its top becomes its right side (transposed).
    virtual tool::handle<image> mapped_top_to_right() { return this; }
    // Grows with every change of the pixels; back ends compare it with what they cached.
    virtual uint64_t change_count() const { return 0; }
    // The encoded bytes of the image; empty when there are none.
    virtual tool::bytes get_data() { return data.items(); }
    // "data:" + mime type + ";base64," + the encoded bytes; empty when the image
    // has no encoded form.
    virtual tool::string get_data_url();

    tool::string get_url() const { return url; }

    // RGBA copy of the part of the image in the rectangle (origin, size). A
    // region that reaches past the image gives only the part inside it; a
    // region wholly outside gives an empty (0 × 0) record.
    tool::handle<image_data> get_image_data(pointi origin, sizei size);

    uint32_t packaging = UNKNOWN;
    tool::string url;                // where the image came from
    tool::array<unsigned char> data; // the encoded bytes it was made from, or the PNG get_data made
    sizef scale = sizef(1, 1);       // image pixels per layout pixel
};

// The mime type and the file extension of a PACKAGING value; null above 7.
const char* mime_type_of(unsigned packaging);
const char* file_ext_of(unsigned packaging);

} // namespace gool
