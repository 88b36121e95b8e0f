// Once the application installed the text services, a view of the engine's
// own (no platform view) shapes text with its styles' fonts and draws glyph
// runs with their text shadows.
#include <gtest/gtest.h>
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text/text_flow.h"
#include "html/view/headless_window.h"
#include "osx/graphics.h"
#include "pixel_columns.h"
#include "platform/cairo/image.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"
#include "xgl/application.h"

namespace text_services_test {

namespace {

// Fixture that goes from the headless desktop to an application, a view and a hand-made paragraph
// with its style, so a test can shape text without markup or a loaded document. SetUp fills the
// handles anew for each test.
struct text_services : testing::Test {
    static constexpr int w = 200, h = 60;
    void SetUp() override {
        desktop::use(new desktop::headless());
        app = new xgl::application();
        view = new html_test::headless_window();
        view->pixels_per_inch(gool::sizei(96, 96));
        style = html::style::create();
        style->display = 3;
        style->font_family = tool::ustring(u"DejaVu Sans");
        // Sizes count in thousandths of the unit: 24000 is 24 pt, which at the view's 96 pixels
        // per inch makes 24 × 96 / 72 = 32 pixels, the font size the test expects.
        style->font_size = html::size_v(24000, html::size_v::PT);
        para = new html::element(html::tag::P);
        para->style = style;
        para->append(new html::text(tool::wchars(u"IIII")), nullptr);
    }

    tool::handle<xgl::application> app;
    tool::handle<html_test::headless_window> view;
    tool::handle<html::style> style;
    tool::handle<html::element> para;
};

TEST_F(text_services, a_plain_view_shapes_and_draws_text) {
    html::tflow::text_flow flow;
    ASSERT_TRUE(flow.setup(*view, *para, para->children.items()));
    ASSERT_EQ(flow.glyphs.size(), 4);
    gool::font* f = view->get_font(style.get());
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->size, 32.0f);

    tool::handle<html::shadow_def> shadow(new html::shadow_def());
    // 100000 is 100 px by the same scale. Text drawn at x 10 has its shadow begin at 110, so the
    // two fall on either side of column 100, where the final check splits the image.
    shadow->x = html::size_v(100000, html::size_v::PX);
    shadow->color = gool::color_v::literal(255, 0, 0);
    style->text_shadow = shadow;

    flow.reset_glyph_runs();
    // One run over glyphs 0 to 4, the count checked after setup, is set by hand, and the drawing
    // below reads it as glyph_runs[0].
    flow.set_glyph_run(0, 6, 0, 4, para->children[0].get(), style.get(), f, 0, false, 0, 0);
    // The platform surface and the raster one (a window's back buffer) alike.
    for (bool platform : {true, false}) {
        tool::handle<raster::image> out = raster::image::make(w, h);
        raster::surface_canvas canvas(out);
        tool::handle<xgl::graphics> g = platform ? new osx::graphics(&canvas, true)
                                                 : new xgl::graphics(&canvas, true, 0);
        view->draw_glyph_run(g, flow, flow.glyph_runs[0], gool::pointf(10, 40), 0xFF0000FF, style.get());
        canvas.flush();
        SCOPED_TRACE(platform ? "platform surface" : "raster surface");
        test::expect_split_at(*out, w, h, 0x0000FF, 0xFF0000, 100);
    }
}

} // namespace

} // namespace text_services_test
