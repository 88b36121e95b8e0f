/*
 * Provides the built-in glyph images and draws them as vector shapes. A name resolves to an id,
 * and the id to a shared image that is created on first request and kept in a static table.
 * Drawing takes the shape from id % 100 and the form from whether the id is below 100, then paints
 * an ellipse, a rectangle or a polygon. The name list, the glyph enum and the size table are
 * matched by position, so they must change together.
 */
#include "gool/stock_image.h"
#include <algorithm>
#include <cstring>
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "gool/path_image.h"
#include "gool/resolution_provider.h"

namespace gool {

// Entry i + 20 is the hollow form of entry i, even where the word differs: "circle" at 34 is the
// hollow "disk" at 14, and "frame" the hollow "block".
const char* const stock_image_names[40] = {
    "arrow-left", "arrow-right", "arrow-down", "arrow-up", "arrow-ne", "arrow-se", "arrow-sw",
    "arrow-nw", "arrow-n", "arrow-s", "arrow-w", "arrow-e", "checkmark", "cross-x",
    "disk", "block", "chevron-right", "chevron-left", "chevron-up", "chevron-down",
    "arrow-left-hollow", "arrow-right-hollow", "arrow-down-hollow", "arrow-up-hollow", "arrow-ne-hollow",
    "arrow-se-hollow", "arrow-sw-hollow", "arrow-nw-hollow", "arrow-n-hollow", "arrow-s-hollow",
    "arrow-w-hollow", "arrow-e-hollow", "checkmark-hollow", "cross-x-hollow", "circle",
    "frame", "chevron-right-hollow", "chevron-left-hollow", "chevron-up-hollow", "chevron-down-hollow",
};

namespace {

enum glyph {
    ARROW_LEFT, ARROW_RIGHT, ARROW_DOWN, ARROW_UP, ARROW_NE, ARROW_SE, ARROW_SW, ARROW_NW, ARROW_N, ARROW_S,
    ARROW_W, ARROW_E, CHECKMARK, CROSS_X, DISK, BLOCK, CHEVRON_RIGHT, CHEVRON_LEFT, CHEVRON_UP, CHEVRON_DOWN,
    GLYPHS
};

// CSS px, width × height, by glyph.
const sizei glyph_size[GLYPHS] = {
    {4, 7}, {4, 7}, {7, 4}, {7, 4}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {7, 4}, {7, 4},
    {4, 7}, {4, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {6, 7}, {6, 7}, {7, 6}, {7, 6},
};

// The shared images by id (0 to 199).
tool::handle<stock_image>* table() {
    // Slots 20 to 99 and 120 to 199 stay empty, because get refuses those ids.
    static tool::handle<stock_image> slots[200];
    return slots;
}

// Glyphs as (column, row) points on a grid of `u` pixels.
struct grid_glyph {
    // Integer division keeps the points on whole pixel steps: a checkmark 7 wide has u = (7 − 1) /
    // 3 = 2.
    int divisor, minus; // u = max(1, (w − minus) / divisor)
    // Added after the row is multiplied by u, so it is a shift in pixels and does not grow with
    // the glyph.
    int row_shift;      // rows counted from y1 + row_shift
    int n;
    signed char pts[12][2];
};
// Points run in order around each outline. The rows are picked by index in grid_of, so moving one
// means changing that switch too.
const grid_glyph grids[] = {
    {3, 1, -1, 7, {{0, 1}, {0, 2}, {1, 3}, {3, 1}, {3, 0}, {1, 2}, {0, 1}}}, // checkmark
    {6, 0, 0, 12, {{1, 0}, {3, 2}, {5, 0}, {6, 1}, {4, 3}, {6, 5}, {5, 6}, {3, 4}, {1, 6}, {0, 5}, {2, 3}, {0, 1}}},
    {5, 0, 0, 6, {{1, 0}, {4, 3}, {1, 6}, {0, 5}, {2, 3}, {0, 1}}}, // chevron-right
    {5, 0, 0, 6, {{3, 0}, {0, 3}, {3, 6}, {4, 5}, {2, 3}, {4, 1}}}, // chevron-left
    {6, 0, 0, 6, {{0, 3}, {3, 0}, {6, 3}, {5, 4}, {3, 2}, {1, 4}}}, // chevron-up
    {6, 0, 0, 6, {{1, 0}, {3, 2}, {5, 0}, {6, 1}, {3, 4}, {0, 1}}}, // chevron-down
};

// Null means the glyph is not on a grid, and draw then tries arrow.
const grid_glyph* grid_of(int g) {
    switch (g) {
    case CHECKMARK: return &grids[0];
    case CROSS_X: return &grids[1];
    case CHEVRON_RIGHT: return &grids[2];
    case CHEVRON_LEFT: return &grids[3];
    case CHEVRON_UP: return &grids[4];
    case CHEVRON_DOWN: return &grids[5];
    default: return nullptr;
    }
}

// The triangle of an arrow glyph inside (x1, y1)-(x2, y2), already inset.
bool arrow(int g, float x1, float y1, float x2, float y2, geom::polygon_t<float>& out) {
    float mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    using P = pointf;
    switch (g) {
    // The w, e, s and n arrows share the triangles of left, right, down and up; they differ only
    // in id and name.
    case ARROW_LEFT: case ARROW_W: out = {P(x1, my), P(x2, y1), P(x2, y2)}; return true;
    case ARROW_RIGHT: case ARROW_E: out = {P(x1, y1), P(x2, my), P(x1, y2)}; return true;
    case ARROW_DOWN: case ARROW_S: out = {P(x1, y1), P(x2, y1), P(mx, y2)}; return true;
    case ARROW_UP: case ARROW_N: out = {P(mx, y1), P(x2, y2), P(x1, y2)}; return true;
    // The diagonal arrows are right triangles with the right angle in the corner they name, here
    // the top right.
    case ARROW_NE: out = {P(x1, y1), P(x2, y1), P(x2, y2)}; return true;
    case ARROW_SE: out = {P(x2, y1), P(x2, y2), P(x1, y2)}; return true;
    case ARROW_SW: out = {P(x1, y1), P(x2, y2), P(x1, y2)}; return true;
    case ARROW_NW: out = {P(x1, y1), P(x2, y1), P(x1, y2)}; return true;
    default: return false;
    }
}

} // namespace

tool::handle<stock_image> stock_image::get(tool::chars name) {
    // The shortest name is "disk" with 4 characters and the longest "chevron-right-hollow" with
    // 20, so other lengths need no search. A longer new name must raise the limit.
    if (name.length < 4 || name.length > 20) return {};
    for (int i = 0; i < 40; ++i)
        if (name == tool::chars(stock_image_names[i])) return get(i < GLYPHS ? i : i - GLYPHS + 100);
    return {};
}

tool::handle<stock_image> stock_image::get(int id) {
    // The remainder test covers both ranges: 119 leaves 19 and passes, 120 leaves 20 and is
    // refused.
    if (id < 0 || id >= 200 || id % 100 >= GLYPHS) return {};
    tool::handle<stock_image>& slot = table()[id];
    if (!slot) {
        slot = new stock_image(id);
        // Reverses the index mapping of the name lookup: id 114 reads entry 34.
        slot->url = tool::string("stock:") + tool::string(stock_image_names[id < 100 ? id : id - 100 + GLYPHS]);
    }
    return slot;
}

// There is no raster form, so a caller that needs pixels, such as png_writer::write, gets a null
// handle and gives up.
tool::handle<bitmap> stock_image::get_bitmap(graphics* g, sizei size) { return {}; }

sizei stock_image::dimension() const {
    // The constructor accepts any id, so one that names no glyph falls back to 1 × 1 instead of
    // reading past the size table.
    sizei css = id % 100 < GLYPHS && id >= 0 ? glyph_size[id % 100] : sizei(1, 1);
    sizei ppi = resolution_provider::desktop()->pixels_per_inch();
    // Each axis is truncated separately: a 4 × 7 arrow at 144 ppi measures 6 × 10.
    return sizei(int((long long)css.x * ppi.x / 96), int((long long)css.y * ppi.y / 96));
}

tool::handle<image> stock_image::mapped_left_to_right() {
    // m stays equal to g for glyphs without a mirrored partner, and the image then returns itself.
    int g = id % 100, m = g;
    switch (g) {
    case ARROW_LEFT: m = ARROW_RIGHT; break;
    case ARROW_RIGHT: m = ARROW_LEFT; break;
    case ARROW_W: m = ARROW_E; break;
    case ARROW_E: m = ARROW_W; break;
    case CHEVRON_LEFT: m = CHEVRON_RIGHT; break;
    case CHEVRON_RIGHT: m = CHEVRON_LEFT; break;
    case ARROW_NE: m = ARROW_NW; break;
    case ARROW_NW: m = ARROW_NE; break;
    case ARROW_SE: m = ARROW_SW; break;
    case ARROW_SW: m = ARROW_SE; break;
    }
    if (m == g) return this;
    // Swapping only the remainder keeps the form: hollow left, 100, becomes 100 − 0 + 1 = 101,
    // hollow right.
    return get(id - g + m);
}

void stock_image::draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    draw(g, geom::rect_t<float>(dst), src, opacity);
}

void stock_image::draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    if (!g || !g->image_style || dst.is_empty()) return;
    int glyph = id % 100;
    if (glyph < 0 || glyph >= GLYPHS) return;
    bool solid = id < 100;
    graphics_state_depth_guard depth(g);
    g->push_state();
    // Half of the returned value is the inset applied on each side, so that a stroke centred on
    // the outline stays inside dst.
    float h = setup_fill_and_stroke(g, dst.size(), solid, opacity, 1) / 2;
    // Written as a negated comparison so that NaN becomes 0 as well as negative values.
    if (!(h >= 0)) h = 0;
    float x1 = dst.s.x, y1 = dst.s.y, x2 = dst.e.x, y2 = dst.e.y;
    if (glyph == DISK || glyph == BLOCK) {
        // A glyph smaller than its stroke draws nothing rather than a figure turned inside out.
        if (x2 - x1 <= 2 * h || y2 - y1 <= 2 * h) return;
        if (glyph == DISK)
            g->draw_ellipse(pointf((x1 + x2) / 2, (y1 + y2) / 2), sizef((x2 - x1) / 2 - h, (y2 - y1) / 2 - h), true, solid);
        else
            g->draw_rectangle(pointf(x1 + h, y1 + h), sizef(x2 - x1 - 2 * h, y2 - y1 - 2 * h), true, solid);
        return;
    }
    geom::polygon_t<float> poly;
    if (const grid_glyph* grid = grid_of(glyph)) {
        // Grid glyphs scale by width alone and are not inset by h. A cross 14 wide has u = 2 and
        // spans 12 pixels both ways; below 6 wide, u stays 1 and the outline is wider than dst.
        int w = int(x2 - x1);
        int u = std::max(1, (w - grid->minus) / grid->divisor);
        for (int i = 0; i < grid->n; ++i)
            poly.push(pointf(x1 + float(grid->pts[i][0] * u), y1 + float(grid->row_shift + grid->pts[i][1] * u)));
    } else {
        // Arrows are inset like the disk and block, so they need the same check that something is
        // left between the insets.
        if (x2 - x1 <= 2 * h || y2 - y1 <= 2 * h) return;
        if (!arrow(glyph, x1 + h, y1 + h, x2 - h, y2 - h, poly)) return;
    }
    tool::handle<path> p = g->create_path();
    if (!p) return;
    p->set(poly, true);
    g->draw_path(p, true, solid);
}

} // namespace gool
