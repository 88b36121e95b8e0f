// Layout faults seen on ordinary pages, through the whole road from markup
// to pixels: each page is small and complete, and the check reads either the
// boxes the view laid out or the pixels it painted.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "platform/cairo/canvas.h"
#include "render.h"
#include "render_view.h"
#include "xgl/application.h"

namespace {

using html::recti;

const std::string page_url = std::string("file://") + OSTREL_SOURCE_DIR + "/tests/html/paint/render/page.htm";

tool::bytes bytes_of(const char* page) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(page), std::strlen(page));
}

// A page loaded into a headless view of the size, for its boxes.
struct laid_out_page {
    laid_out_page(const char* page, int width, int height) {
        xgl::app_factory();
        view = new render::render_view(html::sizei(width, height));
        view->on_size(html::sizei(width, height));
        view->load_html(bytes_of(page), tool::string(page_url.c_str()));
    }
    ~laid_out_page() { view->stop(); }

    html::element* by_id(const char16_t* id) {
        html::document* d = view->doc();
        return d ? d->find_by_id(tool::wchars(id, std::char_traits<char16_t>::length(id)), true, false) : nullptr;
    }
    // The element's border box in view coordinates; empty when it is missing.
    recti box(const char16_t* id) {
        html::element* el = by_id(id);
        return el ? el->border_box(*view, html::element::TO_VIEW) : recti();
    }

    tool::handle<render::render_view> view;
};

// The page painted over white.
tool::handle<raster::image> paint(const char* page, int width, int height) {
    return render::render_html(bytes_of(page), tool::string(page_url.c_str()), width, height);
}

bool near_colour(uint32_t px, uint32_t want, int tolerance = 24) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((px >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

bool dark(uint32_t px) { return (px & 0xFF) < 0x80 && (px >> 8 & 0xFF) < 0x80 && (px >> 16 & 0xFF) < 0x80; }

// The dark pixels of a rectangle of the image.
int dark_pixels(raster::image& img, recti r) {
    int n = 0;
    for (int y = std::max(r.s.y, 0); y < std::min(r.e.y, img.height()); ++y)
        for (int x = std::max(r.s.x, 0); x < std::min(r.e.x, img.width()); ++x) n += dark(img.pixel(x, y));
    return n;
}

// The first and last columns of the rectangle that hold a dark pixel; (-1, -1) when none.
std::pair<int, int> dark_columns(raster::image& img, recti r) {
    int first = -1, last = -1;
    for (int x = std::max(r.s.x, 0); x < std::min(r.e.x, img.width()); ++x)
        if (dark_pixels(img, recti(x, r.s.y, x + 1, r.e.y))) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

const char body[] = "<html><head><style>body { margin: 0; font: 16px 'DejaVu Sans'; color: black; background: white }"
                    " p { margin: 0 }</style></head><body>";

std::string page(const char* content) { return std::string(body) + content + "</body></html>"; }

} // namespace

// A float inside a block inside a positioned box lays out against that box:
// asking where the box lies must not lay the box out again (it recursed
// until the stack ran out, for absolute and fixed boxes alike).
TEST(render_layout, a_float_inside_a_positioned_box_lies_at_its_left_with_text_beside) {
    for (const char* position : {"absolute", "fixed"}) {
        SCOPED_TRACE(position);
        std::string p = page((std::string("<div style='position:") + position +
                              ";left:10px;top:10px;width:200px'><div><div style='float:left;width:50px;"
                              "height:40px;background:#c00'></div>text beside a float</div></div>")
                                 .c_str());
        tool::handle<raster::image> img = paint(p.c_str(), 300, 100);
        ASSERT_TRUE(img);
        EXPECT_TRUE(near_colour(img->pixel(12, 12), 0xC00000)) << std::hex << img->pixel(12, 12);
        EXPECT_TRUE(near_colour(img->pixel(58, 48), 0xC00000)) << std::hex << img->pixel(58, 48);
        auto [first, last] = dark_columns(*img, recti(0, 10, 300, 30));
        EXPECT_GE(first, 60) << "the text starts beside the float";
        EXPECT_LE(last, 210);
    }
}
