// Underlines, overlines and line-throughs. A run draws its own decorations and
// those of the inline ancestors that carry them, so a decorated span
// decorates its children's text; the walk stops at the first level without.
#include <cmath>
#include <mutex>
#include "gool/application.h"
#include "gool/font.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "html/css/pixels.h"
#include "html/dom/element.h"
#include "html/paint/filter_graph.h"
#include "html/paint/text_painter.h"
#include "html/view/view.h"

namespace html {

namespace {

using recti = gool::geom::rect_t<int>;

enum : int { DECO_UNDERLINE = 1, DECO_OVERLINE = 2, DECO_LINE_THROUGH = 4 };
enum : int { DECO_SOLID = 0, DECO_DOUBLE = 1, DECO_DOTTED = 2, DECO_DASHED = 3, DECO_WAVY = 4 };

// The colour parser's "current text colour" value.
constexpr int64_t current_color_word = int64_t(0x8000000000000003ull);

bool automatic(const size_v& s) {
    switch (s.units()) {
    case size_v::NONE: case size_v::PR: case size_v::SP: case size_v::PR_WIDTH: case size_v::PR_HEIGHT:
        return true;
    default:
        return false;
    }
}

float thickness_of(view& v, element* e, const style& s, const gool::font& f) {
    if (automatic(s.text_decoration_thickness)) return std::ceil(f.size / 15.f);
    return pixels(v, e, s.text_decoration_thickness, {0, 0}).height_f();
}

// The two wave images, read on first use and kept for the process's life;
// a failed read is tried again next time.
struct wave_images {
    std::mutex guard;
    tool::handle<gool::image> one, two;
};

wave_images& waves() {
    static wave_images* w = new wave_images(); // lives to the process's end
    return *w;
}

gool::image* wave_image(bool doubled) {
    wave_images& w = waves();
    std::lock_guard<std::mutex> lock(w.guard);
    tool::handle<gool::image>& slot = doubled ? w.two : w.one;
    if (!slot) {
        gool::application* app = gool::app();
        if (!app) return nullptr;
        tool::bytes data = app->get_resource(doubled ? tool::wchars(u"red-wave-2x.png") : tool::wchars(u"red-wave.png"));
        if (data.length == 0) return nullptr;
        slot = gool::image::create(data, tool::chars("wave.png"));
    }
    return slot.get();
}

// The wave tinted to the colour through the colorize filter: the
// application keeps the last one made.
gool::image* tinted_wave(gool::image* wave, gool::argb color) {
    gool::application* app = gool::app();
    if (!app) return nullptr;
    if (app->tinted_wave && app->tinted_wave_source.get() == wave && app->tinted_wave_color == color)
        return app->tinted_wave.get();
    tool::handle<gool::image> tint = tinted_image(wave, color);
    if (!tint) return nullptr;
    app->tinted_wave_source = wave;
    app->tinted_wave_color = color;
    app->tinted_wave = tint;
    return tint.get();
}

} // namespace

void text_painter::draw_decorations(const glyph_run& r, float x) {
    float sum = advance_sum(r);
    int l = int(run_rtl ? x - sum : x), rt = int(run_rtl ? x : x + sum);
    gool::font* f = font_of(r);
    if (!f) return;
    const html::style* level = run_style.get();
    element* level_el = r.get_element();
    while (level && level->text_decoration_line.val() != 0) {
        int lines = level->text_decoration_line.val();
        float u = thickness_of(v, level_el, *level, *f);
        if (lines & DECO_UNDERLINE)
            draw_decoration(v, level_el, level, g, recti(l, int(baseline + u), rt, int(baseline + 2 * u)), u,
                            text_color);
        if (lines & DECO_LINE_THROUGH) {
            int third = f->ascent / 3;
            draw_decoration(v, level_el, level, g, recti(l, int(baseline - third), rt, int(baseline - third + u)), u,
                            text_color);
        }
        if (lines & DECO_OVERLINE)
            draw_decoration(v, level_el, level, g,
                            recti(l, int(baseline - f->ascent), rt, int(baseline - f->ascent + u)), u, text_color);
        if (!level_el) break;
        // A mark's style stays on its element; the element's own style goes
        // up to the parent's.
        if (level == level_el->style.get()) level_el = level_el->parent_element();
        level = level_el ? level_el->style.get() : nullptr;
    }
}

void draw_decoration(view& v, element*, const style* st, gool::graphics* g, const recti& r, float thickness,
                     gool::argb text_color) {
    if (!st || !g) return;
    gool::color_v c = st->text_decoration_color;
    gool::argb color = c.is_undefined() || c.is_inherit() || c.word == current_color_word ? text_color : c.to_argb();
    if (gool::alpha_of(color) == 0) return;
    int s = st->text_decoration_style.val();
    if (s < 0 || s > DECO_WAVY) return;
    int w = int(std::ceil(thickness));
    switch (s) {
    case DECO_SOLID:
    case DECO_DOUBLE: // drawn as one solid line
        g->fill(color, r);
        return;
    case DECO_DOTTED:
        g->draw_line_h(r, color, w, 2 * w, {});
        return;
    case DECO_DASHED:
        g->draw_line_h(r, color, 2 * w, 4 * w, {});
        return;
    default:
        break;
    }
    int scale = int(v.pixels_per_inch().y / 96);
    gool::image* wave = wave_image(scale != 1);
    if (!wave) return;
    gool::image* tinted = tinted_wave(wave, color);
    if (!tinted) return;
    gool::sizei d = tinted->dim();
    if (d.x <= 0 || d.y <= 0) return;
    recti area = r;
    area.e.y = area.s.y + d.y;
    int phase = ((r.s.x % d.x) + d.x) % d.x;
    g->fill(tinted, area, gool::pointi(d.x - phase, 0));
}

} // namespace html
