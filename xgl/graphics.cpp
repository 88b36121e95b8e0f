/*
 * Draws on a raster canvas and keeps in regs the paint, brushes, opacity and blend mode of the
 * current state. Some fills build a paint of their own and ignore that state; figures go through
 * render_figure, which works on a copy of the state's paint, and images use the state's paint
 * itself or a copy. Clips, states and layers share the canvas's one save stack, so they must be
 * popped in the reverse order of their pushes. A state takes one save and a layer two.
 */
#include "xgl/graphics.h"
#include <cmath>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/brush.h"
#include "gool/image.h"
#include "xgl/filter_graph_builder.h"
#include "xgl/path.h"
#include "xgl/sk_bitmap.h"

namespace xgl {

namespace {

using raster::blend_mode;

constexpr float pi = 3.14159265358979323846f;

// The distance between two coordinates, in 64 bits.
long long span(int a, int b) { return b < a ? (long long)a - b : (long long)b - a; }

// x plus a length, saturated to the int range.
float end_of(int x, long long length) {
    // A start of 2147483640 with a length of 100 stops at 2147483647 instead of wrapping to a
    // negative edge.
    long long e = (long long)x + length;
    return float(e > INT_MAX ? INT_MAX : e < INT_MIN ? INT_MIN : e);
}

// Integer rectangles: the first corner plus the absolute size.
raster::rect to_rect(const gool::recti& r) {
    // Corners given in reverse extend forward from the first one: x from 10 to 4 covers 10 to 16,
    // not 4 to 10.
    return {float(r.s.x), float(r.s.y), end_of(r.s.x, span(r.s.x, r.e.x)), end_of(r.s.y, span(r.s.y, r.e.y))};
}

raster::rect to_rect(const gool::rectf& r) {
    return {r.s.x, r.s.y, r.s.x + std::fabs(r.e.x - r.s.x), r.s.y + std::fabs(r.e.y - r.s.y)};
}

raster::matrix to_matrix(const gool::geom::trans_affine<float>& t) { return {t.sx, t.shy, t.shx, t.sy, t.tx, t.ty}; }

// Null for a null path and for a path of another back end, so callers test the result before they
// use sk_path.
const path* raster_path(const gool::path* p) { return dynamic_cast<const path*>(p); }

// Starts from a fresh paint, which keeps the state's dash, opacity and blend mode out of the
// direct fills and border lines.
raster::paint plain(gool::argb c, raster::paint::style_t style, bool aa) {
    raster::paint p;
    p.col = c;
    p.style = style;
    p.anti_alias = aa;
    return p;
}

} // namespace

raster::blend_mode blend_mode_of(int blend) {
    // Indexed by the blend number itself, so the order of the entries is part of the interface.
    // src_over stands at both 0 and 18.
    static const blend_mode modes[] = {
        blend_mode::src_over,    blend_mode::multiply,   blend_mode::screen,     blend_mode::overlay,
        blend_mode::darken,      blend_mode::lighten,    blend_mode::color_dodge, blend_mode::color_burn,
        blend_mode::hard_light,  blend_mode::soft_light, blend_mode::difference, blend_mode::exclusion,
        blend_mode::hue,         blend_mode::saturation, blend_mode::color,      blend_mode::luminosity,
        blend_mode::clear,       blend_mode::src,        blend_mode::src_over,   blend_mode::dst_over,
        blend_mode::src_in,      blend_mode::dst_in,     blend_mode::src_out,    blend_mode::dst_out,
        blend_mode::src_atop,    blend_mode::dst_atop,   blend_mode::xor_,
    };
    // Catches a missing or extra entry, but not two that changed places.
    static_assert(sizeof(modes) / sizeof(modes[0]) == 27);
    return blend >= 0 && blend <= 26 ? modes[blend] : blend_mode::src_over;
}

graphics::graphics(raster::canvas* c, bool transparent, gool::argb bg)
    : gool::graphics(transparent), background(bg), target_canvas(c) {
    // A null canvas is replaced by one without a surface, owned by nowhere, so the other methods
    // can call target_canvas without a null test.
    if (!c) {
        nowhere = std::make_unique<raster::surface_canvas>(nullptr);
        target_canvas = nowhere.get();
    }
}

graphics::~graphics() {
    // Unwinds the states still pushed, which gives back the canvas saves they took. The loop
    // relies on an empty stack answering false.
    while (pop_state()) {}
}

raster::sampling graphics::sampling_options() const {
    return regs.image_rendering == gool::IMAGE_RENDERING_SPEED     ? raster::sampling::nearest
           : regs.image_rendering == gool::IMAGE_RENDERING_QUALITY ? raster::sampling::cubic
                                                                   : raster::sampling::linear;
}

// ---- frames

void graphics::begin_paint() {
    gool::graphics::begin_paint();
    // src replaces the old pixels; the default mode would blend the colour with them.
    if (background == no_background) target_canvas->draw_color(no_background, blend_mode::src);
}

void graphics::end_paint() { target_canvas->flush(); }

void graphics::flush() { target_canvas->flush(); }

void graphics::clear(const gool::recti& area) {
    // draw_color has no area of its own, so the clip confines it to the rectangle. In src mode
    // colour 0 erases, whereas blending it in would change nothing.
    push_clip(area);
    target_canvas->draw_color(0, blend_mode::src);
    pop_clip(false);
}

gool::application* graphics::app() { return gool::app(); }

tool::handle<gool::path> graphics::create_path() { return new path(); }

// ---- fills that ignore the drawing state

void graphics::fill(gool::argb c, const gool::recti& dst) {
    target_canvas->draw_rect(to_rect(dst), plain(c, raster::paint::fill, false));
}

void graphics::fill(gool::argb c, const gool::recti& dst, const gool::sizei& radii) {
    target_canvas->draw_rrect(to_rect(dst), float(radii.x), float(radii.y), plain(c, raster::paint::fill, false));
}

void graphics::fill(gool::argb c, const gool::path* p) {
    if (const path* rp = raster_path(p)) target_canvas->draw_path(rp->sk_path, plain(c, raster::paint::fill, true));
}

void graphics::fill(const gool::brush* b, const gool::recti& dst) {
    if (!b) return;
    // Wraps the shared brush in this back end's own kind for the length of the call, because only
    // that kind makes shaders. The type tag must match the object, since the casts are unchecked.
    // Other brush types draw nothing.
    tool::handle<brush> temp;
    switch (b->type()) {
    case gool::brush::SOLID: temp = new solid_brush(static_cast<const gool::solid_brush*>(b)->color); break;
    case gool::brush::LINEAR: temp = new linear_gradient_brush(*static_cast<const gool::linear_brush*>(b)); break;
    case gool::brush::RADIAL: temp = new radial_gradient_brush(*static_cast<const gool::radial_brush*>(b)); break;
    default: return;
    }
    // Opaque, so that the brush's own alpha is the one that counts; render_figure uses the paint's
    // alpha as an opacity over the shader.
    raster::paint p = plain(0xFF000000, raster::paint::fill, false);
    p.shader = temp->shader(this);
    if (p.shader) target_canvas->draw_rect(to_rect(dst), p);
}

void graphics::draw(const gool::path* p, gool::argb c, float width) {
    const path* rp = raster_path(p);
    if (!rp) return;
    raster::paint paint = plain(c, raster::paint::stroke, true);
    paint.stroke_width = width;
    target_canvas->draw_path(rp->sk_path, paint);
}

void graphics::draw_line(gool::pointf p1, gool::pointf p2, gool::argb c, int) {
    raster::paint p = plain(c, raster::paint::stroke, false); // a hairline
    target_canvas->draw_line({p1.x, p1.y}, {p2.x, p2.y}, p);
}

// ---- border segments

// A dashed or dotted segment `thickness` wide: dashes lose the thickness and
// gaps gain it, since the caps reach half of it into the gap on either side.
// A period of 0 or less draws the segment solid.
void graphics::border_segment(gool::pointf from, gool::pointf to, float t, float length, gool::argb c, int dash,
                              int period, tool::t_value<int> offset) {
    if (c < 0x01000000) return; // alpha 0
    raster::paint p = plain(c, raster::paint::stroke, true);
    p.line_cap = t == 1 ? raster::cap::square : raster::cap::round;
    p.stroke_width = t;
    if (period > 0) {
        // With a dash of 6, a period of 10 and a thickness of 2 the pattern is 4 on and 6 off; the
        // caps add 1 at either end, so 6 are inked and 4 stay free. A dash no longer than the
        // thickness becomes 0 and leaves just the caps: a dot.
        const float intervals[2] = {std::fmax(0.0f, float(dash) - t), float(period - dash) + t};
        // Whole pixels: a half-pixel phase spreads each one-pixel dot over
        // two pixels at half ink, and a dotted line reads as solid grey.
        float phase = std::floor(float(offset.val(0)) + float((long long)length / period) * 0.5f);
        // The phase is half the number of whole periods, rounded down. A length of 60 with a
        // period of 8 holds 7 periods, so 3.5 becomes 3 when the offset is 0.
        p.dash = raster::dash::make(tool::slice<float>(intervals, 2), phase);
    }
    target_canvas->draw_line({from.x, from.y}, {to.x, to.y}, p);
}

void graphics::draw_line_h(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int> offset) {
    // The line is inset by half the thickness at both ends because the caps extend it again by
    // that much. At a height of 4 it starts 2 inside the rectangle and runs 2 below its top edge.
    float t = float(r.height()), h = t / 2;
    border_segment(gool::pointf(r.s.x + h, r.s.y + h), gool::pointf(r.e.x - h, r.s.y + h), t, float(r.width()), c,
                   dash, period, offset);
}

void graphics::draw_line_v(const gool::recti& r, gool::argb c, int dash, int period, tool::t_value<int> offset) {
    // The same inset turned upright: the width is the thickness, and the height sets the number of
    // periods.
    float t = float(r.width()), h = t / 2;
    border_segment(gool::pointf(r.s.x + h, r.s.y + h), gool::pointf(r.s.x + h, r.e.y - h), t, float(r.height()), c,
                   dash, period, offset);
}

// ---- clips and states

bool graphics::push_clip(const gool::recti& r) {
    // The save comes before the clip, so that the single restore in pop_clip brings back the
    // earlier clip.
    target_canvas->save();
    target_canvas->clip_rect(to_rect(r), false);
    return true;
}

bool graphics::push_clip(const gool::path* p) {
    target_canvas->save();
    // The save is taken even when the path cannot be used, so the matching pop_clip stays
    // balanced.
    if (const path* rp = raster_path(p)) target_canvas->clip_path(rp->sk_path, false);
    return true;
}

void graphics::pop_clip(bool) { target_canvas->restore(); }

// Takes no save, unlike push_clip: the clip lasts until an enclosing clip, state or layer is
// popped, and must not be matched with pop_clip.
void graphics::set_clip(const gool::rectf& r) { target_canvas->clip_rect(to_rect(r), false); }

void graphics::set_clip(const gool::path* p) {
    if (const path* rp = raster_path(p)) target_canvas->clip_path(rp->sk_path, false);
}

gool::pointi graphics::offset(gool::pointi by) {
    gool::pointi previous = origin_offset;
    origin_offset = by;
    // The clip moves the other way because the same area has smaller coordinates after the origin
    // moves forward: with a shift of 10, a clip from 0 to 50 becomes −10 to 40.
    clip_bounds.offset(gool::pointi(-by.x, -by.y));
    target_canvas->translate(float(by.x), float(by.y));
    return previous;
}

// Answers the setting it replaces, so that a guard can put it back.
bool graphics::set_antialiasing(bool on) {
    bool previous = regs.paint.anti_alias;
    regs.paint.anti_alias = on;
    return previous;
}

// Saves regs and the canvas together, since clip and matrix live on the canvas and the rest in
// regs. The answer is the depth before the push, 0 for the first state.
int graphics::do_push_state() {
    target_canvas->save();
    int n = saved_states.size();
    saved_states.push(regs);
    return n;
}

bool graphics::do_pop_state() {
    // An empty stack answers false without a restore, so a surplus pop cannot undo a save that
    // belongs to someone else.
    if (saved_states.is_empty()) return false;
    regs = saved_states.remove(saved_states.size() - 1);
    target_canvas->restore();
    return true;
}

// ---- layers

void graphics::open_layer(const raster::rect& bounds, uint8_t opacity, const raster::paint* filters) {
    // An opacity below 255 takes the alpha layer, and filters are then not looked at. The caller
    // has already saved and clipped; the record pushed below lets do_pop_layer undo both saves.
    if (opacity != 255) target_canvas->save_layer_alpha(&bounds, opacity);
    else target_canvas->save_layer(&bounds, filters);
    layers.push(layer_rec());
}

bool graphics::do_push_layer(const gool::rectf& r, uint8_t opacity, gool::filter_fn filter) {
    raster::rect bounds = to_rect(r);
    target_canvas->save();
    // The clip is set outside the layer, so it also bounds the result when the layer is put back
    // on the canvas.
    target_canvas->clip_rect(bounds, true);
    // A translucent layer takes no filter.
    if (opacity == 255 && filter) {
        // The producer runs now, at the push, and its finished paint is handed over as the layer
        // opens.
        raster::paint lp = get_filtered_paint(filter);
        open_layer(bounds, opacity, &lp);
    } else {
        open_layer(bounds, opacity, nullptr);
    }
    return true;
}

bool graphics::do_push_layer(const gool::path* p, uint8_t opacity) {
    const path* rp = raster_path(p);
    // Refuses before any save, so a false answer needs no pop.
    if (!rp) return false;
    target_canvas->save();
    target_canvas->clip_path(rp->sk_path, true);
    open_layer(rp->sk_path.bounds(), opacity, nullptr);
    return true;
}

bool graphics::do_push_layer(const gool::bitmap* mask, bool mask_mode, uint8_t opacity) {
    if (!mask) return false;
    gool::sizei d = mask->dim();
    // The layer covers the mask's size from the current origin, the same place where do_pop_layer
    // draws the mask.
    raster::rect bounds{0, 0, float(d.x), float(d.y)};
    target_canvas->save();
    target_canvas->clip_rect(bounds, true);
    open_layer(bounds, opacity, nullptr);
    // The mask is just recorded here. It can cut the content only after that has been drawn, which
    // is when the layer is popped.
    layers.last().mask = const_cast<gool::bitmap*>(mask);
    layers.last().mask_mode = mask_mode ? 1 : 0;
    return true;
}

bool graphics::do_pop_layer() {
    // Also the guard for the two restores below: without a record there are no layer saves to
    // undo.
    if (layers.is_empty()) return false;
    layer_rec top = layers.remove(layers.size() - 1);
    if (top.mask) {
        // The mask cuts the layer at full strength, whatever opacity an image
        // draw left on the state.
        raster::paint p = regs.paint;
        p.set_alphaf(1);
        // Mode 1 keeps the content under the mask and mode 0 keeps what lies outside it. Where the
        // mask's alpha is 0.25, the first leaves a quarter of the content and the second three
        // quarters.
        p.blend = top.mask_mode == 1 ? blend_mode::dst_in : blend_mode::dst_out;
        tool::handle<raster::image> m = sk_bitmap(top.mask);
        // Drawn while the layer is still open, so the mask affects the layer's content and not
        // what lies beneath. An empty mask in mode 0 cuts nothing away.
        if (m && m->width() > 0 && m->height() > 0) target_canvas->draw_image(m, 0, 0, sampling_options(), &p);
        else if (top.mask_mode == 1) target_canvas->draw_color(0, blend_mode::clear); // no pixels: nothing is inside
    }
    // The order matters: the layer is put back while its clip still holds, and then the clip goes.
    target_canvas->restore(); // the layer
    target_canvas->restore(); // its clip
    return true;
}

// ---- stroke settings

gool::CAP_STYLE graphics::cap_style() const {
    switch (regs.paint.line_cap) {
    case raster::cap::square: return gool::CAP_SQUARE;
    case raster::cap::round: return gool::CAP_ROUND;
    default: return gool::CAP_BUTT;
    }
}

void graphics::cap_style(gool::CAP_STYLE s) {
    regs.paint.line_cap = s == gool::CAP_SQUARE ? raster::cap::square
                          : s == gool::CAP_ROUND ? raster::cap::round
                                                 : raster::cap::butt;
}

gool::LINE_JOIN graphics::line_join() const {
    switch (regs.paint.line_join) {
    case raster::join::bevel: return gool::JOIN_BEVEL;
    case raster::join::round: return gool::JOIN_ROUND;
    default: return gool::JOIN_MITER;
    }
}

void graphics::line_join(gool::LINE_JOIN j, float miter_limit) {
    regs.paint.line_join = j == gool::JOIN_BEVEL ? raster::join::bevel
                           : j == gool::JOIN_ROUND ? raster::join::round
                                                   : raster::join::miter;
    // Other joins leave the stored limit alone, so it is still there if the join returns to miter
    // by another way.
    if (regs.paint.line_join == raster::join::miter) regs.paint.miter_limit = miter_limit;
}

void graphics::dash_style(gool::DASH_STYLE s) {
    // The lengths come from the stroke width at the time of the call. With a width of 3, dashed
    // gives 6 on and 6 off, and the other styles except solid give 3 and 3.
    float w = regs.paint.stroke_width;
    float on = s == gool::DASH_DASHED ? 2 * w : w;
    const float intervals[2] = {on, on};
    regs.paint.dash = s == gool::DASH_SOLID ? nullptr : raster::dash::make(tool::slice<float>(intervals, 2), 0);
}

void graphics::custom_dash_style(tool::slice<float> pattern, float offset) {
    // With a width of 0 or less the earlier dash stays in place.
    if (regs.paint.stroke_width > 0) regs.paint.dash = raster::dash::make(pattern, offset);
}

// ---- brushes

void graphics::set_fill(gool::argb c) { regs.fill = c == 0 ? nullptr : new solid_brush(c); }
void graphics::set_fill(const gool::linear_brush& b) { regs.fill = new linear_gradient_brush(b); }
void graphics::set_fill(const gool::radial_brush& b) { regs.fill = new radial_gradient_brush(b); }
void graphics::set_fill(const gool::image* img) { regs.fill = new image_brush(img); }
// Colour 0 stores no brush, here and in set_fill, and render_figure then skips that pass.
void graphics::set_stroke(gool::argb c) { regs.stroke = c == 0 ? nullptr : new solid_brush(c); }
void graphics::set_stroke(const gool::linear_brush& b) { regs.stroke = new linear_gradient_brush(b); }
void graphics::set_stroke(const gool::radial_brush& b) { regs.stroke = new radial_gradient_brush(b); }

gool::argb graphics::get_fill_color() const {
    // 0 stands for no brush as well as for a gradient or image brush. The is_solid test must come
    // first, as the cast is unchecked.
    return regs.fill && regs.fill->is_solid() ? static_cast<solid_brush*>(regs.fill.get())->color : 0;
}

gool::argb graphics::get_stroke_color() const {
    return regs.stroke && regs.stroke->is_solid() ? static_cast<solid_brush*>(regs.stroke.get())->color : 0;
}

// ---- figures

template <typename Draw> void graphics::render_figure(bool fill, bool stroke, const Draw& draw) {
    // Works on a copy of the paint, so shader, alpha and blend mode do not stay on the state.
    // Setting the alpha afresh also overrides the one an earlier image draw left there. A brush
    // without a shader draws nothing.
    auto pass = [&](brush* b, raster::paint::style_t style) {
        raster::paint p = regs.paint;
        p.shader = b->shader(this);
        if (!p.shader) return;
        p.set_alphaf(regs.opacity);
        p.style = style;
        p.blend = blend_mode_of(regs.blend);
        draw(*target_canvas, p);
    };
    // The fill goes first, so the stroke covers its edge. draw can run twice in one call and must
    // not use anything up.
    if (fill && regs.fill) pass(regs.fill, raster::paint::fill);
    if (stroke && regs.stroke) pass(regs.stroke, raster::paint::stroke);
}

void graphics::draw_ellipse(gool::pointf c, gool::sizef r, bool stroke, bool fill) {
    // The size holds radii, not diameters: a centre at 10 with a radius of 4 spans 6 to 14.
    raster::rect oval{c.x - r.x, c.y - r.y, c.x + r.x, c.y + r.y};
    render_figure(fill, stroke, [&](raster::canvas& cv, const raster::paint& p) { cv.draw_oval(oval, p); });
}

void graphics::draw_rectangle(gool::pointf origin, gool::sizef size, bool stroke, bool fill) {
    // A negative size counts by its absolute value: −20 from x = 10 covers 10 to 30.
    raster::rect r = raster::rect::xywh(origin.x, origin.y, std::fabs(size.x), std::fabs(size.y));
    render_figure(fill, stroke, [&](raster::canvas& cv, const raster::paint& p) { cv.draw_rect(r, p); });
}

void graphics::draw_line(gool::pointf p1, gool::pointf p2) {
    // A line has no inside, so only the stroke brush is used.
    render_figure(false, true, [&](raster::canvas& cv, const raster::paint& p) {
        cv.draw_line({p1.x, p1.y}, {p2.x, p2.y}, p);
    });
}

void graphics::draw_path(const gool::path* gp, bool stroke, bool fill) {
    const path* rp = raster_path(gp);
    if (!rp) return;
    render_figure(fill, stroke, [&](raster::canvas& cv, const raster::paint& p) { cv.draw_path(rp->sk_path, p); });
}

void graphics::draw_path(const gool::geom::polygon_t<float>& polygon, bool stroke, bool fill) {
    path p;
    // The temporary is this back end's own path type, so the cast in the overload called below
    // succeeds.
    p.set(polygon, true);
    draw_path(&p, stroke, fill);
}

// ---- transforms

void graphics::transform(const gool::geom::trans_affine<float>& m) { target_canvas->concat(to_matrix(m)); }

gool::geom::trans_affine<float> graphics::transform() const {
    raster::matrix m = target_canvas->total_matrix();
    return gool::geom::trans_affine<float>(float(m.xx), float(m.yx), float(m.xy), float(m.yy), float(m.x0),
                                           float(m.y0));
}

// Replaces the whole matrix, including shifts made through offset(), whereas transform(m) adds to
// what is there.
void graphics::reset_transform(const gool::geom::trans_affine<float>& m) { target_canvas->set_matrix(to_matrix(m)); }

void graphics::translate(gool::pointf by) { target_canvas->translate(by.x, by.y); }

// `m` about `origin`: moved there, applied, moved back.
void graphics::with_origin(gool::pointf origin, const raster::matrix& m) {
    // The origin stays where it is: scaling by 2 about x = 10 leaves 10 alone and takes 15 to 20.
    // The translation back comes last in the code because it is the first to act on a point.
    bool moved = origin.x != 0 || origin.y != 0;
    if (moved) target_canvas->translate(origin.x, origin.y);
    target_canvas->concat(m);
    if (moved) target_canvas->translate(-origin.x, -origin.y);
}

void graphics::rotate(float radians, gool::pointf origin) {
    // The matrix takes degrees, so π/2 is passed on as 90.
    with_origin(origin, raster::matrix::rotate(double(radians) * 180 / pi));
}

void graphics::scale(gool::sizef by, gool::pointf origin) { with_origin(origin, raster::matrix::scale(by.x, by.y)); }

void graphics::skew(gool::sizef by, gool::pointf origin) { with_origin(origin, raster::matrix::skew(by.x, by.y)); }

gool::pointf graphics::world_to_screen(gool::pointf p) const {
    raster::point q = target_canvas->total_matrix().map({p.x, p.y});
    return gool::pointf(q.x, q.y);
}

gool::pointf graphics::screen_to_world(gool::pointf p) const {
    raster::matrix inv;
    // A matrix without an inverse, such as a scale by 0, gives the point back unchanged.
    if (!target_canvas->total_matrix().invert(inv)) return p;
    raster::point q = inv.map({p.x, p.y});
    return gool::pointf(q.x, q.y);
}

// ---- images

void graphics::do_draw(gool::image* img, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) {
    if (!img) return;
    tool::handle<gool::bitmap> bm = img->get_bitmap(this, src.size());
    if (!bm) return;
    // note: the opacity and blend mode stay on the state's paint: tiled fills
    // in this state draw with them too.
    regs.paint.set_alphaf(float(opacity) * 0.003921569f);
    regs.paint.blend = blend_mode_of(regs.blend);
    target_canvas->draw_image_rect(sk_bitmap(bm), to_rect(src), to_rect(dst), sampling_options(), &regs.paint);
}

void graphics::fill(gool::image* img, const gool::recti& dst, const gool::recti& src, gool::pointi origin,
                    gool::sizei cell) {
    if (!img) return;
    tool::handle<gool::bitmap> bm = img->get_bitmap(this, src.size());
    tool::handle<raster::image> whole = sk_bitmap(bm);
    if (!whole) return;
    raster::rect s = to_rect(src);
    // Cuts out the source part first, because the shader repeats the whole image it is given.
    tool::handle<raster::image> part = whole->subset(int(s.l), int(s.t), int(s.width()), int(s.height()));
    if (!part) return;
    // The tile grid starts at dst's corner plus the origin; cells scale the tiles.
    raster::matrix m = raster::matrix::translate(origin.x, origin.y);
    // A part of 40 × 40 in cells of 20 × 10 is scaled by 0.5 and 0.25. A cell with a side of 0 or
    // less keeps the tiles at their own size.
    if (cell.x > 0 && cell.y > 0 && (cell.x != part->width() || cell.y != part->height()))
        m = m.pre(raster::matrix::scale(double(cell.x) / part->width(), double(cell.y) / part->height()));
    raster::paint p = regs.paint;
    p.style = raster::paint::fill;
    p.shader = raster::shader::tiled(part, sampling_options(), &m);
    if (!p.shader) return;
    raster::rect d = to_rect(dst);
    // The count lets one restore_to_count drop the clip and the shift together.
    int n = target_canvas->save();
    // The clip is set before the shift, as d is in the coordinates that hold before it. draw_paint
    // has no shape of its own, so the clip is what gives the fill its edges.
    target_canvas->clip_rect(d, false);
    target_canvas->translate(d.l, d.t);
    target_canvas->draw_paint(p);
    target_canvas->restore_to_count(n);
}

void graphics::fill(gool::image* img, const gool::path* gp) {
    const path* rp = raster_path(gp);
    if (!img || !rp) return;
    tool::handle<gool::bitmap> bm = img->get_bitmap(this, img->dim());
    raster::paint p = regs.paint;
    p.style = raster::paint::fill;
    // Without a matrix the tiles keep the bitmap's size and start at the top left corner of the
    // path's bounds.
    p.shader = raster::shader::tiled(sk_bitmap(bm), sampling_options());
    if (!p.shader) return;
    raster::rect b = rp->sk_path.bounds();
    int n = target_canvas->save();
    // As in the rectangle fill, the clip comes before the shift; the other way round the path
    // would move along with the tiles.
    target_canvas->clip_path(rp->sk_path, false);
    target_canvas->translate(b.l, b.t);
    target_canvas->draw_paint(p);
    target_canvas->restore_to_count(n);
}

} // namespace xgl
