#pragma once
// html::block_image: an element showing one image. Its natural size comes
// from the image and the screen resolution (16 × 16 pixels without one);
// a given height or a laid-out width keeps the image's aspect ratio. The
// source is the "src" attribute, or for an icon element without one
// "icon:" and its type. Loading runs through the document's image registry
// and shows in the element's "busy" and "incomplete" states.
#include "html/dom/image_ref.h"
#include "html/layout/block.h"

namespace gool {
class image;
}

namespace html {

class block_image : public block {
public:
    class layout_data : public block::layout_data {
    public:
        layout_data();
        ~layout_data() override;
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override {
            return m == class_marker() || m == block::layout_data::class_marker();
        }
        static const void* class_marker();
        tool::handle<gool::image> image; // set directly: wins over the source
        image_ref ref;                    // the registration of the source
        tool::string src;                 // the source as last taken
    };

    LAYOUT_KIND kind() const override { return LAYOUT_IMAGE; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override;
    bool owns_data(const html::layout_data& d) const override {
        return d.is_of_type(layout_data::class_marker());
    }
    // The re-typing, then `init`.
    element* setup_on(view& v, element& el) const override;

    // The width for the given height (the natural width without one).
    int auto_width(view& v, element& el) const override;
    // The height for the laid-out width by the aspect ratio.
    int auto_height(view& v, element& el) const override;
    // Store the size; the block measurement sizes the box.
    int layout_width(view& v, element& el, int width) const override;
    int layout_height(view& v, element& el, int height) const override;
    // 0 and the natural size, when there is an image.
    void calc_intrinsic_widths(view& v, element& el) const override;

    // The value is the image shown (undefined without one). Setting takes a
    // string as the source, an image as the image, and bytes as an image
    // under "temp:" and their MD5 digest; anything else answers false.
    bool get_value(view& v, element& el, tool::value& out, unsigned flag) const override;
    bool set_value(view& v, element& el, const tool::value& val, unsigned flag) const override;

    // "src" set or removed: the image and the source go, a set source loads
    // anew; other attributes are not the kind's.
    void on_attr_change(element& el, unsigned id, bool removed) const override;
    // The document's word that the reference's image arrived or failed.
    void accept_image(view& v, element& el, const image_ref& ref) const override;
    // The element leaves its document: the registration goes back.
    void stray(view* v, element& el) const override;
    gool::image* provide_fore_image(view& v, element& el) const override { return image_of(v, el); }
    bool has_foreground() const override { return true; }
    // The image is painted with the content (the element's foreground at the
    // content origin), so a cached layer holds it; the foreground layer only
    // fills a block-level image that a range selection covers with the
    // selection colour.
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p, bool clip) const override;
    bool draw_foreground(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p) const override;

    // Takes the source from the element, registers and fetches its image
    // when it changed, and sets the loading states.
    static void init(view& v, element& el);
    // The image shown: the one set directly, else the source's; null when none.
    static gool::image* image_of(view& v, element& el);
    // The natural size in pixels.
    static gool::geom::size_t<int> natural_size(view& v, element& el);
    // Sets the image directly (null clears it); loading is over.
    static void set_image(view& v, element& el, gool::image* img);
    // The change kind an image change causes: a dimension change when the
    // element's size depends on the image, else a repaint.
    static STYLE_CHANGE_TYPE change_kind(const element& el);

    static layout_data* image_data_of(const element& el);
    static const block_image& instance();
};

} // namespace html
