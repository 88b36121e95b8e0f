#pragma once
// Elements drawn inside an SVG root (layout kind 17, html::block_svg_element):
// `g`, `path`, `rect`, `circle`, `ellipse`, `line`, `polyline`, `polygon`,
// `switch` and `use`. Each turns its attributes into one path in the user
// units of its root and keeps its transform and bounds in its layout data;
// percent lengths resolve against the root's view box.
#include "gool/path.h"
#include "html/css/style.h"
#include "html/layout/block.h"

namespace gool {
class brush;
}

namespace html {

class attribute_bag;
struct svg_root_data;

class block_svg_element : public block {
public:
    class layout_data : public block::layout_data {
    public:
        layout_data();
        ~layout_data() override;
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override {
            return m == class_marker() || m == block::layout_data::class_marker();
        }
        tool::chars class_name() const override { return "block_svg_element::layout_data"; }
        static const void* class_marker();

        uint8_t dirty = 1;
        // What the element and, unless it clips, its SVG children cover, in
        // its user units; empty when left is not less than right.
        gool::rectf bounds;
        tool::handle<gool::path> path;
        gool::geom::trans_affine<float> transform; // user units to the parent's
        tool::handle<gool::brush> fill;
        tool::handle<gool::brush> stroke;
        float stroke_width = 1;
        uint32_t line_join = 0;
        float miter_limit = 4;
        uint32_t line_cap = 0;
        tool::array<float> dash_array;
        float dash_offset = 0;
        tool::handle<html::style> used; // the computed style the geometry was built for
    };

    LAYOUT_KIND kind() const override { return LAYOUT_SVG_ELEMENT; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.is_of_type(layout_data::class_marker());
    }
    void on_attribute_change(element& el) const override;
    // SVG elements paint through render, never through the element painter.
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override;
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override {}

    // Paints the shape with its brushes, then the children over it.
    static void render(view& v, gool::graphics& g, element& el);
    // The topmost element under a point of the parent's user units: a child,
    // else the element when its path holds the point. A path with overflow
    // hidden also hides its children's hits outside it.
    static element* find_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m, bool exact);

    // Rebuilds the geometry when the attributes or the computed style changed.
    static void init(view& v, element& el);
    static gool::rectf get_bounds(view& v, element& el);
    // The bounds from the path and the SVG children, and the transform.
    static void on_style_changed(view& v, element& el);
    // A point of the element's user units in its parent's, truncated; and
    // back, false when the transform maps no point.
    static gool::geom::point_t<int> translate(view& v, element& el, gool::geom::point_t<int> p);
    static bool inverse_translate(view& v, element& el, gool::geom::point_t<int> p,
                                  gool::geom::point_t<int>& out);

    // The geometry of each tag from an attribute bag (the element's own, or a
    // `use` element's merged with the referenced one's) into the data.
    struct shape_ctx {
        view& v;
        element& el;
        const attribute_bag& atts;
        const svg_root_data& root;
        layout_data& d;
    };
    static void init_g(shape_ctx& c) {}
    static void init_switch(shape_ctx& c) {}
    static void init_path(shape_ctx& c);
    static void init_rect(shape_ctx& c);
    static void init_circle(shape_ctx& c);
    static void init_ellipse(shape_ctx& c);
    static void init_line(shape_ctx& c);
    static void init_polyline(shape_ctx& c, bool closed);
    static void init_use(shape_ctx& c);
    // Builds by tag; false for a tag that has no shape of its own.
    static bool init_shape(shape_ctx& c, unsigned tag);

    static layout_data* data_of(const element& el);
    static const block_svg_element& instance();
};

} // namespace html
