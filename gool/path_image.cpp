/*
 * Turns path text into a cached vector path and paints it with the style held by the graphics. A
 * draw fetches the path, parsing it if needed, lets the installed hook set up fill and stroke,
 * then applies a transform and draws. Plain paths are scaled from their own bounds, boxed ones
 * from a view box. The icon list is shared by the process and filled by a stock lookup that finds
 * it empty.
 */
#include "gool/path_image.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "tool/hash_table.h"
#include "tool/resources.h"
#include "tool/value.h"

namespace gool {

namespace {

fill_and_stroke_fn fill_and_stroke_hook = nullptr;

// One line of the icon list.
struct icon_def {
    recti view_box;
    tool::string text;
};

// The built-in icons by exact name, filled from "microns-icons.txt" on first use.
tool::hash_table<tool::string, icon_def>& icon_list() {
    static tool::hash_table<tool::string, icon_def> list(256);
    return list;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "x y w h" (spaces around and between) as the rectangle (x, y)-(x + w, y + h).
bool read_view_box(tool::chars head, recti& out) {
    long long v[4];
    size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        while (i < head.length && is_space(head[i])) ++i;
        size_t from = i;
        if (i < head.length && (head[i] == '-' || head[i] == '+')) ++i;
        size_t digits = i;
        // The cap at 2^40 keeps n from overflowing on a long run of digits. A number that reaches
        // it fails the range check below, so the digits left unread cannot yield a wrong box.
        long long n = 0;
        while (i < head.length && head[i] >= '0' && head[i] <= '9' && n < (1LL << 40)) n = n * 10 + (head[i++] - '0');
        if (i == digits) return false;
        v[k] = head[from] == '-' ? -n : n;
    }
    while (i < head.length && is_space(head[i])) ++i;
    if (i != head.length) return false;
    // Summed in 64 bits, so a far corner beyond the int range is refused instead of wrapping. "-5
    // 0 20 10" gives (-5, 0)-(15, 10).
    long long x2 = v[0] + v[2], y2 = v[1] + v[3];
    for (long long n : {v[0], v[1], x2, y2})
        if (n < INT32_MIN || n > INT32_MAX) return false;
    out = recti(int(v[0]), int(v[1]), int(x2), int(y2));
    return true;
}

} // namespace

// Expects lines of "name;x y w h;path text". A line with no name, no second semicolon or a bad box
// is skipped and reading goes on; further semicolons stay in the text.
void boxed_path_image::read_list(tool::chars all) {
    while (all.length) {
        int nl = all.index_of('\n');
        tool::chars line = nl < 0 ? all : all.sub(0, size_t(nl));
        all.prune(nl < 0 ? all.length : size_t(nl) + 1);
        if (line.length && line.last() == '\r') line = line.sub(0, line.length - 1);
        int a = line.index_of(';');
        if (a <= 0) continue;
        int b = line.index_of(';', a + 1);
        if (b < 0) continue;
        icon_def def;
        if (!read_view_box(line.sub(size_t(a) + 1, size_t(b)), def.view_box)) continue;
        def.text = tool::string(line.sub(size_t(b) + 1));
        icon_list()(tool::string(line.sub(0, size_t(a)))) = def;
    }
}

void set_fill_and_stroke_setup(fill_and_stroke_fn fn) { fill_and_stroke_hook = fn; }

// Without a hook the result is 0, which path_image::draw takes as no margin for the stroke.
float setup_fill_and_stroke(graphics* g, sizef size, bool solid, uint8_t opacity, float stroke_scale) {
    if (!fill_and_stroke_hook) return 0;
    return fill_and_stroke_hook(g, g->image_element, g->image_style, size, solid, opacity, stroke_scale);
}

// Bit 0x40 scales each axis on its own; otherwise one scale serves both, the smaller, or with 0x80
// the larger. 0x100 forbids enlarging and 0x200 shrinking. The low bits place the spare room,
// centred by default: a 24 x 24 box in 100 x 48 gets scale 2 and starts 26 from the left.
geom::trans_affine<float> fit_view_box(unsigned flags, const geom::rect_t<float>& vb, const geom::rect_t<float>& d) {
    float vw = vb.e.x - vb.s.x, vh = vb.e.y - vb.s.y;
    if (vw == 0 || vh == 0) return {};
    float sx = std::fabs((d.e.x - d.s.x) / vw), sy = std::fabs((d.e.y - d.s.y) / vh);
    if (!(flags & 0x40)) {
        float s = flags & 0x80 ? std::max(sx, sy) : std::min(sx, sy);
        if (flags & 0x100) s = std::min(s, 1.0f);
        if (flags & 0x200) s = std::max(s, 1.0f);
        sx = sy = s;
    }
    float spare_x = (d.e.x - d.s.x) - std::fabs(vw) * sx, spare_y = (d.e.y - d.s.y) - std::fabs(vh) * sy;
    unsigned ax = flags & 0x3, ay = flags & 0x18;
    float ox = ax == 1 ? 0 : ax == 2 ? spare_x : spare_x / 2;
    float oy = ay == 8 ? 0 : ay == 0x10 ? spare_y : spare_y / 2;
    return geom::trans_affine<float>(sx, 0, 0, sy, d.s.x + ox - vb.s.x * sx, d.s.y + oy - vb.s.y * sy);
}

bool path_image::parse(path* p, tool::chars t, sizei size, pointi offset) {
    bool dependent = false;
    (void)parse_path_text(p, t, size, offset, dependent);
    return dependent;
}

// Size and offset force a new parse only when the last one reported that the path depends on them;
// otherwise one path serves all sizes. A different application also rebuilds it, since the path is
// created by the application.
tool::handle<path> path_image::get_path(application* a, sizei size, pointi offset) {
    if (cached && size_dependent && (size != cached_size || offset != cached_offset)) cached = nullptr;
    if (!a) a = app();
    if (!a) return {};
    if (cached && cached_app == a) return cached;
    cached = a->create_path();
    cached_app = a;
    cached_size = size;
    cached_offset = offset;
    if (cached) size_dependent = parse(cached, text.chars(), size, offset);
    return cached;
}

// A size-dependent path has no size of its own and reports 10 x 10. Asking replaces a cached path
// that was parsed for another size, so draw calls this only for the independent kind.
sizei path_image::dimension() {
    tool::handle<path> p = get_path(nullptr, sizei(0, 0), pointi(0, 0));
    if (size_dependent) return sizei(10, 10);
    if (!p || p->is_empty()) return {};
    rectf b = p->bounds();
    return sizei(int(std::fabs(b.e.x - b.s.x)), int(std::fabs(b.e.y - b.s.y)));
}

tool::handle<bitmap> path_image::get_bitmap(graphics* g, sizei size) { return {}; }

void path_image::draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    draw(g, geom::rect_t<float>(dst), src, opacity);
}

void path_image::draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    if (!g || !g->image_style) return;
    float w = dst.e.x - dst.s.x, h = dst.e.y - dst.s.y;
    tool::handle<path> p = get_path(g->app(), sizei(int(w), int(h)), pointi(0, 0));
    if (!p || p->is_empty() || w == 0 || h == 0) return;
    graphics_state_depth_guard depth(g);
    g->push_state();
    // Size-dependent text was parsed for this very size, so it only needs moving into place.
    if (size_dependent) {
        setup_fill_and_stroke(g, sizef(w, h), false, opacity, 1);
        g->translate(dst.s);
    } else {
        sizei d = dimension();
        float s = setup_fill_and_stroke(g, sizef(w, h), false, opacity, float(d.x) / w);
        rectf b = p->bounds();
        if (d.x + s <= 0 || d.y + s <= 0) return;
        g->translate(dst.s);
        // The hook's s is a margin in path units, half on each side. Bounds 20 wide with s = 2
        // drawn 110 wide give scale 5, and the path covers units 1 to 21 of 22.
        g->scale(sizef(w / (float(d.x) + s), h / (float(d.y) + s)), pointf(0, 0));
        g->translate(pointf(s / 2 - b.s.x, s / 2 - b.s.y));
    }
    g->draw_path(p, true, true);
}

void path_image::tile(graphics* g, const recti& area, const recti& src, pointi origin, sizei cell) {
    if (src.width() == 0 || src.height() == 0 || area.is_empty()) return;
    if (cell.x <= 0 || cell.y <= 0) cell = sizei(src.width(), src.height());
    if (!g->push_clip(area)) return;
    // Starting one cell early covers the gap an origin of up to one cell opens at the left and
    // top. With area 0 to 100, cell 40 and origin 10, cells start at -30, 10, 50 and 90.
    for (long long y = (long long)area.s.y - cell.y; y <= area.e.y; y += cell.y)
        for (long long x = (long long)area.s.x - cell.x; x <= area.e.x; x += cell.x) {
            recti c(int(x + origin.x), int(y + origin.y), int(x + origin.x + cell.x), int(y + origin.y + cell.y));
            draw(g, c, src, 255);
        }
    g->pop_clip(false);
}

tool::value path_image::to_value() const { return tool::value(tool::ustring(text), 6); }

tool::handle<boxed_path_image> boxed_path_image::get(tool::chars t) {
    int semi = t.index_of(';');
    if (semi < 0) return get_stock(t);
    recti vb;
    if (!read_view_box(t.sub(0, size_t(semi)), vb)) return {};
    return new boxed_path_image(vb, tool::string(t.sub(size_t(semi) + 1)));
}

tool::handle<boxed_path_image> boxed_path_image::get_stock(tool::chars name) {
    if (icon_list().is_empty()) {
        tool::bytes data = get_resource(u"microns-icons.txt");
        read_list(tool::chars(reinterpret_cast<const char*>(data.start), data.length));
    }
    int i = icon_list().find_index(name, tool::hash(tool::string(name)));
    if (i < 0) return {};
    const icon_def& def = icon_list()[i];
    return new boxed_path_image(def.view_box, def.text);
}

void boxed_path_image::clear_list() { icon_list().clear(); }

void boxed_path_image::draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src,
                            uint8_t opacity) {
    if (!g || !g->image_style || dst.is_empty() || view_box.is_empty()) return;
    // View-box units throughout: negative coordinates stay where they are.
    tool::handle<path> p = get_path(g->app(), sizei(0, 0), pointi(0, 0));
    if (!p || p->is_empty()) return;
    graphics_state_depth_guard depth(g);
    g->push_state();
    float w = dst.e.x - dst.s.x;
    setup_fill_and_stroke(g, dst.size(), false, opacity, std::fabs(float(view_box.width()) / w));
    // The flags 0x24 select none of the options fit_view_box tests, so the icon keeps its
    // proportions and is centred.
    g->transform(fit_view_box(0x24, geom::rect_t<float>(view_box), dst));
    g->draw_path(p, true, true);
}

// Writes width and height, not the far corner, so that get can read the text back. Four ints of up
// to 11 characters and the separators fit well within 64.
tool::value boxed_path_image::to_value() const {
    char head[64];
    std::snprintf(head, sizeof head, "%d %d %d %d;", view_box.s.x, view_box.s.y, view_box.width(), view_box.height());
    return tool::value(tool::ustring(tool::string(head) + text), 7);
}

} // namespace gool
