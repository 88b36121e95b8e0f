#pragma once
// html::style: the computed style of one element, every property in one flat
// record: the inherited text part (char_style), the paragraph part
// (para_style), the box part (rect_style), then the style's own objects.
// Declarations fill a fresh record; it is resolved against the parent's and
// then either stays private to its element or is interned in a style bag's
// pool (tool::handle_pool<html::style>) so that equal styles share one record.
//
// Every field starts "not set". A field kind's markers (not set, inherit) read
// as the kind's default:
//   code_v, flags   INT_MIN, INT_MIN + 1          read as 0
//   level_v         0xFFFFFFFF, 0xFFFFFFFE        read as 255 (opacity × 255)
//   time_v          0xFFFFFFFF, 0xFFFFFFFE        read as 0 (milliseconds)
//   gool::color_v   no colour, the inherit word   compared raw
//   size_v          unit 0, keyword inherit
//   tool::value     undefined, null with units 0xFFFF (inherit)
//   tool::float_v   +infinity                     a non-finite value reads as 0
// Implementation: style.cpp (record, copies, pool hooks), style_parts.cpp
// (part equality and hashes).
#include <cstdint>
#include "gool/color.h"
#include "html/css/filter_v.h"
#include "html/css/flow_values.h"
#include "html/css/handler_list.h"
#include "html/css/size_v.h"
#include "html/css/style_prop_bag.h"
#include "html/css/style_vars.h"
#include "html/css/transition_item.h"
#include "html/dom/image_ref.h"
#include "html/dom/types.h"
#include "tool/t_value.h"
#include "tool/value.h"
#include "tool/value_handle.h"
#include "tool/weak.h"

namespace gool {
class graphics;
class resolution_provider;
class cursor;
class font;
class image_filter;
class path_image;
} // namespace gool

namespace html {

class gradient;
class shadow_def;
class transition_def;
class transforms;
class style_bag;
class style;

// An opacity, 0 to 255; not set and inherit read as 255.
using level_v = tool::t_value<unsigned, 255u, 0xFFFFFFFFu, 0xFFFFFFFEu>;
// Animation milliseconds; not set and inherit read as 0.
using time_v = tool::t_value<unsigned, 0u, 0xFFFFFFFFu, 0xFFFFFFFEu>;

// "mapping": ten 3-bit groups; 0 is not set. Compared raw.
struct mapping_v {
    uint32_t word = 0;
};

// "animation-iteration-count": the count, -3 for infinite, 0 not set; 0 and
// -2 read as 1.
struct iteration_count_v {
    int32_t n = 0;
    int32_t val() const { return n == 0 || n == -2 ? 1 : n; }
};

// The inherited text part: every field is taken from the parent when not set.
class char_style {
public:
    char_style();
    char_style(const char_style& o);
    char_style& operator=(const char_style& o);
    ~char_style();

    bool operator==(const char_style& o) const;
    unsigned hash() const;

    // Overlays the source's set fields onto this part; nothing for null.
    // Implementation: style_resolve.cpp, as every inherit and resolve below.
    void inherit(const char_style* source);
    // Takes every field not set (or inherit) from the parent and makes font
    // size, line height and letter spacing absolute.
    void resolve(view& v, const element* el, const style& self, const char_style& parent);

    tool::ustring font_family; // the family list as written
    size_v font_size;          // in points (unit PT) once resolved
    code_v font_style;
    code_v font_rendering_mode;
    code_v font_weight;
    gool::color_v color;
    tool::flagsv<int> font_variant_ligatures;
    code_v font_variant_caps;
    size_v line_height;
    size_v letter_spacing;
    code_v white_space;
    code_v word_wrap;
    code_v word_break;
    tool::handle<gool::cursor> cursor; // compared by pointer
    code_v direction;                  // 0 left to right; any other set value reverses
    gool::color_v text_selection_color;
    gool::color_v text_selection_background_color;
    gool::color_v text_selection_caret_color;
    code_v text_transform;
    tool::flagsv<text_decoration_e> text_decoration_line;
    tool::flagsv<text_decoration_style_e> text_decoration_style;
    gool::color_v text_decoration_color;
    size_v text_decoration_thickness;
    tool::value_handle<shadow_def> text_shadow;
    code_v tab_size;
    mapping_v mapping;
    gool::color_v fill;
    tool::value_handle<gradient> fill_gradient;
    tool::string fill_ref; // the fragment id of a url() fill; empty when none
    level_v fill_opacity;
    code_v fill_rule;
    gool::color_v stroke; // "stop-color" shares it
    tool::value_handle<gradient> stroke_gradient;
    tool::string stroke_ref;
    size_v stroke_width;
    code_v stroke_linecap;
    code_v stroke_linejoin;
    tool::float_v stroke_miterlimit;
    tool::value stroke_dasharray;
    size_v stroke_dashoffset;
    level_v stroke_opacity; // "stop-opacity" shares it
    code_v image_rendering;
    tool::float_v zoom;
    tool::value scroll_manner_x;
    tool::value scroll_manner_y;
};

// The paragraph part.
class para_style {
public:
    para_style();
    para_style(const para_style& o);
    para_style& operator=(const para_style& o);
    ~para_style();

    bool operator==(const para_style& o) const;
    unsigned hash() const;

    void inherit(const para_style* source);
    // Most fields come from the parent when not set; text-indent and
    // appearance only when they say inherit.
    void resolve(gool::resolution_provider& rp, const style& self, const style& parent);

    code_v text_align;
    size_v text_indent;
    image_ref list_style_image; // compared by pointer
    code_v list_style_position;
    code_v list_style_type;
    gool::color_v list_marker_color;
    size_v list_marker_size;
    code_v list_marker_style; // border-style keywords
    tool::string style_set;
    tool::string style_set_base;
    code_v appearance;
    code_v pointer_events;
    tool::string vertical_scrollbar;
    tool::string horizontal_scrollbar;
    code_v content_isolate;
};

// One image layer (background or foreground) of a box style. At namespace
// level so that element queries about a layer can name it without this header.
struct image_def {
    image_ref image;
    image_repeat_ev repeat;
    code_v attachment;
    size_v left, top, right, bottom;
    size_v width, height;
    // A chain of image filter steps; an additive chain is appended to the
    // one in force when styles are overlaid.
    tool::handle<gool::image_filter> transformation;
    bool transformation_additive = false;
    code_v clip;
    code_v frame; // the image frame number

    image_def();
    image_def(const image_def& o);
    image_def& operator=(const image_def& o);
    ~image_def();
};

// The box part. Sides are stored left, top, right, bottom; corners top-left,
// top-right, bottom-right, bottom-left, each x radius then y radius.
class rect_style {
public:
    using image_def = html::image_def;

    explicit rect_style(const rect_style* from = nullptr);
    rect_style(const rect_style& o);
    rect_style& operator=(const rect_style& o);
    ~rect_style();

    bool operator==(const rect_style& o) const;
    unsigned hash() const;

    // The background fields (colours, gradient, image layer, opacity) only
    // when `background` is true.
    void inherit(const rect_style* source, bool background);
    // Only fields that say inherit come from the parent.
    void resolve(gool::resolution_provider& rp, const style& self, const style& parent);

    enum : int32_t { DISPLAY_NONE = 0, VISIBILITY_COLLAPSE = 2, VISIBILITY_NONE = 3 };
    enum : int32_t { POSITION_STATIC = 0, POSITION_RELATIVE = 1, POSITION_ABSOLUTE = 2, POSITION_FIXED = 3, POSITION_POPUP = 4 };

    // Box lengths as layout reads them (html/css/rect_style_sums.cpp); sides
    // 0 left, 1 top, 2 right, 3 bottom.
    // A side's border width: zero ppx without a border style (or "none") or
    // when the border mode takes no border, the declared width, else "medium".
    const size_v& border_width_value(int side) const;
    // The border mode (border-collapse) is 2 or more: the box has no border.
    bool takes_no_border() const;
    // The side's border width when it has a border style and box-sizing is
    // border-box, else zero ppx.
    const size_v& border_box_width_value(int side) const;
    // The side's padding when it lies outside the declared size, else zero
    // ppx: box-sizing padding-box or border-box, or, unset, a scrolling axis,
    // keeps it inside. Sides above 3 give the padding of side & 3 as it is.
    const size_v& padding_value(int side) const;
    // Absolute, fixed or popup placed by left and top, or by right and bottom.
    bool is_anchored() const;
    // The axis's box-sizing code: 0 content-box, 1 padding-box, 2
    // border-box; unset reads 1 when the axis scrolls, else 0.
    int box_sizing_code(bool vertical) const;

    gool::color_v background_color;
    tool::value_handle<gradient> background_gradient;
    image_def background;
    image_def foreground;
    gool::color_v foreground_color;
    tool::value_handle<gradient> foreground_gradient;
    size_v border_width[4];
    gool::color_v border_color[4];
    code_v border_style[4];
    size_v border_radius[8];
    tool::handle<gool::path_image> border_shape; // compared by its own equality
    size_v padding[4];
    size_v margin[4];
    size_v hit_margin[4];
    code_v box_sizing;
    code_v clip_box;
    gool::color_v outline_color;
    size_v outline_width;
    code_v outline_style;
    size_v outline_offset;
    size_v outline_shift_x;
    size_v outline_shift_y;
    size_v width;
    size_v height;
    size_v min_width;
    size_v min_height;
    size_v max_width;
    size_v max_height;
    size_v baseline_shift;
    code_v display;    // 0 none, 1 inline, 3 block, ...
    code_v visibility; // 0 visible, 1 hidden, 2 collapse, 3 none
    tool::value float_;
    code_v clear;
    code_v vertical_align;
    code_v content_vertical_align;
    code_v horizontal_align; // "content-horizontal-align" shares it
    flow_v flow;
    tool::value flow_columns;
    tool::value flow_rows;
    code_v overflow_x;
    code_v overflow_y;
    code_v overscroll_behavior_x;
    code_v overscroll_behavior_y;
    tool::string behavior; // the behavior names as written
    tool::string prototype_class;
    tool::string prototype_url;
    tool::string context_menu;
    tool::string context_menu_text; // as written; what the property reads back
    tool::ustring role;
    code_v text_overflow;
    tool::handle<gool::cursor> foreground_image_cursor;
    code_v position; // 0 static, 1 relative, 2 absolute, 3 fixed, 4 popup
    size_v border_spacing_x;
    size_v border_spacing_y;
    code_v border_collapse;
    level_v opacity;
    code_v page_break_before;
    code_v page_break_after;
    code_v page_break_inside;
    size_v left;
    size_v top;
    size_v right;
    size_v bottom;
    code_v z_index;
    tool::value content;
    code_v draggable;
    tool::string accept_drop;
    code_v drop;
    size_v transform_origin_x;
    size_v transform_origin_y;
    code_v popup_position_1; // popup-attachment keywords
    code_v popup_position_2;
    code_v popup_attachment;
    tool::value_handle<shadow_def> box_shadow;
    filter_v filter;
    filter_v backdrop_filter;
    tool::weak_handle<style_bag> keyframes_source; // where animation-name was declared
    tool::string animation_name;
    time_v animation_delay;
    time_v animation_duration;
    iteration_count_v animation_iteration_count;
    ease::function animation_timing_function;
    code_v animation_fill_mode;
    code_v animation_direction;
    code_v animation_play_state;
    code_v layer;
};

// Sums, each weight at least 0, of the flex-unit weights (thousandths) of
// the size and the paddings, margins and border widths on one axis.
int horizontal_flex_weight(const rect_style& rs);
int vertical_flex_weight(const rect_style& rs);

// MurmurHash3 (x86, 32 bits, seed 37) of the shape's source text; "" gives
// 0x9856074F. Style hashes and the style-change tests share it.
unsigned border_shape_hash(const gool::path_image& shape);

class style : public style_prop_bag, public char_style, public para_style, public rect_style {
public:
    style();
    // A pooled-style copy: private and refreshed flags, hash cache, font and
    // declared attributes start empty; the variables' hash cache is dropped.
    style(const style& o);
    // Keeps this record's private and refreshed flags, font and effect.
    style& operator=(const style& o);
    ~style() override;

    // A new private record (the caller takes the first reference), assigned
    // from `from` when given.
    static style* create(const style* from = nullptr);

    // Parts, effects, transforms, dependency flags, handler lists, declared
    // attributes and variables all equal; the font cache, the flags and the
    // transitions do not count.
    static bool equal(const style* a, const style* b);
    bool operator==(const style& o) const { return equal(this, &o); }
    // As !equal, with the two variable sets compared by style_vars::differs.
    friend bool operator!=(const style& a, const style& b);
    // Cached in the record; a hash of 0 is recomputed on every call.
    unsigned hash() const;

    // One property printed back as a value of the forms the value parser
    // gives; undefined for ids past the table, shorthands and unset fields.
    // Implementation: style_to_value.cpp.
    tool::value to_value(unsigned id) const;
    // By property name; a name starting with "-" reads a style variable.
    tool::value to_value(tool::chars name) const;

    // "width", "min-width" or "max-width" is min-content or max-content.
    bool width_is_intrinsic() const;

    // Stores the item under each longhand id of its property ("margin" under
    // the four margins), replacing earlier items; false, nothing stored, when
    // the item has no easing at all. Implementation: transitions.cpp.
    bool add_transition(const transition_item& item);

    bool is_displayed() const { return display.is_defined() && display.raw() != DISPLAY_NONE; }
    // Starts loading the list-style image, then the background and foreground
    // images (those present); answers the last fetch's answer, false when
    // none was made. Implementation: html/dom/document_images.cpp.
    bool fetch_images(view& v, document* d);
    bool is_right_to_left() const { return direction.is_defined() && direction.raw() != 0; }
    // How a container aligns its children across: 1 left, 2 centre, 3 right.
    // "left" and "right" swap right to left; start, end and anything else
    // follow the direction. Implementation: html/layout/block_layout.cpp.
    static int get_h_align(const style& s);
    // The vertical alignment a container gives its content: 1 top, 2
    // middle, 3 bottom from content-vertical-align; unset, the style's own
    // vertical-align (unless "auto") for boxes not displayed inline or
    // inline-block; `def` otherwise. Implementation: html/layout/replace.cpp.
    static int get_v_align(const style& s, int def);
    // Whether a box of the style covers everything under it: not
    // translucent, an opaque background colour or an opaque image that fills
    // the box (repeated, stretched or covering), no rounded corner and no
    // border side that lets the background show through. Implementation:
    // html/layout/block_draw.cpp.
    static bool has_opaque_background(const style& s);

    // Resolves this record against the parent's computed style: text part,
    // paragraph part, box part, then the vertical alignment of an inline
    // child of an inline parent.
    void resolve(view& v, const element* el, const style& parent);

    using size = gool::geom::size_t<int>;
    // The four corner radii in whole pixels for a box of the given size,
    // fitted to the box; false when no corner has both radii non-zero.
    // Outputs of corners without an x radius are left as passed.
    // Implementation: style_queries.cpp.
    bool get_rounded_corners(view& v, element* el, size& top_left, size& top_right, size& bottom_right,
                             size& bottom_left, size box) const;

    // Painting the box a style describes (html/paint/). Rectangles are in
    // drawing coordinates; `widths` holds the used border widths of the
    // sides as its left, top, right and bottom members.
    using rect = gool::geom::rect_t<int>;
    using point = gool::geom::point_t<int>;
    // The border (borders.cpp): a border shape stroked with the left colour
    // and width; a ring of four coloured sectors when a corner is rounded
    // (every side style paints solid then); four strips otherwise.
    void draw_border(view& v, gool::graphics* g, const rect& outer, const rect& widths, element* el,
                     point at) const;
    void draw_rounded_border(view& v, gool::graphics* g, const rect& outer, const rect& widths, element* el) const;
    // The strips of a border with square corners; dotted and dashed sides
    // are drawn as dashed lines, every other style solid.
    void _draw_border(view& v, gool::graphics* g, const rect& outer, const rect& widths, element* el) const;
    // A box painted from the style alone over a border-box rectangle
    // (shapes.cpp): background, box shadow, border, foreground. The margin
    // form first takes the style's margins off the rectangle.
    void draw_shape(view& v, gool::graphics* g, const rect& border_box, element* el) const;
    void draw_margin_shape(view& v, gool::graphics* g, const rect& r, element* el) const;
    // The background layer over `box` (the clip box), the box's own
    // top-left corner being `origin` (backgrounds.cpp), the foreground layer
    // likewise, and the box shadow of a border box (box_shadows.cpp).
    void draw_background(view& v, gool::graphics* g, const rect& box, element* el, point origin) const;
    void draw_foreground(view& v, gool::graphics* g, const rect& box, element* el, point origin) const;
    void draw_box_shadow(view& v, gool::graphics* g, const rect& border_box, const rect& widths, element* el) const;
    // The layer's image placed in the painting rectangle r: sized (natural,
    // declared, cover, contain, keep-ratio), offset from the named edges and
    // drawn once, tiled, in strips, stretched or in nine slices
    // (backgrounds.cpp).
    void draw_image(view& v, gool::graphics* g, const rect_style::image_def& def, const rect& r, bool foreground,
                    element* el) const;
    // The outline around a border box in drawing coordinates (outlines.cpp).
    void draw_outline(view& v, gool::graphics* g, const rect& border_box, element* el, point origin) const;

    // The bag operations.
    // Overlays this record onto the target by the part mask: 0x01 text,
    // 0x02 paragraph, 0x04 box with background, 0x08 box without, 0x20
    // transitions and effect, 0x40 transforms; exactly 0x7F also merges the
    // declared attributes. A computed style has no important part: with
    // `important` nothing is applied. Always false.
    bool apply_to(const element_context& ctx, style& target, unsigned parts, bool important) override;
    // Merges the variables into the target's.
    void apply_variables(const element_context& ctx, style& target) override;
    int variable_count() const override { return variables.size(); }
    void get_style_set(tool::string& out) override;
    void get_style_set_base(tool::string& out) override;
    void get_appearance(unsigned& out) override;
    bool has_important() const override { return false; }
    bool is_style() const override { return true; }
    // A map from property name to value of every set property, in property
    // id order; undefined when none is set. Implementation: style_to_value.cpp.
    tool::value definition() const override;

    uint8_t private_flag = 0;   // 1: an element's own modifiable record
    uint8_t refreshed_flag = 0; // refilled while animations run
    mutable unsigned hash_cache = 0;
    tool::handle<gool::font> font; // the view's cache; neither copied nor compared
    tool::handle<animated_effect> effect;
    tool::handle<transition_def> transitions; // copied, neither compared nor hashed
    tool::handle<html::transforms> transforms; // the "transform" list
    handler_list_v handlers;
    style_vars declared_attributes; // by attribute name symbol
    style_vars variables;           // custom properties in effect
    uint32_t dependency_flags = 0;  // the pseudo-elements its rules ask for (style_def::PSEUDO_*)
};

// Whether replacing style a by style b needs transitions: never for one
// record, nor when neither has transitions or either has the shared empty
// definition; otherwise when b gains transitions, a had them and b has
// none, or a property a transitions differs.
bool need_animation(const style* a, const style* b);

} // namespace html
