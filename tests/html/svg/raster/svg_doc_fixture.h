#pragma once
// Inline SVG in a parsed, styled and laid-out HTML document of a headless
// test view, with real paths from the raster back end.
#include <gtest/gtest.h>
#include <string>
#include "../../fake_view.h"
#include "html/dom/dom_builder.h"
#include "html/dom/document.h"
#include "html/svg/svg_element.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace svg_test {

struct svg_doc : ::testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    tool::handle<html_test::fake_view> held = new html_test::fake_view(); // behaviors hold the view
    html_test::fake_view& v = *held;
    tool::handle<html::document> doc;

    // The body's content, laid out in 400 × 300.
    void load(const std::string& body) {
        std::string html = "<html><head><style>body { margin: 0 } svg { display: block }</style></head><body>" +
                           body + "</body></html>";
        doc = html::load_html(&v, tool::bytes(reinterpret_cast<const unsigned char*>(html.data()), html.size()),
                              "file:///svg.htm");
        doc->measure(v, gool::sizei(400, 300));
    }
    // The document painted over white.
    tool::handle<raster::image> paint(int w = 400, int h = 300) {
        tool::handle<raster::image> img = raster::image::make(w, h);
        {
            raster::surface_canvas c(img);
            tool::handle<xgl::graphics> g = new xgl::graphics(&c, false, 0xFFFFFFFF);
            g->begin_paint();
            g->clip_bounds = gool::recti(0, 0, w, h);
            doc->draw(v, g.get(), gool::pointi(0, 0));
            g->end_paint();
            c.flush();
        }
        return img;
    }
    html::element* el(const char16_t* id) { return doc->find_by_id(tool::wchars(id), false, false); }
    // The element's layout data with its geometry and paint current.
    html::block_svg_element::layout_data& data(const char16_t* id) {
        static html::block_svg_element::layout_data none;
        html::element* e = el(id);
        if (!e) {
            ADD_FAILURE() << "no element";
            return none;
        }
        html::block_svg_element::init(v, *e);
        html::block_svg_element::layout_data* d = html::block_svg_element::data_of(*e);
        if (!d) ADD_FAILURE() << "not an SVG element";
        return d ? *d : none;
    }
};

} // namespace svg_test
