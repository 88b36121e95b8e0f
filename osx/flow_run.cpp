/*
 * Prepares one glyph run of a laid-out text for drawing and passes it to the drawer the caller
 * chose. The view borrows the flow's whole arrays and marks the run by its start and count, so the
 * flow must stay unchanged during the call.
 */
#include "osx/flow_run.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/layout/text/text_flow.h"
#include "html/view/view.h"
#include "xgl/font.h"

namespace osx {

namespace {
// Shadows past this many are not drawn: a run's shadows stay on the stack.
constexpr unsigned max_text_shadows = 16;
} // namespace

void draw_flow_run(html::view& v, gool::graphics* g, const html::tflow::text_flow& flow,
                   const html::tflow::glyph_run& run, gool::geom::point_t<float> pen, gool::argb color,
                   const html::style* st, run_drawer draw) {
    xgl::glyph_run_view rv;
    // Null when the run's font is of another class; the drawer has to cope with that.
    rv.f = dynamic_cast<const xgl::font*>(run.font.get());
    rv.glyphs = flow.glyphs.items();
    rv.advances = flow.used_advance_values();
    rv.offsets = flow.glyph_offsets.items();
    rv.first_glyph = run.glyph_start;
    rv.glyph_count = run.glyph_count;
    // Odd bidi levels run right to left: level 1 does, levels 0 and 2 do not.
    rv.right_to_left = (run.level & 1) != 0;

    xgl::text_shadow shadows[max_text_shadows];
    unsigned n = 0;
    // Without a style there are no shadows. Of 20 shadows the first 16 are kept.
    for (const html::shadow_def* s = st ? st->text_shadow.get() : nullptr; s && n < max_text_shadows;
         s = s->next.get()) {
        xgl::text_shadow& t = shadows[n++];
        t.dx = float(s->x.pixels(st->font_size, {}, false, &v));
        t.dy = float(s->y.pixels(st->font_size, {}, true, &v));
        t.radius = float(s->blur.pixels(st->font_size, {}, false, &v));
        t.has_color = !s->color.is_undefined() && !s->color.is_inherit();
        if (t.has_color) t.color = s->color.to_argb();
    }
    // The colour goes in twice, for the glyphs and for shadows without a colour of their own.
    draw(g, rv, pen, color, tool::slice<xgl::text_shadow>(shadows, n), color);
}

} // namespace osx
