/*
 * Keeps the nine-section expansion table of the theme parts and hands out one image object per
 * part. The table is written grouped by margin and kind, then unfolded once into an array indexed
 * by part id − 1, which is_expandable reads to fill the caller's SECTION_DEFS. Images are created
 * on first request and kept in the theme, and install_theme registers the factory for the theme.
 */
#include "osx/theme.h"
#include <cstdlib>
#include <mutex>
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "tool/mutex.h"

namespace gool {

namespace {

const unsigned part_count = 215;

// The parts that expand in nine sections: margin, kind and the part ids.
// Kinds: 1 stretches the middle sections along the width, 2 along the
// height, 3 tiles all, 4 stretches all.
struct expansion {
    unsigned margin, kind;
    std::initializer_list<unsigned> ids;
};
const expansion expansions[] = {
    {2, 1, {14, 93, 96, 97, 139, 149, 184, 186, 199, 207}},
    {2, 2, {17, 98, 101, 102, 141, 152, 187, 188, 201, 208}},
    {2, 3, {105, 122}},
    {3, 1, {42, 53, 68, 108, 117, 124, 131, 133, 136, 137, 138, 154, 167, 169, 171, 172, 175, 177, 179, 189, 191, 192,
            193, 194, 195, 200}},
    {3, 2, {43, 57, 71, 111, 121, 125, 134}},
    {3, 3, {15, 16, 27, 77, 120, 145, 157}},
    {3, 4, {73, 90}},
    {4, 1, {5, 6, 8, 9, 10, 44, 45, 46, 51, 55, 56, 66, 86, 92, 103, 115, 118, 123, 128, 160}},
    {4, 3, {163, 176}},
    {5, 1, {54, 91, 106, 119, 142}},
    {6, 1, {18, 19, 20}},
    {10, 3, {62}},
};

// Margin and kind by part id − 1, both 0 for parts that do not expand.
struct part_def {
    uint8_t margin = 0, kind = 0;
};
const part_def* part_defs() {
    static const part_def* defs = [] {
        static part_def all[part_count];
        // Ids start at 1, so part 14 lands in all[13] as {2, 1}. An id of 0 or above part_count in
        // the table would write outside the array, and an id listed twice would keep its last
        // entry.
        for (const auto& e : expansions)
            for (unsigned id : e.ids) all[id - 1] = {uint8_t(e.margin), uint8_t(e.kind)};
        return all;
    }();
    return defs;
}

} // namespace

theme_osx::theme_osx() { images.size(int(part_count)); }

tool::handle<image> theme_osx::get_image_impl(unsigned id) {
    if (id < 1 || id > part_count) return {};
    tool::handle<theme_image_osx>& slot = images[int(id - 1)];
    if (!slot) slot = new theme_image_osx(id);
    return slot.get();
}

tool::handle<bitmap> theme_image_osx::get_bitmap(graphics* g, sizei size) { return {}; }

sizei theme_image_osx::dim_for_area(const recti& area) const {
    // The absolute difference gives a positive size even when the corners are swapped: x from 30
    // to 10 gives 20.
    return sizei(std::abs(area.e.x - area.s.x), std::abs(area.e.y - area.s.y));
}

void theme_image_osx::drop_cache() {
    tool::critical_section cs(tool::lock());
    for (auto& c : cache) c = nullptr;
}

bool is_expandable(const theme_image_osx* img, SECTION_DEFS& defs) {
    if (!img || img->part < 1 || img->part > part_count) return false;
    part_def d = part_defs()[img->part - 1];
    if (!d.margin || !d.kind) return false;
    int m = d.margin;
    defs.margins = recti(m, m, m, m);
    defs.center = 2;
    auto modes = [&](int a, int b, int c, int e) {
        defs.top_bottom = a, defs.left_right = b, defs.spare_a = c, defs.spare_b = e;
    };
    // Part 14 has margin 2 and kind 1: all four margins become 2, top_bottom is 1, left_right 2,
    // spare_a 2, spare_b 1 and center stays 2. Only kind 3 changes center.
    switch (d.kind) {
    case 1: modes(1, 2, 2, 1); break;
    case 2: modes(2, 1, 1, 2); break;
    case 3: modes(1, 1, 1, 1), defs.center = 1; break;
    case 4: modes(2, 2, 2, 2); break;
    }
    return true;
}

} // namespace gool

namespace osx {

void install_theme() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The factory is set before current is asked to renew, so that the renewal can already use
        // it.
        gool::theme::platform_factory = []() -> gool::theme* { return new gool::theme_osx(); };
        gool::theme::current(gool::theme::RENEW);
    });
}

} // namespace osx
