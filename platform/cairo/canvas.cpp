#include "platform/cairo/canvas.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "platform/cairo/cairo_bridge.h"
#include "platform/cairo/filters.h"
#include "platform/cairo/image.h"
#include "platform/fonts/face.h"

namespace raster {

namespace {

double channel(color c, int shift) { return double((c >> shift) & 0xFF) / 255; }

// Operators the rasterizer applies to the whole clip: outside the shape the
// source counts as transparent, and these change the destination there too.
bool is_unbounded(blend_mode b) {
    switch (b) {
    case blend_mode::clear:
    case blend_mode::src:
    case blend_mode::src_in:
    case blend_mode::src_out:
    case blend_mode::dst_in:
    case blend_mode::dst_atop: return true;
    default: return false;
    }
}

// Whether the rasterizer takes the matrix: finite, with an inverse.
bool invertible(const matrix& m) {
    matrix inverse;
    return std::isfinite(m.x0) && std::isfinite(m.y0) && m.invert(inverse);
}

void set_antialias(cairo_t* cr, bool on) { cairo_set_antialias(cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE); }

// The rasterizer holds coordinates in 24.8 fixed point: a figure that
// reaches past about ±8 million wraps and paints nothing. Figures reaching
// past this bound are cut to the clip's extents first, grown by a margin
// that keeps their own cut edges (and strokes along them) out of sight.
constexpr double fixed_reach = double(1 << 22);

bool within_reach(double v) { return std::fabs(v) < fixed_reach; }

// The clip's extents in user space, grown by the current line width and a
// pixel: wider than anything a stroke along a cut edge can show.
void reach_box(cairo_t* cr, double& x1, double& y1, double& x2, double& y2) {
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    double margin = cairo_get_line_width(cr) + 2;
    x1 -= margin, y1 -= margin, x2 += margin, y2 += margin;
}

// Whether the clip is whole device pixels: a figure holding all of it then
// covers every pixel inside fully, so an unbounded operator leaves nothing
// outside the figure to blend and the rasterizer's own fill gives the same
// pixels as the coverage blend, without its two window-sized groups.
bool clip_on_whole_pixels(cairo_t* cr) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                r.height == std::floor(r.height);
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}

void emit_rect(cairo_t* cr, const void* d) {
    const rect& r = *static_cast<const rect*>(d);
    if (within_reach(r.l) && within_reach(r.t) && within_reach(r.r) && within_reach(r.b)) {
        cairo_rectangle(cr, r.l, r.t, r.width(), r.height());
        return;
    }
    double x1, y1, x2, y2;
    reach_box(cr, x1, y1, x2, y2);
    double l = std::max<double>(std::min(r.l, r.r), x1), rr = std::min<double>(std::max(r.l, r.r), x2);
    double t = std::max<double>(std::min(r.t, r.b), y1), b = std::min<double>(std::max(r.t, r.b), y2);
    if (l < rr && t < b) cairo_rectangle(cr, l, t, rr - l, b - t);
}

struct rounded_rect {
    rect r;
    float rx, ry;
};

// A rounded rectangle reaching past the bound is cut like a rectangle, to
// the reach box grown by its corners, so that the corners of a cut edge stay
// out of sight too. Radii are first limited by the whole rectangle.
void emit_rrect(cairo_t* cr, const void* d) {
    const rounded_rect& q = *static_cast<const rounded_rect*>(d);
    rect r{std::min(q.r.l, q.r.r), std::min(q.r.t, q.r.b), std::max(q.r.l, q.r.r), std::max(q.r.t, q.r.b)};
    float rx = std::fmin(std::fabs(q.rx), r.width() / 2), ry = std::fmin(std::fabs(q.ry), r.height() / 2);
    if (!(within_reach(r.l) && within_reach(r.t) && within_reach(r.r) && within_reach(r.b))) {
        double x1, y1, x2, y2;
        reach_box(cr, x1, y1, x2, y2);
        double grow = 2.0 * std::max(rx, ry);
        x1 -= grow, y1 -= grow, x2 += grow, y2 += grow;
        if (within_reach(x1) && within_reach(y1) && within_reach(x2) && within_reach(y2)) {
            r = {float(std::max<double>(r.l, x1)), float(std::max<double>(r.t, y1)), float(std::min<double>(r.r, x2)),
                 float(std::min<double>(r.b, y2))};
            if (r.is_empty()) return;
        }
    }
    path shape;
    shape.add_rrect(r, rx, ry);
    append_path(cr, shape);
}

// A line from a to b cut to the reach box (Liang-Barsky); with dashes the
// cut at the start is a whole number of dash periods, so they stay in place.
void emit_line(cairo_t* cr, const void* d) {
    const point* e = static_cast<const point*>(d);
    double ax = e[0].x, ay = e[0].y, bx = e[1].x, by = e[1].y;
    if (within_reach(ax) && within_reach(ay) && within_reach(bx) && within_reach(by)) {
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        return;
    }
    double x1, y1, x2, y2;
    reach_box(cr, x1, y1, x2, y2);
    double dx = bx - ax, dy = by - ay, t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - x1, x2 - ax, ay - y1, y2 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t0 >= t1) return;
    if (int n = cairo_get_dash_count(cr); n > 0 && t0 > 0) {
        // Start a whole number of dash periods from a: further out of sight.
        std::vector<double> dashes(size_t(n), 0.0);
        double offset = 0, period = 0, length = std::hypot(dx, dy);
        cairo_get_dash(cr, dashes.data(), &offset);
        for (double x : dashes) period += x;
        if (n % 2) period *= 2; // an odd list repeats with on and off swapped
        if (period > 0 && period < fixed_reach && length > 0) {
            double cut = t0 * length;
            t0 = (cut - std::fmod(cut, period)) / length;
        }
    }
    cairo_move_to(cr, ax + t0 * dx, ay + t0 * dy);
    cairo_line_to(cr, ax + t1 * dx, ay + t1 * dy);
}

void emit_path(cairo_t* cr, const void* d) { append_path(cr, *static_cast<const path*>(d)); }

struct glyph_list {
    cairo_scaled_font_t* font;
    const cairo_glyph_t* glyphs;
    int count;
};

// FreeType refuses ems past 65,535 pixels, and Cairo then marks the whole
// face as failed for the rest of the process (every later size of it fails
// too), losing memory on the way. Glyphs that the matrix would scale past
// this bound are drawn from their outlines at the font's own size instead,
// which the font size cap keeps within reach.
constexpr double max_device_em = 32768;

bool beyond_font_rasterizer(cairo_t* cr, cairo_scaled_font_t* font) {
    cairo_matrix_t fm, ctm, m;
    cairo_scaled_font_get_font_matrix(font, &fm);
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_multiply(&m, &fm, &ctm);
    return std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy)) > max_device_em;
}

void emit_glyphs(cairo_t* cr, const void* d) {
    const glyph_list& g = *static_cast<const glyph_list*>(d);
    if (!beyond_font_rasterizer(cr, g.font)) {
        cairo_set_scaled_font(cr, g.font);
        cairo_glyph_path(cr, g.glyphs, g.count);
        return;
    }
    // The outlines in the font's own space, where user space is the glyphs'.
    // (Saved and restored so that the scratch context keeps no font alive.)
    cairo_t* s = scratch_context();
    cairo_save(s);
    cairo_set_scaled_font(s, g.font);
    cairo_glyph_path(s, g.glyphs, g.count);
    cairo_path_t* outline = cairo_copy_path(s);
    cairo_new_path(s);
    cairo_restore(s);
    if (outline->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, outline);
    cairo_path_destroy(outline);
}

// Draws the glyphs' outer glow in `c`: their coverage, blurred by `sigma`
// user units (scaled with the matrix), times one minus the coverage itself,
// so nothing lands under the glyphs. Works in device pixels over the glyphs'
// box grown by three sigmas and cut to `limit` (the target's size).
void glyph_glow(cairo_t* cr, const glyph_list& g, float sigma, color c, cairo_operator_t op, int limit_w,
                int limit_h) {
    cairo_set_scaled_font(cr, g.font);
    cairo_text_extents_t e;
    cairo_glyph_extents(cr, g.glyphs, g.count, &e);
    if (!(e.width > 0 && e.height > 0)) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double device_sigma = sigma * std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    double pad = std::ceil(3 * device_sigma) + 1;
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        // The bearings are measured from the first glyph's origin.
        double x = g.glyphs[0].x + e.x_bearing + (k & 1 ? e.width : 0);
        double y = g.glyphs[0].y + e.y_bearing + (k & 2 ? e.height : 0);
        cairo_user_to_device(cr, &x, &y);
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
    int bx = int(std::max(0.0, std::floor(x1 - pad))), by = int(std::max(0.0, std::floor(y1 - pad)));
    int ex = int(std::min(double(limit_w), std::ceil(x2 + pad))), ey = int(std::min(double(limit_h), std::ceil(y2 + pad)));
    if (ex <= bx || ey <= by) return;
    int w = ex - bx, h = ey - by;
    // Alpha planes only: the glow needs coverage, not colour.
    cairo_surface_t* cover = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_t* glow = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(cover) != CAIRO_STATUS_SUCCESS || cairo_surface_status(glow) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cover);
        cairo_surface_destroy(glow);
        return;
    }
    cairo_t* mc = cairo_create(cover);
    cairo_translate(mc, -bx, -by);
    cairo_transform(mc, &m);
    cairo_set_scaled_font(mc, g.font);
    cairo_show_glyphs(mc, g.glyphs, g.count);
    cairo_destroy(mc);
    cairo_surface_flush(cover);
    cairo_surface_flush(glow);
    const int stride = cairo_image_surface_get_stride(cover);
    const uint8_t* cv = cairo_image_surface_get_data(cover);
    uint8_t* gv = cairo_image_surface_get_data(glow);
    std::copy(cv, cv + size_t(stride) * h, gv);
    gaussian_blur(gv, w, h, stride, float(device_sigma), float(device_sigma));
    for (size_t i = 0, n = size_t(stride) * h; i < n; ++i) gv[i] = uint8_t(gv[i] * (255 - cv[i]) / 255);
    cairo_surface_mark_dirty(glow);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, channel(c, 16), channel(c, 8), channel(c, 0), channel(c, 24));
    cairo_set_operator(cr, op);
    cairo_mask_surface(cr, glow, bx, by);
    cairo_restore(cr);
    cairo_surface_destroy(glow);
    cairo_surface_destroy(cover);
}

void set_stroke(cairo_t* cr, const paint& p) {
    cairo_set_line_width(cr, p.stroke_width);
    cairo_set_line_cap(cr, to_cairo(p.line_cap));
    cairo_set_line_join(cr, to_cairo(p.line_join));
    cairo_set_miter_limit(cr, p.miter_limit);
    if (p.dash) cairo_set_dash(cr, p.dash->intervals.head(), p.dash->intervals.size(), p.dash->phase);
}

} // namespace

// ---- canvas conveniences

int canvas::save_layer_alpha(const rect* bounds, uint8_t alpha) {
    paint p;
    p.set_alphaf(float(alpha) / 255.0f);
    return save_layer(bounds, &p);
}

void canvas::restore_to_count(int n) {
    if (n < 1) n = 1;
    while (save_count() > n) restore();
}

void canvas::draw_color(color c, blend_mode b) {
    paint p;
    p.col = c;
    p.blend = b;
    draw_paint(p);
}

void canvas::draw_image(image* img, float x, float y, sampling s, const paint* p) {
    if (!img) return;
    float w = float(img->width()), h = float(img->height());
    draw_image_rect(img, {0, 0, w, h}, {x, y, x + w, y + h}, s, p);
}

// ---- surface canvas

surface_canvas::surface_canvas(image* target) : tgt(target) {
    cairo_surface_t* s = target ? target->surface() : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    cr = cairo_create(s);
    if (!target) cairo_surface_destroy(s); // the context holds it
}

surface_canvas::~surface_canvas() {
    while (!stack.is_empty()) restore();
    cairo_destroy(cr);
    if (tgt) tgt->notify_changed();
}

int surface_canvas::save() {
    int n = save_count();
    cairo_save(cr);
    level l;
    l.singular = singular;
    l.singular_m = singular_m;
    stack.push(l);
    return n;
}

int surface_canvas::save_layer(const rect* bounds, const paint* p) {
    int n = save_count();
    level l;
    l.layer = true;
    if (p) {
        l.alpha = p->alpha();
        l.blend = p->blend;
        l.colors = p->color_filter;
        l.filter = p->image_filter;
    }
    l.ctm = total_matrix();
    l.singular = singular;
    l.singular_m = singular_m;
    cairo_save(cr);
    if (bounds && singular) {
        clip_nothing();
    } else if (bounds) {
        cairo_new_path(cr);
        emit_rect(cr, bounds);
        cairo_clip(cr);
    }
    cairo_push_group(cr);
    // Inside the group only its rectangle clips: the clip in force (a rounded
    // box's path) applies when the group is composited. Under a path clip the
    // rasterizer cuts glyphs to the font's extents, and hinted tops (the dots
    // of i and j at 13 px) reach past them.
    if (!singular) {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_reset_clip(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
        cairo_clip(cr);
    }
    stack.push(l);
    return n;
}

void surface_canvas::restore() {
    if (stack.is_empty()) return;
    level l = stack.remove(stack.size() - 1);
    if (l.layer) close_layer(l);
    cairo_restore(cr);
    singular = l.singular;
    singular_m = l.singular_m;
}

void surface_canvas::close_layer(const level& l) {
    cairo_pattern_t* layer = cairo_pop_group(cr);
    cairo_surface_t* s = nullptr;
    if ((l.colors || l.filter) && cairo_pattern_get_surface(layer, &s) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_flush(s);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s) / 4;
        if (px && w > 0 && h > 0) {
            if (l.filter) l.filter->apply(px, w, h, stride, l.ctm);
            if (l.colors)
                for (int y = 0; y < h; ++y) l.colors->apply(px + size_t(y) * size_t(stride), size_t(w));
            cairo_surface_mark_dirty(s);
        }
    }
    cairo_set_source(cr, layer);
    cairo_set_operator(cr, to_cairo(l.blend));
    cairo_paint_with_alpha(cr, l.alpha / 255.0);
    cairo_pattern_destroy(layer);
}

void surface_canvas::clip_nothing() {
    cairo_new_path(cr);
    cairo_clip(cr);
}

void surface_canvas::clip_rect(const rect& r, bool anti_alias) {
    if (singular) return clip_nothing();
    set_antialias(cr, anti_alias);
    cairo_new_path(cr);
    emit_rect(cr, &r);
    cairo_clip(cr);
}

void surface_canvas::clip_path(const path& p, bool anti_alias) {
    if (singular) return clip_nothing();
    set_antialias(cr, anti_alias);
    append_path(cr, p);
    cairo_clip(cr);
}

void surface_canvas::use_matrix(const matrix& m) {
    singular = !invertible(m);
    if (singular) {
        singular_m = m;
        return;
    }
    cairo_matrix_t c = to_cairo(m);
    cairo_set_matrix(cr, &c);
}

void surface_canvas::concat(const matrix& m) { use_matrix(total_matrix().pre(m)); }

void surface_canvas::set_matrix(const matrix& m) { use_matrix(base.pre(m)); }

matrix surface_canvas::total_matrix() const {
    if (singular) return singular_m;
    cairo_matrix_t c;
    cairo_get_matrix(cr, &c);
    return from_cairo(c);
}

void surface_canvas::render(shape s, const paint& p, cairo_pattern_t* source) {
    if (singular) return; // the figure has no area
    const bool stroke = p.style == paint::stroke;
    const bool hairline = stroke && !(p.stroke_width > 0);
    double alpha = 1;
    cairo_save(cr);
    set_antialias(cr, p.anti_alias);
    if (source) {
        cairo_set_source(cr, source);
        alpha = p.alphaf();
    } else if (p.shader && !p.shader->is_solid()) {
        cairo_set_source(cr, p.shader->pattern());
        alpha = p.alphaf();
    } else {
        color c = p.shader ? p.shader->solid_color() : p.col;
        double a = channel(c, 24) * (p.shader ? p.alphaf() : 1.0);
        cairo_set_source_rgba(cr, channel(c, 16), channel(c, 8), channel(c, 0), a);
    }
    if (stroke) set_stroke(cr, p);
    // The figure's outline in device space; a hairline is one device pixel wide.
    auto emit = [&] {
        s.emit(cr, s.data);
        if (hairline) {
            cairo_identity_matrix(cr);
            cairo_set_line_width(cr, 1);
        }
    };
    auto draw = [&] { stroke ? cairo_stroke(cr) : cairo_fill(cr); };
    const cairo_operator_t op = to_cairo(p.blend);

    if (is_unbounded(p.blend) && !(s.covers_clip && clip_on_whole_pixels(cr))) {
        // dst' = dst·(1 − coverage) + (src op dst)·coverage, over the figure's extents.
        cairo_pattern_t* src = cairo_pattern_reference(cairo_get_source(cr));
        cairo_matrix_t user;
        cairo_get_matrix(cr, &user);
        emit();
        double x1, y1, x2, y2;
        if (stroke) cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
        else cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
        cairo_new_path(cr);
        if (x2 > x1 && y2 > y1) {
            cairo_rectangle(cr, x1 - 1, y1 - 1, x2 - x1 + 2, y2 - y1 + 2);
            cairo_clip(cr);
            cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            emit();
            draw();
            // Groups are popped under the identity matrix: their patterns then
            // lie in device space, where the masks below apply them (popped
            // under a scale they would cover only the unscaled rectangle).
            cairo_identity_matrix(cr);
            cairo_pattern_t* coverage = cairo_pop_group(cr);
            cairo_surface_t* under = cairo_get_group_target(cr);
            cairo_push_group(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, under, 0, 0);
            cairo_paint(cr);
            cairo_set_matrix(cr, &user); // the source keeps the user space it was set in
            cairo_set_source(cr, src);
            cairo_set_operator(cr, op);
            cairo_paint_with_alpha(cr, alpha);
            cairo_identity_matrix(cr);
            cairo_pattern_t* blended = cairo_pop_group(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_mask(cr, coverage);
            cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
            cairo_set_source(cr, blended);
            cairo_mask(cr, coverage);
            cairo_pattern_destroy(blended);
            cairo_pattern_destroy(coverage);
        }
        cairo_pattern_destroy(src);
    } else if (alpha < 1) {
        // A shader at partial alpha: paint the figure's area through it.
        cairo_set_operator(cr, op);
        emit();
        if (stroke) {
            cairo_push_group(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            draw();
            cairo_pop_group_to_source(cr);
        } else {
            cairo_clip(cr);
        }
        cairo_paint_with_alpha(cr, alpha);
    } else {
        cairo_set_operator(cr, op);
        emit();
        draw();
    }
    cairo_restore(cr);
}

void surface_canvas::draw_rect(const rect& r, const paint& p) { render({emit_rect, &r}, p); }

void surface_canvas::draw_rrect(const rect& r, float rx, float ry, const paint& p) {
    const rounded_rect q{r, rx, ry};
    render({emit_rrect, &q}, p);
}

void surface_canvas::draw_oval(const rect& r, const paint& p) {
    path shape;
    shape.add_oval(r);
    render({emit_path, &shape}, p);
}

void surface_canvas::draw_path(const path& shape, const paint& p) { render({emit_path, &shape}, p); }

void surface_canvas::draw_line(point a, point b, const paint& p) {
    const point ends[2] = {a, b};
    paint line = p;
    line.style = paint::stroke; // a line has no inside
    render({emit_line, ends}, line);
}

void surface_canvas::draw_paint(const paint& p) {
    paint whole = p;
    whole.style = paint::fill;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    // The clip's extents in device space; the paint's shader keeps the user
    // space it is set in, since the matrix changes only after it.
    const rect area{float(x1), float(y1), float(x2), float(y2)};
    render({[](cairo_t* c, const void* d) {
                cairo_identity_matrix(c);
                emit_rect(c, d);
            },
            &area, true},
           whole);
}

void surface_canvas::draw_image_rect(image* img, const rect& src, const rect& dst, sampling s, const paint* p) {
    if (!img || img->width() == 0 || img->height() == 0 || src.is_empty() || dst.is_empty()) return;
    double kx = double(src.width()) / dst.width(), ky = double(src.height()) / dst.height();
    const matrix to_src{kx, 0, 0, ky, src.l - dst.l * kx, src.t - dst.t * ky};
    // An infinite rectangle maps to no usable pattern, which would spoil the context.
    if (!invertible(to_src)) return;
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(img->surface());
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD); // edges stay sharp
    cairo_pattern_set_filter(pat, to_cairo(s));
    cairo_matrix_t m = to_cairo(to_src);
    cairo_pattern_set_matrix(pat, &m);
    paint use = p ? *p : paint();
    if (!p) use.col = 0xFF000000;
    use.style = paint::fill;
    use.shader.reset();
    render({emit_rect, &dst}, use, pat);
    cairo_pattern_destroy(pat);
}

void surface_canvas::draw_picture(const picture* pic, const matrix* m, const paint* p) {
    if (!pic || singular) return;
    int n = p ? save_layer(nullptr, p) : save();
    if (m) concat(*m);
    clip_rect(pic->bounds(), false);
    matrix outer = base;
    base = total_matrix();
    pic->playback(*this);
    base = outer;
    restore_to_count(n);
}

void surface_canvas::draw_glyphs(const fonts::scaled_face* font, tool::slice<uint16_t> ids,
                                 tool::slice<point> positions, point origin, const paint& p) {
    size_t n = std::min(ids.length, positions.length);
    if (!font || !font->cairo_font() || n == 0 || singular || !tgt) return;
    cairo_glyph_t local[128];
    tool::array<cairo_glyph_t> heap;
    cairo_glyph_t* gl = local;
    if (n > 128) {
        heap.size(n);
        gl = heap.head();
    }
    for (size_t i = 0; i < n; ++i)
        gl[i] = {ids[i], double(origin.x) + positions[i].x, double(origin.y) + positions[i].y};
    glyph_list list{font->cairo_font(), gl, int(n)};
    if (beyond_font_rasterizer(cr, list.font)) {
        // A glow of glyphs larger than any surface would lie out of sight.
        if (p.mask_blur <= 0) render({emit_glyphs, &list}, p);
        return;
    }
    if (p.mask_blur > 0) {
        color c = p.shader && p.shader->is_solid() ? p.shader->solid_color() : p.col;
        glyph_glow(cr, list, p.mask_blur, c, to_cairo(p.blend), tgt->width(), tgt->height());
        return;
    }
    if (is_unbounded(p.blend) || (p.shader && !p.shader->is_solid()) || p.style == paint::stroke) {
        render({emit_glyphs, &list}, p);
        return;
    }
    // The common case goes through the rasterizer's glyph cache.
    color c = p.shader ? p.shader->solid_color() : p.col;
    double a = channel(c, 24) * (p.shader ? p.alphaf() : 1.0);
    cairo_save(cr);
    cairo_set_source_rgba(cr, channel(c, 16), channel(c, 8), channel(c, 0), a);
    cairo_set_operator(cr, to_cairo(p.blend));
    cairo_set_scaled_font(cr, list.font);
    cairo_show_glyphs(cr, gl, int(n));
    cairo_restore(cr);
}

void surface_canvas::flush() {
    if (tgt) tgt->flush();
}

void picture::playback(canvas& c) const {
    for (const auto& op : ops) op(c);
}

} // namespace raster
