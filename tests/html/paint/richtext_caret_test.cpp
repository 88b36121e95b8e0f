// The rich text editor on a page shaped with real fonts: caret steps across
// paragraphs and the caret marks drawn at the edges of blocks.
#include <string>
#include "gool/path.h"
#include "html/behaviors/richtext.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/text.h"
#include "page_fixture.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/graphics.h"

namespace richtext_caret_test {

namespace {

using html::bookmark;
using html::element;
using html::behavior::richtext_ctl;

struct richtext_caret : paint_test::page {
    element* e = nullptr;
    richtext_ctl* ed = nullptr;

    void open(const std::string& content) {
        load("<style>#e { font: 16px 'DejaVu Sans' } p { margin: 0 }</style><div id=e>" + content + "</div>", 300,
             200);
        w->commit_update(false);
        e = by_id(u"e");
        ed = new richtext_ctl();
        ASSERT_TRUE(e->attach_behavior(*w, ed));
        w->commit_update(false);
    }
    html::node* text_of(const char16_t* id) { return by_id(id)->children[0].get(); }
    std::string where(const bookmark& b) {
        if (!b.valid() || !b.node->is_text()) return "none";
        return tool::string(b.node->parent_element()->atts.get(html::ATTR_ID)).c_str() + std::string(":") +
               std::to_string(b.caret_index());
    }
    // The pixels a block-start mark covers at the caret bar's top.
    int mark_pixels() {
        tool::handle<raster::image> img = raster::image::make(100, 100);
        raster::surface_canvas c(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&c, true);
        g->begin_paint();
        g->clip_bounds = gool::recti(0, 0, 100, 100);
        html::caret_metrics m;
        m.reserved = 1;
        m.x1 = m.x2 = 40;
        m.glyph_top = m.line_top = 30;
        m.glyph_bottom = m.line_bottom = 50;
        ed->draw_caret(*w, g.get(), m);
        g->end_paint();
        c.flush();
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (img->pixel(x, y) >> 24) ++n; // the image starts transparent
        return n;
    }
};

TEST_F(richtext_caret, forward_from_the_end_of_a_paragraph_is_one_step_into_the_next) {
    open("<p id=p1>ab</p><p id=p2>cd</p>");
    bookmark b(text_of(u"p1"), 1, true);
    ASSERT_TRUE(ed->advance_forward(*w, b));
    EXPECT_EQ(where(b), "p2:0");
    ASSERT_TRUE(ed->advance_backward(*w, b));
    EXPECT_EQ(where(b), "p1:2");
    // Inside a paragraph each character is a step; nothing lies past the last one.
    b = bookmark(text_of(u"p2"), 0, false);
    ASSERT_TRUE(ed->advance_forward(*w, b));
    EXPECT_EQ(where(b), "p2:1");
    b = bookmark(text_of(u"p2"), 1, true);
    EXPECT_FALSE(ed->advance_forward(*w, b));
}

TEST_F(richtext_caret, block_marks_are_drawn_at_the_screen_scale) {
    open("<p id=p1>ab</p>");
    const html::behavior::caret_mark m = ed->block_start(*w);
    EXPECT_EQ(m.hot_spot.x, 1);
    EXPECT_EQ(m.hot_spot.y, 5);
    ASSERT_TRUE(m.shape);
    const gool::rectf r = m.shape->bounds();
    EXPECT_EQ(r.s.x, 0);
    EXPECT_EQ(r.s.y, 0);
    EXPECT_EQ(r.e.x, 9);
    EXPECT_EQ(r.e.y, 11);
    EXPECT_EQ(ed->block_start(*w).shape.get(), m.shape.get()); // parsed once

    w->set_focus(e, 0, false);
    ASSERT_EQ(ed->caret_state(), 2);
    // A bar 1 by 11 and an arm 8 by 1; four times the pixels at twice the resolution.
    EXPECT_EQ(mark_pixels(), 19);
    w->pixels_per_inch({192, 192});
    EXPECT_EQ(mark_pixels(), 76);
    // The blink's off phase shows no mark.
    EXPECT_TRUE(ed->on_timer(*w, e, 0, 1));
    EXPECT_EQ(mark_pixels(), 0);
}

} // namespace

} // namespace richtext_caret_test
