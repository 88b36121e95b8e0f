#include "icons.h"
#include <string>
#include "gool/graphics.h"
#include "gool/path_image.h"
#include "gool/stock_image.h"
#include "tool/resources.h"

namespace scene {

namespace {

// What painting would install from an element's style: a dark ink, with a
// one-pixel outline for the stroked glyphs.
float ink(gool::graphics* g, const html::element*, html::style*, gool::sizef, bool solid, uint8_t, float scale) {
    g->set_fill(gool::argb(0xFF203040));
    g->set_stroke(gool::argb(0xFF203040));
    g->set_stroke_width(1 * scale);
    return 1;
}

void draw_icon_rows(gool::graphics* g, int top, int size, int pitch) {
    tool::bytes list = get_resource(u"microns-icons.txt");
    tool::chars all(reinterpret_cast<const char*>(list.start), list.length);
    int i = 0, per_row = (icon_sheet_width - 20) / pitch;
    while (all.length) {
        int nl = all.index_of('\n');
        tool::chars line = all.sub(0, nl < 0 ? all.length : size_t(nl));
        all.prune(nl < 0 ? all.length : size_t(nl) + 1);
        int semi = line.index_of(';');
        if (semi <= 0) continue;
        std::string name(line.start, size_t(semi));
        tool::handle<gool::boxed_path_image> icon = gool::boxed_path_image::get_stock(tool::chars(name.c_str()));
        if (!icon) continue;
        int x = 10 + (i % per_row) * pitch, y = top + (i / per_row) * pitch;
        icon->draw(g, gool::recti(x, y, x + size, y + size), gool::recti(0, 0, 24, 24), 255);
        ++i;
    }
}

} // namespace

void draw_icons(gool::graphics* g) {
    g->fill(gool::argb(0xFFF4F4F0), gool::recti(0, 0, icon_sheet_width, icon_sheet_height));
    gool::set_fill_and_stroke_setup(ink);
    int style_marker = 0;
    g->image_style = reinterpret_cast<html::style*>(&style_marker); // any style: ink() ignores it

    // The stock glyphs: solid forms on the first row, hollow ones below, each
    // at its own size and enlarged.
    for (int i = 0; i < 40; ++i) {
        tool::handle<gool::stock_image> s = gool::stock_image::get(tool::chars(gool::stock_image_names[i]));
        if (!s) continue;
        int x = 10 + (i % 20) * 48, y = 10 + (i / 20) * 40;
        gool::sizei d = s->dim();
        s->draw(g, gool::recti(x, y + 8, x + d.x, y + 8 + d.y), gool::recti(0, 0, d.x, d.y), 255);
        s->draw(g, gool::recti(x + 12, y, x + 12 + 4 * d.x, y + 4 * d.y), gool::recti(0, 0, d.x, d.y), 255);
    }

    draw_icon_rows(g, 100, 16, 24);
    draw_icon_rows(g, 320, 32, 44);

    g->image_style = nullptr;
    gool::set_fill_and_stroke_setup(nullptr);
}

} // namespace scene
