/*
 * Drives text layout objects through their public calls: width, line metrics, drawing, alignment
 * and font. Most tests get theirs from hosted(), where a view and a document stand behind the
 * text; the first one has no view, so its measures stay zero and drawing ends early. Effects that
 * the object does not report are read from its block's data, such as the colour that drawing
 * leaves there.
 */
#include "gool/text_layout.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/layout/text/line_fixture.h"
#include "html/layout/text/text_block.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/graphics.h"

using namespace line_test;

namespace {

struct text_layout_object : testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    line_view view;
    tool::handle<html::document> doc = new html::document(tool::string("file:///t.htm"));
    void SetUp() override {
        doc->pview(&view);
        view.root_doc = doc;
    }
    // Cuts the links in both directions before the members go: doc is declared after view, so it
    // is destroyed first.
    void TearDown() override {
        view.root_doc = nullptr;
        doc->pview(nullptr);
    }
    // A text hosted by the document, styled by hand.
    tool::handle<gool::text_layout> hosted(const char16_t* text) {
        tool::handle<gool::text_layout> t = view.create_text_layout(text);
        t->set_style(styled(3).get());
        return t;
    }
    gool::color_v override_of(gool::text_layout& t) {
        return html::text_block::data_of(*t.block)->color_override;
    }
};

TEST_F(text_layout_object, without_a_view_it_measures_nothing_and_draws_nothing) {
    tool::handle<gool::text_layout> t = app->create_text_layout(u"hello");
    EXPECT_EQ(u16(t->get_text().chars()), u"hello");
    EXPECT_EQ(t->get_lines_count(), 0);
    EXPECT_EQ(t->width_max(), 0.f);
    t->draw(nullptr, {0, 0}, 0xFF0000FF);
    EXPECT_TRUE(override_of(*t).is_undefined()); // drawing stopped before the colour
    t->set_alignment(gool::TEXT_ALIGN_END, gool::TEXT_ALIGN_CENTER);
    EXPECT_TRUE(t->get_style().is_empty());
}

TEST_F(text_layout_object, lines_out_of_range_read_all_zero) {
    tool::handle<gool::text_layout> t = hosted(u"aaaa bbbb");
    t->set_width(50);
    ASSERT_EQ(t->get_lines_count(), 2);
    EXPECT_EQ(t->get_line(1).y, 16.f);
    EXPECT_EQ(t->get_line(1).start, 5);
    EXPECT_EQ(t->ascent(), 12.f);
    EXPECT_EQ(t->width_max(), 90.f);
    // The two indexes just outside the valid range of 0 to 1.
    for (int n : {-1, 2}) {
        gool::text_line_metrics m = t->get_line(n);
        EXPECT_EQ(m.y + m.baseline + m.height + float(m.length + m.start), 0.f) << n;
    }
}

TEST_F(text_layout_object, drawing_stores_the_colour_as_a_literal_and_0_keeps_the_old) {
    tool::handle<gool::text_layout> t = hosted(u"ab");
    tool::handle<raster::image> img = raster::image::make(40, 20);
    raster::surface_canvas canvas(img);
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, true);
    t->draw(g.get(), {0, 0}, 0xFF0000FF); // opaque blue
    // The argument holds blue in its lowest byte, the stored word in bits 16 to 23, and full
    // opacity is stored as a top byte of 0.
    EXPECT_EQ(override_of(*t).word, 0x00FF0000);
    t->draw(g.get(), {0, 0}, 0);
    EXPECT_EQ(override_of(*t).word, 0x00FF0000);
    EXPECT_EQ(g->n_states(), 0); // the state pushed for the text is gone
}

TEST_F(text_layout_object, alignment_and_font_go_into_the_inline_style) {
    tool::handle<gool::text_layout> t = hosted(u"ab");
    t->set_alignment(gool::TEXT_ALIGN_END, gool::TEXT_ALIGN_CENTER);
    std::u16string st = u16(t->get_style().chars());
    EXPECT_NE(st.find(u"text-align: end;"), std::u16string::npos) << tool::utf8(st.c_str()).c_str();
    EXPECT_NE(st.find(u"vertical-align: middle;"), std::u16string::npos);
    // The text keeps using this same style object, so the later changes through s show in its
    // getters without another set_style().
    tool::handle<html::style> hs = html::style::create();
    html::style& s = *hs;
    s.text_align = 6;
    s.vertical_align = html::VALIGN_MIDDLE;
    t->set_style(hs.get());
    EXPECT_EQ(t->get_text_alignment(), gool::TEXT_ALIGN_END);
    EXPECT_EQ(t->get_lines_alignment(), gool::TEXT_ALIGN_CENTER);
    s.text_align = 4;
    EXPECT_EQ(t->get_text_alignment(), gool::TEXT_ALIGN_START); // justified
    s.text_align = 5, s.direction = 1;
    EXPECT_EQ(t->get_text_alignment(), gool::TEXT_ALIGN_END); // start, right to left
    t->set_font(u"");
    EXPECT_TRUE(t->get_font().is_empty());
}

} // namespace
