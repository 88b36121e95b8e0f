// The headless view render_html paints through, and the steps from bytes
// to pixels.
#include "render.h"
#include "gool/application.h"
#include "html/dom/document.h"
#include "html/layout/text/text_flow.h"
#include "html/view/view.h"
#include "osx/flow_run.h"
#include "osx/text_analysis.h"
#include "platform/cairo/canvas.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace render {

namespace {

// A view of a fixed client size whose window does nothing: no timers, no
// idle requests, no invalidation. Text shapes with the platform's analysis
// and draws on the raster surface.
class render_view : public html::view {
public:
    explicit render_view(html::sizei size) : size(size) {}

    html::pointi screen_pos() override { return {}; }
    html::pointi client_screen_pos() override { return {}; }
    html::pointi cursor_pos() override { return {-1, -1}; }
    html::sizei client_dim() override { return size; }
    html::sizei window_dim() override { return size; }
    void invalidate(const html::recti&) override {}
    void update() override {}
    html::recti screen_workarea() override { return html::recti(0, 0, 1920, 1080); }
    void do_request_idle() override {}
    void set_timer(uint64_t, uint32_t, uint64_t&) override {}
    bool setup_text_flow(html::element* el, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> nodes) override {
        return osx::text_analysis::exec(*this, el, flow, nodes);
    }
    void draw_glyph_run(gool::graphics* g, const html::tflow::text_flow& flow, const html::tflow::glyph_run& run,
                        gool::geom::point_t<float> pen, gool::argb color, const html::style* st) override {
        osx::draw_flow_run(*this, g, flow, run, pen, color, st, &xgl::draw_glyph_run);
    }
    void debug_output(unsigned, unsigned, tool::wchars text) override {
        if (messages) *messages += tool::string(text);
    }
    gool::graphics* surface() override { return canvas; }

    html::sizei size;
    gool::graphics* canvas = nullptr; // while painting
    tool::string* messages = nullptr;
};

} // namespace

tool::handle<raster::image> render_html(tool::bytes html, const tool::string& url, int width, int height,
                                        tool::string* messages) {
    xgl::app_factory(); // fonts and paths come from the raster application
    tool::handle<raster::image> img = raster::image::make(width, height);
    if (!img) return img;

    tool::handle<render_view> view = new render_view(html::sizei(width, height)); // counted: others hold it
    render_view& v = *view;
    v.messages = messages;
    // The view loads the bytes as it loads any document: its style sheets
    // (inline and linked) come with it, then it is measured to the size.
    v.on_size(html::sizei(width, height));
    v.load_html(html, url);

    {
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
        g->begin_paint();
        g->clip_bounds = gool::recti(0, 0, width, height);
        v.canvas = g.get();
        v.paint(nullptr, true);
        v.canvas = nullptr;
        g->end_paint();
        canvas.flush();
    }
    v.stop();
    return img;
}

} // namespace render
