/*
 * Turns an SVG root's attributes and style into a size, a view box and alignment flags, and
 * derives from them the matrix between user units and the content box. svg_root_data::init reads
 * lazily: on_attribute_change only marks the record dirty, and the next init reads again.
 * block_svg connects the record to layout; the sizes recorded by layout_width and layout_height
 * are what mapping later fits the view box into.
 */
#include "html/svg/svg_root.h"
#include <cmath>
#include "gool/name.h"
#include "gool/path_image.h"
#include "html/css/pixels.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/svg/path_data.h"
#include "html/view/attribute_length.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;

// A float coordinate as an integer, truncated; false when it is none.
bool to_int(float f, int& out) {
    // Floats next to 2^31 are 128 apart, and 2147483520 is the last one below it, so the
    // conversion to int cannot overflow. NaN fails both comparisons and is refused through the
    // negation.
    if (!(f > -2147483520.0f && f < 2147483520.0f)) return false;
    out = int(f);
    return true;
}

bool style_unchanged(const svg_root_data& r, const element& el) {
    // A null used means nothing was read yet. A new style object with equal values does not count
    // as a change. The element's style must be non-null, which init tests first.
    return r.used && (r.used.get() == el.style.get() || *r.used == *el.style);
}

float number_after_separators(tool::wchars& t) {
    skip_separators(t);
    return number_scanner(t, 0);
}

} // namespace

bool svg_root_data::read_view_box(const attribute_bag& atts, gool::geom::rect_t<float>& out) {
    tool::ustring text;
    if (!atts.get(ATTR_VIEWBOX, text)) return false;
    tool::wchars t = text.chars();
    // Each call advances t, so order matters: declarators are evaluated left to right, which
    // function arguments would not guarantee. "10 20 200 100" gives the corners (10, 20) and (210,
    // 120). Unreadable numbers do not make the result false; init checks the extents.
    float x = number_after_separators(t), y = number_after_separators(t);
    float vw = number_after_separators(t), vh = number_after_separators(t);
    out = gool::geom::rect_t<float>(x, y, x + vw, y + vh);
    return true;
}

uint32_t svg_root_data::read_aspect(const attribute_bag& atts) {
    static const unsigned par = gool::name::symbol("preserveaspectratio");
    return parse_aspect(atts.get(par).chars());
}

uint32_t svg_root_data::parse_aspect(tool::wchars text) {
    tool::string s;
    for (char16_t c : text) s += char((c >= 'A' && c <= 'Z') ? c + 32 : (c < 128 ? c : '?'));
    auto has = [&](const char* w) { return s.chars().index_of(tool::chars(w)) >= 0; };
    // "none" overrides alignment and slice. Otherwise words are found anywhere in the text:
    // "xMinYMax slice" gives 1 | 16 | 128 = 145, and empty text gives 4 | 32 = 36.
    if (has("none")) return NONE;
    uint32_t x = has("xmin") ? X_MIN : has("xmax") ? X_MAX : X_MID;
    uint32_t y = has("ymin") ? Y_MIN : has("ymax") ? Y_MAX : Y_MID;
    return x | y | (has("slice") ? SLICE : 0);
}

void svg_root_data::init(view& v, element& root) {
    if (html::layout_data* d = root.layout.get()) {
        d->max_content_width = svg_int(width);
        d->max_content_height = svg_int(height);
        d->min_content_width = 0;
        d->min_content_height = 0;
    }
    if (!root.style || (!dirty && style_unchanged(*this, root))) return;
    // Cleared before the children are laid out below, so an init call made from there returns
    // early instead of recursing.
    dirty = 0;
    used = root.style;

    // The attribute wins; the style's width is only the default for an absent one.
    size_v w = get_attribute_length(root.atts, ATTR_WIDTH, root.style->width, SFS_DIP);
    size_v h = get_attribute_length(root.atts, ATTR_HEIGHT, root.style->height, SFS_DIP);
    gool::sizef size(pixels(v, &root, w, {0, 0}).width_f(), pixels(v, &root, h, {0, 0}).height_f());
    size = v.to_css_px(size);
    width = size.x > 0 ? size.x : 100;
    height = size.y > 0 ? size.y : 100;

    if (read_view_box(root.atts, view_box)) {
        if (view_box_width() > 0 && view_box_height() > 0) aspect = read_aspect(root.atts);
    } else {
        // Makes one user unit one CSS pixel at the root's own size.
        view_box.e = view_box.s + gool::sizef(width, height);
    }
    // A document's shapes are not reached by a parent's layout pass.
    if (root.is_document())
        for (const tool::handle<node>& n : root.children)
            if (n->is_element()) static_cast<element&>(*n).check_layout(v);
}

int svg_root_data::auto_width(view& v, element& root) {
    init(v, root);
    float w = view_box_width();
    // The extent counts as CSS pixels, 96 to the inch: 300 units at 192 pixels per inch give 600.
    // Zero or negative extents have no automatic width.
    return w > 0 ? svg_int(w * v.pixels_per_inch().x / 96) : UNDEFINED_INT;
}

int svg_root_data::auto_height(view& v, element& root) {
    init(v, root);
    float h = view_box_height();
    return h > 0 ? svg_int(h * v.pixels_per_inch().y / 96) : UNDEFINED_INT;
}

gool::geom::trans_affine<float> svg_root_data::mapping(view& v, element& root) {
    init(v, root);
    float w = root.layout ? float(root.layout->width) : 0, h = root.layout ? float(root.layout->height) : 0;
    return fit(w, h);
}

gool::geom::trans_affine<float> svg_root_data::fit(float w, float h) const {
    // An empty view box (a negative extent included) maps as it stands.
    if (view_box.is_empty()) return {};
    return gool::fit_view_box(aspect, view_box, gool::geom::rect_t<float>(0, 0, w, h));
}

pointi svg_root_data::translate(view& v, element& root, pointi p) { return map_point(mapping(v, root), p); }

bool svg_root_data::inverse_translate(view& v, element& root, pointi p, pointi& out) {
    return unmap_point(mapping(v, root), p, out);
}

pointi map_point(const gool::geom::trans_affine<float>& m, pointi p) {
    gool::pointf f = m.transform(gool::pointf(p));
    pointi r;
    // Out of range values stop at the end matching their sign; NaN compares false and goes to
    // INT32_MIN.
    if (!to_int(f.x, r.x)) r.x = f.x > 0 ? INT32_MAX : INT32_MIN;
    if (!to_int(f.y, r.y)) r.y = f.y > 0 ? INT32_MAX : INT32_MIN;
    return r;
}

bool unmap_point(const gool::geom::trans_affine<float>& m, pointi p, pointi& out) {
    // A singular mapping (a root of no size, a zero scale) maps no point.
    float det = m.sx * m.sy - m.shx * m.shy;
    // A NaN determinant passes the comparison with 0, so the finite test is needed too.
    if (!(det != 0) || !std::isfinite(det)) return false;
    // Takes off the translation, then applies the inverse 2 × 2 part. With scale 2 and tx = 10, x
    // = 30 becomes 20, then 2 × 20 / 4 = 10. When false is returned, out.x may already be
    // overwritten.
    float x = float(p.x) - m.tx, y = float(p.y) - m.ty;
    return to_int((m.sy * x - m.shx * y) / det, out.x) && to_int((m.sx * y - m.shy * x) / det, out.y);
}

const void* block_svg::layout_data::class_marker() {
    static const char m = 0;
    // The address is the type's identity; the value is never read.
    return &m;
}

block_svg::layout_data* block_svg::data_of(const element& el) {
    return el.layout && el.layout->is_of_type(layout_data::class_marker())
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

const block_svg& block_svg::instance() {
    // One object serves all roots, and is_of_kind compares addresses, so per-root state belongs in
    // layout_data.
    static const block_svg k;
    return k;
}

void block_svg::on_attribute_change(element& el) const {
    if (layout_data* d = data_of(el)) d->root.dirty = 1;
}

int block_svg::auto_width(view& v, element& el) const {
    layout_data* d = data_of(el);
    return d ? d->root.auto_width(v, el) : UNDEFINED_INT;
}

int block_svg::auto_height(view& v, element& el) const {
    layout_data* d = data_of(el);
    return d ? d->root.auto_height(v, el) : UNDEFINED_INT;
}

void block_svg::calc_intrinsic_widths(view& v, element& el) const {
    layout_data* d = data_of(el);
    if (!d) return;
    d->root.init(v, el);
    // An SVG document is as wide as it says, whatever the content.
    if (el.is_document()) {
        d->min_content_width = d->max_content_width = svg_int(d->root.width);
        d->min_content_height = d->max_content_height = svg_int(d->root.height);
    }
}

int block_svg::layout_width(view& v, element& el, int width) const {
    layout_data* d = data_of(el);
    if (!d) return 0;
    if (el.is_document()) calc_intrinsic_widths(v, el);
    d->root.init(v, el);
    d->width = width;
    // Answers the height that goes with the recorded width, and layout_height likewise answers the
    // width.
    return svg_int(d->root.height);
}

int block_svg::layout_height(view& v, element& el, int height) const {
    layout_data* d = data_of(el);
    if (!d) return 0;
    d->height = height;
    return d->width;
}

// The search includes el itself. The record is not refreshed here, and the pointer is into the
// root's layout data, so it must not outlive that.
element* svg_root(element* el, svg_root_data** out) {
    for (; el; el = el->parent_element())
        if (block_svg::layout_data* d = block_svg::data_of(*el)) {
            if (out) *out = &d->root;
            return el;
        }
    return nullptr;
}

bool svg_positioned(const element& el) {
    const element* p = el.parent_element();
    return p && (p->is_svg_element() || p->is_svg_root());
}

} // namespace html
