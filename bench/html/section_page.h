#pragma once
// The generated page of the page benchmarks and the view that paints it at
// 1280 × 800 into a bitmap: sections of eight elements (a heading, a
// paragraph with two spans, a row with a box and a closing note), about 200
// bytes of markup each.
#include <string>
#include "html/dom/element.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "quiet_view.h"
#include "xgl/graphics.h"

namespace html_bench {

constexpr int page_width = 1280, page_height = 800;

struct page_view : quiet_view {
    gool::graphics* canvas = nullptr;
    tool::handle<raster::image> img = raster::image::make(page_width, page_height);
    gool::graphics* surface() override { return canvas; }
    html::sizei client_dim() override { return {page_width, page_height}; }

    // The whole page, or only el (as a window repaints what changed).
    void paint_all(html::element* el = nullptr) {
        raster::surface_canvas c(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&c, false, 0xFFFFFFFF);
        g->begin_paint();
        g->clip_bounds = el ? el->border_box(*this, html::element::TO_VIEW) : gool::recti(0, 0, page_width, page_height);
        canvas = g.get();
        paint(el, true);
        canvas = nullptr;
        g->end_paint();
        c.flush();
    }
};

inline std::string section_page(int sections) {
    std::string s = "<html><head><style>"
                    "body { margin: 8px; font-size: 13px; }"
                    "section { display: block; margin: 4px 0; padding: 4px; border: 1px solid #ccc; }"
                    "h3 { margin: 0; font-size: 15px; color: #234; }"
                    "p { margin: 2px 0; } span.k { color: #a22; } span.v { font-weight: bold; }"
                    "div.row { display: block; height: 12px; } div.box { display: block; width: 30%; height: 10px; }"
                    "section:nth-child(odd) div.box { background-color: #8ac; } div.box.hot { background-color: red; }"
                    "small { color: #777; }"
                    "</style></head><body>";
    for (int i = 0; i < sections; ++i)
        s += "<section><h3>Section " + std::to_string(i) + "</h3><p>Some text <span class=k>key</span> = "
             "<span class=v>value</span> and more words.</p><div class=row><div class=box></div>"
             "</div><small>note</small></section>";
    return s + "</body></html>";
}

} // namespace html_bench
