/*
 * Plays animations by composing frames one after another onto a canvas kept for each owner. add()
 * collects the frames; state_for() finds or makes an owner's playback and steps it to frame 0.
 * Each step in set_next_frame() first undoes the previous frame if asked, then saves what the new
 * one will cover if it is wanted back, then draws through put_rect(). A canvas holds only the
 * result of the steps so far, so reaching a frame means stepping through those between. Owners
 * share the frames, but not the canvas, the saved area or the loop count.
 */
#include "gool/animated_image.h"
#include <algorithm>
#include "gool/bitmap.h"

namespace gool {

namespace {
// The part of `src_area` (in the source's own coordinates) that lands inside
// both bitmaps when its origin goes to `at` on the destination; answers false
// when nothing does. Negative origins are clamped to 0.
struct span {
    int sx, sy, dx, dy, w, h;
};
bool clip(bitmap* dst, pointi at, bitmap* src, recti src_area, span& out) {
    sizei ss = src->dim(), ds = dst->dim();
    int sx = std::max(src_area.s.x, 0), sy = std::max(src_area.s.y, 0);
    int ex = std::min(src_area.e.x, ss.x), ey = std::min(src_area.e.y, ss.y);
    int dx = std::max(at.x, 0), dy = std::max(at.y, 0);
    // A 50 × 40 source placed at (80, 10) on a 100 × 100 destination gives w = min(50, 20) = 20
    // and h = min(40, 90) = 40.
    long long w = std::min<long long>(ex - sx, (long long)ds.x - dx);
    long long h = std::min<long long>(ey - sy, (long long)ds.y - dy);
    if (w <= 0 || h <= 0) return false;
    out = {sx, sy, dx, dy, int(w), int(h)};
    return true;
}

enum class mix { replace, over };

// Copies or composites a rectangle of `src` onto `dst` at `at`, logical rows.
void put_rect(bitmap* dst, pointi at, bitmap* src, recti src_area, mix how) {
    span c;
    if (!dst || !src || !clip(dst, at, src, src_area, c)) return;
    for (int y = 0; y < c.h; ++y) {
        tool::slice<argb> from = src->row(c.sy + y);
        argb* to = dst->row_pixels(c.dy + y);
        if (from.length < size_t(c.sx + c.w) || !to) return;
        const argb* s = from.start + c.sx;
        argb* d = to + c.dx;
        if (how == mix::replace) {
            std::copy_n(s, c.w, d);
            continue;
        }
        // Premultiplied "over": d = s + d × (255 − a) / 255 in every channel,
        // alpha included, so a translucent frame never darkens what it covers.
        for (int x = 0; x < c.w; ++x) {
            argb sp = s[x];
            unsigned a = sp >> 24;
            if (a == 255) {
                d[x] = sp;
                continue;
            }
            // Only an all-zero word can be skipped: with alpha 0 but some colour left, the sum
            // below still changes d.
            if (sp == 0) continue;
            argb dp = d[x];
            // Half-transparent red 0x80800000 over opaque blue 0xFF0000FF: a = 128, keep = 127, so
            // alpha is 128 + 127 = 255, red 128 and blue 127, together 0xFF80007F.
            unsigned keep = 255 - a;
            argb r = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                unsigned v = ((sp >> sh) & 0xFF) + ((dp >> sh) & 0xFF) * keep / 255;
                // A source channel larger than its alpha can push the sum past 255; without the
                // cap the carry would spill into the next channel.
                r |= argb(std::min(v, 255u)) << sh;
            }
            d[x] = r;
        }
    }
    dst->touch();
}

void clear_rect(bitmap* dst, recti area) {
    sizei ds = dst->dim();
    int x0 = std::max(area.s.x, 0), y0 = std::max(area.s.y, 0);
    int x1 = std::min(area.e.x, ds.x), y1 = std::min(area.e.y, ds.y);
    if (x1 <= x0 || y1 <= y0) return;
    for (int y = y0; y < y1; ++y)
        if (argb* p = dst->row_pixels(y)) std::fill(p + x0, p + x1, 0u);
    dst->touch();
}

recti area_of(const animated_image::frame& f) {
    sizei s = f.image ? f.image->dim() : sizei(0, 0);
    return recti(f.offset.x, f.offset.y, f.offset.x + s.x, f.offset.y + s.y);
}
} // namespace

animated_image::animated_image(sizei sz, int loops) : size(sz), loop_count(loops) {}

animated_image::~animated_image() {
    frames.clear();
    states.clear();
}

bool animated_image::add(bitmap* img, uint32_t delay, uint32_t disposal, pointi offset, blendmode blend) {
    if (!img || !img->is_valid()) return false;
    if (offset.x < 0 || offset.y < 0 || offset.x > bitmap::max_side || offset.y > bitmap::max_side) return false;
    sizei s = img->dim();
    long long px = (long long)s.x * s.y;
    // The total is raised only once every check has passed, so a refused frame costs no budget. At
    // 1920 × 1080 a frame takes 2,073,600 pixels: 129 frames fit and the 130th is refused.
    if (total_pixels + px > max_total_pixels) return false;
    total_pixels += px;
    frame f;
    f.offset = offset;
    f.disposal = disposal;
    f.delay = delay;
    f.blend = blend;
    f.image = img;
    frames.push_back(std::move(f));
    return true;
}

const animated_image::frame& animated_image::frame_at(int i) const {
    static const frame empty;
    return i >= 0 && i < frame_count() ? frames[size_t(i)] : empty;
}

animated_image::state& animated_image::state_for(const void* owner) {
    for (size_t i = states.size(); i-- > 0;)
        if (states[i]->owner == owner) return *states[i];
    // States are held by pointer, so growing the vector leaves references to the other owners'
    // states valid.
    states.push_back(std::make_unique<state>());
    state& s = *states.back();
    s.owner = owner;
    _restart(s);
    return s;
}

void animated_image::remove_state(const void* owner) {
    // Going backwards, an erase shifts only entries already visited.
    for (size_t i = states.size(); i-- > 0;)
        if (states[i]->owner == owner) states.erase(states.begin() + long(i));
}

void animated_image::_restart(state& s) {
    // From -1 the step lands on frame 0 without counting a completed play.
    s.frame = -1;
    set_next_frame(s);
}

void animated_image::set_next_frame(state& s) {
    int n = frame_count();
    if (n == 0) return;
    int prev = s.frame;
    if (++s.frame >= n) s.frame = 0;
    if (s.frame == 0 && prev >= 0) ++s.loops;
    if (!s.canvas) s.canvas = new bitmap(size, true);
    bitmap* canvas = s.canvas;
    if (!canvas->is_valid()) return;

    frame& f = frames[size_t(s.frame)];
    if (s.frame != 0) {
        frame& p = frames[size_t(s.frame - 1)];
        // The restore must come before `under` is reset and before the new frame is drawn, or the
        // saved pixels would be lost or would cover that frame.
        if (f.disposal == DISPOSE_PREVIOUS) {
            p.restored = true;
            if (s.under) put_rect(canvas, s.under_at, s.under, recti(0, 0, s.under->dim().x, s.under->dim().y), mix::replace);
        } else if (f.disposal == DISPOSE_BACKGROUND) {
            clear_rect(canvas, area_of(p));
        }
    }
    s.under.reset();

    // Keep what this frame covers when the next one wants it back; under
    // frame 0 that is transparency.
    recti area = area_of(f);
    // If frame 1 covers (10, 10) to (30, 30) and frame 2 has disposal 3, the step to 1 saves that
    // square here, and the step to 2 puts it back at (10, 10) before drawing.
    if (s.frame + 1 < n && frames[size_t(s.frame + 1)].disposal == DISPOSE_PREVIOUS && !area.is_empty()) {
        tool::handle<bitmap> under = new bitmap(sizei(area.width(), area.height()), true);
        if (under->is_valid()) {
            if (s.frame != 0) put_rect(under, pointi(0, 0), canvas, area, mix::replace);
            s.under = under;
            s.under_at = f.offset;
        }
    }

    if (f.image) {
        sizei is = f.image->dim();
        put_rect(canvas, f.offset, f.image, recti(0, 0, is.x, is.y),
                 f.blend == BLEND_SOURCE || s.frame == 0 ? mix::replace : mix::over);
    }
}

uint32_t animated_image::_set_next_frame(state& s) {
    if (frames.empty()) return 0;
    set_next_frame(s);
    // A single frame has nothing to follow it, so its own delay is ignored.
    if (frames.size() == 1) return max_delay;
    return std::min(frame_at(s.frame).delay, max_delay);
}

tool::handle<bitmap> animated_image::get_bitmap_for_frame(int n, const void* owner) {
    state& s = state_for(owner);
    // With 5 frames and frame 3 shown, asking for 1 steps through 4 and 0 to 1 and counts one
    // loop. An index that does not exist ends after 5 steps, back on frame 3.
    for (int k = 0; k < frame_count() && s.frame != n; ++k) set_next_frame(s);
    return s.canvas;
}

tool::handle<bitmap> animated_image::get_bitmap_for(graphics* g, sizei sz, const void* owner) {
    state& s = state_for(owner);
    return get_bitmap_for_frame(s.frame, owner);
}

bool animated_image::is_animating(const void* owner) {
    if (loop_count == 0) return true;
    if (frames.size() < 2) return false;
    // With 3 frames and loop_count 2 this turns false when frame 0 is drawn for the third time.
    // Asking also creates the owner's state if there was none.
    return state_for(owner).loops < loop_count;
}

bool animated_image::set_frame(int n, const void* owner) { return get_bitmap_for_frame(n, owner) != nullptr; }

void animated_image::drop_cache() {
    for (size_t i = states.size(); i-- > 0;)
        if (states[i]->canvas) states[i]->canvas->drop_cache();
}

} // namespace gool
