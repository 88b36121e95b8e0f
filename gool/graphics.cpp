/*
 * Builds composite drawing operations out of the primitives a back end supplies, and keeps the
 * clip, layer and state bookkeeping around them. Nine-section expansion cuts source and
 * destination with the same margins, then stretches a section through draw or tiles it through
 * fill, which hands tiles to the image itself. The base counts successful layer pushes in the
 * current state's registers, so that popping a state can close its layers first. Clip scopes form
 * a chain through clip_scope and share clip_bounds with the tiling code, so they must close in the
 * reverse order of opening. Figures with computed geometry become a path or polygon and end in
 * draw_path.
 */
#include "gool/graphics.h"
#include "gool/text_layout.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "gool/brush.h"
#include "gool/image.h"
#include "gool/pixels.h"
#include "gool/resolution_provider.h"

namespace gool {

resolution_provider* graphics::get_resolution_provider() const {
    return res_provider ? res_provider : resolution_provider::desktop();
}

namespace {
constexpr float pi = 3.14159265358979323846f;

// Where tiling starts relative to dst, given the origin: at most one tile
// before dst and never after it, whatever the origin's sign, so tile loops
// stay inside the clip. An origin of 5 with tiles of 8 starts at -3.
int tile_start(int origin, int tile) {
    // The remainder keeps the origin's sign, so a positive one is moved back by a tile while a
    // negative one already lies in range: -5 with tiles of 8 stays -5. The result is above -tile
    // and at most 0; tile must not be 0.
    int o = origin % tile;
    return o > 0 ? o - tile : o;
}

// The start of the first tile of the grid at `grid` that ends after `from`.
long long first_tile(long long grid, int tile, int from) {
    if (grid + tile > from) return grid;
    // Here from - grid is at least one tile, so the division rounds down and skips whole tiles
    // that end at or before `from`. A grid at -3 with tiles of 8 and from = 100 gives 103 / 8 =
    // 12, so the start is 93 and that tile ends at 101.
    return grid + ((long long)from - grid) / tile * tile;
}

// One axis of split_sections: three [start, end) spans of [a, a + w).
void split_axis(int a, int w, int lead, int trail, int out[4]) {
    if (lead < 0) lead = 0; // negative margins would reach outside the area
    if (trail < 0) trail = 0;
    out[0] = a;
    // Both margins fit: a = 0, w = 100, lead 10 and trail 20 give the edges 0, 10, 80, 100.
    if (lead + trail <= w) {
        out[1] = a + lead, out[2] = a + w - trail;
    } else if (lead != 0 && trail != 0 && lead <= w) {
        // The margins overlap but the leading one fits, so it keeps its width and the trailing one
        // gets the rest: w = 40 with margins of 30 and 30 gives 0, 30, 30, 40.
        out[1] = out[2] = a + lead;
    } else if (lead > w || trail == 0) {
        // The leading margin takes the whole span, leaving the middle and trailing parts empty.
        out[1] = out[2] = a + w;
    } else { // no leading margin: the trailing one takes it all
        out[1] = out[2] = a;
    }
    out[3] = a + w;
}
} // namespace

void split_sections(const recti& area, const recti& margins, recti out[9]) {
    // Neighbouring sections share these edges, so the nine rectangles meet without gaps or
    // overlaps, and some may be empty.
    int xs[4], ys[4];
    split_axis(area.s.x, area.width(), margins.s.x, margins.e.x, xs);
    split_axis(area.s.y, area.height(), margins.s.y, margins.e.y, ys);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out[row * 3 + col] = recti(xs[col], ys[row], xs[col + 1], ys[row + 1]);
}

// The atomic pre-increment gives distinct ids across threads, starting at 1.
graphics::graphics(bool transparent_target) : transparent(transparent_target), uid(++_uid_counter) {}

void graphics::end_paint() {
    // pop_state closes the current state's counted layers even when no saved state is left. The
    // loop below then closes layers that were not counted, such as those opened by calling
    // do_push_layer directly.
    while (pop_state()) {}
    while (n_layers() != 0) {
        // Without this break a back end that fails to close a layer would keep the loop running
        // for ever.
        if (!do_pop_layer()) break;
        if (state_registers* r = registers(); r && r->layer_count > 0) --r->layer_count;
    }
}

void graphics::set_pixel_scale(sizef s) {
    px_scale = s;
    scale(s, pointf(0, 0));
}

// ---- images

void graphics::fill(image* img, const recti& dst, const recti& src, pointi origin, sizei cell) {
    if (!img || src.width() == 0 || src.height() == 0) return;
    // An empty cell in either direction falls back to the source size in both.
    sizei tile = cell.x > 0 && cell.y >= 1 ? cell : src.size();
    graphics_state_restorer scope(this, dst, true, 255);

    // Small tiles of one colour are one fill.
    argb c = 0;
    // The test needs just one short side, so a 1 by 200 strip of one colour also becomes a single
    // fill. The colour goes through unpremultiply because the colour fill takes it with straight
    // alpha.
    if ((tile.x < 9 || tile.y < 9) && img->is_solid_color(src, c)) {
        fill(unpremultiply(c), dst);
        return;
    }
    image_renderer_fn draw_tile = image_renderer(img);
    // Only the tiles that meet the visible part of dst (the clip bounds, which
    // the scope narrowed to dst) are drawn: a huge area costs what shows.
    // note: 64-bit steps, so that a destination near the int range cannot overflow.
    const recti& shown = clip_bounds;
    if (shown.is_empty()) return;
    // tile_start places the grid relative to dst, then first_tile skips the rows above the visible
    // part. Tiles keep their alignment to dst whatever part of it shows, so partial repaints line
    // up.
    long long y0 = first_tile((long long)dst.s.y + tile_start(origin.y, tile.y), tile.y, shown.s.y);
    long long x0 = first_tile((long long)dst.s.x + tile_start(origin.x, tile.x), tile.x, shown.s.x);
    for (long long y = y0; y < shown.e.y; y += tile.y)
        for (long long x = x0; x < shown.e.x; x += tile.x)
            draw_tile(recti(int(x), int(y), int(std::min<long long>(x + tile.x, INT_MAX)),
                            int(std::min<long long>(y + tile.y, INT_MAX))),
                      src);
}

void graphics::fill(image* img, const recti& area, pointi origin) {
    if (!img) return;
    fill(img, area, recti(pointi(0, 0), img->dim()), origin, sizei(0, 0));
}

image_renderer_fn graphics::image_renderer(image* img) {
    // The handles count both objects, so a kept renderer stays usable after the caller drops its
    // own references, and also keeps both alive until it is destroyed.
    return [g = tool::handle<graphics>(this), im = tool::handle<image>(img)](const recti& dst, const recti& src) {
        g->draw(im.get(), rectf(dst), src, 255);
    };
}

// While this pointer is null, drawing a text layout does nothing.
void (*text_layout_painter)(text_layout* text, graphics* g, pointf at, argb c) = nullptr;

void graphics::draw(text_layout* text, pointf at, argb c) {
    if (text && text_layout_painter) text_layout_painter(text, this, at, c);
}

void graphics::draw(image* img, const recti& dst, const recti& src, uint8_t opacity) {
    if (img) img->draw(this, dst, src, opacity);
}

void graphics::draw(image* img, const rectf& dst, const recti& src, uint8_t opacity) {
    if (img) img->draw(this, dst, src, opacity);
}

void graphics::draw(image* img, const recti& dst, uint8_t opacity) {
    // The image is asked for its size with the destination at hand, so the source rectangle may
    // depend on the area to be filled.
    if (img) draw(img, dst, recti(pointi(0, 0), img->dim_for_area(dst)), opacity);
}

void graphics::draw(image* img, const rectf& dst, uint8_t opacity) {
    if (img) draw(img, dst, recti(pointi(0, 0), img->dim_for_area(recti(dst))), opacity);
}

void graphics::draw(image* img, pointi at, uint8_t opacity) {
    if (!img) return;
    sizei d = img->dim();
    draw(img, recti(at, d), recti(pointi(0, 0), d), opacity);
}

void graphics::draw(image* img, pointf at, uint8_t opacity) {
    if (!img) return;
    sizei d = img->dim();
    draw(img, rectf(at, sizef(d)), recti(pointi(0, 0), d), opacity);
}

void graphics::do_expand(image* img, const recti& dst, const SECTION_DEFS& defs, const recti& src_in) {
    if (!img) return;
    // An empty source rectangle stands for the whole image.
    recti src = src_in.is_empty() ? recti(pointi(0, 0), img->dim()) : src_in;
    recti s[9], d[9];
    // The same margins cut both rectangles, so corners keep their size when the destination has
    // room. Margins of 10 on a 30 pixel wide image drawn 100 wide leave the middle growing from 10
    // to 80.
    split_sections(src, defs.margins, s);
    split_sections(dst, defs.margins, d);

    // These indices must follow the order in which split_sections fills its output.
    enum { TL, T, TR, L, C, R, BL, B, BR };
    // A section that tiles along one axis centres a single tile that does not fit.
    auto centred = [](int src_len, int dst_len) { return src_len < dst_len ? 0 : (dst_len - src_len) / 2; };
    auto section = [&](int i, int mode, pointi origin) {
        if (s[i].is_empty() || d[i].is_empty()) return;
        if (mode == SECTION_DEFS::STRETCH) draw(img, d[i], s[i], 255);
        else fill(img, d[i], s[i], origin, sizei(0, 0));
    };
    section(C, defs.center, pointi(0, 0));
    section(T, defs.top_bottom, pointi(centred(s[T].width(), d[T].width()), 0));
    section(L, defs.left_right, pointi(0, centred(s[L].height(), d[L].height())));
    section(R, defs.left_right, pointi(0, centred(s[R].height(), d[R].height())));
    section(B, defs.top_bottom, pointi(centred(s[B].width(), d[B].width()), 0));
    for (int corner : {TL, TR, BL, BR}) section(corner, SECTION_DEFS::STRETCH, pointi(0, 0));
}

// ---- states, layers, brushes

int graphics::push_state() {
    int n = do_push_state();
    // The new state starts from zero whatever count the back end leaves in it, so pop_state does
    // not close layers that belong to the state below.
    if (state_registers* r = registers()) r->layer_count = 0;
    return n;
}

bool graphics::pop_state() {
    state_registers* r = registers();
    // Layers go first, since they were opened inside the state and their count is lost with it. If
    // one cannot be closed the loop stops, and the state is still popped.
    while (r && r->layer_count > 0) {
        if (!do_pop_layer()) break;
        --r->layer_count;
    }
    return do_pop_state();
}

bool graphics::push_layer(const rectf& r, uint8_t opacity, filter_fn filter) {
    // A failed push must stay uncounted, or pop_state would close a layer belonging to someone
    // else.
    if (!do_push_layer(r, opacity, std::move(filter))) return false;
    if (state_registers* reg = registers()) ++reg->layer_count;
    return true;
}

bool graphics::push_layer(const path* p, uint8_t opacity) {
    if (!do_push_layer(p, opacity)) return false;
    if (state_registers* reg = registers()) ++reg->layer_count;
    return true;
}

// The reference points into the innermost scope object, so it must not be kept after that scope
// ends.
int& graphics::outline_counter() { return clip_scope ? clip_scope->outlines : pending_outlines; }

void graphics::set_fill(const brush* b) {
    // The colour type picks the overload, since a plain 0 could also mean a null pointer.
    if (!b) set_fill(argb(0));
    else b->fill(this);
}

void graphics::set_stroke(const brush* b, float width, CAP_STYLE cap, LINE_JOIN join, float miter_limit) {
    if (!b) {
        set_stroke(argb(0));
        return;
    }
    b->stroke(this);
    set_stroke_width(width);
    cap_style(cap);
    line_join(join, miter_limit);
    // A dash style set earlier is lost here, so callers wanting dashes must set them after this
    // call.
    dash_style(DASH_SOLID);
}

void graphics::set_style(html::style* s, tool::resource* hold) {
    if (state_registers* r = registers()) {
        r->style = s;
        // With a null hold nothing here keeps the style alive, and the caller must make it outlast
        // its use in this state.
        r->style_hold = hold;
    }
}

html::style* graphics::get_style() {
    state_registers* r = registers();
    return r ? r->style : nullptr;
}

// ---- figures

void graphics::draw_arc(pointf centre, sizef radii, float start_angle, float sweep_angle, bool stroke, bool fill) {
    tool::handle<path> p = create_path();
    if (!p) return;
    p->arc(centre, radii, start_angle, sweep_angle, false);
    draw_path(p.get(), stroke, fill);
}

void graphics::draw_star(pointf centre, sizef a, sizef b, float start_angle, int rays, bool stroke, bool fill) {
    geom::polygon_t<float> star;
    // More rays than pixels around any star on screen only cost time and memory.
    rays = std::min(rays, 4096);
    if (rays > 0) {
        // Half the angle between two rays. Five rays give 36 degrees: outer vertices at 0, 72, 144
        // and so on from the start angle, inner ones at 36, 108 and so on, ten vertices in all.
        float step = pi / float(rays);
        star.reserve(size_t(rays) * 2);
        float t = start_angle;
        for (int i = 0; i < rays; ++i, t += 2 * step) {
            star.push(pointf(centre.x + b.x * std::cos(t), centre.y + b.y * std::sin(t)));
            star.push(pointf(centre.x + a.x * std::cos(t + step), centre.y + a.y * std::sin(t + step)));
        }
    }
    draw_path(star, stroke, fill);
}

void graphics::draw_rectangle(pointf origin, sizef size, sizef tl, sizef tr, sizef br, sizef bl, bool stroke,
                              bool fill) {
    // One factor k, the smallest ratio of a side to the sum of its two radii, scales the radii of
    // the four corners together and so keeps their proportions. A width of 100 with top radii of
    // 80 and 80 gives k = 0.625 and radii of 50. A size may be negative, hence the absolute
    // values.
    float w = std::fabs(size.x), h = std::fabs(size.y), k = 1;
    auto fit = [&k](float extent, float sum) {
        if (sum != 0 && extent / sum < k) k = extent / sum;
    };
    fit(w, tl.x + tr.x);
    fit(w, br.x + bl.x);
    fit(h, tl.y + bl.y);
    fit(h, tr.y + br.y);
    auto scaled = [k](sizef r) { return sizef(r.x * k, r.y * k); };
    tool::handle<path> p = create_path();
    if (!p) return;
    p->set(origin, size, scaled(tl), scaled(tr), scaled(br), scaled(bl));
    draw_path(p.get(), stroke, fill);
}

void graphics::draw_line(pointf p1, pointf p2, const line_end_style& start, const line_end_style& end) {
    // Equal points must leave here, because the direction below is divided by the length.
    if ((start.kind == 0 && end.kind == 0) || p1 == p2) {
        draw_line(p1, p2);
        return;
    }
    float dx = p2.x - p1.x, dy = p2.y - p1.y, len = std::hypot(dx, dy);
    pointf d(dx / len, dy / len);
    // The marker at `tip`, for a line arriving along direction `dir`; answers
    // where the line itself must end.
    auto marker = [this](pointf tip, pointf dir, const line_end_style& s) -> pointf {
        pointf n(-dir.y, dir.x);
        // For a tip at (100, 0), direction (1, 0), length 10 and width 4, the arrow runs (90, 4),
        // (100, 0), (90, -4) and the line ends at (90, 0). The width is thus half the arrow's full
        // spread.
        if (s.kind == 1) {
            pointf base = tip - dir * s.length;
            geom::polygon_t<float> arrow;
            arrow.push(base + n * s.width);
            arrow.push(tip);
            arrow.push(base - n * s.width);
            draw_path(arrow, true, false);
            return base;
        }
        if (s.kind == 2) {
            draw_ellipse(tip, sizef(s.width, s.length), true, true);
            return tip - dir * (s.length / 2);
        }
        return tip;
    };
    pointf b = marker(p2, d, end);
    // Seen from p1 the line arrives from the other side, so the direction is reversed.
    pointf a = marker(p1, d * -1.0f, start);
    draw_line(a, b);
}

// ---- lengths

float graphics::world_to_screen(float l) const {
    // Subtracting the mapped origin removes the translation. The vector (l, l) is l times the
    // square root of 2 long, which the factor 0.7071068 undoes: at scale 2, a length of 10 maps to
    // (20, 20) and gives 20. Scales that differ per axis are blended as a root mean square, so 1
    // and 7 act like 5.
    pointf v = world_to_screen(pointf(l, l)) - world_to_screen(pointf(0, 0));
    return std::hypot(v.x, v.y) * 0.7071068f;
}

float graphics::screen_to_world(float l) const {
    pointf v = screen_to_world(pointf(l, l)) - screen_to_world(pointf(0, 0));
    return std::hypot(v.x, v.y) * 0.7071068f;
}

void graphics::world_to_screen(pointf& origin, sizef& size) const {
    // The far corner must be mapped before origin is overwritten. The size is the distance between
    // two mapped opposite corners along the axes, not a bounding box: a 10 by 10 square turned by
    // 45 degrees can come out about 0 wide and 14 high.
    pointf corner = world_to_screen(pointf(origin.x + size.x, origin.y + size.y));
    origin = world_to_screen(origin);
    size = sizef(std::fabs(corner.x - origin.x), std::fabs(corner.y - origin.y));
}

// ---- scope guards

graphics_state_restorer::graphics_state_restorer(graphics* g, const recti& clip, bool push, int mode)
    : gfx(g), saved_clip(g->clip_bounds), mode(uint8_t(mode)) {
    // saved_clip was taken in the initialiser list, before the bounds narrow here. Without push
    // the scope leaves both the clip and the chain alone.
    if (push) {
        outer = g->clip_scope;
        g->clip_scope = this;
        linked = true;
        g->clip_bounds &= clip;
        pushed = g->push_clip(clip);
    }
    // This reads the int parameter, not the member of the same name: stored as uint8_t, -1 becomes
    // 255 and could not be told from the default. The hint is forced just when the background does
    // not already count as opaque, so an inner scope does not reset the hint of an outer one.
    if ((mode == 0 || mode == -1) && !g->opaque_hint()) {
        g->set_opaque_hint();
        forced_hint = true;
    }
}

graphics_state_restorer::~graphics_state_restorer() {
    if (forced_hint) gfx->reset_opaque_hint();
    if (linked) {
        // note: a scope whose clip could not be pushed still unlinks and
        // restores the bounds, so the chain never points at a dead scope.
        if (pushed) gfx->pop_clip(!clip_path.is_null());
        gfx->clip_bounds = saved_clip;
        // The outlines counted in this scope are not added to the outer one, so they must be read
        // before it closes.
        gfx->clip_scope = outer;
    }
}

// A null graphics or a failed push leaves the layer not open, and the destructor then does
// nothing.
layer::layer(graphics* g, const rectf& r, uint8_t opacity, filter_fn filter) : gfx(g) {
    if (g) open = g->push_layer(r, opacity, std::move(filter));
}

layer::layer(graphics* g, const path* p, uint8_t opacity) : gfx(g) {
    if (g && p) open = g->push_layer(p, opacity);
}

// This closes the topmost layer, so layer objects must die in reverse order and before their state
// is popped. pop_state closes counted layers itself without clearing `open`, and the destructor
// would then close one more.
layer::~layer() {
    if (!open) return;
    if (!gfx->do_pop_layer()) return;
    if (state_registers* r = gfx->registers(); r && r->layer_count > 0) --r->layer_count;
}

graphics_antialiasing_guard::graphics_antialiasing_guard(graphics* g) : gfx(g) {
    // Keeping the previous setting lets guards nest: an inner one puts back what the outer one had
    // set.
    if (g) previous = g->set_antialiasing(true);
}

graphics_antialiasing_guard::~graphics_antialiasing_guard() {
    if (gfx) gfx->set_antialiasing(previous);
}

} // namespace gool
