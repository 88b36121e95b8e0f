// Text painting into a 1920 × 1080 raster bitmap with DejaVu Sans 16 px:
// draw_glyph_runs over one laid-out paragraph of 10,000 glyphs, and a frame
// of 1,000 elements each holding a short text (text blocks in a 40 × 25
// grid laid out by hand).
#include <benchmark/benchmark.h>
#include <string>
#include "gool/graphics.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/layout_data.h"
#include "html/layout/text/text_block.h"
#include "html/paint/text_paint.h"
#include "osx/flow_run.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "shaping_view.h"
#include "xgl/graphics.h"

namespace {

using gool::recti;

// Both benchmarks lay their text out once before the timed loop, then repaint it every iteration
// into one in-memory image. text_block builds and sizes a paragraph through painting_view, which
// later also receives the glyph runs when the paragraph is painted and passes them on to the
// raster back end. The first benchmark calls the glyph painter directly, while the second goes
// through the elements' own draw, starting from a root whose layout class places the children.
class painting_view : public html_bench::shaping_view {
public:
    void draw_glyph_run(gool::graphics* g, const html::tflow::text_flow& flow, const html::tflow::glyph_run& run,
                        gool::geom::point_t<float> pen, gool::argb color, const html::style* st) override {
        osx::draw_flow_run(*this, g, flow, run, pen, color, st, &xgl::draw_glyph_run);
    }
};

// Makes a new style on every call, so a caller may change its copy, as the grid benchmark does
// with the background, without affecting the other benchmark.
tool::handle<html::style> text_style() {
    tool::handle<html::style> s = html::style::create();
    s->display = 3;
    s->color = gool::color_v::literal(20, 20, 20);
    return s;
}

// A block of the text, laid out at the width (joining a parent first: that
// clears a style set by hand).
tool::handle<html::element> text_block(painting_view& v, const std::u16string& text, int width,
                                       tool::handle<html::style> st, html::element* parent = nullptr) {
    tool::handle<html::element> el = new html::element(html::tag::P);
    if (parent) parent->append(el.get(), nullptr);
    el->append(new html::text(tool::wchars(text.data(), text.size())), nullptr);
    el->style = st;
    // The text layout has to exist before the width is set, and the width before the height,
    // because the height is taken from what the layout reports for that width.
    html::text_block::setup_on(v, *el, el->children.items());
    el->set_width(v, width);
    el->set_height(v, el->layout->min_content_height);
    return el;
}

// Members are initialised in declaration order and destroyed in reverse, and this order matters:
// the canvas draws into img, and g holds a plain pointer to canvas. For the same reason a surface
// must not be copied, or the copy's g would still point at the first canvas.
struct surface {
    tool::handle<raster::image> img = raster::image::make(1920, 1080);
    raster::surface_canvas canvas{img};
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
};

void BM_draw_glyph_runs_10000_glyphs(benchmark::State& state) {
    xgl::app_factory();
    painting_view v;
    std::u16string text;
    static const char16_t* words[] = {u"lorem ", u"ipsum ", u"dolor ", u"sit ", u"amet, ", u"consectetur "};
    // One round of the six words is 40 characters, so 250 rounds give exactly 10,000 and the
    // resize below cuts nothing; it matters only if the words change.
    for (int i = 0; text.size() < 10000; ++i) text += words[i % 6];
    text.resize(10000);
    tool::handle<html::element> el = text_block(v, text, 1900, text_style());
    // This refers to data owned by the element's layout, so el must stay alive for as long as f is
    // used.
    html::text_block::layout_data& f = *html::text_block::data_of(*el);
    surface s;
    for (auto _ : state) {
        s.g->begin_paint();
        s.g->clip_bounds = recti(0, 0, 1920, 1080);
        html::draw_glyph_runs(v, el.get(), f, s.g.get(), {10, 10}, nullptr);
        s.g->end_paint();
        s.canvas.flush();
    }
    // Counted from the finished layout rather than from the text length, so the report shows how
    // much was really painted.
    state.counters["glyphs"] = double(f.glyphs.size());
    state.counters["lines"] = double(f.lines.size());
}
BENCHMARK(BM_draw_glyph_runs_10000_glyphs)->Unit(benchmark::kMicrosecond);

// The root paints its children at their hand-set positions.
struct grid_kind : html::layout_class {
    void draw_content(html::view& v, gool::graphics& g, html::element& el, gool::geom::point_t<int> origin,
                      bool) const override {
        for (const auto& n : el.children) {
            // The cast is unchecked, so the root may hold only elements; a text node placed
            // directly under it would be misread.
            html::element* c = static_cast<html::element*>(n.get());
            c->draw(v, &g, {origin.x + c->layout->x, origin.y + c->layout->y});
        }
    }
};
const grid_kind grid;

void BM_paint_1000_elements_with_text(benchmark::State& state) {
    xgl::app_factory();
    painting_view v;
    tool::handle<html::element> root = new html::element(html::tag::DIV);
    root->style = html::style::create();
    root->style->display = 3;
    root->kind = &grid;
    // Size and layout data are filled in by hand here, as no layout pass runs over the root.
    root->flags |= html::element::LAYOUT_LOCKED;
    root->layout = new html::layout_data();
    root->layout->width = 1920;
    root->layout->height = 1080;
    tool::handle<html::style> st = text_style();
    st->background_color = gool::color_v::literal(230, 240, 250);
    for (int i = 0; i < 1000; ++i) {
        std::u16string label = u"Item ";
        for (char c : std::to_string(i)) label += char16_t(c);
        tool::handle<html::element> c = text_block(v, label, 44, st, root.get());
        c->flags |= html::element::LAYOUT_LOCKED; // laid out by hand
        // A column is 48 px, the 44 px block plus a 4 px gap. Item 999 lands in column 39, row 24,
        // at x 1876 and y 1036, so its right edge is exactly 1920.
        c->layout->x = 4 + (i % 40) * 48;
        c->layout->y = 4 + (i / 40) * 43;
    }
    surface s;
    for (auto _ : state) {
        s.g->begin_paint();
        s.g->clip_bounds = recti(0, 0, 1920, 1080);
        root->draw(v, s.g.get(), {0, 0});
        s.g->end_paint();
        s.canvas.flush();
    }
    state.SetLabel("ms per frame in the time column");
}
BENCHMARK(BM_paint_1000_elements_with_text)->Unit(benchmark::kMillisecond);

} // namespace
