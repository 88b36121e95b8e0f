// The view's answers to its window: a resolution change reaches every
// document shown.
#include <gtest/gtest.h>
#include <string>
#include "../../gool/recording_surface.h"
#include "headless_window.h"
#include "html/dom/document.h"

namespace {

struct cache_counting_image : test::test_image {
    cache_counting_image() : test::test_image({2, 2}) {}
    void drop_cache() override { ++drops; }
    int drops = 0;
};

TEST(view_resolution, a_change_drops_the_image_caches_of_nested_documents) {
    tool::handle<html_test::headless_window> w = new html_test::headless_window();
    const std::string page = "<html><body><div id=f></div></body></html>";
    w->load_html(tool::bytes((const unsigned char*)page.data(), page.size()), "file:///p.htm");
    ASSERT_TRUE(w->doc());
    // A frame's document, and an image each document registered.
    tool::handle<html::document> inner = new html::document(tool::string("file:///inner.htm"));
    w->doc()->find_by_id(u"f", true, false)->append(inner.get(), w.get());
    tool::handle<cache_counting_image> outer_img = new cache_counting_image(), inner_img = new cache_counting_image();
    html::image_ref::create(w->doc()->images, "file:///a.png", outer_img.get());
    html::image_ref::create(inner->images, "file:///b.png", inner_img.get());

    w->on_resolution_changed({192, 192});
    EXPECT_EQ(w->pixels_per_inch(), gool::sizei(192, 192));
    EXPECT_EQ(outer_img->drops, 1);
    EXPECT_EQ(inner_img->drops, 1);
    w->stop();
}

} // namespace
