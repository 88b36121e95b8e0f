// The view's shadow cache: a short list searched by hash, then by equality.
#include "html/paint/shadow_cache.h"
#include "gool/shadow_bitmap.h"
#include "html/view/view.h"

namespace html {

// Defined here rather than in the header, so code that creates, destroys or walks the entry list
// has to stay in this file. The stored hash spares find a full comparison on most entries.
struct shadow_cache::entry {
    unsigned hash = 0;
    box_shadow_params params;
    tool::handle<gool::shadow_bitmap> bitmap;
};

bool box_shadow_params::operator==(const box_shadow_params& o) const {
    if (inset != o.inset || x != o.x || y != o.y || blur != o.blur || spread != o.spread || color != o.color ||
        size != o.size)
        return false;
    for (int i = 0; i < 4; ++i)
        if (radii[i] != o.radii[i]) return false;
    return true;
}

// Must read only fields that operator== compares, or equal parameters could miss each other. Order
// counts: with inset false, x=1, y=0 and x=0, y=1 end in different values.
unsigned box_shadow_params::hash() const {
    unsigned h = inset;
    auto mix = [&h](unsigned v) { h = (h ^ v) * 16777619u; };
    for (int32_t v : {x, y, blur, spread, int32_t(color), size.x, size.y}) mix(unsigned(v));
    for (const auto& r : radii) {
        mix(unsigned(r.x));
        mix(unsigned(r.y));
    }
    return h;
}

shadow_cache::shadow_cache() = default;
shadow_cache::~shadow_cache() = default;
int shadow_cache::size() const { return entries.size(); }
void shadow_cache::clear() { entries.clear(); }

// Equality decides after the hash matches, so a collision can't return another shadow's bitmap.
gool::shadow_bitmap* shadow_cache::find(const box_shadow_params& p) {
    const unsigned h = p.hash();
    for (entry& e : entries)
        if (e.hash == h && e.params == p) {
            ++hits;
            return e.bitmap.get();
        }
    ++misses;
    return nullptr;
}

void shadow_cache::store(const box_shadow_params& p, gool::shadow_bitmap* bitmap) {
    // A full list is dropped whole, not by age.
    if (entries.size() >= capacity) entries.clear();
    entries.push(entry{p.hash(), p, bitmap});
}

shadow_cache& view::shadows() {
    if (!shadow_bitmaps) shadow_bitmaps = tool::handle<shadow_cache>(new shadow_cache());
    return *shadow_bitmaps;
}

} // namespace html
