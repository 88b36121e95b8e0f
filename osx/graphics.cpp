/*
 * Builds figures as raster paths and paints them with the state's fill and stroke brushes. The
 * shape operations work on one shared path, `current`, and end in render_current_path, which
 * empties it for the next figure; plain lines and border lines go straight to the canvas with a
 * paint of their own. The dash style is kept beside the inherited state registers, so push and pop
 * must carry it along in step. A bitmap surface paints into a private image and writes it back in
 * final_release, after its states are popped and its canvas is flushed.
 */
#include "osx/graphics.h"
#include <cmath>
#include <cstring>
#include "gool/bitmap.h"
#include "platform/cairo/image.h"
#include "xgl/brush.h"

namespace osx {

namespace {

// Arc angles arrive in radians while the raster path takes degrees: a sweep of pi / 2 becomes 90.
constexpr float degrees_per_radian = 57.295776f;

raster::point pt(gool::pointf p) { return {p.x, p.y}; }

} // namespace

// ---- paths

void path::set(const gool::geom::polygon_t<float>& outer, const gool::geom::polygon_t<float>& inner) {
    // An empty outer polygon leaves the path as it was, because the reset comes after this test.
    if (outer.is_empty()) return;
    sk_path.reset();
    sk_path.move_to(pt(outer[0]));
    for (int i = 1; i < outer.size(); ++i) sk_path.line_to(pt(outer[i]));
    sk_path.close();
    if (inner.is_empty()) {
        sk_path.move_to({0, 0});
    } else {
        sk_path.move_to(pt(inner[0]));
        for (int i = 1; i < inner.size(); ++i) sk_path.line_to(pt(inner[i]));
    }
    sk_path.close();
    // Under even-odd a point inside both contours counts as outside, so the hole appears whichever
    // way the inner polygon winds.
    sk_path.set_even_odd(true);
}

void path::move_to(gool::pointf p, bool relative) {
    // An empty path has no point to be relative to, so the flag is dropped and p starts the path
    // as given.
    if (is_empty()) start(p, true);
    else xgl::path::move_to(p, relative);
}

void path::line_to(gool::pointf p, bool relative) {
    if (!is_empty()) xgl::path::line_to(p, relative);
}

gool::rectf path::bounds() const {
    raster::rect b = sk_path.bounds();
    // A line from (10, 5) to (50, 5) has a box of no height, so it answers zeros and not its
    // position.
    if (b.is_empty()) return gool::rectf(gool::pointf(0, 0), gool::pointf(0, 0));
    return gool::rectf(gool::pointf(b.l, b.t), gool::pointf(b.r, b.b));
}

// ---- the surface

graphics::graphics(raster::canvas* c, bool transparent) : xgl::graphics(c, transparent) {
    text_paint.anti_alias = true;
}

graphics::~graphics() {
    // Pops while saved_dash still exists: virtual calls made from this body still reach this
    // class's do_pop_state, which they no longer do from the base destructor.
    while (pop_state()) {}
}

int graphics::do_push_state() {
    saved_dash.push(dash);
    return xgl::graphics::do_push_state();
}

bool graphics::do_pop_state() {
    // The base goes first: when it refuses, saved_dash stays untouched and the two stacks keep the
    // same depth.
    if (!xgl::graphics::do_pop_state()) return false;
    dash = saved_dash.remove(saved_dash.size() - 1);
    return true;
}

void graphics::dash_style(gool::DASH_STYLE s) {
    // This member only remembers the style for the getter; the pattern that strokes use goes into
    // the state's paint below. It is worked out from the present width and cap, so both should be
    // set before the style.
    dash = s;
    auto* regs = static_cast<xgl::state_registers*>(registers());
    float w = regs->paint.stroke_width;
    float lengths[2];
    if (s == gool::DASH_DASHED) {
        lengths[0] = lengths[1] = 4 * w;
    } else if (s == gool::DASH_DOTTED && regs->paint.line_cap == raster::cap::butt) {
        lengths[0] = lengths[1] = w;
    } else if (s == gool::DASH_DOTTED) {
        // The caps make the dot: at width 3 a dash of 0.1 grows to a dot about 3 wide, and the gap
        // of 6 leaves about 3 clear.
        lengths[0] = 0.1f, lengths[1] = 2 * w;
    } else {
        regs->paint.dash = nullptr;
        return;
    }
    regs->paint.dash = raster::dash::make(tool::slice<float>(lengths, 2), 0);
}

// A dotted or dashed border line along one side; `vertical` picks the axis.
static void border_line(raster::canvas* cv, const gool::recti& r, gool::argb c, int dash, int period, bool vertical,
                        raster::cap context_cap) {
    // Alpha is the top byte, so a colour below 0x01000000 has none at all.
    if (c < 0x01000000u || r.s.x >= r.e.x || r.s.y >= r.e.y) return;
    raster::paint p;
    p.col = c;
    p.style = raster::paint::stroke;
    p.anti_alias = true;
    // Widened before subtracting, since the distance between two far apart int edges can overflow
    // an int.
    long long w = vertical ? (long long)r.e.x - r.s.x : (long long)r.e.y - r.s.y;
    long long length = vertical ? (long long)r.e.y - r.s.y : (long long)r.e.x - r.s.x;
    if (vertical) {
        p.line_join = raster::join::miter;
        p.line_cap = raster::cap::butt;
    } else {
        // A hairline-thin horizontal line keeps exact ends; thicker ones keep the context's cap.
        p.line_cap = w == 1 ? raster::cap::butt : context_cap;
    }
    p.stroke_width = float(w);
    if (period > 0) {
        // The period counts dash and gap together: dash 3 with period 6 is 3 on, 3 off. For a
        // length of 20 and a width of 1 the phase is floor(3 - 2 - 0.5) = 0, so the line opens
        // with a full dash and the one begun at 18 is cut at 20. A period of 0 or less leaves the
        // line solid.
        const float lengths[2] = {float(dash), float(period - dash)};
        // Dashes start on whole pixels: an odd width's half-pixel shift
        // would spread every one-pixel dot over two pixels at half ink, and
        // a dotted line would read as a solid grey one.
        float phase = std::floor(float(dash - length % period) - float(w) / 2);
        p.dash = raster::dash::make(tool::slice<float>(lengths, 2), phase);
    }
    // A stroke spreads to both sides of its line, so the line runs through the middle: a rectangle
    // from y 10 to 13 is drawn at 11.5 and covers exactly 10 to 13.
    float h = float(w) / 2;
    if (vertical) cv->draw_line({r.s.x + h, float(r.s.y)}, {r.s.x + h, float(r.e.y)}, p);
    else cv->draw_line({float(r.s.x), r.s.y + h}, {float(r.e.x), r.s.y + h}, p);
}

// The phase comes from the size of r alone, so pieces of one border drawn by separate calls each
// start their own pattern.
void graphics::draw_line_v(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int>) {
    border_line(canvas(), r, c, dash, period, true, raster::cap::butt);
}

void graphics::draw_line_h(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int>) {
    auto* regs = static_cast<xgl::state_registers*>(registers());
    border_line(canvas(), r, c, dash, period, false, regs->paint.line_cap);
}

void graphics::draw_line(gool::pointf p1, gool::pointf p2, gool::argb c, int width) {
    auto* regs = static_cast<xgl::state_registers*>(registers());
    raster::paint p = regs->paint;
    // Cap, join and dash stay those of the state; the shader is dropped so that c decides the
    // colour.
    p.shader = nullptr;
    p.col = c;
    p.style = raster::paint::stroke;
    p.stroke_width = float(width);
    canvas()->draw_line(pt(p1), pt(p2), p);
}

void graphics::render_current_path(bool fill, bool stroke) {
    auto* regs = static_cast<xgl::state_registers*>(registers());
    auto pass = [&](xgl::brush* b, raster::paint::style_t style) {
        raster::paint p = regs->paint;
        // A gradient or image paints only inside the figure, as a solid colour does.
        p.shader = b->shader(this);
        // A brush that gives no shader skips its pass; the other pass still runs.
        if (!p.shader) return;
        p.set_alphaf(regs->opacity);
        p.style = style;
        p.blend = xgl::blend_mode_of(regs->blend);
        canvas()->draw_path(current, p);
    };
    // The fill goes first so that the inner half of the stroke lies on top of it.
    if (fill && regs->fill) pass(regs->fill, raster::paint::fill);
    if (stroke && regs->stroke) pass(regs->stroke, raster::paint::stroke);
    // Emptied even when neither pass painted, or the next figure would be added to this one.
    current.reset();
}

void graphics::draw_ellipse(gool::pointf c, gool::sizef r, bool stroke, bool fill) {
    // Truncation is towards zero and a negative radius counts as positive: centre 10.7 with radius
    // -4.9 gives a box from 6 to 14.
    float cx = std::trunc(c.x), cy = std::trunc(c.y), rx = std::fabs(std::trunc(r.x)), ry = std::fabs(std::trunc(r.y));
    current.add_oval({cx - rx, cy - ry, cx + rx, cy + ry});
    render_current_path(fill, stroke);
}

void graphics::draw_arc(gool::pointf c, gool::sizef r, float start, float sweep, bool stroke, bool fill) {
    auto* regs = static_cast<xgl::state_registers*>(registers());
    // The brush decides the shape, not the `fill` flag: with a brush set, a stroke-only call still
    // outlines the whole pie, radii included.
    bool pie = bool(regs->fill);
    if (pie) current.move_to(pt(c));
    // Unequal radii make the arc elliptical.
    current.arc_to({c.x - r.x, c.y - r.y, c.x + r.x, c.y + r.y}, start * degrees_per_radian,
                   sweep * degrees_per_radian);
    if (pie) current.close();
    render_current_path(fill, stroke);
}

void graphics::draw_rectangle(gool::pointf o, gool::sizef s, bool stroke, bool fill) {
    current.move_to(pt(o));
    current.line_to({o.x + s.x, o.y});
    current.line_to({o.x + s.x, o.y + s.y});
    current.line_to({o.x, o.y + s.y});
    current.close();
    render_current_path(fill, stroke);
}

void graphics::draw_path(const gool::path* p, bool stroke, bool fill) {
    // A null path or one of another back end fails the cast and draws nothing.
    auto* xp = dynamic_cast<const xgl::path*>(p);
    if (!xp) return;
    // Works on a copy, since rendering empties `current` and the caller's path must survive.
    current = xp->sk_path;
    render_current_path(fill, stroke);
}

// ---- bitmap surfaces

bitmap_graphics::bitmap_graphics(gool::bitmap* b, raster::image* img, bool transparent)
    : bitmap_pixels(img), graphics(&own_canvas, transparent), target(b) {
    clip_bounds = gool::recti(gool::pointi(0, 0), b->dim());
}

tool::handle<bitmap_graphics> bitmap_graphics::create(gool::bitmap* target, gool::argb bg) {
    if (!target) return {};
    gool::sizei d = target->dim();
    tool::handle<raster::image> img = raster::image::make(d.x, d.y);
    if (!img) return {};
    if (bg == keep_content) {
        tool::slice<gool::argb> src = target->pixel_data();
        // The copy is made only when the source has exactly one value per pixel; a bitmap without
        // matching pixels would make memcpy read past its end.
        if (src.length == size_t(d.x) * size_t(d.y) && img->pixels()) {
            std::memcpy(img->pixels(), src.start, src.length * sizeof(gool::argb));
            img->notify_changed();
        }
    }
    // 0xFEFFFFFF makes a transparent surface, 0xFF000000 an opaque one; keep_content has alpha 0
    // and so counts as transparent too.
    tool::handle<bitmap_graphics> g = new bitmap_graphics(target, img, bg < 0xFF000000u);
    if (bg != keep_content) g->fill(bg, gool::recti(gool::pointi(0, 0), d));
    return g;
}

bitmap_graphics::~bitmap_graphics() {
    while (pop_state()) {}
}

void bitmap_graphics::final_release() {
    // States still open are closed before the flush, and the flush comes before the pixels are
    // read, so that pending drawing reaches the bitmap.
    while (pop_state()) {}
    own_canvas.flush();
    if (pixels->pixels()) {
        size_t n = size_t(pixels->width()) * size_t(pixels->height());
        target->set_pixels(tool::slice<gool::argb>(pixels->pixels(), n), true);
    }
    // Goes last, because the lines above still need the image and the target.
    graphics::final_release();
}

} // namespace osx
