/*
 * Lays out two columns of colour swatches with their names and values, and to their right a list
 * of cursor names. Each colour is looked up by id when drawn, so the sheet shows the values in
 * force at that moment. The font comes from the application that the factory returns, and without
 * a usable one the sheet keeps its background alone.
 */
#include "system_sheet.h"
#include <cstdio>
#include "gool/cursor.h"
#include "osx/system_colors.h"
#include "xgl/application.h"
#include "xgl/glyph_run.h"
#include "xgl/graphics.h"

namespace scene {

namespace {

// Order in the table decides the place on the sheet, two entries to a row. The sheet's height has
// room for 30: entry 29 starts at y = 580, and entry 30 would start at 620, past the bottom.
const struct {
    unsigned id;
    const char* name;
} colours[] = {
    {0xFF000001, "desktopbackground"}, {0xFF000002, "activecaption"},     {0xFF000005, "window"},
    {0xFF000008, "windowtext"},        {0xFF000009, "activecaptiontext"}, {0xFF00000C, "appworkspace"},
    {0xFF00000D, "highlight"},         {0xFF00000E, "highlighttext"},     {0xFF00000F, "threedface"},
    {0xFF000010, "threedshadow"},      {0xFF000011, "graytext"},          {0xFF000012, "threedtext"},
    {0xFF000013, "inactivecaptiontext"}, {0xFF000014, "threedhighlight"}, {0xFF000015, "threeddarkshadow"},
    {0xFF000016, "threedlight"},       {0xFF000017, "infotext"},          {0xFF000018, "infobackground"},
    {0xFF00001C, "inactivecaption"},   {0xFF00001F, "scrollbar"},         {0xFF000020, "threedlightshadow"},
    {0xFF000022, "menuhighlight"},     {0xFF000023, "menuhighlighttext"}, {0xFF000024, "windowborder"},
    {0xFF000025, "gridcolor"},         {0xFF000026, "window-accent-color"}, {0xFF000027, "window-accent-text-color"},
};

void text(xgl::graphics* g, xgl::font* f, const char* s, int x, int y) {
    tool::ustring u{tool::chars(s)};
    xgl::measured_run run(f, u.c_str());
    xgl::draw_glyph_run(g, run.view, gool::pointf(float(x), float(y)), 0xFF202020, {}, 0xFF202020);
}

} // namespace

bool draw_system_sheet(xgl::graphics* g) {
    xgl::application* app = xgl::app_factory();
    tool::handle<gool::font> gf = app->create_font(app->get_supported_font_family(u"sans-serif"), 13, 400, false,
                                                   gool::FONT_RENDERING_SNAP_PIXEL);
    // The cast relies on the application handing out xgl::font objects; the new handle keeps its
    // own count on the font.
    tool::handle<xgl::font> f(static_cast<xgl::font*>(gf.get()));
    g->fill(0xFFF4F4F0, gool::recti(0, 0, system_sheet_width, system_sheet_height));
    if (!f->is_initialised()) return false;
    int i = 0;
    for (const auto& c : colours) {
        // Entry 5, for example, goes to column 1, row 2: x = 320, y = 100.
        int x = 20 + (i % 2) * 300, y = 20 + (i / 2) * 40;
        uint32_t argb = gool::osx_sys_color(c.id);
        // A black box one pixel larger on every side leaves a thin frame, so that a colour close
        // to the background can still be seen.
        g->fill(0xFF000000, gool::recti(gool::pointi(x, y), gool::sizei(32, 28)));
        g->fill(argb, gool::recti(gool::pointi(x + 1, y + 1), gool::sizei(30, 26)));
        char line[80];
        std::snprintf(line, sizeof line, "%s #%08X", c.name, argb);
        text(g, f, line, x + 40, y + 19);
        ++i;
    }
    for (unsigned id = 0; id < unsigned(gool::cursor::STOCK_COUNT); ++id) {
        char line[48];
        // snprintf cuts a long name to the buffer instead of running past it.
        std::snprintf(line, sizeof line, "cursor %u: %s", id, gool::cursor::name_of(id));
        text(g, f, line, 640, 40 + int(id) * 30);
    }
    return true;
}

} // namespace scene
