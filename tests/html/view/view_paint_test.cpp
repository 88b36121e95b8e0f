// The view's answers to its window: a resolution change reaches every
// document shown; a loaded page is styled and laid out by its load, and
// again by a first size that changes what its media conditions answer, so
// its first paint draws what is in the window and builds nothing again.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "../../gool/recording_surface.h"
#include "headless_window.h"
#include "html/dom/document.h"
#include "html/layout/layout_data.h"
#include "html/view/update_queue.h"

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

// Fifty paragraphs under the given sheet.
std::string long_page(const char* sheet) {
    std::string page = std::string("<html><head><style>") + sheet + "</style></head><body>";
    for (int i = 0; i < 50; ++i) page += "<p id=p" + std::to_string(i) + ">line <b>" + std::to_string(i) + "</b></p>";
    return page + "</body></html>";
}

// What a paint does before it draws (the queued update, the measure) keeps
// the styles and layouts of the elements, which are laid out.
void expect_paint_rebuilds_nothing(html_test::headless_window& w, std::initializer_list<html::element*> elements) {
    std::vector<std::pair<const html::style*, const void*>> before;
    for (html::element* e : elements) {
        EXPECT_GT(e->layout->width, 0);
        before.push_back({e->style.get(), e->layout.get()});
    }
    w.commit_update(false);
    w.doc()->measure(w, w.client_size);
    size_t i = 0;
    for (html::element* e : elements) {
        EXPECT_EQ(e->style.get(), before[i].first);
        EXPECT_EQ(e->layout.get(), before[i].second);
        ++i;
    }
}

// A page with its own sheet: the parse queues the document's model change,
// which the load applies before it measures. Were it left queued, the first
// paint would drop every style and layout of the page and build them again.
TEST(view_first_paint, keeps_the_styles_and_layout_of_the_load) {
    tool::handle<html_test::headless_window> w = new html_test::headless_window();
    w->on_size({400, 300});
    std::string page = long_page("p { color: #123; margin: 2px }");
    w->load_html(tool::bytes((const unsigned char*)page.data(), page.size()), "file:///first.htm");
    ASSERT_TRUE(w->doc());
    EXPECT_TRUE(w->get_update_queue()->is_empty());
    html::element* first = w->doc()->find_by_id(u"p0", true, false);
    html::element* last = w->doc()->find_by_id(u"p49", true, false);
    ASSERT_TRUE(first && last);
    expect_paint_rebuilds_nothing(*w, {first, last});
    w->stop();
}

// A page loaded before its window has a size: the first size changes what
// a media condition answers, so the resize restyles the page and lays it
// out, and leaves nothing queued for the first paint to build again.
TEST(view_first_paint, keeps_the_styles_and_layout_of_the_first_size) {
    tool::handle<html_test::headless_window> w = new html_test::headless_window();
    std::string page = long_page("p { color: #123 } @media width > 500px { p { color: #456 } }");
    w->load_html(tool::bytes((const unsigned char*)page.data(), page.size()), "file:///first.htm");
    ASSERT_TRUE(w->doc());
    html::element* first = w->doc()->find_by_id(u"p0", true, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_style(*w)->color.to_argb(), 0xFF112233u);
    w->on_size({800, 600});
    EXPECT_TRUE(w->get_update_queue()->is_empty());
    ASSERT_TRUE(first->style && first->layout);
    EXPECT_EQ(first->style->color.to_argb(), 0xFF445566u);
    expect_paint_rebuilds_nothing(*w, {first});
    w->stop();
}

} // namespace
