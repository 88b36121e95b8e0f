// The steps from bytes to pixels, through the headless render_view.
#include "render.h"
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include "gool/application.h"
#include "html/dom/document.h"
#include "html/layout/text/text_flow.h"
#include "platform/cairo/canvas.h"
#include "render_view.h"
#include "xgl/application.h"

namespace render {

tool::string file_url(const char* path) {
    if (std::strstr(path, "://")) return tool::string(path);
    char full[4096];
    if (path[0] != '/') {
        if (realpath(path, full)) path = full;
        else if (getcwd(full, sizeof full)) return tool::string("file://") + tool::string(full) + tool::string("/") + tool::string(path);
    }
    return tool::string("file://") + tool::string(path);
}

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
