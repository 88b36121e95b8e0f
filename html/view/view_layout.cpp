// The view's layout services: fonts of styles, the floats of the current
// block formatting context, the ellipsis image, and shaping and drawing text
// through the platform's text library.
#include "gool/application.h"
#include "gool/font.h"
#include "gool/graphics.h"
#include "gool/path_image.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_data.h"
#include "html/view/view.h"

namespace html {

namespace {

// Three small squares in a row; the image scales them to the box it fills.
constexpr const char ellipsis_path[] =
    "m 43.270863,74.083336 h -1.054195 v -1.152381 h 1.054195 z m -2.883535,0 h -1.054196 v "
    "-1.152381 h 1.054196 z m -2.883536,0 h -1.054196 v -1.152381 h 1.054196 z";

gool::application* app_of(view& v) {
    return v.application ? v.application.get() : gool::app();
}

// What the font of a style is made of.
struct font_request {
    tool::ustring family;
    float size = 0; // pixels
    unsigned weight = 400;
    bool italic = false;
    gool::FONT_RENDERING rendering = gool::FONT_RENDERING_SNAP_PIXEL;
};

font_request font_request_of(view& v, gool::application& app, const style& s) {
    style* def = v.get_default_style();
    font_request r;
    r.family = s.font_family.is_empty() ? def->font_family : app.get_supported_font_family(s.font_family);

    const size_v& fs = s.font_size.is_defined() ? s.font_size : def->font_size;
    int64_t value = fs.number(); // thousandths of a point
    // Pixel sizes become points: 16px is 12pt.
    if (fs.units() == size_v::PX || fs.units() == size_v::DIP) value = value * 72 / 96;
    float scale = s.zoom.raw();
    int64_t size = std::isinf(scale) ? value : int64_t(double(value) * scale + 0.5);

    int mode = s.font_rendering_mode.val(0);
    // Mode 2 keeps glyph geometry the same on every screen.
    int ppi = mode == 2 ? 96 : v.pixels_per_inch().y;
    r.size = float(double(size) * ppi / 72000.0);

    int weight = s.font_weight.val(0);
    r.weight = weight > 0 ? unsigned(weight) : 400;
    r.italic = s.font_style.val(0) != 0;
    r.rendering = mode >= 0 && mode <= 2 ? gool::FONT_RENDERING(mode) : gool::FONT_RENDERING_SUB_PIXEL;
    return r;
}

// The element's content span in its own coordinates: the borders and
// paddings that lie inside its declared box are taken off both sides.
gool::geom::range_t<int> content_span(const element& el) {
    const layout_data* ld = el.layout.get();
    if (!ld) return {};
    int x1 = inner_side(*ld, SIDE_LEFT);
    int x2 = length_sum(ld->width, -(long long)inner_side(*ld, SIDE_RIGHT));
    return {x1, x2 < x1 ? x1 : x2};
}

// The floats context's free span at line y of the element, in the element's
// coordinates (the context's are those of its root).
gool::geom::range_t<int> space_at(view& v, floats_ctx& f, element* root, element* el, int y) {
    pointi o = el->rel_pos(v, root);
    gool::geom::range_t<int> r = f.get_space_at(v, {y + o.y, y + o.y}, el);
    return {r.s - o.x, r.e - o.x};
}

} // namespace

gool::font* view::get_font(style* s) {
    if (!s) return nullptr;
    if (s->font) return s->font.get();
    gool::application* app = app_of(*this);
    if (!app) return nullptr;
    font_request r = font_request_of(*this, *app, *s);
    s->font = app->create_font(r.family, r.size, r.weight, r.italic, r.rendering);
    if (!s->font) s->font = app->get_system_font();
    return s->font.get();
}

tool::handle<gool::path> view::create_path() {
    gool::application* a = gool::app();
    return a ? a->create_path() : tool::handle<gool::path>();
}

style* view::get_default_style() {
    if (!default_style) {
        default_style = style::create();
        // Every root's base style: shared, so not private.
        default_style->private_flag = 0;
        default_style->font_family = tool::ustring(u"sans-serif");
        default_style->font_size = size_v(10000, size_v::PT);
        default_style->display = 3;
    }
    return default_style.get();
}

element* view::get_bfc(element* el) {
    if (!bfc && el) bfc = el->floats_parent(*this);
    return bfc.get();
}

floats_ctx* view::get_fctx() const {
    return bfc && bfc->layout ? bfc->layout->fctx.get() : nullptr;
}

gool::geom::range_t<int> view::get_x_space_at(int y, element* el) {
    element* root = get_bfc(el);
    floats_ctx* f = root ? root->fctx(*this, false) : nullptr;
    if (!f) return content_span(*el);
    return space_at(*this, *f, root, el, y);
}

int view::find_free_space(element* el, int y, int width) {
    element* root = get_bfc(el);
    floats_ctx* f = root ? root->fctx(*this, false) : nullptr;
    if (!f) return y;
    int dy = el->rel_pos(*this, root).y;
    return f->find_free_space(*this, {y + dy, y + dy}, width, el) - dy;
}

gool::geom::range_t<int> view::push_left(element* fl, int y, element* container) {
    return push_float(fl, y, container, float_side::left);
}

gool::geom::range_t<int> view::push_right(element* fl, int y, element* container) {
    return push_float(fl, y, container, float_side::right);
}

gool::geom::range_t<int> view::push_float(element* fl, int y, element* container, float_side side) {
    element* root = get_bfc(fl);
    floats_ctx* f = root ? root->fctx(*this, true) : nullptr;
    if (!f) return content_span(*container);
    int dy = container->rel_pos(*this, root).y;
    if (side == float_side::left) f->push_left(*this, y + dy, fl);
    else f->push_right(*this, y + dy, fl);
    return space_at(*this, *f, root, container, y);
}

bool (*view::text_shaper)(view&, element*, tflow::text_flow&, tool::slice<tool::handle<node>>) = nullptr;
void (*view::glyph_run_painter)(view&, gool::graphics*, const tflow::text_flow&, const tflow::glyph_run&,
                                gool::geom::point_t<float>, gool::argb, const style*) = nullptr;

bool view::setup_text_flow(element* el, tflow::text_flow& flow, tool::slice<tool::handle<node>> nodes) {
    return text_shaper && text_shaper(*this, el, flow, nodes);
}

void view::draw_glyph_run(gool::graphics* g, const tflow::text_flow& flow, const tflow::glyph_run& run,
                          gool::geom::point_t<float> pen, gool::argb color, const style* st) {
    if (glyph_run_painter) glyph_run_painter(*this, g, flow, run, pen, color, st);
}

void view::draw_text_background(gool::graphics* g, const tflow::text_flow&, const tflow::glyph_run&,
                                const gool::geom::rect_t<float>& r, gool::argb color) {
    g->fill(color, gool::geom::rect_t<int>(int(r.s.x), int(r.s.y), int(r.e.x), int(r.e.y)));
}

gool::path_image* view::get_ellipsis() {
    if (!ellipsis) ellipsis = new gool::path_image(tool::string(ellipsis_path));
    return ellipsis.get();
}

} // namespace html
