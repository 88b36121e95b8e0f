#include "html/dom/image_map.h"
#include "gool/bitmap.h"
#include "gool/image_filter.h"
#include "gool/resolution_provider.h"
#include "html/view/view.h"

namespace html {

const image_ref& image_map::iref() const {
    static const image_ref none;
    if (sources.is_empty()) return none;
    view* v = view::get_current();
    int ppi = v ? v->pixels_per_inch().x : gool::resolution_provider::desktop()->pixels_per_inch().x;
    for (const source& s : sources)
        if (s.resolution >= ppi) return s.ref;
    return sources.last().ref;
}

bool image_map::fetch(view& v, document* d) {
    image_ref r = iref();
    return r.fetch(v, d);
}

bool image_map::is_valid() const {
    gool::image* im = current();
    return im && cols && rows && im->is_valid();
}
bool image_map::is_transparent() const {
    gool::image* im = current();
    return im && im->is_transparent();
}
tool::handle<gool::bitmap> image_map::get_bitmap(gool::graphics* g, gool::sizei size) {
    gool::image* im = current();
    return im ? im->get_bitmap(g, size) : nullptr;
}
void image_map::draw(gool::graphics* g, const gool::recti& dst, const gool::recti& src, uint8_t opacity) {
    if (gool::image* im = current()) im->draw(g, dst, src, opacity);
}
void image_map::draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::recti& src, uint8_t opacity) {
    if (gool::image* im = current()) im->draw(g, dst, src, opacity);
}
void image_map::expand(gool::graphics* g, const gool::recti& dst, const gool::SECTION_DEFS& defs, const gool::recti& src) {
    if (gool::image* im = current()) im->expand(g, dst, defs, src);
}
bool image_map::is_solid_color(const gool::recti& area, gool::argb& out) {
    gool::image* im = current();
    return im && im->is_solid_color(area, out);
}
gool::sizei image_map::dim() const {
    gool::image* im = current();
    return im ? im->dim() : gool::sizei();
}
void image_map::drop_cache() {
    if (gool::image* im = current()) im->drop_cache();
}
bool image_map::is_bitmap() const {
    gool::image* im = current();
    return im && im->is_bitmap();
}

// ---- fragments

image_map_fragment::image_map_fragment(image_map* m, tool::ustring n, const gool::image_filter* f, int how)
    : map(m), name(std::move(n)), filters(const_cast<gool::image_filter*>(f)), mapping(how) {}

image_map_fragment::~image_map_fragment() = default;

bool image_map_fragment::fetch(view& v, document* d) { return map && map->fetch(v, d); }

gool::recti image_map_fragment::area() const {
    if (!map) return {};
    gool::image* im = map->iref().get_image();
    gool::recti cells;
    if (!im || !map->areas.find(name, cells)) return {};
    gool::sizei sz = im->dim();
    int cw = sz.x / map->cols, ch = sz.y / map->rows;
    if (mapping == 4) {
        cw = sz.y / map->rows;
        ch = sz.x / map->cols;
    }
    if (cw <= 0 || ch <= 0) return {};
    const int l = cells.s.x, t = cells.s.y, r = cells.e.x, b = cells.e.y;
    if (mapping == 3) return {(map->cols - r) * cw, t * ch, (map->cols - l) * cw, b * ch};
    if (mapping == 4) return {t * cw, l * ch, b * cw, r * ch};
    return {l * cw, t * ch, r * cw, b * ch};
}

tool::handle<gool::image> image_map_fragment::picked() const {
    tool::handle<gool::image> im(map ? map->iref().get_image() : nullptr);
    if (!im) return im;
    if (mapping == 3) im = im->mapped_left_to_right();
    else if (mapping == 4) im = im->mapped_top_to_right();
    if (im && filters) im = im->transform(filters.get());
    return im;
}

bool image_map_fragment::is_valid() const { return map && map->is_valid() && !area().is_empty(); }
bool image_map_fragment::is_transparent() const { return map && map->is_transparent(); }
void image_map_fragment::drop_cache() {
    if (map) map->drop_cache();
}
bool image_map_fragment::is_bitmap() const { return map && map->is_bitmap(); }
tool::handle<gool::bitmap> image_map_fragment::get_bitmap(gool::graphics* g, gool::sizei size) {
    return map ? map->get_bitmap(g, size) : nullptr;
}
gool::sizei image_map_fragment::dim() const {
    gool::recti r = area();
    return {r.width(), r.height()};
}

void image_map_fragment::draw(gool::graphics* g, const gool::recti& dst, const gool::recti& src, uint8_t opacity) {
    gool::recti r = area();
    if (r.is_empty()) return;
    if (tool::handle<gool::image> im = picked()) im->draw(g, dst, gool::recti(src).offset(r.s), opacity);
}
void image_map_fragment::draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::recti& src,
                              uint8_t opacity) {
    gool::recti r = area();
    if (r.is_empty()) return;
    if (tool::handle<gool::image> im = picked()) im->draw(g, dst, gool::recti(src).offset(r.s), opacity);
}
void image_map_fragment::expand(gool::graphics* g, const gool::recti& dst, const gool::SECTION_DEFS& defs,
                                const gool::recti&) {
    gool::recti r = area();
    if (r.is_empty()) return;
    if (tool::handle<gool::image> im = picked()) im->expand(g, dst, defs, r);
}
bool image_map_fragment::is_solid_color(const gool::recti& a, gool::argb& out) {
    gool::recti r = area();
    if (r.is_empty()) return false;
    tool::handle<gool::image> im = picked();
    return im && im->is_solid_color(gool::recti(a).offset(r.s), out);
}
tool::handle<gool::image> image_map_fragment::transform(const gool::image_filter* chain) {
    return new image_map_fragment(map.get(), name, chain, mapping);
}
tool::handle<gool::image> image_map_fragment::mapped_left_to_right() {
    return new image_map_fragment(map.get(), name, filters.get(), 3);
}
tool::handle<gool::image> image_map_fragment::mapped_top_to_right() {
    return new image_map_fragment(map.get(), name, filters.get(), 4);
}

} // namespace html
