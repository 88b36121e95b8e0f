// Box shadows: reducing each shadow of the style's list to its parameters,
// the view's cache, rendering on a miss and drawing around the border box.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "gool/application.h"
#include "gool/graphics.h"
#include "gool/shadow_bitmap.h"
#include "html/css/pixels.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/paint/box_shadows.h"
#include "html/paint/shadow_cache.h"
#include "html/paint/style_painting.h"
#include "html/paint/style_services.h"
#include "html/view/view.h"

namespace html {

namespace {

using gool::argb;
using gool::pointf;
using gool::recti;
using gool::sizef;
using sizei = gool::geom::size_t<int>;

// Corner indexes into the radii arrays; the per-corner side widths in generate_shadow_inner are
// listed in this same order.
enum { TL = 0, TR = 1, BR = 2, BL = 3 };

// Three values of kind, 0, 255 and all bits set, mean an outer shadow; any other value is inset.
bool is_inset(const shadow_def& d) { return d.kind != 0 && d.kind != 0xFFFFFFFFu && d.kind != 255; }

// The colour with alpha a, premultiplied unless opaque.
argb with_alpha(argb c, unsigned a) {
    if (a >= 255) return (c & 0x00FFFFFFu) | 0xFF000000u;
    // For example, a red of 200 at alpha 128 is stored as 100.
    const unsigned r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// How much the coverage is strengthened: spread widens the dense part of
// the blur, a negative spread thins it (spread -5 with blur 10: 10/15).
double strength(int blur, int spread) {
    // The floor of 0.25 keeps a zero blur from dividing by zero here and from wiping out the
    // shadow below: blur 0 gives a factor of 16 with spread 4, and 0.0625 with spread -4.
    if (spread >= 1) return double(blur + spread) / std::max(double(blur), 0.25);
    if (spread < 0) return std::max(double(blur), 0.25) / double(blur - spread);
    return 1;
}

// A transparent shadow bitmap of at least 1 × 1 pixels.
tool::handle<gool::shadow_bitmap> new_bitmap(int w, int h) {
    return tool::handle<gool::shadow_bitmap>(new gool::shadow_bitmap(sizei(std::max(w, 1), std::max(h, 1)), true));
}

// Empty when there is no application; the generators then give up and return an empty handle.
tool::handle<gool::graphics> graphics_for(gool::shadow_bitmap* b) {
    gool::application* a = gool::app();
    return a ? a->create_bitmap_graphics(nullptr, b, 0) : tool::handle<gool::graphics>();
}

// Runs the pixel passes in top-down row order whatever the back end keeps.
template <typename F> void pixel_passes(gool::shadow_bitmap& b, F passes) {
    // Flipping before and after lets the passes index rows from the top, yet leaves the bitmap in
    // the order the back end expects. A return inside the passes only leaves the lambda, so the
    // second flip still happens.
    const bool flip = gool::mirrored_bitmaps();
    if (flip) b.flip_vertically();
    passes();
    if (flip) b.flip_vertically();
    // The pixels were changed behind the bitmap's back, so it must be marked as changed and its
    // cached copy dropped.
    b.touch();
    b.drop_cache();
}

int max_of(std::initializer_list<int> l) { return std::max(l); }

} // namespace

tool::handle<gool::shadow_bitmap> generate_shadow(view& v, const recti& widths, const box_shadow_params& p,
                                                  bool rounded, bool nine_slice) {
    return p.inset ? generate_shadow_inner(v, widths, p, rounded, nine_slice)
                   : generate_shadow_outer(v, p, rounded, nine_slice);
}

tool::handle<gool::shadow_bitmap> generate_shadow_outer(view& v, const box_shadow_params& p, bool rounded,
                                                        bool nine_slice) {
    // How far the shadow reaches past its shape; a negative spread larger than the blur is held at
    // 0.
    const int e = std::max(0, p.blur + p.spread);
    const double k = strength(p.blur, p.spread);
    const int w = p.size.x, h = p.size.y;
    // Bounds with the box's corner as origin, wide enough for the box and the shifted shape plus
    // the reach. With width 100, x 6 and e 10 they run from -10 to 116.
    const int left = std::min(-e, p.x - e), top = std::min(-e, p.y - e);
    const int right = w + e + std::max(p.x, 0), bottom = h + e + std::max(p.y, 0);
    tool::handle<gool::shadow_bitmap> b = new_bitmap(right - left, bottom - top);
    {
        // The graphics lives in its own block and is flushed at the end, so the drawing is in the
        // bitmap before the pixel passes read it.
        tool::handle<gool::graphics> g = graphics_for(b.get());
        if (!g) return {};
        g->translate(pointf(float(-left), float(-top)));
        if (rounded) {
            tool::handle<gool::path> shape = g->create_path();
            if (!shape) return {};
            shape->set(pointf(float(p.x), float(p.y)), sizef(float(w), float(h)), sizef(p.radii[TL]), sizef(p.radii[TR]),
                       sizef(p.radii[BR]), sizef(p.radii[BL]));
            // Opaque white on transparent makes the alpha channel a plain coverage mask; the
            // colour comes in only in the pixel pass.
            g->fill(0xFFFFFFFFu, shape.get());
        } else {
            g->fill(0xFFFFFFFFu, recti(p.x, p.y, p.x + w, p.y + h));
        }
        g->flush();
    }
    if (nine_slice) {
        gool::SECTION_DEFS& s = b->sections;
        s.top_bottom = s.left_right = 1;
        s.center = 0;
        int rx = 0, ry = 0;
        if (rounded)
            for (const sizei& r : p.radii) rx = std::max(rx, r.x), ry = std::max(ry, r.y);
        // The fixed margins must hold all that varies along an edge, namely the corner, the offset
        // and the blur on both sides of it, so that the stretched part is uniform. Radius 8,
        // offset 3 and e 10 give 31.
        const int ix = rx + std::max(std::abs(p.x), 1) + 2 * e, iy = ry + std::max(std::abs(p.y), 1) + 2 * e;
        s.margins = recti(ix, iy, ix, iy);
    }
    pixel_passes(*b, [&] {
        gool::bitmap::bits px = b->get_bits();
        if (!px.pixels) return;
        // The sharp shape is copied first because the blur overwrites it, and it is still needed
        // to cut the box out.
        std::vector<argb> shape(px.pixels, px.pixels + size_t(px.width) * px.height);
        b->blur(sizei(e, e));
        const unsigned A = p.color >> 24;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                argb& d = px.pixels[size_t(y) * px.width + x];
                // The box itself lies where the shape lay before its offset.
                const int sx = x + p.x, sy = y + p.y;
                const unsigned c = sx >= 0 && sy >= 0 && sx < px.width && sy < px.height
                                       ? shape[size_t(sy) * px.width + sx] >> 24
                                       : 0;
                // Nothing is painted under the box, so the shadow doesn't show through a
                // translucent background.
                if (c == 255) {
                    d = 0;
                    continue;
                }
                unsigned cover = d >> 24;
                // Half-covered edge pixels get only the remainder, which keeps the cut smooth:
                // coverage 200 under a box pixel of 128 drops to 99.
                if (c > 0) cover = (255 - c) * cover / 256;
                const double val = cover * k;
                // Strengthened coverage scales the colour's alpha and saturates: 100 × 1.5 is 150,
                // which with alpha 128 gives 75, while 255 and above give the full alpha.
                const unsigned a = val >= 255 ? A : unsigned(val) * A / 256;
                d = a ? with_alpha(p.color, a) : 0;
            }
    });
    int* o = b->outsets;
    // Distances inward from each box edge, so a reach beyond the box is negative: a right bound of
    // 116 on a width of 100 is stored as -16.
    o[0] = left, o[1] = top, o[2] = w - right, o[3] = h - bottom;
    return b;
}

tool::handle<gool::shadow_bitmap> generate_shadow_inner(view& v, const recti& widths, const box_shadow_params& p,
                                                        bool rounded, bool nine_slice) {
    const int e = std::max(0, p.blur + p.spread);
    const double k = strength(p.blur, p.spread);
    const int w = p.size.x, h = p.size.y;
    // At least one pixel, so there is a solid frame around the box even with no offset or border
    // for the blur to draw from.
    const int ox = std::max(std::abs(p.x), 1), oy = std::max(std::abs(p.y), 1);
    const int bl = widths.s.x, bt = widths.s.y, br = widths.e.x, bb = widths.e.y;
    tool::handle<gool::shadow_bitmap> b = new_bitmap(w + 2 * ox, h + 2 * oy);
    const recti inner(bl, bt, w - br, h - bb);
    sizei ir[4];
    if (rounded) {
        // Each inner radius is the outer one less the two adjoining border widths: 20 with a
        // border of 5 leaves 15. The results are then fitted to the padding box.
        const int side_x[4] = {bl, br, br, bl}, side_y[4] = {bt, bt, bb, bb};
        for (int i = 0; i < 4; ++i)
            ir[i] = sizei(std::max(0, p.radii[i].x - side_x[i]), std::max(0, p.radii[i].y - side_y[i]));
        fit_corner_radii(ir[TL], ir[TR], ir[BR], ir[BL], sizei(std::max(inner.width(), 0), std::max(inner.height(), 0)));
    }
    {
        tool::handle<gool::graphics> g = graphics_for(b.get());
        if (!g) return {};
        g->translate(pointf(float(ox), float(oy)));
        tool::handle<gool::path> ring = g->create_path();
        if (!ring) return {};
        // The frame and the padding box go into one path, the second figure cutting the hole, so
        // white marks what lies outside the padding edge.
        ring->set(gool::rectf(recti(-ox, -oy, w + ox, h + oy)));
        if (rounded)
            ring->set(pointf(inner.s), sizef(inner.size()), sizef(ir[TL]), sizef(ir[TR]), sizef(ir[BR]), sizef(ir[BL]));
        else
            ring->set(gool::rectf(inner));
        g->fill(0xFFFFFFFFu, ring.get());
        g->flush();
    }
    if (nine_slice) {
        gool::SECTION_DEFS& s = b->sections;
        s.top_bottom = s.left_right = 1;
        s.center = 0;
        // As for the outer shadow, but with the border included: border 5, inner radius 8, e 10
        // and offset 1 give 35.
        const int ix = std::max(bl + std::max(ir[TL].x, ir[BL].x), br + std::max(ir[TR].x, ir[BR].x)) + 2 * (e + ox);
        const int iy = std::max(bt + std::max(ir[TL].y, ir[TR].y), bb + std::max(ir[BL].y, ir[BR].y)) + 2 * (e + oy);
        s.margins = recti(ix, iy, ix, iy);
    }
    pixel_passes(*b, [&] {
        gool::bitmap::bits px = b->get_bits();
        if (!px.pixels) return;
        const size_t n = size_t(px.width) * px.height;
        std::vector<argb> ring(px.pixels, px.pixels + n);
        b->blur(sizei(e, e));
        // A second copy is needed because the loop reads the blur at a shifted place while
        // overwriting the same pixels.
        std::vector<argb> blurred(px.pixels, px.pixels + n);
        const unsigned A = p.color >> 24;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                const size_t i = size_t(y) * px.width + x;
                const argb u = ring[i];
                if (((u >> 8) & 0xFF) == 255 && ((u >> 16) & 0xFF) == 255) {
                    px.pixels[i] = 0; // outside the padding edge
                    continue;
                }
                // Reading back by the offset moves the shadow forward by it. Places beyond the
                // bitmap count as solid, as the frame would continue there. Red serves as coverage
                // because the mask was drawn in white.
                const int sx = x - p.x, sy = y - p.y;
                const unsigned red = sx >= 0 && sy >= 0 && sx < px.width && sy < px.height
                                         ? (blurred[size_t(sy) * px.width + sx] >> 16) & 0xFF
                                         : 255;
                const unsigned val = unsigned(std::min(255.0, red * k));
                const unsigned vv = val * (255 - (u >> 24));
                // Fades the shadow along the antialiased padding edge. The multiplication and
                // shift divide by 255: blur 200 on a fully open pixel gives 51000, back to 200,
                // and with alpha 128 the result is 100. Only the maximum, 255 × 255, exceeds the
                // threshold and takes the colour's alpha unreduced.
                const unsigned a = vv > 0xFE00 ? A : unsigned((uint64_t(vv) * 32897 >> 23) * A / 256);
                px.pixels[i] = a ? with_alpha(p.color, a) : 0;
            }
    });
    int* o = b->outsets;
    o[0] = -ox, o[1] = -oy, o[2] = br - bl - ox, o[3] = bb - bt - oy;
    return b;
}

void draw_shadow_bitmap(gool::graphics* g, gool::shadow_bitmap* b, const recti& box, bool nine_slice) {
    const int* o = b->outsets;
    // The far edges subtract, so negative outsets enlarge the target on each side.
    const recti d(box.s.x + o[0], box.s.y + o[1], box.e.x - o[2], box.e.y - o[3]);
    const sizei size = b->dim();
    // A bitmap made for this very box is drawn at its own size; a nine-slice one is stretched to
    // the target.
    if (!nine_slice) b->draw(g, recti(d.s, d.s + gool::pointi(size.x, size.y)), recti(0, 0, size.x, size.y), 255);
    else b->expand(g, d, b->sections, recti(0, 0, size.x, size.y));
}

void style::draw_box_shadow(view& v, gool::graphics* g, const rect& box, const rect& widths, element* el) const {
    const sizei bs(box.width(), box.height());
    // Shadows are painted in list order, so a later one lies over an earlier one.
    for (const shadow_def* d = box_shadow.get(); d; d = d->next.get()) {
        box_shadow_params p;
        p.inset = is_inset(*d) ? 1 : 0;
        const bool rounded = has_rounded_corner(*this);
        if (rounded) get_rounded_corners(v, el, p.radii[TL], p.radii[TR], p.radii[BR], p.radii[BL], bs);
        // Lengths are cut to whole pixels, so 2.7 becomes 2 and the cache sees only integers.
        p.spread = int(pixels(v, el, d->spread, bs).width_f());
        p.blur = int(pixels(v, el, d->blur, bs).width_f());
        p.x = int(pixels(v, el, d->x, bs).width_f());
        p.y = int(pixels(v, el, d->y, bs).height_f());
        // A shadow without a colour takes the text colour.
        p.color = d->color.is_undefined() ? color.to_argb() : d->color.to_argb();
        if (p.blur < 0) p.blur = 0;
        // A spread that shrinks the box to nothing leaves no shadow.
        if (!p.inset && (bs.x + 2 * p.spread <= 0 || bs.y + 2 * p.spread <= 0)) continue;

        const int e = p.blur + p.spread;
        // The smallest size at which a nine-slice bitmap still has a uniform middle. For an outer
        // shadow with radii of 8, e 10 and no offset, it is 10 + (16 + 8 + 40 + 2) = 76. Inset
        // shadows add the border widths and 8 pixels to spare.
        auto needed = [&](int offset, int v_max, int u_sum, int across) {
            const int o = std::max(std::abs(offset), 1);
            if (!p.inset) return e + std::abs(u_sum + v_max + 4 * e + 2 * o);
            return std::abs(across + u_sum + v_max + 4 * (e + o)) + 8;
        };
        const sizei* r = p.radii;
        const int need_x = needed(p.x, max_of({r[TL].x, r[TR].x, r[BR].x, r[BL].x}),
                                  std::max(r[TL].x, r[BL].x) + std::max(r[TR].x, r[BR].x), widths.s.x + widths.e.x);
        const int need_y = needed(p.y, max_of({r[TL].y, r[TR].y, r[BR].y, r[BL].y}),
                                  std::max(r[TL].y, r[TR].y) + std::max(r[BL].y, r[BR].y), widths.s.y + widths.e.y);
        const bool nine_slice = need_x <= bs.x && need_y <= bs.y;
        // When both axes fit, the bitmap is made at the minimum size instead of the box's, so
        // boxes 300 and 500 wide with the same shadow can share one cached bitmap.
        p.size = nine_slice ? sizei(need_x, need_y) : bs;

        shadow_cache& cache = v.shadows();
        // The parameters are both the cache key and the input to rendering, so they must be final
        // by this point, the size included.
        tool::handle<gool::shadow_bitmap> b(cache.find(p));
        if (!b) {
            b = generate_shadow(v, widths, p, rounded, nine_slice);
            if (!b) return;
            cache.store(p, b.get());
        }
        draw_shadow_bitmap(g, b.get(), box, nine_slice);
    }
}

} // namespace html
