// Text painting over the line tests' fixed font (10 px a glyph, ascent 12,
// descent 4, size 16): glyph runs are recorded where the view's glyph-run
// drawing is asked for them, every fill on the recording surface.
#include "html/css/keyword_tables.h"
#include "html/layout/text/line_fixture.h"
#include "html/dom/caret_metrics.h"
#include "html/layout/text/selection_ctx.h"
#include "html/layout/text/text_block.h"
#include "html/paint/element_painter.h"
#include "html/paint/list_markers.h"
#include "html/paint/text_paint.h"
#include "paint_fixture.h"

namespace text_paint_test {

using namespace line_test;
using paint_test::recorder;
using html::text_block;
using html::tflow::sel_context;
using strings = std::vector<std::string>;

namespace {

const gool::color_v red = gool::color_v::literal(255, 0, 0), green = gool::color_v::literal(0, 255, 0),
                    blue = gool::color_v::literal(0, 0, 255);

// Records "glyphs <first>+<count> @x,y <colour>" for each run drawn.
class paint_view : public line_view {
public:
    void draw_glyph_run(gool::graphics* g, const text_flow& flow, const glyph_run& run,
                        gool::geom::point_t<float> pen, gool::argb color, const html::style*) override {
        if (flow.glyphs[int(run.glyph_start)] == 0x2026) { // the right-to-left ellipsis
            if (auto* r = dynamic_cast<recorder*>(g))
                r->calls.push_back("ellipsis @" + std::to_string(int(pen.x)) + "," + std::to_string(int(pen.y)));
            return;
        }
        std::string s = "glyphs " + std::to_string(run.glyph_start) + "+" + std::to_string(run.glyph_count) + " @" +
                        std::to_string(int(pen.x)) + "," + std::to_string(int(pen.y)) + " " + recorder::hex(color);
        if (auto* r = dynamic_cast<recorder*>(g)) r->calls.push_back(s);
    }
    gool::sizei pixels_per_inch() const override { return ppi; }
    gool::sizei ppi{96, 96};
};

struct text_painting : testing::Test {
    // Blocks paint their stacking context's passes through element painting.
    text_painting() { html::init_painting(); }
    tool::handle<xgl::application> app = xgl::app_factory();
    paint_view view;
    eh block;
    eh root; // when set, made blocks join it
    tool::handle<recorder> held{new recorder()}; // counted: image tiling holds the surface
    recorder& g = *held;

    text_block::layout_data& flow() { return *text_block::data_of(*block); }
    // A paragraph of the content laid out as a text block at the width.
    eh make(std::initializer_list<nh> kids, int width = 400, const std::function<void(html::style&)>& more = {}) {
        block = with_style(html_test::styled_el(html::tag::P, kids), styled(3, [&](html::style& s) {
                               s.color = gool::color_v::literal(0, 0, 0);
                               if (more) more(s);
                           }));
        if (root) root->append(block, nullptr); // positions need a connected block
        text_block::setup_on(view, *block, block->children.items());
        block->set_width(view, width);
        block->set_height(view, block->layout->min_content_height);
        return block;
    }
    strings paint(sel_context* sel = nullptr, gool::geom::point_t<int> at = {0, 0}) {
        g.calls.clear();
        html::draw_glyph_runs(view, block.get(), flow(), &g, at, sel);
        return g.calls;
    }
};

TEST_F(text_painting, runs_land_where_layout_put_them_less_the_content_shift) {
    make({txt(u"aaaa bbbb")}, 60); // two lines of 16 px, baseline 12
    g.calls.clear();
    block->draw_content(view, &g, {100, 50}, true);
    EXPECT_EQ(g.calls, (strings{"glyphs 0+4 @100,62 ff000000", "glyphs 5+4 @100,78 ff000000"}));
    flow().content_dy = -20; // vertical-align moved the content down
    g.calls.clear();
    block->draw_content(view, &g, {100, 50}, true);
    EXPECT_EQ(g.calls, (strings{"glyphs 0+4 @100,82 ff000000", "glyphs 5+4 @100,98 ff000000"}));
}

TEST_F(text_painting, a_scrolling_block_clips_and_scrolls_and_an_empty_clip_paints_nothing) {
    make({txt(u"aaaa bbbb")}, 60, [](html::style& s) { s.overflow_y = html::OVERFLOW_HIDDEN; });
    g.calls.clear();
    block->draw_content(view, &g, {100, 50}, true);
    EXPECT_EQ(g.calls, (strings{"glyphs 0+4 @100,62 ff000000", "glyphs 5+4 @100,78 ff000000"}));
    EXPECT_EQ(g.clip_bounds, gool::recti(0, 0, 1000, 1000)); // the clip scope ended
    // Scrolled by hand: the two lines fit the box, so a request would not move it.
    block->layout->scroll.pos = block->layout->scroll.target = gool::geom::point_t<int>(0, 16);
    g.calls.clear();
    block->draw_content(view, &g, {100, 50}, true);
    EXPECT_EQ(g.calls, (strings{"glyphs 0+4 @100,46 ff000000", "glyphs 5+4 @100,62 ff000000"}));
    block->set_height(view, 0);
    block->layout->width = 0;
    g.calls.clear();
    block->draw_content(view, &g, {100, 50}, true);
    EXPECT_TRUE(g.calls.empty());
}

// A long text paints only the lines that meet the clip widened by 128 px
// (what a glyph may draw beyond its line), wherever the clip lies: a caret's
// blink costs the lines in sight.
TEST_F(text_painting, a_long_text_paints_the_lines_that_meet_the_clip) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += u"ab\n";
    make({txt(text.c_str())}, 400, [](html::style& s) { s.white_space = 2; });
    ASSERT_GE(flow().lines.size(), 200);
    auto in_clip = [&](int top, int bottom) {
        g.clip_bounds = gool::recti(0, top, 400, bottom);
        return paint();
    };
    const strings all = in_clip(0, 100000);
    ASSERT_EQ(all.size(), 200u);
    auto meeting = [&](int top, int bottom) { // a line is 16 px, its baseline 12 px down
        strings out;
        for (const std::string& call : all) {
            const int pen_y = std::stoi(call.substr(call.find(',') + 1));
            if (pen_y - 12 + 16 >= top - 128 && pen_y - 12 <= bottom + 128) out.push_back(call);
        }
        return out;
    };
    const std::pair<int, int> clips[] = {{2400, 2448}, {320, 352}, {2400, 2448}, {2404, 2410}, {0, 16},
                                         {3184, 3200}, {9000, 9100}, {1000, 1600}, {0, 16}};
    for (auto [top, bottom] : clips) {
        const strings painted = in_clip(top, bottom);
        EXPECT_EQ(painted, meeting(top, bottom)) << top << ".." << bottom;
        EXPECT_LT(painted.size(), 60u);
    }
}

TEST_F(text_painting, right_to_left_elements_paint_their_runs_last_to_first) {
    make({txt(u"aa "), span({txt(u"bb")}, [](html::style& s) { s.color = red; })}, 400,
         [](html::style& s) { s.direction = 1; });
    strings calls = paint();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].substr(0, 10), "glyphs 3+2");
    EXPECT_EQ(calls[1].substr(0, 10), "glyphs 0+3");
}

TEST_F(text_painting, the_colour_override_paints_the_elements_own_runs_and_spans_keep_their_colour) {
    make({txt(u"aa "), span({txt(u"bb")}, [](html::style& s) { s.color = red; }), txt(u" cc")});
    flow().color_override = blue;
    EXPECT_EQ(paint(), (strings{"glyphs 0+3 @0,12 ff0000ff", "glyphs 3+2 @30,12 ffff0000",
                                "glyphs 5+3 @50,12 ff0000ff"}));
}

TEST_F(text_painting, span_backgrounds_lie_behind_each_run_and_the_innermost_wins) {
    eh inner = span({txt(u"cc")}, [](html::style& s) { s.background_color = green; });
    make({txt(u"aa"), span({txt(u"bb"), inner}, [](html::style& s) { s.background_color = red; })});
    EXPECT_EQ(paint(), (strings{"glyphs 0+2 @0,12 ff000000", "fill ffff0000 20,0-40,16", "glyphs 2+2 @20,12 ff000000",
                                "fill ff00ff00 40,0-60,16", "glyphs 4+2 @40,12 ff000000"}));
}

TEST_F(text_painting, a_glyph_id_0_is_painted_placeholders_are_told_by_the_inline_block_test) {
    make({txt(u"ab")});
    flow().glyphs[0] = 0; // a character no font has
    EXPECT_EQ(paint(), (strings{"glyphs 0+2 @0,12 ff000000"}));
}

TEST_F(text_painting, a_selection_in_mid_run_paints_three_pieces) {
    make({txt(u"abcdef")});
    sel_context sel;
    sel.selection_back = 0xFF3366FF;
    sel.selection_text = 0xFFFFFFFF;
    sel.start = 2, sel.end = 4;
    EXPECT_EQ(paint(&sel), (strings{"glyphs 0+2 @0,12 ff000000", "fill ff3366ff 20,0-40,16",
                                    "glyphs 2+2 @20,12 ffffffff", "glyphs 4+2 @40,12 ff000000"}));
    sel.selection_text = 0x00FFFFFF; // alpha 0 keeps the run's colour
    EXPECT_EQ(paint(&sel)[2], "glyphs 2+2 @20,12 ff000000");

    view.paint_mode = 1; // the image of the selection for a drag
    EXPECT_EQ(paint(&sel), (strings{"fill ff3366ff 20,0-40,16", "glyphs 2+2 @20,12 ff000000"}));
    view.paint_mode = 255;
}

TEST_F(text_painting, a_composition_is_drawn_whole_and_underlined_by_one_pixel) {
    make({txt(u"abcdef")});
    sel_context sel;
    sel.selection_back = 0xFF3366FF;
    sel.ime_start = 1, sel.ime_end = 3;
    view.paint_mode = 1; // a composition is painted in any mode
    EXPECT_EQ(paint(&sel), (strings{"glyphs 0+1 @0,12 ff000000", "glyphs 1+2 @10,12 ff000000",
                                    "fill ff3366ff 10,15-29,16", "glyphs 3+3 @30,12 ff000000"}));
    view.paint_mode = 255;
}

TEST_F(text_painting, decorations_sit_on_the_baseline_by_their_thickness) {
    static const struct {
        int line, style;
        html::size_v thickness;
        strings calls;
    } cases[] = {
        // 16 px text, automatic thickness: ceil(16 / 15) = 2; baseline 20.
        {1, 0, {}, {"fill ff000000 0,22-20,24"}},
        {1, 1, {}, {"fill ff000000 0,22-20,24"}}, // double: one solid line
        {1, 0, paint_test::px(3), {"fill ff000000 0,23-20,26"}},
        {4, 0, {}, {"fill ff000000 0,16-20,18"}},  // line-through: ascent / 3 above
        {2, 0, {}, {"fill ff000000 0,8-20,10"}},   // overline: at the ascent
        {1, 2, {}, {"line-h ff000000 0,22-20,24 2/4"}},
        {1, 3, {}, {"line-h ff000000 0,22-20,24 4/8"}},
    };
    for (const auto& c : cases) {
        make({txt(u"ab")}, 400, [&](html::style& s) {
            s.text_decoration_line = tool::t_value<int>(c.line);
            s.text_decoration_style = tool::t_value<int>(c.style);
            s.text_decoration_thickness = c.thickness;
        });
        strings calls = paint(nullptr, {0, 8});
        calls.erase(calls.begin()); // the glyphs
        EXPECT_EQ(calls, c.calls) << c.line << " " << c.style;
    }
    make({txt(u"ab")}, 400, [&](html::style& s) {
        s.text_decoration_line = tool::t_value<int>(1);
        s.text_decoration_color = gool::color_v::literal(255, 0, 0, 0);
    });
    EXPECT_EQ(paint().size(), 1u); // a transparent line draws nothing
}

TEST_F(text_painting, a_spans_underline_and_its_paragraphs_overline_both_draw) {
    make({txt(u"a"), span({txt(u"bc")}, [](html::style& s) {
              s.text_decoration_line = tool::t_value<int>(1);
              s.text_decoration_color = red;
          })},
         400, [](html::style& s) { s.text_decoration_line = tool::t_value<int>(2); });
    EXPECT_EQ(paint(nullptr, {0, 8}),
              (strings{"glyphs 0+1 @0,20 ff000000", "fill ff000000 0,8-10,10", "glyphs 1+2 @10,20 ff000000",
                       "fill ffff0000 10,22-30,24", "fill ff000000 10,8-30,10"}));
}

TEST_F(text_painting, wavy_lines_tile_the_wave_for_the_resolution_tinted_once_per_colour) {
    make({txt(u"abcdef")}, 400, [](html::style& s) {
        s.text_decoration_line = tool::t_value<int>(1);
        s.text_decoration_style = tool::t_value<int>(4);
        s.text_decoration_color = red;
    });
    static const struct {
        int ppi;
        gool::sizei wave;
    } cases[] = {{96, {16, 3}}, {192, {30, 6}}, {288, {30, 6}}};
    for (const auto& c : cases) {
        view.ppi = {c.ppi, c.ppi};
        paint();
        ASSERT_TRUE(app->tinted_wave) << c.ppi;
        EXPECT_EQ(app->tinted_wave->dim(), c.wave) << c.ppi;
    }
    gool::image* tinted = app->tinted_wave.get();
    paint();
    EXPECT_EQ(app->tinted_wave.get(), tinted); // the same colour: no new tint
}

// ---- ellipsis

struct text_ellipsis : text_painting {
    void SetUp() override { view.font.size = 20; } // E = 20 × 0.85 = 17
    // One unbreakable line in a box `width` wide that clips and asks for `mode`.
    void one_line(const char16_t* text, int width, int mode, bool rtl = false) {
        make({txt(text)}, width, [&](html::style& s) {
            s.white_space = 1;
            s.overflow_x = html::OVERFLOW_HIDDEN;
            s.text_overflow = mode;
            if (rtl) s.direction = 1;
        });
        block->set_width(view, width);
    }
    // The columns holding painted pixels on a raster surface (the glyphs
    // draw nothing there: only the dots do).
    std::pair<int, int> dot_columns() {
        paint_test::raster_surface r(200, 40);
        html::draw_glyph_runs(view, block.get(), flow(), r.g.get(), {0, 0}, nullptr);
        int lo = 1000, hi = -1;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 40; ++y)
                if (r.at(x, y) >> 24) lo = std::min(lo, x), hi = std::max(hi, x);
        return {lo, hi};
    }
};

TEST_F(text_ellipsis, text_that_fits_is_painted_whole_without_dots) {
    one_line(u"aaaa", 100, 1);
    EXPECT_EQ(paint(), (strings{"glyphs 0+4 @0,12 ff000000"}));
}

TEST_F(text_ellipsis, the_cut_run_keeps_what_fits_before_the_allowance_and_the_dots_follow) {
    // 150 px of text in 100: the limit is 83, 8 glyphs (80 px) stay; the
    // dots are 17 × 3/4 = 12.75 px wide, 2 px after the kept text.
    one_line(u"aaaaaaaaaaaaaaa", 100, 1);
    EXPECT_EQ(paint(), (strings{"glyphs 0+8 @0,12 ff000000", "fill-path ff000000"}));
    std::pair<int, int> dots = dot_columns();
    EXPECT_EQ(dots.first, 82);
    EXPECT_EQ(dots.second, 94);
}

TEST_F(text_ellipsis, a_first_run_wider_than_the_limit_keeps_its_first_glyph) {
    one_line(u"aaa", 10, 1);
    EXPECT_EQ(paint(), (strings{"glyphs 0+1 @0,12 ff000000", "fill-path ff000000"}));
}

TEST_F(text_ellipsis, path_ellipsis_keeps_the_last_segment_at_the_right_edge) {
    view.font.size = 16; // E = 13.6
    // "/ghi" (40 px) ends at the right edge; "abc/def" is cut to 40 - 13.6.
    one_line(u"abc/def/ghi", 80, 2);
    EXPECT_EQ(paint(), (strings{"glyphs 0+2 @0,12 ff000000", "fill-path ff000000", "glyphs 7+4 @40,12 ff000000"}));
    one_line(u"abcdefghijk", 80, 2); // no separator: the plain ellipsis
    EXPECT_EQ(paint(), (strings{"glyphs 0+6 @0,12 ff000000", "fill-path ff000000"}));
}

TEST_F(text_ellipsis, right_to_left_text_ends_in_the_ellipsis_character) {
    one_line(u"aaaaaaaaaaaaaaa", 100, 1, true);
    strings calls = paint();
    // Latin in a right-to-left paragraph (level 2): the kept 80 px end at
    // the right edge, the ellipsis stands E = 17 px to their left.
    EXPECT_EQ(calls, (strings{"glyphs 0+8 @20,12 ff000000", "ellipsis @3,12"}));
}

TEST_F(text_ellipsis, multi_line_text_paints_the_visible_lines_and_cuts_the_last) {
    view.font.size = 16; // E = 13.6
    make({txt(u"aaaa bbbb cccc dddd")}, 50, [](html::style& s) {
        s.overflow_y = html::OVERFLOW_HIDDEN;
        s.text_overflow = 1;
    });
    block->set_height(view, 40); // lines end at 16, 32, 48, 64: two are visible
    EXPECT_EQ(paint(), (strings{"glyphs 0+4 @0,12 ff000000", "glyphs 5+3 @0,28 ff000000", "fill-path ff000000"}));
}

// ---- the block with the view's selection, its caret and hit testing

// A behavior's selection that allows text selection and notes its caret.
struct test_selection : html::selection_ctx {
    bool allow_text_selection_on(html::element*) override { return true; }
    gool::argb selection_back_color(html::view&) override { return 0xFF3366FF; }
    gool::argb selection_text_color(html::view&) override { return 0xFFFFFFFF; }
    void draw_caret(html::view&, gool::graphics* g, const html::caret_metrics& m) override {
        if (auto* r = dynamic_cast<recorder*>(g)) r->calls.push_back("caret " + paint_test::str(m.caret_v_bar()));
    }
};

struct text_block_selection : text_painting {
    tool::handle<test_selection> sel{new test_selection()};
    nh t = txt(u"abcdef");
    void SetUp() override {
        root = html_test::styled_el(html::tag::BODY);
        make({t});
        view.current_selection = sel.get();
        view.focus_element = block.get(); // the view shows a selection while it has a focus
        sel->set_caret_to(view, html::bookmark(t.get(), 2, false), false);
        sel->set_caret_to(view, html::bookmark(t.get(), 4, false), true);
    }
    void TearDown() override { view.current_selection = nullptr; }
    strings draw() {
        g.calls.clear();
        block->draw_content(view, &g, {100, 50}, true);
        return g.calls;
    }
};

TEST_F(text_block_selection, a_range_paints_its_pieces_and_the_caret_at_its_moving_end) {
    EXPECT_EQ(draw(), (strings{"glyphs 0+2 @100,62 ff000000", "fill ff3366ff 120,50-140,66",
                               "glyphs 2+2 @120,62 ffffffff", "glyphs 4+2 @140,62 ff000000",
                               "caret 140,50-141,66"}));
}

TEST_F(text_block_selection, the_drop_target_wins_over_the_caret) {
    sel->target = html::bookmark(t.get(), 5, false);
    strings calls = draw();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "caret 150,50-151,66");
}

TEST_F(text_block_selection, element_and_cell_selections_paint_no_selection) {
    sel->set_caret_to(view, block->start_pos(), false);
    sel->set_caret_to(view, block->end_pos(), true);
    ASSERT_EQ(sel->get_selection_type(view), html::selection_ctx::SEL_ELEMENT);
    EXPECT_EQ(draw(), (strings{"glyphs 0+6 @100,62 ff000000"}));
}

TEST_F(text_block_selection, caret_metrics_outside_the_block_come_from_the_element) {
    html::caret_metrics m;
    ASSERT_TRUE(block->kind->get_caret_metrics(view, *block, root->start_pos(), m));
    EXPECT_EQ(m.line_bottom, 10);
    EXPECT_EQ(m.reserved, 1);
    EXPECT_EQ(m.el.get(), block.get());
    ASSERT_TRUE(block->kind->get_caret_metrics(view, *block, html::bookmark(t.get(), 1, false), m));
    EXPECT_EQ(m.reserved, 0);
    EXPECT_EQ(m.x1, 10.f);
}

TEST_F(text_block_selection, hit_tests_find_positions_in_content_coordinates) {
    html::bookmark b = block->kind->find_text_pos(view, *block, {31, 5}, html::FIND_PLAIN);
    EXPECT_EQ(b.node.get(), t.get());
    EXPECT_EQ(b.caret_index(), 3);
    // Beside the text the nearest position answers.
    EXPECT_EQ(block->kind->find_text_pos(view, *block, {-500, 5}, html::FIND_PLAIN).caret_index(), 0);
}

TEST_F(text_painting, an_empty_text_block_answers_its_nodes_start_everywhere) {
    nh empty = txt(u"");
    root = html_test::styled_el(html::tag::BODY);
    make({empty}, 100);
    html::bookmark b = block->kind->find_text_pos(view, *block, {50, 3}, html::FIND_PLAIN);
    EXPECT_EQ(b.node.get(), empty.get());
    EXPECT_EQ(b.caret_index(), 0);
}

} // namespace

namespace {

// A numbering marker is a text block of its own, drawn in the marker colour
// on the item's first baseline: outside it ends half its ascent (6) before
// the anchor edge.
TEST_F(text_painting, list_marker_numbers_sit_on_the_first_baseline) {
    static const struct {
        int position, direction;
        const char* drawn; // "1." is two 10 px glyphs
    } cases[] = {
        {0, 0, "glyphs 0+2 @74,62 ffff0000"},  // outside: 100 − 20 − 6
        {1, 0, "glyphs 0+2 @100,62 ffff0000"}, // inside: on the content edge
        {0, 1, "glyphs 0+2 @306,62 ffff0000"}, // right to left: 6 after the right edge
    };
    for (const auto& c : cases) {
        root = html_test::styled_el(html::tag::UL);
        make({txt(u"item")}, 200, [&](html::style& s) {
            s.display = 5;
            s.list_style_type = 4;
            s.list_style_position = c.position;
            s.direction = c.direction;
            s.list_marker_color = red;
        });
        g.calls.clear();
        block->draw_bullet(view, &g, {100, 50});
        EXPECT_EQ(g.calls, strings{c.drawn}) << c.position << " " << c.direction;
    }
    auto* m = dynamic_cast<html::list_marker*>(block->layout->marker.get());
    ASSERT_TRUE(m && m->block);
    EXPECT_TRUE(m->block->flags & html::element::MARKER_BLOCK);
    EXPECT_EQ(m->block->parent.ptr(), block.get()) << "detached: the item is its parent";
    EXPECT_EQ(block->children.size(), 1) << "but not its child";
    html::element* laid_out = m->block.get();
    block->draw_bullet(view, &g, {100, 50});
    EXPECT_EQ(m->block.get(), laid_out) << "laid out once per type and number";
}

} // namespace

} // namespace text_paint_test
