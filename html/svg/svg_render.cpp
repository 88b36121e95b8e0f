/*
 * Paints an SVG root's subtree and finds the element under a point in it. Painting enters at
 * block_svg::draw_content, which refreshes the root's record, clips to the content box and sets
 * the view box matrix; render_children then recurses through block_svg_element::render for SVG
 * elements and render_box for others. Hit testing enters at block_svg::find_child_element, undoes
 * the same matrix and goes down through find_svg_child_element, undoing each SVG element's
 * transform on the way.
 */
#include "html/svg/svg_render.h"
#include "gool/brush.h"
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_validation.h"
#include "html/layout/used_size.h"
#include "html/paint/element_paint.h"
#include "html/svg/svg_element.h"
#include "html/svg/svg_root.h"
#include "html/view/attribute_length.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;

// These numbers are compared with the stored vertical-align value in vertical_offset, so they
// cannot be renumbered here alone. Values not listed take its baseline route.
enum VALIGN { VA_TOP = 1, VA_MIDDLE = 2, VA_BOTTOM = 3, VA_TEXT_TOP = 7, VA_TEXT_BOTTOM = 8, VA_TEXT_MIDDLE = 9 };
enum ANCHOR { ANCHOR_START = 0, ANCHOR_MIDDLE = 1, ANCHOR_END = 2 };

unsigned defs_tag() {
    static const unsigned t = tag::symbol(tool::chars("defs"), true);
    return t;
}

// A false answer ends the walk at this element: its children are neither painted nor hit. Callers
// rely on style being non-null after a true one.
bool shown(const element& el) { return el.style && el.style->is_displayed() && el.style->visibility.val(0) == 0; }

// "x" or "y" as a length against no base, truncated.
int position_attr(view& v, element& el, unsigned id, bool vertical) {
    size_v len = get_attribute_length(el.atts, id, size_v(), SFS_NUMBER);
    if (len.is_undefined()) return 0;
    pixels p(v, &el, len, gool::sizei(0, 0));
    float f = vertical ? p.height_f() : p.width_f();
    return svg_int(f);
}

int text_anchor(const element& el) {
    static const unsigned id = gool::name::symbol("text-anchor");
    tool::ustring a = el.atts.get(id);
    if (tool::equal_ignore_case(a.chars(), tool::wchars(u"middle"))) return ANCHOR_MIDDLE;
    if (tool::equal_ignore_case(a.chars(), tool::wchars(u"end"))) return ANCHOR_END;
    return ANCHOR_START;
}

// An element that is not an SVG shape, placed at its "x" and "y" and painted
// as any element.
void render_box(view& v, gool::graphics& g, element& el) {
    el.check_layout(v);
    if (!el.layout) return;
    int x = position_attr(v, el, ATTR_X, false), y = position_attr(v, el, ATTR_Y, true);
    // The root's layout only records its own size and flows nothing, so a box may arrive here
    // unmeasured. Width comes first because the height is computed for that width.
    if (!el.is_layout_valid() || el.dim().x <= 0) {
        measure_inplace(v, el, false);
        int w = computed_width(v, el, 0);
        el.set_width(v, w);
        el.set_height(v, computed_height(v, el, gool::sizei(w, 0)));
    }
    gool::sizei size = el.dim();
    g.push_state();
    if (el.tag_id() == tag::TEXT) {
        bool rtl = el.style->is_right_to_left();
        // For a text 80 wide at x = 100, "middle" puts the left edge at 60. "end" gives 20, but
        // 100 in right-to-left text, whose end is its left edge; the start case mirrors this, 100
        // and 20.
        switch (text_anchor(el)) {
        case ANCHOR_MIDDLE: x -= size.x / 2; break;
        case ANCHOR_END:
            if (!rtl) x -= size.x;
            break;
        default:
            if (rtl) x -= size.x;
        }
        // "y" addresses a line inside the text, not its top: with the baseline 12 below the top, y
        // = 50 places the box at 38.
        y -= vertical_offset(v, el);
    }
    // Hit testing subtracts the element's position from the point, so it depends on the place
    // stored here.
    el.set_pos(pointi(x, y));
    if (el.style->transforms) {
        gool::geom::trans_affine<float> m;
        el.style->transforms->apply(v, &el, m);
        g.transform(m);
    }
    level_v opacity = el.style->opacity;
    if (opacity.is_defined() && opacity.raw() < 255)
        g.push_layer(gool::rectf(float(x), float(y), float(x + size.x), float(y + size.y)), uint8_t(opacity.raw()), {});
    draw_element_layers(el, v, &g, pointi(x, y), true);
    g.pop_state();
}

void render_descendants(view& v, gool::graphics& g, element& parent) {
    for (const tool::handle<node>& n : parent.children) {
        if (!n->is_element()) continue;
        element& c = static_cast<element&>(*n);
        if (c.tag_id() == defs_tag()) continue;
        if (block_svg_element::data_of(c)) block_svg_element::render(v, g, c);
        else if (!shown(c)) continue;
        else if (c.layout && c.layout_kind() != LAYOUT_NONE) render_box(v, g, c);
        else render_descendants(v, g, c);
    }
}

} // namespace

void render_children(view& v, gool::graphics& g, element& parent) {
    // The first g ends the search even if it is hidden or has no SVG layout data; no later one is
    // tried.
    if (parent.tag_id() == tag::SWITCH) {
        for (const tool::handle<node>& n : parent.children)
            if (n->is_element() && static_cast<element&>(*n).tag_id() == tag::G) {
                element& c = static_cast<element&>(*n);
                if (block_svg_element::data_of(c)) block_svg_element::render(v, g, c);
                break;
            }
        return;
    }
    render_descendants(v, g, parent);
}

void block_svg_element::render(view& v, gool::graphics& g, element& el) {
    if (!shown(el)) return;
    // Must come before the record is used, since the transform, path and brushes below are read
    // from it without further checks for changes.
    init(v, el);
    layout_data* d = data_of(el);
    if (!d) return;
    g.push_state();
    if (!(d->transform == gool::geom::trans_affine<float>())) g.transform(d->transform);
    level_v opacity = el.style->opacity;
    if (opacity.is_defined() && opacity.raw() < 255) g.push_layer(d->bounds, uint8_t(opacity.raw()), {});
    if (d->path && !d->path->is_empty()) {
        g.set_fill(d->fill.get());
        g.set_stroke(d->stroke.get(), d->stroke_width, gool::CAP_STYLE(d->line_cap), gool::LINE_JOIN(d->line_join),
                     d->miter_limit);
        if (d->stroke && !d->dash_array.is_empty()) g.custom_dash_style(d->dash_array.items(), d->dash_offset);
        g.draw_path(d->path.get(), bool(d->stroke), bool(d->fill));
    }
    // Drawn before pop_state, so the children inherit this element's transform and lie over its
    // shape.
    render_children(v, g, el);
    g.pop_state();
}

// With a minimum height of 20 and 4 of outer extra, middle gives 12 and bottom 24. The fallthrough
// uses the last line's baseline: top distance 2, line at 20 and baseline 12 give 34. Without line
// metrics it is the minimum height plus border and padding.
int vertical_offset(view& v, element& el) {
    switch (el.style->vertical_align.val(0)) {
    case VA_TOP:
    case VA_TEXT_TOP: return el.outer_distance(v).s.y;
    case VA_MIDDLE: return (el.min_height(v, gool::sizei()) + el.outer_int_y_extra(v)) / 2;
    case VA_BOTTOM:
    case VA_TEXT_BOTTOM: return el.min_height(v, gool::sizei()) + el.outer_int_y_extra(v);
    case VA_TEXT_MIDDLE: return 0;
    default: break;
    }
    int y = 0, h = 0, baseline = 0;
    if (el.get_last_line_metrics(v, y, h, baseline)) return el.outer_distance(v).s.y + y + baseline;
    return el.min_height(v, gool::sizei()) + el.borpad_int_y_extra(v);
}

element* find_svg_child_element(view& v, element& parent, pointi p, FIND_MODE m, bool exact) {
    // Later siblings are painted over earlier ones, so the first hit from the end is the topmost.
    for (int i = int(parent.children.size()); i-- > 0;) {
        node& n = *parent.children[i];
        if (!n.is_element()) continue;
        element& c = static_cast<element&>(n);
        element* hit = nullptr;
        if (block_svg_element::data_of(c)) hit = block_svg_element::find_element(v, c, p, m, exact);
        else if (svg_positioned(c) && c.layout && c.layout_kind() != LAYOUT_NONE && shown(c))
            hit = c.find_element(v, p - c.pos(v), m, true);
        if (hit) return hit;
    }
    return nullptr;
}

element* block_svg_element::find_element(view& v, element& el, pointi p, FIND_MODE m, bool exact) {
    if (!shown(el)) return nullptr;
    init(v, el);
    layout_data* d = data_of(el);
    pointi local;
    if (!d || !unmap_point(d->transform, p, local)) return nullptr;
    bool has_path = d->path && !d->path->is_empty();
    bool inside = has_path && d->path->is_inside(gool::pointf(local));
    bool clips = el.style->overflow_x.val(0) > 0 || el.style->overflow_y.val(0) > 0;
    // An overflow value above 0 confines the children to the path's interior; otherwise they can
    // be hit outside it.
    if (has_path && clips && !inside) return nullptr;
    if (element* hit = find_svg_child_element(v, el, local, m, exact)) return hit;
    // Only the path's interior counts, whatever brushes are set. A group without a path is never
    // its own hit, only its children are.
    return inside ? &el : nullptr;
}

// Unlike find_element, this does not undo the element's transform: the point must already be in
// its own units.
element* block_svg_element::find_child_element(view& v, element& el, pointi p, FIND_MODE m, bool exact) const {
    return find_svg_child_element(v, el, p, m, exact);
}

void svg_root_data::draw_content(view& v, element& root, gool::graphics& g, pointi p) {
    if (!root.layout) return;
    gool::graphics_state_depth_guard depth(&g);
    g.push_state();
    int w = root.layout->width, h = root.layout->height;
    // Pushed before the matrix, because the rectangle is in the coordinates of p and not in user
    // units. A negative size becomes an empty clip.
    g.push_clip(gool::recti(p.x, p.y, p.x + (w > 0 ? w : 0), p.y + (h > 0 ? h : 0)));
    gool::geom::trans_affine<float> m = fit(float(w), float(h));
    // Shifts the result of fit, which targets (0, 0), to the content box's corner. A view box of 0
    // 0 100 100 in a 200 by 200 box at (10, 20) takes user point (50, 50) to (100, 100), then to
    // (110, 120).
    m.multiply(gool::geom::trans_affine<float>(1, 0, 0, 1, float(p.x), float(p.y)));
    g.transform(m);
    gool::graphics_antialiasing_guard aa(&g);
    render_children(v, g, root);
    g.pop_clip(false);
    g.pop_state();
}

void block_svg::draw_content(view& v, gool::graphics& g, element& el, pointi p, bool clip) const {
    layout_data* d = data_of(el);
    if (!d) return;
    d->root.init(v, el);
    d->root.draw_content(v, el, g, p);
}

element* block_svg::find_child_element(view& v, element& el, pointi p, FIND_MODE m, bool exact) const {
    layout_data* d = data_of(el);
    pointi user;
    // inverse_translate refreshes the record itself, so no init call is needed. The point is
    // relative to the content box's corner, as the mapping has no offset for it.
    if (!d || !d->root.inverse_translate(v, el, p, user)) return nullptr;
    return find_svg_child_element(v, el, user, m, exact);
}

} // namespace html
