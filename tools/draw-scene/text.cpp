/*
 * Shapes each line with a measured run and passes it, with its shadows, to the glyph drawing that
 * matches the kind of graphics in use. That choice is made per line, so the layout code is the
 * same for both back ends. Both fonts are checked before the first fill, so a failure leaves the
 * target untouched.
 */
#include "text.h"
#include <vector>
#include "osx/glyph_run.h"
#include "osx/graphics.h"
#include "xgl/application.h"
#include "xgl/glyph_run.h"
#include "xgl/graphics.h"

namespace scene {

namespace {

void line(xgl::graphics* g, xgl::font* f, const char16_t* text, gool::pointf at, gool::argb colour,
          std::vector<xgl::text_shadow> shadows) {
    // The run and the shadow list only need to last for this call: the slice points into the
    // by-value vector, which lives until the function returns.
    xgl::measured_run run(f, text);
    tool::slice<xgl::text_shadow> list(shadows.data(), shadows.size());
    if (dynamic_cast<osx::graphics*>(g)) osx::osx_draw_glyph_run(g, run.view, at, colour, list, colour);
    else xgl::draw_glyph_run(g, run.view, at, colour, list, colour);
}

} // namespace

bool draw_text(xgl::graphics* g, int x, int y) {
    xgl::application* app = xgl::app_factory();
    auto font = [&](const char16_t* family, float size, unsigned weight) {
        tool::handle<gool::font> f = app->create_font(app->get_supported_font_family(family), size, weight, false,
                                                      gool::FONT_RENDERING_SNAP_PIXEL);
        return tool::handle<xgl::font>(static_cast<xgl::font*>(f.get()));
    };
    tool::handle<xgl::font> title = font(u"sans-serif", 34, 700), body = font(u"serif", 22, 400);
    if (!title->is_initialised() || !body->is_initialised()) return false;
    // The panel is 520 x 230, and the offsets of the lines are relative to its corner.
    g->fill(0xFFF4F1EA, gool::recti(gool::pointi(x, y), gool::sizei(520, 230)));
    line(g, title, u"Shadowed text", gool::pointf(x + 20, y + 50), 0xFF1B3A5C, {{3, 3, 0, true, 0x80000000}});
    line(g, title, u"Blurred shadow", gool::pointf(x + 20, y + 100), 0xFF1B3A5C, {{3, 4, 6, true, 0xC0000000}});
    line(g, body, u"Two shadows, red under blue", gool::pointf(x + 20, y + 145), 0xFF222222,
         {{-3, -2, 0, true, 0xFFD04040}, {3, 2, 2, true, 0xFF4060D0}});
    // The dark strip covers the panel's last 70 rows, from y + 160 to y + 230, and must be painted
    // before the light text that lies on it.
    g->fill(0xFF1E2430, gool::recti(gool::pointi(x, y + 160), gool::sizei(520, 70)));
    line(g, body, u"A glow: Жж ∑ Ω", gool::pointf(x + 20, y + 205), 0xFFFFFFFF, {{0, 0, 8, true, 0xFF40FF90}});
    return true;
}

} // namespace scene
