#pragma once
// gool::text_layout: a free-standing piece of laid-out text (a string with a
// font, a style, a class, a width and an alignment) measured line by line and
// drawn onto any graphics at a point. Scripts and hosts use it as their text
// object. It owns a private text block (tag "TEXT") holding the string as
// its only text node; its host (a document or an element) is the block's
// parent link without listing it among its children, which is how the block
// reaches a document and a view.
//
// The layout side implements it (html/layout/text/text_layout.cpp); the
// graphics layer only draws it.
#include "gool/color.h"
#include "gool/geom.h"
#include "sh/shandle.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {
class element;
class style;
} // namespace html

namespace gool {

class graphics;

enum TEXT_ALIGNMENT : int { TEXT_ALIGN_DEFAULT = 0, TEXT_ALIGN_START = 1, TEXT_ALIGN_END = 2, TEXT_ALIGN_CENTER = 3 };

// One line: its top, its baseline from the top, its height, its characters.
struct text_line_metrics {
    float y = 0, baseline = 0, height = 0;
    int length = 0;
    int start = 0;
};

class text_layout : public tool::resource_x<text_layout>, public sh::shandle<text_layout> {
public:
    text_layout();
    ~text_layout() override;

    // Content and style, all on the private block.
    void set_text(tool::wchars text);
    void set_host(html::element* host, tool::wchars cls);
    void set_style(tool::wchars declarations);
    void set_style(html::style* s);
    // "font:" followed by the text as the style attribute.
    void set_font(tool::wchars text);
    void set_class(tool::wchars cls);
    // The colour override of the flow, which painting reads.
    void set_color(color_v c);
    // Nothing outside a view.
    void set_width(float w);
    void set_height(float h);
    // text-align end (2), center (3) or start; vertical-align bottom (2),
    // middle (3) or top. Nothing without a document in a view.
    void set_alignment(TEXT_ALIGNMENT text, TEXT_ALIGNMENT lines);

    tool::ustring get_text() const;
    tool::ustring get_class() const;
    // The inline declarations as "name: value;" one after another.
    tool::ustring get_style() const;
    // The font family as set by set_font.
    tool::ustring get_font() const;
    html::style* used_style() const;
    // center 3, right 2, left and justify 1.
    TEXT_ALIGNMENT get_text_alignment() const;
    // middle 3, bottom 2, anything else 1.
    TEXT_ALIGNMENT get_lines_alignment() const;

    // Measurements: 0, empty or all-zero without a view or without lines.
    geom::size_t<float> get_dim();
    geom::size_t<float> get_box();
    float width_min();
    float width_max();
    float height();
    float ascent();
    int get_lines_count();
    // All zero for an index out of range.
    text_line_metrics get_line(int n);

    // Paints the text with its origin at `at`; a colour other than 0 becomes
    // the colour override first. Nothing outside a view.
    virtual void draw(graphics* g, geom::point_t<float> at, argb c);

    tool::handle<html::element> block;
};

// What graphics::draw of a text layout calls: the layout side installs it
// with the painting (init_painting); until then text layouts draw nothing.
extern void (*text_layout_painter)(text_layout* text, graphics* g, geom::point_t<float> at, argb c);

// Lays the block out when its layout is stale; false outside a view or
// when the text makes no line.
bool check_measurement(text_layout& t);

} // namespace gool
