// Outlines: drawn outside the border box after the content, taking no
// space. Square bands (solid, dotted, dashed), a rounded ring, hatched
// bands from the two built-in hatch tiles, and a blurred glow that shares
// the box shadows' bitmaps; then the pass over a subtree that asks each
// visible in-flow element for its outline.
#include <algorithm>
#include <cmath>
#include <mutex>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "gool/shadow_bitmap.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/box_shadows.h"
#include "html/paint/filter_graph.h"
#include "html/paint/shadow_cache.h"
#include "html/paint/style_painting.h"
#include "html/view/view.h"

namespace html {

namespace {

using gool::argb;
using gool::pointf;
using gool::recti;
using gool::sizef;
using pointi = gool::geom::point_t<int>;
using sizei = gool::geom::size_t<int>;

// Codes of outline-style that get a drawing of their own; other nonzero codes come out as solid
// bands.
enum { OUTLINE_DOTTED = 2, OUTLINE_DASHED = 3, OUTLINE_GLOW = 9, OUTLINE_NWSE_HATCH = 10, OUTLINE_NESW_HATCH = 11 };
// The same order in which get_rounded_corners and the path calls below take their corners.
enum { TL = 0, TR = 1, BR = 2, BL = 3 };

bool has_outline(const style& s) { return s.outline_style.is_defined() && s.outline_style.raw() != 0; }
bool overflow_visible(const code_v& o) { return !o.is_defined() || o.raw() <= 0; }

// The process-wide hatch tiles, read from the built-in archive on first
// use; a failed read is tried again next time.
tool::handle<gool::image> hatch_image(int code) {
    // The lock covers the lookup as well as the load, so two threads cannot fill the same tile at
    // once.
    static std::mutex guard;
    static tool::handle<gool::image> tiles[2];
    std::lock_guard<std::mutex> lock(guard);
    tool::handle<gool::image>& tile = tiles[code == OUTLINE_NESW_HATCH];
    if (tile) return tile;
    gool::application* a = gool::app();
    if (!a) return {};
    const char* name = code == OUTLINE_NESW_HATCH ? "nesw-hatch.png" : "nwse-hatch.png";
    tool::bytes data = a->get_resource(code == OUTLINE_NESW_HATCH ? tool::wchars(u"nesw-hatch.png")
                                                                  : tool::wchars(u"nwse-hatch.png"));
    if (data.length == 0) return {};
    tile = gool::image::create(data, tool::chars(name));
    return tile;
}

void square_bands(gool::graphics* g, const recti& R, int w, argb c, int code) {
    // The bands lie wholly outside R and are w thick. Vertical ones come first, because the loop
    // below picks the line direction by index.
    const recti bands[4] = {
        recti(R.s.x - w, R.s.y - w, R.s.x, R.e.y + w), // left
        recti(R.e.x, R.s.y - w, R.e.x + w, R.e.y + w), // right
        recti(R.s.x - w, R.s.y - w, R.e.x + w, R.s.y), // top
        recti(R.s.x - w, R.e.y, R.e.x + w, R.e.y + w), // bottom
    };
    // A width of 2 gives dashes of 6 px every 10 px, or dots of 2 px every 4 px. A dash of 0
    // stands for solid.
    int dash = 0, period = 0;
    if (code == OUTLINE_DOTTED) dash = w, period = 2 * w;
    else if (code == OUTLINE_DASHED) dash = 3 * w, period = 5 * w;
    for (int i = 0; i < 4; ++i) {
        if (!dash) g->fill(c, bands[i]);
        else if (i < 2) g->draw_line_v(bands[i], c, dash, period, {});
        else g->draw_line_h(bands[i], c, dash, period, {});
    }
}

// Puts the outer and the inner contour into one path, so that a single fill paints the band
// between them. R already includes the offset d.
void rounded_ring(view& v, gool::graphics* g, const style& s, element* el, const recti& R, int w, int d, argb c) {
    const recti O(R.s.x - w, R.s.y - w, R.e.x + w, R.e.y + w);
    sizei r[4];
    s.get_rounded_corners(v, el, r[TL], r[TR], r[BR], r[BL], O.size());
    sizef outer[4], inner[4];
    for (int i = 0; i < 4; ++i) {
        // The radii grow with the distance from the box, which keeps the band evenly thick in the
        // corners: radius 8, offset 3 and width 2 give 11 inside and 13 outside. A negative offset
        // larger than the radius leaves the inner corner square.
        outer[i] = sizef(float(r[i].x + w + d), float(r[i].y + w + d));
        inner[i] = sizef(float(std::max(r[i].x + d, 0)), float(std::max(r[i].y + d, 0)));
    }
    tool::handle<gool::path> ring = g->create_path();
    if (!ring) return;
    ring->set(pointf(O.s), sizef(O.size()), outer[TL], outer[TR], outer[BR], outer[BL]);
    ring->set(pointf(R.s), sizef(R.size()), inner[TL], inner[TR], inner[BR], inner[BL]);
    g->fill(c, ring.get());
}

void hatch_ring(gool::graphics* g, const recti& R, int w, argb c, int code) {
    tool::handle<gool::image> tile = hatch_image(code);
    if (!tile) return;
    // Black lines take the painting colour and keep their alpha, so the
    // colour's own alpha does not lighten the hatch.
    tool::handle<gool::image> tint = tinted_image(tile.get(), c);
    if (!tint) return;
    const recti O(R.s.x - w, R.s.y - w, R.e.x + w, R.e.y + w);
    // Corners of a rectangle, starting top left and going right, down and left.
    auto corners = [](const recti& r) {
        gool::geom::polygon_t<float> p;
        p.push(pointf(float(r.s.x), float(r.s.y)));
        p.push(pointf(float(r.e.x), float(r.s.y)));
        p.push(pointf(float(r.e.x), float(r.e.y)));
        p.push(pointf(float(r.s.x), float(r.e.y)));
        return p;
    };
    tool::handle<gool::path> ring = g->create_path();
    if (!ring) return;
    ring->set(corners(O), corners(R));
    g->fill(tint.get(), ring.get());
}

// Takes the box without the outline offset, since the offset goes into the shadow as its spread
// and the width as its blur.
void glow(view& v, gool::graphics* g, const style& s, element* el, const recti& B, int w, int d, argb c) {
    box_shadow_params p;
    p.blur = w;
    p.spread = d;
    // An offset that pulls in as far as the blur reaches out leaves nothing to draw, such as width
    // 4 with offset -4.
    if (p.blur + p.spread <= 0) return;
    p.color = c;
    const bool rounded = has_rounded_corner(s);
    sizei* r = p.radii;
    if (rounded) s.get_rounded_corners(v, el, r[TL], r[TR], r[BR], r[BL], B.size());
    // Three times the blur, rounded down to an even number: 5 gives 14.
    const int E = (3 * p.blur) & ~1;
    // The size that has room for the corners and the blur: without radii and with blur 5 it is 14
    // + 2 + 8 = 24. A box at least this large in both directions gets a bitmap of this size, so
    // that large boxes of different sizes can share one.
    const int want_w = std::abs(std::max(r[TL].x, r[BL].x) + std::max(r[TR].x, r[BR].x) + E + 2) + 8;
    const int want_h = std::abs(std::max(r[TL].y, r[TR].y) + std::max(r[BR].y, r[BL].y) + E + 2) + 8;
    const bool small = B.width() < want_w || B.height() < want_h;
    p.size = small ? B.size() : sizei(want_w, want_h);
    shadow_cache& cache = v.shadows();
    // The parameters are the cache key, so size, radii and colour must be settled before this
    // lookup.
    tool::handle<gool::shadow_bitmap> b(cache.find(p));
    if (!b) {
        b = generate_shadow_outer(v, p, rounded, !small);
        if (!b) return;
        cache.store(p, b.get());
    }
    draw_shadow_bitmap(g, b.get(), B, !small);
}

} // namespace

void style::draw_outline(view& v, gool::graphics* g, const rect& box, element* el, point) const {
    // The fraction is cut off, so a width below one pixel draws nothing.
    const int w = int(pixels(v, el, outline_width, {0, 0}).width_f());
    if (w <= 0) return;
    const argb base = (outline_color.is_undefined() ? color : outline_color).to_argb();
    const unsigned op = opacity.val();
    unsigned a = base >> 24;
    // Full opacity is left out because the shift would lose a step: 255 * 255 >> 8 is 254. An
    // opacity of 128 turns alpha 255 into 127.
    if (op != 255) a = (a * op) >> 8;
    if (a == 0) return;
    // Straight (not premultiplied) colour with the effective alpha.
    const argb c = (a << 24) | (base & 0x00FFFFFFu);
    int d = 0;
    // R is the inner edge of the outline: a positive offset moves it away from the box, a negative
    // one into it.
    recti R = box;
    if (outline_offset.is_defined()) {
        d = int(pixels(v, el, outline_offset, box.size()).width_f());
        R = recti(R.s.x - d, R.s.y - d, R.e.x + d, R.e.y + d);
    }
    const int code = outline_style.val(0);
    // The glow comes first and gets the plain box; passing R would count the offset twice.
    if (code == OUTLINE_GLOW) glow(v, g, *this, el, box, w, d, c);
    else if (code == OUTLINE_NWSE_HATCH || code == OUTLINE_NESW_HATCH) hatch_ring(g, R, w, c, code);
    else if (has_rounded_corner(*this)) rounded_ring(v, g, *this, el, R, w, d, c);
    else square_bands(g, R, w, c, code);
}

void element::draw_outline(view& v, gool::graphics* g, point origin) {
    tool::handle<html::style> st = style;
    if (has_outline(*st)) {
        // A popup gets no outline while the view's own document is being painted.
        if ((state & STATE_POPUP) && g->painted_document && g->painted_document == static_cast<element*>(v.doc())) return;
        st->draw_outline(v, g, border_box(v).offset(origin), this, origin);
    }
    // The generated parts outline themselves where they are placed.
    for (element* part : {marker_element(), shade_element()})
        if (part && has_outline(*part->style)) part->draw_outline(v, g, origin + part->pos(v));
}

void element::draw_outlines(view& v, gool::graphics* g, point origin, bool children, bool own, bool transformed) {
    tool::handle<html::style> st = style;
    gool::graphics_state_depth_guard depth(g);
    if (transformed && st->transforms) {
        gool::geom::trans_affine<float> m;
        compute_mtx(v, m, origin);
        // A matrix with almost no area, such as a scale to 0, flattens the subtree to nothing, so
        // it is skipped as a whole.
        if (std::abs(m.sx * m.sy - m.shy * m.shx) <= 1e-7f) return;
        g->push_state();
        g->transform(m);
    }
    if (own && has_outline(*st)) draw_outline(v, g, origin);
    if (!children) return;
    if (overflow_visible(st->overflow_x) && overflow_visible(st->overflow_y))
        origin -= pointi(layout->content_dx, layout->content_dy);
    // A row's cells are placed in its body's coordinates, not the row's:
    // counted twice, a cell's outline would be drawn rows below the cell.
    if (is_table_row()) origin -= pos(v);
    tool::array<tool::handle<element>> kids;
    // The list holds handles, which keep the children alive during the walk.
    collect_ui_children(kids);
    element *marker = marker_element(), *shade = shade_element();
    for (const tool::handle<element>& c : kids) {
        // These two are outlined by draw_outline, so visiting them here would draw them twice.
        if (c.get() == marker || c.get() == shade) continue;
        const html::style& cs = *c->style;
        if (!cs.is_displayed() || cs.visibility.val(0) != 0) continue;
        // Positioned layers and popups are not in the flow, so this walk leaves them and their
        // subtrees out.
        if (cs.position.val(0) > style::POSITION_RELATIVE || c->is_positioned_layer(v) || (c->state & STATE_POPUP))
            continue;
        // A child that clips its content still gets its own outline, but the walk does not go
        // below it.
        const bool through = overflow_visible(cs.overflow_x) && overflow_visible(cs.overflow_y);
        c->draw_outlines(v, g, origin + c->pos(v), through, true, true);
    }
}

} // namespace html
