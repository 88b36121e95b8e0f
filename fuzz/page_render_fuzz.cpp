// The whole page pipeline: the input up to its first form feed is markup,
// the rest a style sheet put into the head after the markup's own sheets.
// The page loads into a headless view with real fonts and shaping, is
// measured at one width and then at another, and painted into a small
// bitmap; then a few elements picked by the input get a new class, inline
// style or direction through the update queue, and the page is painted again.
#include <cstdint>
#include <cstring>
#include "gool/application.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "render_view.h"
#include "tool/debug.h"
#include "xgl/application.h"
#include "raster_documents.h"

namespace {

// Larger pages only make a run slower: layout is linear or worse in the size.
constexpr size_t max_input = 16 * 1024;
constexpr int height = 96;

void paint(render::render_view& v, raster::image* img) {
    raster::surface_canvas canvas(img);
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
    g->begin_paint();
    g->clip_bounds = gool::recti(0, 0, img->width(), img->height());
    v.canvas = g.get();
    v.paint(nullptr, true);
    v.canvas = nullptr;
    g->end_paint();
    canvas.flush();
}

void resize(render::render_view& v, int width) {
    v.size = html::sizei(width, height);
    v.on_size(v.size);
    v.commit_update(false);
}

// The first elements of the tree in document order, without recursion.
void collect(html::element* root, tool::array<tool::handle<html::element>>& out, int limit) {
    html::element* e = root;
    while (e && out.size() < limit) {
        out.push(e);
        if (html::element* c = e->first_element()) {
            e = c;
            continue;
        }
        while (e && e != root && !e->next_sibling_element()) e = e->parent_element();
        if (!e || e == root) break;
        e = e->next_sibling_element();
    }
}

const char16_t* const classes[] = {u"a", u"b", u"a b", u""};
const char16_t* const inline_styles[] = {
    u"display:none",          u"display:flex; flex-wrap:wrap", u"float:left; width:40%",
    u"position:absolute; top:3px; left:50%", u"display:grid; grid-template-columns:1fr 2fr",
    u"display:table-cell",    u"width:1px; overflow:hidden",  u"font-size:30px; white-space:nowrap",
};
const char16_t* const directions[] = {u"rtl", u"ltr"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_raster_documents();
    if (size > max_input) return -1;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, '\f', size));
    tool::array<unsigned char> page;
    if (!split) {
        page.push(data, size);
    } else {
        page.push(data, split - data);
        static const char open[] = "<style>", close[] = "</style>";
        page.push(reinterpret_cast<const unsigned char*>(open), sizeof open - 1);
        page.push(split + 1, data + size - split - 1);
        page.push(reinterpret_cast<const unsigned char*>(close), sizeof close - 1);
    }

    tool::handle<raster::image> img = raster::image::make(120, height);
    tool::handle<render::render_view> view = new render::render_view(html::sizei(120, height));
    render::render_view& v = *view;
    v.on_size(v.size);
    v.load_html(page.items(), tool::string("file:///fuzz/page.htm"));
    resize(v, 320);
    resize(v, 57);
    paint(v, img);

    if (html::document* d = v.doc()) {
        tool::array<tool::handle<html::element>> els;
        collect(d, els, 64);
        // The input's last bytes pick the element and the change.
        for (size_t i = 0; i < 4 && i < size && els.size(); ++i) {
            uint8_t b = data[size - 1 - i];
            html::element* e = els[(b * 7 + int(i)) % els.size()];
            switch (b % 3) {
            case 0: e->set_attr(html::ATTR_CLASS, tool::wchars(classes[(b >> 2) % 4]), &v); break;
            case 1: e->set_attr(html::ATTR_STYLE, tool::wchars(inline_styles[(b >> 2) % 8]), &v); break;
            default: e->set_attr(html::ATTR_DIR, tool::wchars(directions[(b >> 2) % 2]), &v); break;
            }
        }
        v.commit_update(false);
        paint(v, img);
        resize(v, 120);
        paint(v, img);
    }
    v.stop();
    return 0;
}
