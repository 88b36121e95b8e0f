/*
 * Builds the path, bounds and transform of each SVG shape element and keeps them in its layout
 * data. init is the entry: it returns early while neither the dirty flag nor the style calls for a
 * rebuild, otherwise it sets up the root, lets init_shape or init_use make the path and ends in
 * on_style_changed. That step asks the children for their bounds, which runs init on them, so one
 * call on a group works down through its subtree until an element that clips. Attribute changes
 * merely set the flag.
 */
#include "html/svg/svg_element.h"
#include <cmath>
#include "gool/brush.h"
#include "gool/name.h"
#include "html/css/pixels.h"
#include "html/css/transforms.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/svg/path_data.h"
#include "html/svg/svg_paint.h"
#include "html/svg/svg_root.h"
#include "html/view/attribute_length.h"
#include "html/view/user_exit.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using gool::pointf;
using gool::sizef;
using ctx = block_svg_element::shape_ctx;

enum { FILL_RULE_EVENODD = 1 };

// The view box's extent as the base of percentages, each axis truncated.
gool::sizei base_of(const svg_root_data& r) {
    // A negative extent counts by its size, so 24.9 and -24.9 both give 24. Converting a float
    // beyond the int range is undefined, hence the limit just under 2^31; NaN fails the comparison
    // too and gives 0.
    float w = std::fabs(r.view_box_width()), h = std::fabs(r.view_box_height());
    return gool::sizei(w < 2e9f ? int(w) : 0, h < 2e9f ? int(h) : 0);
}

float resolve(ctx& c, const size_v& len, bool vertical) {
    if (len.is_undefined()) return 0;
    pixels p(c.v, &c.el, len, base_of(c.root));
    return vertical ? p.height_f() : p.width_f();
}

// A missing attribute comes back undefined rather than 0, which lets init_rect tell an absent
// radius from a zero one.
size_v attr_length(const attribute_bag& atts, unsigned id) {
    return get_attribute_length(atts, id, size_v(), SFS_NUMBER);
}

float length(ctx& c, unsigned id, bool vertical) { return resolve(c, attr_length(c.atts, id), vertical); }

// Stores the path in the element's data and returns it as well, so callers fill it in place. They
// check for null before drawing into it.
tool::handle<gool::path> new_path(ctx& c) {
    c.d.path = c.v.create_path();
    return c.d.path;
}

bool even_odd(const element& el) { return el.style && el.style->fill_rule.val(0) == FILL_RULE_EVENODD; }

// Two half arcs, because an arc that ends where it starts has no defined centre. With cx 50 and rx
// 20 the first runs from 30 to 70 and the second back; equal flags with swapped ends make it take
// the other half.
void ellipse(ctx& c, float cx, float cy, float rx, float ry) {
    tool::handle<gool::path> p = new_path(c);
    if (!p) return;
    p->start(pointf(cx - rx, cy), false);
    p->arc_to(pointf(cx + rx, cy), sizef(rx, ry), 0, false, true, false);
    p->arc_to(pointf(cx - rx, cy), sizef(rx, ry), 0, false, true, false);
    p->close();
}

// Compares by value when the pointers differ, so a restyle that yields an equal style costs no
// rebuild. The element must have a style; init checks that beforehand.
bool style_unchanged(const block_svg_element::layout_data& d, const element& el) {
    return d.used && (d.used.get() == el.style.get() || *d.used == *el.style);
}

} // namespace

block_svg_element::layout_data::layout_data() = default;
block_svg_element::layout_data::~layout_data() = default;

// The address of the static is the type's identity; its value is never read.
const void* block_svg_element::layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

// The marker check is what makes the cast valid. Null means the element has no layout data of this
// kind, and callers here take it as nothing to do.
block_svg_element::layout_data* block_svg_element::data_of(const element& el) {
    return el.layout && el.layout->is_of_type(layout_data::class_marker())
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

const block_svg_element& block_svg_element::instance() {
    static const block_svg_element k;
    return k;
}

// Any attribute counts, whether or not it shapes the path. The rebuild waits for the next init, so
// a run of changes costs one.
void block_svg_element::on_attribute_change(element& el) const {
    if (layout_data* d = data_of(el)) d->dirty = 1;
}

void block_svg_element::init_path(shape_ctx& c) {
    tool::handle<gool::path> p = new_path(c);
    if (!p) return;
    p->reset();
    p->set_even_odd(even_odd(c.el));
    tool::ustring d;
    if (c.atts.get(ATTR_D, d)) parse_d_path(*p, d.chars()); // a bad tail leaves the valid prefix
}

void block_svg_element::init_rect(shape_ctx& c) {
    float x = length(c, ATTR_X, false), y = length(c, ATTR_Y, true);
    float w = length(c, ATTR_WIDTH, false), h = length(c, ATTR_HEIGHT, true);
    size_v rx = attr_length(c.atts, ATTR_RX), ry = attr_length(c.atts, ATTR_RY);
    tool::handle<gool::path> p = new_path(c);
    if (!p) return;
    if (rx.is_undefined() && ry.is_undefined()) {
        p->set(pointf(x, y), sizef(w, h));
        return;
    }
    // A missing radius takes the other's length, resolved on its own axis.
    sizef r(resolve(c, rx.is_undefined() ? ry : rx, false), resolve(c, ry.is_undefined() ? rx : ry, true));
    // With only rx="10%" in a 200 by 100 view box, the radii are 20 across and 10 down.
    p->set(pointf(x, y), sizef(w, h), r, r, r, r);
}

void block_svg_element::init_circle(shape_ctx& c) {
    float r = length(c, ATTR_R, false);
    ellipse(c, length(c, ATTR_CX, false), length(c, ATTR_CY, true), r, r);
}

void block_svg_element::init_ellipse(shape_ctx& c) {
    ellipse(c, length(c, ATTR_CX, false), length(c, ATTR_CY, true), length(c, ATTR_RX, false),
            length(c, ATTR_RY, true));
}

void block_svg_element::init_line(shape_ctx& c) {
    tool::handle<gool::path> p = new_path(c);
    if (!p) return;
    p->reset();
    p->start(pointf(length(c, ATTR_X1, false), length(c, ATTR_Y1, true)), false);
    p->line_to(pointf(length(c, ATTR_X2, false), length(c, ATTR_Y2, true)), false);
}

// Reads coordinate pairs until one is incomplete: "0,0 10,0 10" gives two points and ignores the
// last number.
void block_svg_element::init_polyline(shape_ctx& c, bool closed) {
    tool::handle<gool::path> p = new_path(c);
    if (!p) return;
    p->reset();
    p->set_even_odd(even_odd(c.el));
    tool::ustring text;
    c.atts.get(ATTR_POINTS, text);
    tool::wchars t = text.chars();
    pointf first, last;
    int n = 0;
    unsigned long long dropped = 0; // points past the segment limit (the close is one)
    for (;;) {
        skip_separators(t);
        size_v x = parse_size_v(t);
        skip_separators(t);
        size_v y = parse_size_v(t);
        if (x.is_undefined() || y.is_undefined()) break;
        // One segment is held back for the close, so 65,535 points plus a close reach the limit
        // exactly. Reading goes on past it only to count what is dropped.
        if (n >= max_path_segments - 1) {
            ++dropped;
            continue;
        }
        last = pointf(resolve(c, x, false), resolve(c, y, true));
        if (n++ == 0) {
            first = last;
            p->start(last, false);
        } else {
            p->line_to(last, false);
        }
    }
    // A polyline whose ends meet is closed as well, which joins the stroke there instead of
    // leaving two ends. The n > 1 test keeps a single point, trivially equal to itself, from
    // counting as closed.
    if (n && (closed || (n > 1 && first == last))) p->close();
    report_dropped_segments(dropped);
}

void block_svg_element::init_use(shape_ctx& c) {
    static const unsigned href = gool::name::symbol("xlink:href");
    tool::ustring ref = c.atts.get(href);
    // Only references within the document are followed, and a lone "#" names nothing.
    if (ref.chars().length < 2 || ref.chars()[0] != '#') return;
    element* root = svg_root(&c.el);
    element* target = root ? root->find_by_id(ref.chars().sub(1), true, true) : nullptr;
    if (!target || target == &c.el) return;
    // The `use` element's attributes, then the referenced element's over them.
    attribute_bag merged = c.atts;
    merged.merge(target->atts);
    // The context keeps this element and its data, so the borrowed shape lands in the `use`
    // element and takes its fill rule from that element's style.
    shape_ctx t{c.v, c.el, merged, c.root, c.d};
    unsigned tag = target->tag_id();
    // A `use` that points to another `use` is not followed, so references cannot form a loop.
    if (tag == tag::USE || !init_shape(t, tag)) return;
}

// True means the tag is known, not that a path exists: `g` and `switch` return true and leave the
// path null.
bool block_svg_element::init_shape(shape_ctx& c, unsigned t) {
    switch (t) {
    case tag::PATH: init_path(c); return true;
    case tag::RECT: init_rect(c); return true;
    case tag::CIRCLE: init_circle(c); return true;
    case tag::ELLIPSE: init_ellipse(c); return true;
    case tag::LINE: init_line(c); return true;
    case tag::POLYLINE: init_polyline(c, false); return true;
    case tag::POLYGON: init_polyline(c, true); return true;
    case tag::G: init_g(c); return true;
    case tag::SWITCH: init_switch(c); return true;
    default: return false;
    }
}

void block_svg_element::init(view& v, element& el) {
    layout_data* d = data_of(el);
    if (!d || !el.style) return;
    if (!d->dirty && style_unchanged(*d, el)) return;
    d->used = el.style;
    d->dirty = 0;
    // Cleared up front because groups and a `use` without a valid target create no path and would
    // otherwise keep the old one.
    d->path = nullptr;
    svg_root_data* r = nullptr;
    if (!svg_root(&el, &r)) return;
    // Comes before the shape, as percentages are resolved against the root's view box.
    r->init(v, *svg_root(&el));
    shape_ctx c{v, el, el.atts, *r, *d};
    if (el.tag_id() == tag::USE) init_use(c);
    else init_shape(c, el.tag_id());
    on_style_changed(v, el);
}

void block_svg_element::on_style_changed(view& v, element& el) {
    layout_data* d = data_of(el);
    if (!d) return;
    d->bounds = gool::rectf();
    if (d->path) {
        // Grown by the full stroke width on each side: a path from 10 to 20 with width 2 gives 8
        // to 22.
        gool::rectf b = d->path->bounds();
        float w = d->stroke_width;
        d->bounds = gool::rectf(b.s.x - w, b.s.y - w, b.e.x + w, b.e.y + w);
    }
    // An unset overflow reads as 0 and does not clip. A clipping element leaves its children out,
    // so they are not set up from here either.
    bool clips = el.style && (el.style->overflow_x.val(0) > 0 || el.style->overflow_y.val(0) > 0);
    if (!clips)
        for (const tool::handle<node>& n : el.children)
            if (n->is_element()) {
                element& child = static_cast<element&>(*n);
                if (data_of(child)) d->bounds |= get_bounds(v, child);
                // A drawing of very many shapes is set up as long as it
                // takes: once the user wants out, the rest stays unset.
                if (long_work_cut(&v)) break;
            }
    // Starts again from identity, so that repeated calls do not pile up the same transforms.
    d->transform = gool::geom::trans_affine<float>();
    if (el.style && el.style->transforms) el.style->transforms->apply(v, &el, d->transform);
    svg_apply_paint(v, el);
}

// Brings the element up to date first, which makes this the step that carries init down the tree.
gool::rectf block_svg_element::get_bounds(view& v, element& el) {
    init(v, el);
    layout_data* d = data_of(el);
    return d ? d->bounds : gool::rectf();
}

// Uses the transform as last computed and does not call init. Without SVG data the point passes
// through unchanged, as it does in the inverse.
pointi block_svg_element::translate(view& v, element& el, pointi p) {
    layout_data* d = data_of(el);
    return d ? map_point(d->transform, p) : p;
}

bool block_svg_element::inverse_translate(view& v, element& el, pointi p, pointi& out) {
    layout_data* d = data_of(el);
    if (!d) {
        out = p;
        return true;
    }
    return unmap_point(d->transform, p, out);
}

} // namespace html
