/*
 * Implements the paints' hashing, comparison and installation on a surface. A brush hands the
 * surface its colour, itself or its image, through the matching set_fill or set_stroke overload.
 * Gradients cache their hash on first use, so whatever alters the transform or the stops has to
 * call forget_hash, or a stale hash would outlive the change.
 */
#include "gool/brush.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "gool/graphics.h"
#include "gool/image.h"
#include "tool/hash.h"

namespace gool {

namespace {
unsigned float_bits(float f) {
    if (f == 0) f = 0; // -0 and +0 compare equal, so they hash alike
    unsigned u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Order matters: the same values mixed in another sequence generally give another hash.
unsigned mix(unsigned h, unsigned v) { return h * 31 + tool::hash(v); }

// One channel of c1 moved toward c2 by t / 256.
unsigned blend_channel(unsigned a, unsigned b, int t) { return unsigned(int(a) + ((int(b) - int(a)) * t >> 8)) & 0xFF; }
} // namespace

// ---- solid

unsigned solid_brush::hash() const {
    // Opaque red 0xFFFF0000 packs to 0x000000FF, and adding the type 1 gives 0x100.
    unsigned ttbbggrr = (255 - alpha_of(color)) << 24 | blue_of(color) << 16 | green_of(color) << 8 | red_of(color);
    return type() + ttbbggrr;
}

void solid_brush::fill(graphics* g) const { g->set_fill(color); }
void solid_brush::stroke(graphics* g) const { g->set_stroke(color); }

// ---- gradients

unsigned gradient_brush::hash() const {
    if (cached_hash != not_hashed) return cached_hash;
    unsigned h = tool::hash(type());
    h = mix(mix(h, float_bits(start.x)), float_bits(start.y));
    for (float v : {mtx.sx, mtx.shy, mtx.shx, mtx.sy, mtx.tx, mtx.ty}) h = mix(h, float_bits(v));
    for (float v : geometry()) h = mix(h, float_bits(v));
    for (const color_stop& s : stops) h = mix(mix(h, s.color), float_bits(s.position));
    // A result equal to the not_hashed mark is moved down by one; stored as it is, it would read
    // as missing and be recomputed on each call.
    cached_hash = h == not_hashed ? not_hashed - 1 : h;
    return cached_hash;
}

bool gradient_brush::is_equal(const brush* other) const {
    if (other == this) return true;
    // The type and is_gradient tests come before the downcast, which is valid only for gradients.
    if (!other || other->type() != type() || !other->is_gradient()) return false;
    auto* o = static_cast<const gradient_brush*>(other);
    if (!(o->start == start) || !(o->mtx == mtx) || !(o->geometry() == geometry())) return false;
    int n = stops.size();
    if (o->stops.size() != n) return false;
    for (int i = n - 1; i >= 0; --i)
        if (!(o->stops[i] == stops[i])) return false;
    return true;
}

// The plain gradient installs fully transparent colour 0; the linear and radial kinds override
// this and pass themselves.
void gradient_brush::fill(graphics* g) const { g->set_fill(argb(0)); }
void gradient_brush::stroke(graphics* g) const { g->set_stroke(argb(0)); }

void gradient_brush::set_transform(const geom::trans_affine<float>& m) {
    mtx = m;
    forget_hash();
}

void gradient_brush::add_stop(argb color, float position) {
    stops.push(color_stop{color, position});
    forget_hash();
}

void gradient_brush::set_stops(tool::slice<color_stop> s) {
    stops = s;
    forget_hash();
}

// Entries below `from` are c1, those from `d` on are c2, and the ones between are blended. Ratio
// 0.5 gives b = 64, from = 64 and d = 191, so entry 127 has t = 127, about half way.
void gradient_brush::generate_stops(argb c1, argb c2, float ratio) {
    ratio = ratio >= 0 ? (ratio <= 1 ? ratio : 1) : 0; // NaN counts as 0
    int b = int(128 * ratio);
    int from = 128 - b;
    // The 129 − b floor keeps d at least from + 1, so the division below never meets zero. At
    // ratio 0 it gives from = 128 and d = 129.
    int d = std::max(128 + int(127 * ratio), 129 - b);
    int base = stops.size();
    stops.size(base + 256);
    // Taken after the resize, which may move the storage. Earlier stops stay in front of the new
    // ones.
    color_stop* out = stops.head() + base;
    for (int i = 0; i < 256; ++i) {
        argb c = i < from ? c1 : i >= d ? c2 : 0;
        if (i >= from && i < d) {
            int t = int(std::lround(double(i - from) / double(d - from) * 256));
            c = make_argb(blend_channel(alpha_of(c1), alpha_of(c2), t), blend_channel(red_of(c1), red_of(c2), t),
                          blend_channel(green_of(c1), green_of(c2), t), blend_channel(blue_of(c1), blue_of(c2), t));
        }
        out[i] = color_stop{c, float(i) / 255};
    }
    forget_hash();
}

void linear_brush::fill(graphics* g) const { g->set_fill(*this); }
void linear_brush::stroke(graphics* g) const { g->set_stroke(*this); }
void radial_brush::fill(graphics* g) const { g->set_fill(*this); }
void radial_brush::stroke(graphics* g) const { g->set_stroke(*this); }

// ---- tiles

tile_brush::tile_brush(image* img) : img(img) {}
tile_brush::~tile_brush() = default;

void tile_brush::fill(graphics* g) const { g->set_fill(img.get()); }

} // namespace gool
