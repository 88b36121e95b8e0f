#pragma once
// SVG roots: an `svg` element inside an HTML document (layout kind 16,
// html::block_svg). The root opens a coordinate system of its own: its view
// box (user units) is mapped onto its content box as preserveAspectRatio says;
// everything inside is laid out and drawn in user units.
#include "html/css/style.h"
#include "html/layout/block.h"

namespace html {

class attribute_bag;

// The root's reading of its attributes, kept in its layout data.
struct svg_root_data {
    // preserveAspectRatio as the flag bits gool::fit_view_box reads.
    enum ASPECT : uint32_t {
        X_MIN = 1, X_MAX = 2, X_MID = 4, Y_MIN = 8, Y_MAX = 16, Y_MID = 32, NONE = 64, SLICE = 128,
    };

    uint8_t dirty = 1;     // read the attributes again
    float width = 0;       // CSS pixels; 100 replaces 0 or less
    float height = 0;
    gool::geom::rect_t<float> view_box; // x, y, x + width, y + height
    uint32_t aspect = X_MID | Y_MID;
    tool::handle<html::style> used; // the computed style last read

    float view_box_width() const { return view_box.e.x - view_box.s.x; }
    float view_box_height() const { return view_box.e.y - view_box.s.y; }

    // Reads the record from the root's attributes when they or its computed
    // style changed; first sets the root's intrinsic sizes.
    void init(view& v, element& root);
    // The view box's size in device pixels; UNDEFINED_INT without a view box.
    int auto_width(view& v, element& root);
    int auto_height(view& v, element& root);
    // The mapping of user units onto the root's laid-out content box.
    gool::geom::trans_affine<float> mapping(view& v, element& root);
    // The view box fitted into a target of that size at (0, 0).
    gool::geom::trans_affine<float> fit(float w, float h) const;
    // Paints the root's content through this record's view box, the content
    // box's top-left corner at p. The record must have been read.
    void draw_content(view& v, element& root, gool::graphics& g, gool::geom::point_t<int> p);
    // A user-unit point in the root's box, and back; the way back answers
    // false when the mapping maps no point (an empty root).
    gool::geom::point_t<int> translate(view& v, element& root, gool::geom::point_t<int> p);
    bool inverse_translate(view& v, element& root, gool::geom::point_t<int> p,
                           gool::geom::point_t<int>& out);

    // Reads a fragment's record: the document's, narrowed to the view box of
    // the element with the id when it has one (the whole document otherwise).
    void init_fragment(view& v, element& doc, tool::chars id);

    // The "viewBox" attribute's four numbers; false when it is absent.
    static bool read_view_box(const attribute_bag& atts, gool::geom::rect_t<float>& out);
    // "preserveAspectRatio" as flags.
    static uint32_t read_aspect(const attribute_bag& atts);
    // Lower-cased preserveAspectRatio text to flags; empty gives x-mid y-mid meet.
    static uint32_t parse_aspect(tool::wchars text);
};

// A float as an integer, truncated; values beyond the integer range stop at
// its ends (±2·10⁹) and a NaN gives 0, so untrusted sizes never overflow.
inline int svg_int(float f) {
    if (!(f == f)) return 0;
    return f > 2e9f ? 2000000000 : f < -2e9f ? -2000000000 : int(f);
}

// Maps a point through the matrix, truncated; and through its inverse,
// false when the matrix is singular or the result is no integer point.
gool::geom::point_t<int> map_point(const gool::geom::trans_affine<float>& m, gool::geom::point_t<int> p);
bool unmap_point(const gool::geom::trans_affine<float>& m, gool::geom::point_t<int> p,
                 gool::geom::point_t<int>& out);

class block_svg : public block {
public:
    class layout_data : public block::layout_data {
    public:
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override {
            return m == class_marker() || m == block::layout_data::class_marker();
        }
        tool::chars class_name() const override { return "block_svg::layout_data"; }
        static const void* class_marker();

        svg_root_data root;
    };

    LAYOUT_KIND kind() const override { return LAYOUT_SVG_ROOT; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.is_of_type(layout_data::class_marker());
    }
    void on_attribute_change(element& el) const override;

    int auto_width(view& v, element& el) const override;
    int auto_height(view& v, element& el) const override;
    void calc_intrinsic_widths(view& v, element& el) const override;
    // Records the used size; the content is in user units, so nothing flows.
    int layout_width(view& v, element& el, int width) const override;
    int layout_height(view& v, element& el, int height) const override;
    // The content point mapped into user units, then the SVG children.
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override;
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override;

    static layout_data* data_of(const element& el);
    static const block_svg& instance();
};

// The nearest SVG root from the element up through its parents, with its
// record when asked; null when there is none.
element* svg_root(element* el, svg_root_data** out = nullptr);
// The element's parent is an SVG element or an SVG root.
bool svg_positioned(const element& el);

} // namespace html
