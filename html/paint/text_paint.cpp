// The text painter: set-up, dispatch and the run painter.
#include "html/paint/text_paint.h"
#include <algorithm>
#include <cmath>
#include "gool/font.h"
#include "gool/graphics.h"
#include "html/behaviors/highlighted_ctl.h"
#include "html/css/keyword_tables.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/selection_ctx.h"
#include "html/paint/element_painter.h"
#include "html/paint/text_painter.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;
using rectf = gool::geom::rect_t<float>;

// A colour counts as set when the style gives one of its own; undefined and inherited values make
// the callers fall back.
bool is_set(gool::color_v c) { return !c.is_undefined() && !c.is_inherit(); }

// An undefined code reads as 0, which the callers take as no overflow mode, no horizontal overflow
// setting or no positioning.
int code_or_zero(const code_v& c) { return c.is_defined() ? c.raw() : 0; }

} // namespace

// The painter is good for one text flow and one paint: it picks the overflow handling here, then
// carries colour, baseline and highlight state from run to run. The flow and the view are held by
// reference and must outlive it.
text_painter::text_painter(view& v, element* el, const tflow::text_flow& flow, gool::graphics* g, pointi origin,
                           tflow::sel_context* sel)
    : v(v), el(el), flow(flow), g(g), origin(origin), sel(sel) {
    el_style = el->style;
    rtl = el_style->is_right_to_left();
    // Loading the override now lets take_run_style find the colour unchanged for runs in the
    // element's own style.
    if (is_set(flow.color_override)) {
        color_override = flow.color_override;
        text_color_value = color_override;
        text_color = color_override.to_argb();
    }
    recti cb = el->content_box(v);
    content_width = cb.width();
    content_height = cb.height();
    if (el->need_ellipsis(v)) {
        overflow_mode = code_or_zero(el_style->text_overflow);
        // Right to left text that overflows starts at the right edge. Lines
        // may already be aligned there: the shift is what is left to move.
        if (rtl && code_or_zero(el_style->overflow_x) > 0 && el->offset_scroll_pos().x == 0 &&
            !flow.glyph_runs.is_empty()) {
            // Seeding from the first run rather than 0 keeps the maximum right even if all runs
            // lie left of zero. With a content width of 200 and a rightmost edge at 260 the shift
            // is -60; lines already ending at 200 give 0.
            float right = run_right(flow.glyph_runs[0]);
            for (const glyph_run& r : flow.glyph_runs) right = std::max(right, run_right(r));
            x_shift = content_width - int(right);
        }
    } else if (el->need_multiline_ellipsis(v)) {
        overflow_mode = code_or_zero(el_style->text_overflow);
        uint32_t n = 0;
        for (const tflow::line_info& l : flow.lines) {
            if (l.y + l.height > content_height) break;
            ++n;
        }
        // At least one line stays visible, because paint_multiline_ellipsis subtracts 1 from this
        // unsigned count and 0 would wrap around.
        visible_lines = std::max(n, 1u);
    }
}

// In other modes inline boxes and unselected text are left out, while selected runs, composition
// text and inline blocks are still drawn.
bool text_painter::normal_mode() const { return v.paint_mode == 255 || v.paint_mode == 0 || v.paint_mode == 0xFFFFFFFFu; }

float text_painter::advance_sum(uint32_t first, uint32_t count) const {
    float s = 0;
    for (uint32_t i = 0; i < count; ++i) s += flow.used_advance(first + i);
    return s;
}

// An odd level means right to left: x is then the run's right edge and the glyphs extend
// leftwards. With x 100 and advances of 30, an odd run covers 70 to 100 and an even one 100 to
// 130. Neither edge includes the origin or x_shift.
float text_painter::run_left(const glyph_run& r) const { return r.level & 1 ? r.x - advance_sum(r) : r.x; }
float text_painter::run_right(const glyph_run& r) const { return r.level & 1 ? r.x : r.x + advance_sum(r); }

const tflow::line_info& text_painter::line_of(const glyph_run& r) const { return flow.lines[int(r.line)]; }

// A run without a font of its own uses that of run_style, so take_run_style has to come first for
// the run at hand. The answer can be null.
gool::font* text_painter::font_of(const glyph_run& r) {
    if (r.font) return r.font.get();
    return run_style ? v.get_font(run_style.get()) : nullptr;
}

void text_painter::paint() {
    tool::slice<glyph_run> runs = flow.glyph_runs.items();
    if (flow.inline_set && normal_mode()) paint_inline_boxes();
    // With a selection context the ellipsis is given up and the runs are painted uncut.
    if (!sel && overflow_mode != 0) {
        // Copies: cutting a run never changes the flow.
        tool::array<glyph_run> copy;
        copy.push(runs);
        // The path form answers false when the text has no slash or backslash to split at, or no
        // font; the plain forms below then take over.
        if (overflow_mode == 2 && paint_path_ellipsis()) return;
        if (rtl) paint_rtl_ellipsis(copy.items(), content_width);
        else if (visible_lines == NO_LINES) paint_ellipsis(copy.items(), content_width);
        else paint_multiline_ellipsis(copy.items(), content_width);
        return;
    }
    runs = runs_in_sight(runs);
    if (rtl) {
        for (size_t i = runs.length; i-- > 0;) paint_run(runs[i]);
    } else {
        for (const glyph_run& r : runs) paint_run(r);
    }
}

// A long text paints the lines within the clip, so that a caret's blink or a
// key costs what is in sight, not the whole text. The clip is read as block
// painting reads it to pass over children out of sight. Runs follow their
// lines, and lines go down the block unless laid out in pages. The band is
// widened for what a glyph may draw beyond its line: accents, shadows,
// decorations.
tool::slice<glyph_run> text_painter::runs_in_sight(tool::slice<glyph_run> runs) const {
    const auto& lines = flow.lines;
    const recti clip = g->clip_bounds;
    // The count is tested first, so last() is not reached on an empty array.
    if (lines.size() < 64 || clip.is_empty() || lines.last().page != 0) return runs;
    // Under a transform the clip and the lines are not in one space: all of it.
    if (g->transform() != gool::geom::trans_affine<float>()) return runs;
    constexpr int slack = 128;
    const int64_t top = int64_t(clip.s.y) - origin.y - slack, bottom = int64_t(clip.e.y) - origin.y + slack;
    const tflow::line_info* first = lines.begin();
    const tflow::line_info* end = lines.end();
    // Both searches are binary and rely on line tops and bottoms not decreasing down the array.
    const tflow::line_info* from =
        std::partition_point(first, end, [&](const tflow::line_info& l) { return int64_t(l.y) + l.height < top; });
    const tflow::line_info* to =
        std::partition_point(from, end, [&](const tflow::line_info& l) { return int64_t(l.y) <= bottom; });
    const uint32_t a = uint32_t(from - first), b = uint32_t(to - first);
    // Runs must be ordered by line for this. The result is a view into the caller's runs, not a
    // copy.
    const glyph_run* s = std::partition_point(runs.begin(), runs.end(), [&](const glyph_run& r) { return r.line < a; });
    const glyph_run* e = std::partition_point(s, runs.end(), [&](const glyph_run& r) { return r.line < b; });
    return tool::slice<glyph_run>(s, size_t(e - s));
}

void text_painter::paint_inline_block(const glyph_run& r, element& ib, float x) {
    if (code_or_zero(ib.style->position) > 0) return; // the stacking context paints it
    const tflow::line_info& line = line_of(r);
    pointi at = ib.pos(v) + origin;
    // The inline block paints its own content without the text's selection.
    tool::handle<selection_ctx> saved = std::move(v.current_selection);
    // The destructor puts the selection back on both ways out, after the block has been drawn.
    struct restore {
        view& v;
        tool::handle<selection_ctx>& saved;
        ~restore() { v.current_selection = std::move(saved); }
    } restore_selection{v, saved};
    // The block shows as selected when its whole run lies within the selection; selection_back
    // goes under it and selection_fore over its border box.
    if (sel && sel->start < sel->end && sel->start <= r.glyph_start && r.glyph_start + r.glyph_count <= sel->end) {
        int top = origin.y + line.y;
        g->fill(sel->selection_back, recti(int(x), top, int(x + advance_sum(r)), top + line.height));
        painter().draw(v, *g, ib, at, true);
        g->fill(sel->selection_fore, ib.border_box(v).offset(at));
        return;
    }
    painter().draw(v, *g, ib, at, true);
}

// The run's own style wins, then the nearest inline span with a background. The climb stops before
// the text's element, whose background is not repeated behind the glyphs.
gool::color_v text_painter::run_background(const glyph_run& r) const {
    if (r.style && is_set(r.style->background_color)) return r.style->background_color;
    for (element* e = r.get_element(); e && e != el && is_inline_span_element(*e); e = e->ui_parent(v)) {
        // A span with a box of its own has painted its background around
        // its text already.
        if (flow.inline_set)
            for (const tflow::inline_box& b : flow.inline_set->boxes)
                if (b.element.get() == e) return {};
        if (is_set(e->style->background_color)) return e->style->background_color;
    }
    return {};
}

// Consecutive runs sharing a style object return at once and keep the colours already worked out,
// so whoever changes text_color for a while must restore it.
void text_painter::take_run_style(const glyph_run& r, html::style* s) {
    if (s == run_style.get()) return;
    run_style = s;
    // The override replaces the element's own colour; spans with a style of their own keep theirs.
    gool::color_v c = is_set(color_override) && s == el_style.get() ? color_override : s->color;
    if (!(text_color_value == c)) {
        text_color_value = c;
        text_color = is_set(c) ? c.to_argb() : 0xFF000000;
    }
    back_color = run_background(r);
}

// The box follows the font's ascent and descent around the baseline, not the line height.
// Direction, baseline and back_color must already be set for this run.
void text_painter::paint_background(const glyph_run& r, float x) {
    if (!is_set(back_color)) return;
    gool::font* f = font_of(r);
    if (!f) return;
    float sum = advance_sum(r);
    rectf box(run_rtl ? x - sum : x, baseline - f->ascent, run_rtl ? x : x + sum, baseline + f->descent);
    v.draw_text_background(g, flow, r, box, back_color.to_argb());
}

// Order matters here: direction, style and baseline are stored in members first, and the painting
// helpers read them from there.
void text_painter::paint_run(const glyph_run& r) {
    if (r.glyph_count == 0) return;
    float x = float(x_shift + origin.x) + r.x;
    if (element* ib = r.get_inline_block_element()) {
        paint_inline_block(r, *ib, x);
        return;
    }
    // A glyph id 0 is a character no font has: it is still painted, as the
    // font's missing-glyph box; only inline blocks stand in as placeholders.
    element* owner = r.get_element();
    if (!owner) return;
    html::style* s = r.style ? r.style.get() : owner->style.get();
    if (!s || !owner->is_drawable(v, el)) return;
    run_rtl = (r.level & 1) != 0;
    take_run_style(r, s);
    // The highlight is looked up once for consecutive runs of a node. The element is compared
    // before the climb stops, so highlighting the block itself also marks the runs directly in it.
    if (r.node.get() != current_node) {
        current_node = r.node.get();
        element* h = v.highlighted_element();
        highlighted = false;
        if (h)
            for (element* e = owner; e; e = e->ui_parent(v)) {
                if (e == h) {
                    highlighted = true;
                    break;
                }
                if (e == el || !is_inline_span_element(*e)) break;
            }
    }

    const tflow::line_info& line = line_of(r);
    gool::font* f = font_of(r);
    if (!f) return;
    baseline = float(origin.y + line.y) + tflow::baseline_offset(v, *el, r.valign, owner, *f, line);
    line_height = float(line.height);

    if (sel) {
        uint32_t run_end = r.glyph_start + r.glyph_count;
        // A selection that merely ends where the run starts also comes here; its selected part is
        // then empty and paint_split draws the run as unselected.
        if (sel->start < sel->end && sel->start < run_end && sel->end >= r.glyph_start) {
            paint_background(r, x);
            paint_split(r, x, sel->start, sel->end, false);
            return;
        }
        if (sel->ime_start < sel->ime_end && sel->ime_start < run_end && sel->ime_end >= r.glyph_start) {
            paint_split(r, x, sel->ime_start, sel->ime_end, true);
            return;
        }
    }
    if (!normal_mode()) return;
    paint_background(r, x);
    draw_glyphs(r, x);
    // The image is laid over the glyphs, hence after them.
    if (highlighted)
        if (gool::image* img = behavior::highlighter_image_of(v)) {
            float sum = advance_sum(r);
            recti box(int(run_rtl ? x - sum : x), int(baseline - f->ascent), int(run_rtl ? x : x + sum),
                      int(baseline + f->descent));
            g->fill(img, box, box.s);
        }
}

// Cuts the run into the parts before, inside and after the range a to b, which needs a <= b. A run
// of glyphs 10 to 20 with the range 13 to 16 yields 10-13, 13-16 and 16-20; clamping leaves parts
// outside the run empty, and they are skipped.
void text_painter::paint_split(const glyph_run& r, float x, uint32_t a, uint32_t b, bool composition) {
    uint32_t first = r.glyph_start, end = r.glyph_start + r.glyph_count;
    uint32_t cuts[4] = {first, std::clamp(a, first, end), std::clamp(b, first, end), end};
    const tflow::line_info& line = line_of(r);
    for (int part = 0; part < 3; ++part) {
        if (cuts[part + 1] <= cuts[part]) continue;
        glyph_run piece = r;
        piece.glyph_start = cuts[part];
        piece.glyph_count = cuts[part + 1] - cuts[part];
        float sum = advance_sum(piece);
        float l = run_rtl ? x - sum : x, rgt = run_rtl ? x : x + sum;
        if (part == 1 && composition) {
            draw_glyphs(piece, x);
            int bottom = origin.y + line.y + line.height;
            // A composition is marked by a line one pixel high at the bottom of the text line. Its
            // right end is pulled in: edges 10 and 30 give 10 to 29, which separates it from what
            // follows.
            g->fill(sel->selection_back, recti(int(l + 0.5f), bottom - 1, int(rgt - 0.5f), bottom));
        } else if (part == 1) {
            if (sum != 0) {
                int top = origin.y + line.y;
                g->fill(sel->selection_back, recti(int(l), top, int(rgt), top + line.height));
            }
            // A fully transparent selection_text means the text keeps its own colour. The old
            // value must return afterwards, since the next run may reuse it without recomputing.
            gool::argb keep = text_color;
            if (gool::alpha_of(sel->selection_text) != 0) text_color = sel->selection_text;
            draw_glyphs(piece, x);
            text_color = keep;
        } else if (composition || normal_mode()) {
            draw_glyphs(piece, x);
        }
        // Right to left pieces advance leftwards: from x 100, a first piece 30 wide puts the next
        // one's right edge at 70.
        x = run_rtl ? x - sum : x + sum;
    }
}

// Decorations are drawn with each piece, so a line without a colour of its own takes the
// selection's text colour inside the selection.
void text_painter::draw_glyphs(const glyph_run& r, float x) {
    v.draw_glyph_run(g, flow, r, {x, baseline}, text_color, run_style.get());
    const auto& line = run_style->text_decoration_line;
    if (line.is_defined() && line.val() != 0) draw_decorations(r, x);
}

void draw_glyph_runs(view& v, element* el, const tflow::text_flow& flow, gool::graphics* g, pointi origin,
                     tflow::sel_context* sel) {
    // The constructor reads the element's style unchecked, so a missing element, surface or style
    // ends here with nothing drawn.
    if (!el || !g || !el->style) return;
    text_painter p(v, el, flow, g, origin, sel);
    p.paint();
}

} // namespace html
