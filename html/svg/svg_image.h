#pragma once
// SVG files as images. The image factory hands SVG bytes to the reader
// installed here; the bytes become an svg_document in the view of the
// document that asked, and svg_image rasterises it at the size it is drawn
// at, keeping the last eight bitmaps. A URL fragment ("#id") selects a view
// into the same document (svg_image_fragment). The drawn-for element's fill
// and stroke colours reach content that inherits them, so one icon file can
// be tinted by CSS.
#include "gool/image.h"
#include "html/svg/svg_root.h"

namespace gool {
class bitmap;
}

namespace html {

class svg_document;

class svg_image : public gool::image {
public:
    explicit svg_image(svg_document* d);
    ~svg_image() override;

    bool is_valid() const override;
    bool is_transparent() const override { return true; }
    tool::handle<gool::image> get_fragment(tool::chars name) override;
    // A rasterisation for the drawn-for element's style at the size times
    // the device ratio, from the cache when it has one.
    tool::handle<gool::image> get_drawable(gool::graphics* g, gool::sizei size) override;
    // A fresh rasterisation at exactly that size (fills and tiles take its
    // pixels as the source rectangle they asked for).
    tool::handle<gool::bitmap> get_bitmap(gool::graphics* g, gool::sizei size) override;
    void draw(gool::graphics* g, const gool::recti& dst, const gool::recti& src, uint8_t opacity) override;
    void draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::recti& src,
              uint8_t opacity) override;
    gool::sizei dim() const override { return dimension(); }
    void drop_cache() override;
    bool is_vector() const override { return true; }

    // Device pixels: the document's view box size; (10, 10) without one.
    virtual gool::sizei dimension() const;
    svg_document* document() const { return doc.get(); }
    // Items held by the cache.
    int cached() const { return cache.count; }

protected:
    // The last eight rasterisations, keyed by bitmap size and the drawn-for
    // element's style hash; the oldest goes first.
    struct ring {
        static constexpr int N = 8;
        struct item {
            tool::handle<gool::image> img;
            gool::sizei size;
            unsigned hash = 0;
        };
        item items[N];
        int head = 0; // where the next item goes
        int count = 0;
        gool::image* find(gool::sizei size, unsigned hash) const;
        void push(gool::image* img, gool::sizei size, unsigned hash);
        void clear();
    };

    // The element drawn for: the graphics', else the one being painted.
    static element* drawing_element(gool::graphics* g);
    // Restyles the document for the element (its fill and stroke flow in).
    void style_for(view& v, element* el);
    // Draws the document at that size into a new bitmap.
    tool::handle<gool::bitmap> rasterise(view& v, gool::sizei size, const svg_root_data* record);

    tool::handle<svg_document> doc;
    ring cache;
};

class svg_image_fragment : public svg_image {
public:
    svg_image_fragment(svg_document* d, tool::chars name);

    tool::handle<gool::image> get_fragment(tool::chars name) override { return this; }
    tool::handle<gool::image> get_drawable(gool::graphics* g, gool::sizei size) override;
    gool::sizei dimension() const override;

    tool::string fragment;
    svg_root_data root;
};

// Reads SVG bytes into an image for the host document: "<svg" in the first
// 256 bytes, or within 1,024 bytes of a URL ending ".svg"; null otherwise.
tool::handle<gool::image> read_svg_image(tool::bytes data, tool::chars url, document* host);
// Parses the bytes into a new SVG document bound to the host's view.
bool parse_svg(document* host, tool::bytes data, const tool::string& url, tool::handle<svg_document>& out);
// Installs read_svg_image behind the image factory's SVG reader.
void install_svg_reader();

} // namespace html
