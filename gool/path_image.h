#pragma once
// Vector images drawn from path text: gool::path_image (SVG path data with
// coordinates relative to the size drawn at) and gool::boxed_path_image (path
// text in a view box of its own, inline or named from the built-in icon
// list). Both take their fill and stroke from the style of the element being
// painted, through the hook that painting installs.
//
// Path text is SVG path data ("M0 0 L10 10 Z"...) extended so that it can
// follow the size of the box it is drawn into:
//   - a negative absolute coordinate counts from the far edge: x -4 in a box
//     24 wide is 20;
//   - "0.5*" is half the width (x) or height (y), "0.5*Y" half the height;
//   - "(1*-8)" is the width less 8, groups nest;
//   - the command "E" draws nothing and marks the path as following the size.
// (gool/path_text.cpp reads it.)
#include <cstdint>
#include "gool/image.h"
#include "gool/path.h"

namespace html {
class element;
class style;
} // namespace html

namespace tool {
class value;
}

namespace gool {

class application;
class graphics;

// Installs on the surface the fill and stroke the element's style gives vector
// images for a destination size (`solid` only for solid stock glyphs), an
// opacity and a stroke scale; answers the stroke width in destination units.
using fill_and_stroke_fn = float (*)(graphics* g, const html::element* el, html::style* st, sizef size, bool solid,
                                     uint8_t opacity, float stroke_scale);
// Painting installs its set-up at start-up; until then vector images draw with
// the surface's current fill and stroke and a stroke width of 0.
void set_fill_and_stroke_setup(fill_and_stroke_fn fn);
float setup_fill_and_stroke(graphics* g, sizef size, bool solid, uint8_t opacity, float stroke_scale);

// Reads path text into `p` for a box of `size` whose absolute points are moved
// by `offset`. Answers false, with `p` reset, on a syntax error; an unknown
// command letter ends the reading without error. `size_dependent` tells
// whether the path must be read again for another size.
bool parse_path_text(path* p, tool::chars text, sizei size, pointi offset, bool& size_dependent);

// The transform that fits the view box into the destination. Flags: 0x40
// stretches each axis on its own, else both take one scale, the larger with
// 0x80 (cover) or the smaller (contain); 0x100 caps that scale at 1, 0x200
// keeps it at least 1. Spare room: x 1 start, 2 end, else centred; y 8 start,
// 0x10 end, else centred. An empty view box gives the identity.
geom::trans_affine<float> fit_view_box(unsigned flags, const geom::rect_t<float>& view_box,
                                       const geom::rect_t<float>& dst);

class path_image : public image {
public:
    explicit path_image(tool::string text = tool::string()) : text(std::move(text)) {}

    // The same text draws the same shape.
    virtual bool is_identical(const path_image& o) const { return text == o.text; }

    // Resets `p` and reads the text into it for that size and offset; answers
    // whether the path follows the size (false also after a syntax error,
    // which leaves `p` empty).
    bool parse(path* p, tool::chars text, sizei size, pointi offset);
    // The path for that size and offset, built on first use and kept while
    // the size and offset (of a size-dependent path) and the application stay
    // the same. A null application means gool::app(); null without one.
    tool::handle<path> get_path(application* app, sizei size, pointi offset);
    // 10 × 10 for a size-dependent path, else the size of the path's bounds.
    virtual sizei dimension();

    bool is_valid() const override { return true; }
    bool is_transparent() const override { return true; }
    bool is_vector() const override { return true; }
    tool::handle<image> get_drawable(graphics* g, sizei size) override { return this; }
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override; // none
    sizei dim() const override { return const_cast<path_image*>(this)->dimension(); }
    void drop_cache() override { cached = nullptr; }
    void draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    void draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    // Draws the image cell by cell over the area, clipped to it.
    void tile(graphics* g, const recti& area, const recti& src, pointi origin, sizei cell) override;
    // The path text as a value string.
    virtual tool::value to_value() const;

    tool::string text;

protected:
    tool::handle<path> cached;
    application* cached_app = nullptr; // not counted: only compared
    sizei cached_size;
    pointi cached_offset;
    bool size_dependent = false;
};

class boxed_path_image : public path_image {
public:
    boxed_path_image(recti view_box, tool::string text) : path_image(std::move(text)), view_box(view_box) {}

    // "x y w h;path" gives a new image with that view box; text without ";"
    // is an icon name (get_stock). Null when the head is not four integers.
    static tool::handle<boxed_path_image> get(tool::chars text);
    // A new image of the named icon of the built-in list (exact name), null
    // when the list has no such icon.
    static tool::handle<boxed_path_image> get_stock(tool::chars name);
    // Adds the icons of text in the resource's format (one per line: name,
    // view box and path text separated by ";"); lines that do not read are
    // skipped and a later line of a name replaces an earlier one.
    static void read_list(tool::chars text);
    // Empties the icon list; the next get_stock reads the resource again.
    static void clear_list();

    sizei dimension() override { return sizei(24, 24); }
    void draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    using path_image::draw;
    // "x y w h;path".
    tool::value to_value() const override;

    recti view_box;
};

} // namespace gool
