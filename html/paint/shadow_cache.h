#pragma once
// The view's rendered box shadows and glows. A shadow is reduced to its
// parameters (html::box_shadow_params), and every element with equal
// parameters shares one bitmap. The cache only grows until it holds 32
// bitmaps; the next one to be stored empties it first.
#include <cstdint>
#include "gool/geom.h"
#include "gool/color.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace gool {
class shadow_bitmap;
}

namespace html {

// The key of a rendered shadow and the input of the generators.
struct box_shadow_params {
    uint8_t inset = 0;
    int32_t x = 0, y = 0;          // offsets, pixels
    int32_t blur = 0, spread = 0;  // pixels; a negative blur is stored as 0
    gool::argb color = 0;
    gool::geom::size_t<int> radii[4]; // top-left, top-right, bottom-right, bottom-left
    gool::geom::size_t<int> size;     // the box rendered: the border box, or the reduced nine-slice box

    bool operator==(const box_shadow_params& o) const;
    unsigned hash() const;
};

class shadow_cache : public tool::resource {
public:
    static constexpr int capacity = 32;

    shadow_cache();
    ~shadow_cache() override;

    // The bitmap rendered for equal parameters, or null.
    gool::shadow_bitmap* find(const box_shadow_params& p);
    // Keeps the bitmap for the parameters, emptying the cache first when it
    // holds `capacity` bitmaps or more.
    void store(const box_shadow_params& p, gool::shadow_bitmap* bitmap);
    int size() const;
    void clear();

    uint64_t hits = 0;   // finds that answered a bitmap
    uint64_t misses = 0; // finds that answered null

private:
    struct entry;
    tool::array<entry> entries;
};

} // namespace html
