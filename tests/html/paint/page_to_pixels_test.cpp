// From a URL to pixels: a 320×200 headless window loads a page served over
// loopback HTTP whose style sheets come from "file:", "data:" and the same
// server (one of them imported, arriving after the page is parsed), with a
// PNG image from the same places, runs its idle passes until the page is complete and paints it into a bitmap. Then
// an attribute change and a width change reach the pixels through the view.
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include "../../tool/net/fake_pump.h"
#include "../../tool/net/servers.h"
#include "../../gool/solid_png.h"
#include "pixel_window.h"
#include "gool/bitmap.h"
#include "html/dom/document.h"
#include "html/view/airborn_ctx.h"
#include "html/view/request.h"
#include "html/view/update_queue.h"
#include "osx/text_services.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "tool/async/dispatch.h"
#include "tool/net/http_client.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace page_to_pixels_test {

using tool::handle;

namespace {

using paint_test::opaque;
using paint_test::pixel_window;

// Runs the thread's task queue (where the HTTP client reports) and the idle
// passes until the predicate holds; false after five seconds.
template <typename F> bool pump_until(pixel_window* w, F done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (tool::async::dispatch* d = tool::async::dispatch::local()) d->run_posted();
        if (!w->run_idle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Pixels of the rectangle darker than light grey.
int dark_pixels(raster::image* img, gool::recti r) {
    int n = 0;
    for (int y = r.s.y; y < r.e.y; ++y)
        for (int x = r.s.x; x < r.e.x; ++x)
            if ((img->pixel(x, y) & 0xFF) < 0x80) ++n;
    return n;
}

html::element* by_id(html::document* d, const char16_t* id) { return d->find_by_id(tool::wchars(id), true, false); }

const char sheet_a[] = "#a { background-color: rgb(200, 20, 20) }";

// The page's own styles: boxes one under the other, #d half the width.
const char page_styles[] =
    "body { margin: 0; } div { height: 20px; } #blue { background-color: rgb(0, 0, 255); }"
    " #d { width: 50%; background-color: black; } p { margin: 0; font-size: 16px; color: black; }";

std::string page_with(const std::string& head, const std::string& image) {
    return "<html><head>" + head + "<style>" + page_styles +
           "</style></head><body><div id=a></div><div id=e></div><div id=d></div><p id=t>Text pixels</p>"
           "<img id=i src='" + image + "'></body></html>";
}

// A 20 × 10 PNG of one colour.
const uint32_t image_colour = opaque(0, 160, 80);
std::string png_bytes() { return gool_test::solid_png(gool::sizei(20, 10), image_colour); }

std::string percent_encoded(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (isalnum(c)) out += char(c);
        else out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

struct page_to_pixels : ::testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    handle<pixel_window> w = new pixel_window();
    void SetUp() override {
        osx::install_text_services();
        w->on_size({320, 200});
    }
    void TearDown() override { w->stop(); }

    bool sent(int code) {
        for (auto& e : w->sent)
            if (e.code == code && e.target == w->doc()) return true;
        return false;
    }
    // Loads the URL, runs idle passes until the page is complete, paints it.
    handle<raster::image> load(const std::string& url) {
        w->sent.clear();
        w->load_url(tool::string(url.c_str()), false);
        if (!pump_until(w, [&] { return w->doc() && sent(0x98); })) {
            ADD_FAILURE() << url << " never completed";
            return nullptr;
        }
        EXPECT_EQ(tool::string(w->doc()->url), tool::string(url.c_str()));
        return w->snapshot();
    }
    // The sheet's box, #d at half the width, the page's background beside it.
    void expect_page(raster::image* img, const char* from) {
        ASSERT_TRUE(img) << from;
        uint32_t page = img->pixel(319, 199);
        EXPECT_EQ(img->pixel(10, 10), opaque(200, 20, 20)) << from;
        EXPECT_EQ(img->pixel(155, 50), opaque(0, 0, 0)) << from;
        EXPECT_EQ(img->pixel(165, 50), page) << from;
        html::element* t = by_id(w->doc(), u"t");
        ASSERT_TRUE(t) << from;
        EXPECT_GT(dark_pixels(img, gool::recti(t->view_pos(*w), t->dim())), 20) << from << ": no text";
        // The image, arrived through the view, in its box.
        html::element* i = by_id(w->doc(), u"i");
        ASSERT_TRUE(i) << from;
        EXPECT_EQ(i->dim(), gool::sizei(20, 10)) << from;
        gool::pointi at = i->view_pos(*w);
        EXPECT_EQ(img->pixel(at.x + 10, at.y + 5), image_colour) << from << ": no image";
        EXPECT_EQ(i->state & (html::element::STATE_BUSY | html::element::STATE_INCOMPLETE), 0u) << from;
    }
};

} // namespace

TEST_F(page_to_pixels, a_page_from_a_file_with_a_linked_sheet) {
    char dir[] = "/tmp/ostrel_page_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string sheet = std::string(dir) + "/sheet.css", page = std::string(dir) + "/page.htm",
                      pic = std::string(dir) + "/pic.png";
    std::ofstream(sheet) << sheet_a;
    std::ofstream(pic, std::ios::binary) << png_bytes();
    std::ofstream(page) << page_with("<link rel=stylesheet href=sheet.css>", "pic.png");
    handle<raster::image> img = load("file://" + page);
    expect_page(img, "file:");
    std::remove(sheet.c_str());
    std::remove(pic.c_str());
    std::remove(page.c_str());
    rmdir(dir);
}

TEST_F(page_to_pixels, a_data_page_with_a_data_sheet) {
    std::string link = "<link rel=stylesheet href='data:text/css," + percent_encoded(sheet_a) + "'>";
    handle<raster::image> img =
        load("data:text/html," + percent_encoded(page_with(link, "data:image/png," + percent_encoded(png_bytes()))));
    expect_page(img, "data:");
}

TEST_F(page_to_pixels, a_served_page_is_painted_and_kept_current) {
    tool::net::init();
    html::pump::use_internal_http_client = true;
    // The imported sheet arrives after the page is parsed: the page completes
    // only then.
    const std::string page =
        page_with("<link rel=stylesheet href='sheet.css'><style>@import url(late.css);</style>", "pic.png");
    net_test::http_server server([&](const std::string& rq, int) {
        auto css = [](const char* text) { return net_test::response("200 OK", text, "Content-Type: text/css\r\n"); };
        if (rq.find("/sheet.css ") != std::string::npos) return net_test::reply{css(sheet_a)};
        if (rq.find("/pic.png ") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", png_bytes(), "Content-Type: image/png\r\n"), false, 30};
        if (rq.find("/late.css ") != std::string::npos)
            return net_test::reply{css("#e { background-color: rgb(250, 200, 0) }"), false, 50};
        return net_test::reply{net_test::response("200 OK", page, "Content-Type: text/html\r\n")};
    });
    handle<raster::image> img = load("http://127.0.0.1:" + std::to_string(server.port()) + "/page.htm");
    ASSERT_TRUE(img);
    img->write_png("page_to_pixels.out.png");
    expect_page(img, "http:");
    EXPECT_EQ(img->pixel(10, 30), opaque(250, 200, 0)); // imported, arrived after the parse
    EXPECT_EQ(w->doc()->pending_requests, 0);

    // A recolouring attribute queues one repaint covering the element (its
    // text container's).
    html::element* a = by_id(w->doc(), u"a");
    a->set_attr(html::ATTR_ID, tool::wchars(u"blue"), w);
    html::update_queue& q = *w->get_update_queue();
    ASSERT_EQ(q.changes.size(), 1);
    EXPECT_EQ(q.changes.value(0).kind, html::CHANGE_REDRAW);
    EXPECT_TRUE(a->belongs_to(q.changes.value(0).el, true));
    img = w->snapshot();
    EXPECT_EQ(img->pixel(10, 10), opaque(0, 0, 255));

    // A narrower window measures the page again.
    uint32_t page_colour = img->pixel(319, 199);
    w->on_size({200, 200});
    img = w->snapshot();
    EXPECT_EQ(img->pixel(95, 50), opaque(0, 0, 0));
    EXPECT_EQ(img->pixel(105, 50), page_colour);

    w->stop();
    net_test::drain(tool::async::dispatch::local());
}

TEST_F(page_to_pixels, moved_elements_are_painted_over_the_document) {
    w->load_markup("<html><head><style>body { margin: 0 } #m { width: 20px; height: 20px; background-color: "
                   "rgb(0, 0, 255) }</style></head><body><div id=m></div></body></html>");
    handle<html::element> m = by_id(w->doc(), u"m");
    ASSERT_TRUE(m);
    m->move_ctx = new html::airborn_ctx();
    m->move_ctx->x = 100;
    m->move_ctx->y = 50;
    w->airborn_elements.push(m.get());
    handle<raster::image> img = w->snapshot();
    EXPECT_EQ(img->pixel(110, 60), opaque(0, 0, 255));
    // An element that left the document leaves the list.
    m->parent.ptr()->detach_child(m.get(), true, w.get());
    w->snapshot();
    EXPECT_EQ(w->airborn_elements.size(), 0);
}

// Text that wraps to more lines inside a panel of fixed size that clips:
// the panel is laid out again in place by the flush, the box after it
// stays, and its pixels with it. Without the clip the box moves down.
TEST_F(page_to_pixels, new_text_inside_a_clipped_panel_moves_nothing_after_it) {
    for (const char* panel : {"overflow: hidden; width: 300px; height: 60px", "min-height: 20px"}) {
        w->load_markup(std::string("<html><head><style>body { margin: 0; font-size: 14px } #after { height: 10px;"
                                   " background-color: rgb(0, 160, 0) }</style></head><body><div id=panel style='") +
                       panel + "'><p id=t>short</p></div><div id=after></div></body></html>");
        handle<raster::image> img = w->snapshot();
        html::element *t = by_id(w->doc(), u"t"), *after = by_id(w->doc(), u"after");
        int line = t->dim().y, after_y = after->view_pos(*w).y;
        ASSERT_GT(line, 0) << panel;
        EXPECT_EQ(img->pixel(5, after_y + 5), opaque(0, 160, 0)) << panel;

        t->set_text(w, tool::wchars(u"many more words that wrap to a second line in a window 320 pixels wide"));
        bool clipped = std::string(panel).find("overflow") != std::string::npos;
        w->commit_update(false);
        EXPECT_EQ(w->doc()->is_layout_valid(), clipped) << panel << ": the document laid out again";
        img = w->snapshot();
        EXPECT_GT(t->dim().y, line) << panel;
        if (clipped) {
            EXPECT_EQ(after->view_pos(*w).y, after_y) << panel;
        } else {
            EXPECT_EQ(after->view_pos(*w).y, after_y + t->dim().y - line) << panel;
        }
        EXPECT_EQ(img->pixel(5, after->view_pos(*w).y + 5), opaque(0, 160, 0)) << panel;
    }
}

} // namespace page_to_pixels_test
