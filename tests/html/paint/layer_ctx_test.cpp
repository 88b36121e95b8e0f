// Cached content layers, painted through the view and read back as pixels.
#include <gtest/gtest.h>
#include "gool/image.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/layout/layout_data.h"
#include "html/view/scroll_ctx.h"
#include "html/view/scrollbar.h"
#include "osx/text_services.h"
#include "pixel_window.h"
#include "xgl/application.h"

namespace layer_ctx_test {

namespace {

using paint_test::opaque;
using tool::handle;

const uint32_t GREEN = opaque(0, 128, 0), BLUE = opaque(0, 0, 255),
               RED = opaque(255, 0, 0);

// Counts the content drawings it is asked for and leaves them to the element.
struct counting_ctl : html::ctl {
    int drawn = 0;
    bool draw_content(html::view&, html::element*, gool::graphics*, gool::geom::point_t<int>) override {
        ++drawn;
        return false;
    }
};

struct content_layers : ::testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    handle<paint_test::pixel_window> w = new paint_test::pixel_window();
    content_layers() {
        osx::install_text_services();
        w->on_size({200, 120});
    }
    ~content_layers() override { w->stop(); }
    // A page whose body holds the markup, with the styles given.
    void load(const std::string& styles, const std::string& body) {
        w->load_markup("<html><head><style>body { margin: 0 } #blue { background-color: rgb(0, 0, 255) } " +
                       styles + "</style></head><body>" + body + "</body></html>");
    }
    html::element* by_id(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    gool::image* layer_of(const char16_t* id) { return by_id(id)->layout->surface.image(); }
    // The page's own background, beside every box.
    static uint32_t page(raster::image* img) { return img->pixel(199, 119); }
};

TEST_F(content_layers, a_layer_holds_the_client_area_at_the_device_scale) {
    w->scale = 2;
    load("#l { layer: force; width: 100px; height: 50px } #c { height: 50px; background-color: rgb(0, 128, 0) }",
         "<div id=l><div id=c></div></div>");
    handle<raster::image> img = w->snapshot();
    ASSERT_TRUE(layer_of(u"l"));
    EXPECT_EQ(layer_of(u"l")->dim(), gool::sizei(200, 100));
    // Drawn back into the logical 100 × 50.
    EXPECT_EQ(img->pixel(2, 2), GREEN);
    EXPECT_EQ(img->pixel(97, 47), GREEN);
    EXPECT_EQ(img->pixel(102, 25), page(img));
    EXPECT_EQ(img->pixel(50, 52), page(img));
}

TEST_F(content_layers, a_repaint_reuses_the_layer_until_the_content_changes) {
    // The child's height comes from a rule its new id still meets: the
    // paint after the change shows the box the new style gives.
    load("#l { layer: force; width: 100px; height: 50px } #l div { height: 50px }"
         " #c { background-color: rgb(0, 128, 0) }",
         "<div id=l><div id=c></div></div>");
    handle<counting_ctl> counter = new counting_ctl();
    by_id(u"l")->behavior = counter.get();
    w->snapshot();
    gool::image* first = layer_of(u"l");
    ASSERT_TRUE(first);
    EXPECT_EQ(counter->drawn, 1);
    handle<raster::image> img = w->snapshot();
    EXPECT_EQ(counter->drawn, 1); // from the layer
    EXPECT_EQ(layer_of(u"l"), first);
    EXPECT_EQ(img->pixel(50, 25), GREEN);

    // A child's new colour drops the layer: the next paint shows it.
    by_id(u"c")->set_attr(html::ATTR_ID, tool::wchars(u"blue"), w.get());
    img = w->snapshot();
    EXPECT_EQ(counter->drawn, 2);
    EXPECT_EQ(img->pixel(50, 25), BLUE);
    by_id(u"l")->behavior = nullptr;
}

TEST_F(content_layers, a_scrolling_layer_holds_its_border_and_scrollbars_over_the_content) {
    load("#l { layer: force; overflow: scroll; width: 100px; height: 50px; border: 4px solid rgb(255, 0, 0) }"
         " #c { height: 200px; background-color: rgb(0, 128, 0) }",
         "<div id=l><div id=c></div></div>");
    handle<raster::image> img = w->snapshot();
    html::element* l = by_id(u"l");
    ASSERT_TRUE(layer_of(u"l"));
    ASSERT_TRUE(l->layout->scroll.has_scrollbar());
    // The layer takes the border box.
    EXPECT_EQ(layer_of(u"l")->dim(), gool::sizei(108, 58));
    EXPECT_EQ(img->pixel(1, 1), RED);
    EXPECT_EQ(img->pixel(1, 56), RED); // the border stays over the content going on below
    EXPECT_EQ(img->pixel(20, 20), GREEN);
    // The overlay bar lies inside the layer, over the content's right edge.
    html::scrollbar* bar = l->layout->scroll.get_vscrollbar();
    ASSERT_TRUE(bar);
    const gool::recti box = bar->get_box();
    EXPECT_TRUE(box.s.x >= 0 && box.s.y >= 0 && box.e.x <= 108 && box.e.y <= 58) << box.s.x << "," << box.s.y;
    EXPECT_GE(box.e.x, l->client_rect(*w).e.x);
    EXPECT_EQ(img->pixel(20, 60), page(img));
}

TEST_F(content_layers, rounded_corners_clip_the_content_of_a_layer_that_hides_its_overflow) {
    static const struct {
        const char* radius;
        bool clipped;
    } cases[] = {{"20px", true}, {"0", false}};
    for (const auto& c : cases) {
        load(std::string("#l { layer: force; overflow: hidden; width: 100px; height: 50px; border-radius: ") +
                 c.radius + " } #c { height: 50px; background-color: rgb(0, 128, 0) }",
             "<div id=l><div id=c></div></div>");
        handle<raster::image> img = w->snapshot();
        ASSERT_TRUE(layer_of(u"l")) << c.radius;
        EXPECT_EQ(img->pixel(1, 1), c.clipped ? page(img) : GREEN) << c.radius;
        EXPECT_EQ(img->pixel(50, 25), GREEN) << c.radius;
    }
}

TEST_F(content_layers, without_a_layer_image_the_content_is_drawn_directly) {
    // Wider than the largest bitmap: no layer can be made.
    load("#l { layer: force; width: 40000px; height: 50px } #c { height: 50px; background-color: rgb(0, 128, 0) }",
         "<div id=l><div id=c></div></div>");
    handle<raster::image> img = w->snapshot();
    EXPECT_FALSE(layer_of(u"l"));
    EXPECT_EQ(img->pixel(50, 25), GREEN);
}

} // namespace

} // namespace layer_ctx_test
