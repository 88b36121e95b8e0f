// Element painting: a laid-out document of 1,000 styled boxes (colours,
// solid, dashed and rounded borders, half-transparent and turned boxes)
// painted into a 1920 × 1080 bitmap, the whole frame and a 200 × 50 dirty
// rectangle, and the whole frame with a box shadow on every box (the
// view's shadow cache serves all but the first frame). The boxes stand in a
// 40 × 25 grid, laid out by hand; the root paints the children that reach
// the clip, as block painting does. Then hit testing through a stacking
// root whose 1,000 absolutely positioned children carry z-indexes. The
// "backgrounds" frames give every box a gradient over a tiled image and one
// box in a hundred a blurred backdrop.
#include <benchmark/benchmark.h>
#include <cmath>
#include "gool/graphics.h"
#include "gool/bitmap.h"
#include "html/css/filter_v.h"
#include "html/css/gradient.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/css/transition_item.h"
#include "html/paint/animators.h"
#include "html/paint/shadow_cache.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "quiet_view.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace {

using gool::recti;
using html::size_v;

// The root's children at their positions, those outside the clip skipped.
struct grid_kind : html::layout_class {
    void draw_content(html::view& v, gool::graphics& g, html::element& el, gool::geom::point_t<int> origin,
                      bool) const override {
        for (const auto& n : el.children) {
            html::element* c = static_cast<html::element*>(n.get());
            gool::geom::point_t<int> at(origin.x + c->layout->x, origin.y + c->layout->y);
            recti box = c->rendering_box(v).offset(at);
            if (!(box & g.clip_bounds).is_empty()) c->draw(v, &g, at);
        }
    }
};
const grid_kind grid;

size_v px(int n) { return size_v(n * 1000, size_v::PX); }

// Eight looks shared by the boxes, as the cascade shares equal styles.
tool::handle<html::style> look(int i, bool shadow) {
    tool::handle<html::style> s = html::style::create();
    s->display = 3;
    s->background_color = gool::color_v::literal(40 + 25 * i, 200 - 20 * i, 90 + 15 * i);
    for (int side = 0; side < 4; ++side) {
        s->border_style[side] = i % 4 == 1 ? 3 : 1; // dashed or solid
        s->border_color[side] = gool::color_v::literal(20 * side, 40, 120);
        s->border_width[side] = px(2);
    }
    if (i % 4 == 2)
        for (auto& r : s->border_radius) r = px(8);
    if (i == 3) s->opacity = 128;
    if (shadow) {
        tool::handle<html::shadow_def> d = new html::shadow_def();
        d->x = px(2 + i % 3), d->y = px(3), d->blur = px(6), d->spread = px(i % 2);
        d->color = gool::color_v::literal(0, 0, 0, 110);
        s->box_shadow = d.get();
    }
    if (i == 7) {
        tool::handle<html::x_rotation> turn = new html::x_rotation();
        turn->angle = 0.17f;
        s->transforms = new html::transforms();
        s->transforms->steps.push(turn.get());
    }
    return s;
}

// A 16 × 16 two-colour tile, a left-to-right gradient and a backdrop blur.
void add_backgrounds(html::style& s, int i, bool backdrop) {
    static tool::handle<gool::bitmap> tile = [] {
        tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(16, 16), true);
        b->fill_color(0x80FFFFFF);
        return b;
    }();
    s.background.image.rec = new html::image_rec();
    s.background.image.rec->image = tile.get();
    s.background.repeat.word = html::image_repeat_ev::REPEAT;
    tool::handle<html::linear_gradient> g = new html::linear_gradient();
    g->angle = 0.3f * i;
    g->stops.push({gool::color_v::literal(255, 0, 0, 128), 0});
    g->stops.push({gool::color_v::literal(0, 0, 255, 128), 1});
    s.background_gradient = g.get();
    if (backdrop) {
        s.backdrop_filter.list = new html::filter_v::list_t();
        tool::value blur = tool::value::make_function(tool::ustring(u"blur"));
        blur.get_function()->push(tool::value::make_length(4000, size_v::PX));
        s.backdrop_filter.list->items.push(blur);
    }
}

struct document_fixture {
    html_bench::quiet_view v;
    tool::handle<html::element> root = new html::element(html::tag::DIV);

    explicit document_fixture(bool shadows = false, bool backgrounds = false) {
        xgl::app_factory();
        tool::handle<html::style> looks[9];
        for (int i = 0; i < 9; ++i) {
            looks[i] = look(i % 8, shadows);
            if (backgrounds) add_backgrounds(*looks[i], i, i == 8);
        }
        root->style = html::style::create();
        root->style->display = 3;
        root->style->background_color = gool::color_v::literal(250, 250, 250);
        root->kind = &grid;
        root->flags |= html::element::LAYOUT_LOCKED; // laid out by hand
        root->layout = new html::layout_data();
        root->layout->width = 1920;
        root->layout->height = 1080;
        valid(*root->layout);
        for (int i = 0; i < 1000; ++i) {
            tool::handle<html::element> c = new html::element(html::tag::DIV);
            root->append(c.get(), nullptr);
            c->style = looks[backgrounds && i % 100 == 42 ? 8 : (i * 5 + i / 40) % 8];
            c->flags |= html::element::LAYOUT_LOCKED;
            c->layout = new html::layout_data();
            html::layout_data& d = *c->layout;
            d.x = 6 + (i % 40) * 48;
            d.y = 6 + (i / 40) * 43;
            d.width = 38;
            d.height = 33;
            for (auto& b : d.border_outer) b = 2;
            valid(d);
        }
    }
    static void valid(html::layout_data& d) {
        d.min_content_width = d.max_content_width = d.width;
        d.min_content_height = d.max_content_height = d.height;
    }
};

void paint(benchmark::State& state, recti dirty, bool shadows = false, bool backgrounds = false) {
    document_fixture doc(shadows, backgrounds);
    tool::handle<raster::image> img = raster::image::make(1920, 1080);
    raster::surface_canvas canvas(img);
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
    for (auto _ : state) {
        g->begin_paint();
        g->clip_bounds = recti(0, 0, 1920, 1080);
        {
            gool::graphics_state_restorer clip(g.get(), dirty);
            doc.root->draw(doc.v, g.get(), {0, 0});
        }
        g->end_paint();
        canvas.flush();
    }
    state.SetLabel("ms per frame in the time column");
    if (shadows && doc.v.shadow_bitmaps) {
        const html::shadow_cache& c = *doc.v.shadow_bitmaps;
        state.counters["cache_hits_per_frame"] = double(c.hits) / double(state.iterations());
        state.counters["bitmaps_rendered"] = double(c.misses);
    }
}

void BM_paint_full_frame(benchmark::State& state) { paint(state, recti(0, 0, 1920, 1080)); }
void BM_paint_dirty_200x50(benchmark::State& state) { paint(state, recti(700, 500, 900, 550)); }
void BM_paint_full_frame_with_shadows(benchmark::State& state) { paint(state, recti(0, 0, 1920, 1080), true); }
BENCHMARK(BM_paint_full_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_dirty_200x50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_full_frame_with_shadows)->Unit(benchmark::kMillisecond);
void BM_paint_backgrounds_full_frame(benchmark::State& state) { paint(state, recti(0, 0, 1920, 1080), false, true); }
BENCHMARK(BM_paint_backgrounds_full_frame)->Unit(benchmark::kMillisecond);

// The root (a stacking root: it has no parent) lists 1,000 absolute
// children placed by their offsets in a grid, z-indexes 0 to 6; a point is
// hit through the stack, highest z-index first.
void BM_hit_test_stacking_root_1000(benchmark::State& state) {
    document_fixture doc;
    for (int i = 0; i < 1000; ++i) {
        html::element* c = doc.root->child(i);
        tool::handle<html::style> s = html::style::create();
        *s = *c->style;
        s->position = html::style::POSITION_ABSOLUTE;
        s->z_index = i % 7;
        s->left = px(c->layout->x), s->top = px(c->layout->y);
        s->width = px(38), s->height = px(33);
        c->style = s;
        c->check_positioned_containment(doc.v);
    }
    doc.root->layout->zctx.replace(doc.v, doc.root.get());
    int k = 0;
    for (auto _ : state) {
        const int i = (k++ * 389) % 1000;
        benchmark::DoNotOptimize(doc.root->find_element(doc.v, {10 + (i % 40) * 48, 10 + (i / 40) * 43},
                                                        html::FIND_PLAIN, true));
    }
    state.SetLabel("µs per hit test in the time column");
}
BENCHMARK(BM_hit_test_stacking_root_1000)->Unit(benchmark::kMicrosecond);

// Transition effects over the whole frame: taking the pictures before and
// after (two full paints into image buffers), and one frame of a slide.
struct picture_effect : html::effect_animator {
    using effect_animator::capture;
    bool prepare_final(html::view&, html::element*) override { return true; } // the same state again
};

void BM_effect_take_two_pictures_1920x1080(benchmark::State& state) {
    document_fixture doc;
    for (auto _ : state) {
        tool::handle<picture_effect> fx = new picture_effect();
        fx->capture(doc.v, doc.root.get(), true);
        benchmark::DoNotOptimize(fx->final_picture.get());
    }
    state.SetLabel("ms per pair in the time column");
}
BENCHMARK(BM_effect_take_two_pictures_1920x1080)->Unit(benchmark::kMillisecond);

// A slide-top effect halfway through, over pictures of the whole frame.
tool::handle<picture_effect> slide_effect(document_fixture& doc) {
    tool::handle<picture_effect> fx = new picture_effect();
    fx->capture(doc.v, doc.root.get(), false);
    fx->effect = new html::animated_effect();
    fx->effect->type = 3; // slide-top
    fx->ease = html::ease::function(html::ease::linear);
    fx->initial_style = fx->final_style = doc.root->style;
    fx->first_tick = 0;
    fx->current_tick = 500;
    fx->last_tick = 1000;
    return fx;
}

struct frame_target {
    tool::handle<raster::image> img = raster::image::make(1920, 1080);
    raster::surface_canvas canvas{img};
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
    bool paint(document_fixture& doc, picture_effect& fx) {
        g->begin_paint();
        g->clip_bounds = recti(0, 0, 1920, 1080);
        bool painted = fx.draw_content(doc.v, g.get(), doc.root.get(), {0, 0});
        g->end_paint();
        canvas.flush();
        return painted;
    }
};

// The frames after the first: the pictures are pixels by then.
void BM_effect_slide_frame_1920x1080(benchmark::State& state) {
    document_fixture doc;
    tool::handle<picture_effect> fx = slide_effect(doc);
    frame_target t;
    bool painted = t.paint(doc, *fx);
    for (auto _ : state) painted = t.paint(doc, *fx);
    state.counters["painted"] = painted ? 1 : 0;
    state.SetLabel("ms per frame in the time column");
}
BENCHMARK(BM_effect_slide_frame_1920x1080)->Unit(benchmark::kMillisecond);

// The first frame turns the two recorded pictures into pixels.
void BM_effect_slide_first_frame_1920x1080(benchmark::State& state) {
    document_fixture doc;
    frame_target t;
    for (auto _ : state) {
        state.PauseTiming();
        tool::handle<picture_effect> fx = slide_effect(doc);
        state.ResumeTiming();
        benchmark::DoNotOptimize(t.paint(doc, *fx));
    }
    state.SetLabel("ms per first frame in the time column");
}
BENCHMARK(BM_effect_slide_first_frame_1920x1080)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
