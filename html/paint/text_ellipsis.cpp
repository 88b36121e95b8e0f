// Text that overflows its element: only the runs that fit are painted, the
// run crossing the limit is cut at a glyph boundary and an ellipsis follows
// the kept text (three dots left to right, U+2026 right to left).
// "path-ellipsis" keeps the last path segment and shortens what precedes it.
#include <cmath>
#include "gool/font.h"
#include "gool/graphics.h"
#include "gool/path.h"
#include "gool/path_image.h"
#include "html/dom/element.h"
#include "html/paint/text_painter.h"
#include "html/view/view.h"

namespace html {

namespace {

using glyph_run = tflow::glyph_run;

float allowance(view& v, const style& s) {
    gool::font* f = v.get_font(const_cast<style*>(&s));
    return f ? f->size * 0.85f : 0;
}

// Keeps the run's first glyphs while their advances fit in `available`;
// the first glyph is kept anyway when `keep_first`. Answers the kept width.
float cut(const text_painter& p, glyph_run& r, float available, bool keep_first) {
    float sum = 0;
    uint32_t kept = 0;
    for (; kept < r.glyph_count; ++kept) {
        float a = p.flow.used_advance(r.glyph_start + kept);
        if (sum + a > available && !(kept == 0 && keep_first)) break;
        sum += a;
    }
    r.glyph_count = kept;
    return sum;
}

} // namespace

// The anchor of the ellipsis after the cut run (drawing coordinates, before
// the x shift); the run moves when the element is right to left and the run is not.
static float place_cut_run(text_painter& p, glyph_run& r, float whole, float kept, float e) {
    bool odd = (r.level & 1) != 0;
    float at = r.x;
    if (p.rtl && !odd) {
        r.x += whole - kept;
        return float(p.origin.x) + at + whole - kept - e;
    }
    return float(p.origin.x) + (odd ? at - kept : at + kept);
}

// The baseline of a run's line for a run that may keep no glyph.
static float line_baseline(const text_painter& p, const glyph_run& r) {
    const tflow::line_info& l = p.line_of(r);
    return float(p.origin.y + l.y + l.baseline);
}

// Paints the cut run and the dots after it.
static void paint_cut_and_dots(text_painter& p, glyph_run r, float available, bool keep_first, float e) {
    float whole = p.advance_sum(r);
    float kept = cut(p, r, available, keep_first);
    float anchor = place_cut_run(p, r, whole, kept, e);
    p.baseline = line_baseline(p, r);
    if (r.glyph_count) p.paint_run(r);
    gool::path_image* dots = p.v.get_ellipsis();
    if (!dots || !p.g) return;
    tool::handle<gool::path> path = dots->get_path(p.g->app(), {0, 0}, {0, 0});
    if (!path || path->is_empty()) return;
    gool::rectf b = path->bounds();
    float bw = b.e.x - b.s.x, bh = b.e.y - b.s.y;
    if (bw <= 0 || bh <= 0) return;
    float x = anchor + float(p.x_shift) + 2;
    float w = e * 3 / 4, h = w * bh / bw;
    gool::graphics_state_depth_guard depth(p.g);
    p.g->push_state();
    p.g->translate(gool::pointf(x, p.baseline - h));
    p.g->scale(gool::sizef(w / bw, h / bh), gool::pointf(0, 0));
    p.g->translate(gool::pointf(-b.s.x, -b.s.y));
    p.g->fill(p.text_color, path.get());
}

void text_painter::paint_ellipsis(tool::slice<glyph_run> runs, int width) {
    if (runs.length == 0) return;
    float e = allowance(v, *el_style);
    float limit = float(width) - e;
    if (run_right(runs[runs.length - 1]) < limit) {
        for (const glyph_run& r : runs) paint_run(r);
        return;
    }
    size_t k = runs.length - 1;
    while (k > 0 && !(run_right(runs[k - 1]) < limit)) --k;
    // Runs 0 .. k - 1 end before the limit; run k crosses it.
    for (size_t i = 0; i < k; ++i) paint_run(runs[i]);
    float available = k > 0 ? limit - run_right(runs[k - 1]) : limit;
    paint_cut_and_dots(*this, runs[k], available, k == 0, e);
}

void text_painter::paint_multiline_ellipsis(tool::slice<glyph_run> runs, int width) {
    // Lines before the last visible one are painted whole; the last is cut
    // like a single line and always ends in the dots when lines are hidden.
    uint32_t last = visible_lines - 1;
    size_t first_of_last = 0, end = 0;
    for (size_t i = 0; i < runs.length; ++i) {
        if (runs[i].line < last) first_of_last = i + 1;
        if (runs[i].line <= last) end = i + 1;
    }
    for (size_t i = 0; i < first_of_last && i < end; ++i) paint_run(runs[i]);
    tool::slice<glyph_run> line(runs.start + first_of_last, end > first_of_last ? end - first_of_last : 0);
    if (line.length == 0) return;
    bool hidden = flow.lines.size() > int(visible_lines);
    float e = allowance(v, *el_style);
    float limit = float(width) - e;
    if (!hidden || !(run_right(line[line.length - 1]) < limit)) {
        paint_ellipsis(line, width);
        return;
    }
    for (size_t i = 0; i + 1 < line.length; ++i) paint_run(line[i]);
    glyph_run r = line[line.length - 1];
    paint_cut_and_dots(*this, r, limit - run_left(r), false, e);
}

void text_painter::paint_rtl_ellipsis(tool::slice<glyph_run> runs, int width) {
    if (runs.length == 0) return;
    float e = allowance(v, *el_style);
    size_t k = runs.length;
    while (k-- > 0)
        if (run_left(runs[k]) + float(x_shift) < e) break;
    if (k == size_t(-1)) {
        for (size_t i = runs.length; i-- > 0;) paint_run(runs[i]);
        return;
    }
    for (size_t i = runs.length; i-- > k + 1;) paint_run(runs[i]);
    glyph_run r = runs[k];
    float whole = advance_sum(r);
    float kept = cut(*this, r, run_right(r) + float(x_shift) - e, k == runs.length - 1);
    float anchor = place_cut_run(*this, r, whole, kept, e);
    baseline = line_baseline(*this, r);
    if (r.glyph_count) paint_run(r);

    // U+2026 in the element's font, ending where the kept text begins.
    gool::font* f = v.get_font(el_style.get());
    if (!f) return;
    unsigned id = f->glyph_index(0x2026);
    float gw = 0, gh = 0;
    if (!f->glyph_metrics((unsigned short)id, f->size, gw, gh)) gw = e;
    tflow::text_flow dots;
    dots.glyphs.push(uint16_t(id));
    dots.advances.push(gw);
    dots.used_advances.push(gw);
    dots.glyph_offsets.push(gool::geom::point_t<float>());
    glyph_run d;
    d.font = f;
    d.glyph_count = 1;
    float x = anchor + float(x_shift) - ((r.level & 1) ? gw : 0);
    v.draw_glyph_run(g, dots, d, {x, baseline}, text_color, el_style.get());
}

bool text_painter::paint_path_ellipsis() {
    gool::font* f = v.get_font(el_style.get());
    if (!f) return false;
    unsigned slash = f->glyph_index('/'), backslash = f->glyph_index('\\');
    tool::slice<glyph_run> runs = flow.glyph_runs.items();
    size_t split_run = runs.length;
    uint32_t split_glyph = 0;
    for (size_t i = runs.length; i-- > 0 && split_run == runs.length;) {
        const glyph_run& r = runs[i];
        if (r.get_inline_block_element()) continue;
        for (unsigned id : {slash, backslash}) {
            if (!id) continue;
            for (uint32_t n = r.glyph_count; n-- > 0;)
                if (flow.glyphs[int(r.glyph_start + n)] == id) {
                    split_run = i, split_glyph = r.glyph_start + n;
                    break;
                }
            if (split_run != runs.length) break;
        }
    }
    if (split_run == runs.length) return false;

    tool::array<glyph_run> head, tail;
    head.push(tool::slice<glyph_run>(runs.start, split_run));
    glyph_run before = runs[split_run], after = runs[split_run];
    before.glyph_count = split_glyph - before.glyph_start;
    after.glyph_count -= before.glyph_count;
    after.glyph_start = split_glyph;
    if (before.glyph_count) head.push(before);
    tail.push(after);
    tail.push(tool::slice<glyph_run>(runs.start + split_run + 1, runs.length - split_run - 1));

    float tail_width = 0;
    for (const glyph_run& r : tail) tail_width += advance_sum(r);
    int gw = int(tail_width + 0.5f);
    paint_ellipsis(head.items(), content_width - gw);
    float x = float(content_width - gw);
    for (glyph_run& r : tail) {
        float s = advance_sum(r);
        r.x = (r.level & 1) ? x + s : x;
        paint_run(r);
        x += s;
    }
    return true;
}

} // namespace html
