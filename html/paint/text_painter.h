#pragma once
// The painter context of draw_glyph_runs, shared by the run painter, the
// decorations and the ellipsis painters. Built on the stack for one call.
#include "gool/color.h"
#include "gool/geom.h"
#include "html/css/style.h"
#include "html/layout/text/text_flow.h"
#include "html/paint/text_paint.h"
#include "tool/slice.h"

namespace gool {
class font;
}

namespace html {

class text_painter {
public:
    using pointi = gool::geom::point_t<int>;
    using glyph_run = tflow::glyph_run;
    static constexpr uint32_t NO_LINES = 0x80000000u;

    text_painter(view& v, element* el, const tflow::text_flow& flow, gool::graphics* g, pointi origin,
                 tflow::sel_context* sel);
    // Paints every run, through the ellipsis painters when the text overflows.
    void paint();

    // One glyph run (a copy may be cut or moved by the ellipsis painters).
    void paint_run(const glyph_run& r);
    // The backgrounds and borders of the inline spans with boxes of their
    // own, each piece around its text on its line (inline_box_paint.cpp).
    void paint_inline_boxes();
    // The run's glyphs from the pen, then its decorations.
    void draw_glyphs(const glyph_run& r, float x);
    // Underlines, line-throughs and overlines of the run and of the inline
    // ancestors that carry them (text_decorations.cpp).
    void draw_decorations(const glyph_run& r, float x);

    // The sum of the run's used advances.
    float advance_sum(const glyph_run& r) const { return advance_sum(r.glyph_start, r.glyph_count); }
    float advance_sum(uint32_t first, uint32_t count) const;
    // The run's horizontal extent: [x, x + sum] for an even level, [x - sum, x] for an odd one.
    float run_left(const glyph_run& r) const;
    float run_right(const glyph_run& r) const;
    const tflow::line_info& line_of(const glyph_run& r) const;
    gool::font* font_of(const glyph_run& r);

    // Ellipsis painters (text_ellipsis.cpp); runs are copies.
    void paint_ellipsis(tool::slice<glyph_run> runs, int width);
    void paint_multiline_ellipsis(tool::slice<glyph_run> runs, int width);
    void paint_rtl_ellipsis(tool::slice<glyph_run> runs, int width);
    bool paint_path_ellipsis();

    view& v;
    element* el;
    const tflow::text_flow& flow;
    gool::graphics* g;
    pointi origin;
    tflow::sel_context* sel;

    tool::handle<html::style> run_style;
    gool::color_v text_color_value;
    gool::color_v color_override;
    gool::argb text_color = 0xFF000000;
    gool::color_v back_color;
    tool::handle<html::style> el_style;
    bool rtl = false;
    bool run_rtl = false;
    const node* current_node = nullptr;
    bool highlighted = false;
    int overflow_mode = 0;
    uint32_t visible_lines = NO_LINES;
    int content_width = 0, content_height = 0;
    int x_shift = 0;
    float baseline = 0;
    float line_height = 0;

private:
    bool normal_mode() const;
    void paint_inline_block(const glyph_run& r, element& ib, float x);
    // The runs of the lines that may show within the clip.
    tool::slice<glyph_run> runs_in_sight(tool::slice<glyph_run> runs) const;
    void take_run_style(const glyph_run& r, html::style* s);
    gool::color_v run_background(const glyph_run& r) const;
    void paint_background(const glyph_run& r, float x);
    // The run split by glyph index at [a, b): before, inside, after. The
    // selection paints its part's background and colour; the composition
    // underlines its part.
    void paint_split(const glyph_run& r, float x, uint32_t a, uint32_t b, bool composition);
};

} // namespace html
