// The view's layout services: fonts of styles, the floats of the current
// block formatting context and the ellipsis image.
#include "gool/application.h"
#include "gool/font.h"
#include "gool/path_image.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/floats_ctx.h"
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
    int x1 = ld->border_inner[SIDE_LEFT] + ld->padding_inner[SIDE_LEFT];
    int x2 = ld->width - (ld->border_inner[SIDE_RIGHT] + ld->padding_inner[SIDE_RIGHT]);
    return {x1, x2 < x1 ? x1 : x2};
}

// todo: the element's floats parent once element geometry lands; until then
// the formatting root above the element.
element* floats_parent_of(view& v, element* el) {
    element* p = el->parent.ptr();
    element* root = p ? p->bfc_root(v) : nullptr;
    return root ? root : el;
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

style* view::get_default_style() {
    if (!default_style) {
        default_style = style::create();
        // Every root's base style: shared, so not private.
        default_style->private_flag = 0;
        default_style->font_family = tool::ustring(u"sans-serif");
        default_style->font_size = size_v(10000, size_v::PT);
    }
    return default_style.get();
}

element* view::get_bfc(element* el) {
    if (!bfc && el) bfc = floats_parent_of(*this, el);
    return bfc.get();
}

floats_ctx* view::get_fctx() const {
    return bfc && bfc->layout ? bfc->layout->fctx.get() : nullptr;
}

gool::geom::range_t<int> view::get_x_space_at(int y, element* el) {
    // todo: with floats, the context's free span moved into the element's
    // coordinates once floats_ctx answers it.
    get_bfc(el);
    return content_span(*el);
}

int view::find_free_space(element* el, int y, int width) {
    // todo: the floats context's search once floats_ctx answers it.
    get_bfc(el);
    return y;
}

gool::geom::range_t<int> view::push_left(element* fl, int y, element* container) {
    // todo: registering the float in the (created) floats context.
    get_bfc(fl);
    return content_span(*container);
}

gool::geom::range_t<int> view::push_right(element* fl, int y, element* container) {
    get_bfc(fl);
    return content_span(*container);
}

gool::path_image* view::get_ellipsis() {
    if (!ellipsis) ellipsis = new gool::path_image(tool::string(ellipsis_path));
    return ellipsis.get();
}

} // namespace html
