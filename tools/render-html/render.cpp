// The headless view render_html paints through, and the steps from bytes
// to pixels.
#include "render.h"
#include "gool/application.h"
#include "html/css/style_loading.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/dom/dom_builder.h"
#include "html/dom/markup_istream.h"
#include "html/layout/text/text_flow.h"
#include "html/view/view.h"
#include "osx/text_analysis.h"
#include "platform/cairo/canvas.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace render {

namespace {

// A view of a fixed client size whose window does nothing: no timers, no
// idle requests, no invalidation. Text shapes with the platform's analysis.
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
    void debug_output(unsigned, unsigned, tool::wchars text) override {
        if (messages) *messages += tool::string(text);
    }
    gool::graphics* surface() override { return canvas; }

    html::sizei size;
    gool::graphics* canvas = nullptr; // while painting
    tool::string* messages = nullptr;
};

// The document's own style sheets: the text of each style element, in
// document order. todo: the view's document loading does this once it lands.
void load_style_elements(html::document& doc, html::element& el) {
    for (const tool::handle<html::node>& n : el.children) {
        if (!n->is_element()) continue;
        html::element& child = static_cast<html::element&>(*n);
        if (child.tag_id() == html::tag::STYLE) {
            tool::ustring text = child.get_node_text();
            html::parse_style_sheet(child.sequential_id(), text.chars(), &doc, doc.url, tool::wchars());
        } else {
            load_style_elements(doc, child);
        }
    }
}

} // namespace

tool::handle<raster::image> render_html(tool::bytes html, const tool::string& url, int width, int height,
                                        tool::string* messages) {
    xgl::app_factory(); // fonts and paths come from the raster application
    tool::handle<raster::image> img = raster::image::make(width, height);
    if (!img) return img;

    tool::handle<render_view> view = new render_view(html::sizei(width, height)); // counted: others hold it
    render_view& v = *view;
    v.messages = messages;
    tool::handle<html::document> doc = new html::document(url);
    doc->pview(&v);
    v.root_doc = doc;
    {
        html::istream in(url, html);
        html::parse_html(&v, in, doc.get(), nullptr, nullptr);
    }
    load_style_elements(*doc, *doc);
    doc->resolve_styles(v);
    doc->check_layout(v);
    doc->set_width(v, width);
    doc->set_height(v, height);

    {
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
        g->begin_paint();
        g->clip_bounds = gool::recti(0, 0, width, height);
        g->painted_document = doc.get();
        doc->draw(v, g.get(), doc->pos(v));
        g->end_paint();
        canvas.flush();
    }
    v.root_doc = nullptr;
    doc->pview(nullptr);
    return img;
}

} // namespace render
