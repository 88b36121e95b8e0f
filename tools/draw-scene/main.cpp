// draw-scene: draws the raster back end's test scene, with shadowed text,
// into a PNG, the sheet of stock glyphs and built-in icons, or the sheet of
// system colours and stock cursor names (from the GTK theme when a display
// opens, else the headless one). With --platform the scene goes through the
// platform surface instead, to compare the two by eye.
//   draw-scene [--platform] out.png [width height]
//   draw-scene --icons out.png
//   draw-scene --system out.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "icons.h"
#include "osx/graphics.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "platform/desktop/backend.h"
#include "scene.h"
#include "system_sheet.h"
#include "text.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace {

int draw_icon_sheet(const char* file) {
    xgl::app_factory(); // vector images build their paths through the application
    tool::handle<raster::image> img = raster::image::make(scene::icon_sheet_width, scene::icon_sheet_height);
    {
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&canvas);
        g->begin_paint();
        scene::draw_icons(g);
        g->end_paint();
    }
    if (!img->write_png(file)) {
        std::fprintf(stderr, "draw-scene: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

int draw_system_colours(const char* file) {
    desktop::choose();
    tool::handle<raster::image> img = raster::image::make(scene::system_sheet_width, scene::system_sheet_height);
    {
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&canvas);
        g->begin_paint();
        if (!scene::draw_system_sheet(g)) std::fprintf(stderr, "draw-scene: no font for the names\n");
        g->end_paint();
    }
    if (!img->write_png(file)) {
        std::fprintf(stderr, "draw-scene: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return draw_icon_sheet(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--system") == 0) return draw_system_colours(argv[2]);
    bool platform = argc > 1 && std::strcmp(argv[1], "--platform") == 0;
    if (platform) --argc, ++argv;
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: draw-scene [--platform] out.png [width height] | draw-scene --icons out.png | draw-scene --system out.png\n");
        return 2;
    }
    int w = argc == 4 ? std::atoi(argv[2]) : 1280, h = argc == 4 ? std::atoi(argv[3]) : 720;
    tool::handle<raster::image> img = raster::image::make(w, h);
    if (!img || w < 200 || h < 200) {
        std::fprintf(stderr, "draw-scene: a size from 200 x 200 to %d x %d, please\n", raster::image::max_side,
                     raster::image::max_side);
        return 2;
    }
    {
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = platform ? new osx::graphics(&canvas) : new xgl::graphics(&canvas);
        g->begin_paint();
        scene::draw(g, w, h);
        if (!scene::draw_text(g, w - 560, h - 270)) std::fprintf(stderr, "draw-scene: no font for the text\n");
        g->end_paint();
    }
    if (!img->write_png(argv[1])) {
        std::fprintf(stderr, "draw-scene: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
