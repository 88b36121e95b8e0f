/*
 * Answers screen queries by asking the desktop back end for a fresh monitor list on each call, so
 * nothing here goes stale when screens change. Index 0 is taken as the primary screen, and a
 * window or rectangle belongs to the screen that holds its centre. Without a back end the list is
 * empty, and the callers fall back to fixed values, -1 or false.
 */
#include "osx/screens.h"
#include "engine/xdomjs/window/platform_hooks.h"
#include "gool/bitmap.h"
#include "html/view/iwindow.h"
#include "osx/desktop_pixels.h"
#include "platform/desktop/backend.h"

using sizei = gool::geom::size_t<int>;

namespace {

tool::array<desktop::screen> all_screens() {
    desktop::backend* b = desktop::current();
    return b ? b->screens() : tool::array<desktop::screen>();
}

bool contains(const html::recti& r, gool::geom::point_t<int> p) {
    // The right and bottom edges are outside: a monitor from 0 to 1920 holds x 1919 but not 1920,
    // so adjoining monitors never both claim a point.
    return p.x >= r.s.x && p.x < r.e.x && p.y >= r.s.y && p.y < r.e.y;
}

} // namespace

namespace html {

int number_of_screens() { return all_screens().size(); }

bool get_screen_info(int index, screen_info& out) {
    tool::array<desktop::screen> screens = all_screens();
    if (index < 0 || index >= screens.size()) return false;
    const desktop::screen& s = screens[index];
    out.monitor = s.monitor;
    out.workarea = s.workarea;
    out.is_primary = index == 0;
    out.name = s.name;
    out.ppi = osx_physical_pixels_per_inch(s.scale);
    out.display_id = uint32_t(index);
    return true;
}

int screen_of(iwindow* w) {
    if (!w) return -1;
    recti r = w->window_screen_rect();
    gool::geom::point_t<int> centre((r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2);
    tool::array<desktop::screen> screens = all_screens();
    for (int i = 0; i < screens.size(); ++i)
        if (contains(screens[i].monitor, centre)) return i;
    return -1;
}

tool::handle<gool::bitmap> get_screen_shot(int index) {
    desktop::backend* b = desktop::current();
    return b ? osx::screen_shot(*b, index) : tool::handle<gool::bitmap>();
}

} // namespace html

sizei osx_screen_dim() {
    tool::array<desktop::screen> screens = all_screens();
    if (screens.is_empty()) return sizei(1000, 1000);
    return screens[0].monitor.size();
}

html::recti osx_screen_workarea(const html::recti& r) {
    gool::geom::point_t<int> centre((r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2);
    // Work areas are tested, not monitors, so a centre under a desktop panel matches none and
    // takes the fallback.
    for (const desktop::screen& s : all_screens())
        if (contains(s.workarea, centre)) return s.workarea;
    sizei d = osx_screen_dim();
    return html::recti(0, 0, d.x, d.y);
}

sizei osx_physical_pixels_per_inch(float scale) {
    // A scale of 1.25 gives 120; zero or a negative scale counts as 1 and gives 96.
    int ppi = int(96.0f * (scale > 0 ? scale : 1.0f));
    return sizei(ppi, ppi);
}

sizei osx_main_screen_ppi() {
    tool::array<desktop::screen> screens = all_screens();
    return screens.is_empty() ? sizei(96, 96) : osx_physical_pixels_per_inch(screens[0].scale);
}

void osx::install_screens() {
    qjs::screens::count = &html::number_of_screens;
    qjs::screens::info = &html::get_screen_info;
    qjs::screens::of = &html::screen_of;
    qjs::screens::shot = &html::get_screen_shot;
}
