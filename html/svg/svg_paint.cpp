/*
 * Works out the brushes and stroke settings an element is painted with and stores them in its
 * layout data, where rendering picks them up. svg_apply_paint drives it: a paint naming an id goes
 * to svg_gradient_brush, which finds the gradient under the SVG root, resolves its geometry and
 * has gather_gradient_stops collect the colours; a plain colour becomes a solid brush. The root's
 * view box is read as it stands, so the root's record must have been initialised before.
 */
#include "html/svg/svg_paint.h"
#include <cmath>
#include <limits>
#include "gool/brush.h"
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/css/gradient.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/paint/gradients.h"
#include "html/svg/path_data.h"
#include "html/svg/svg_element.h"
#include "html/svg/svg_root.h"
#include "html/view/attribute_length.h"
#include "tool/function_value.h"
#include "tool/value.h"

namespace html {

namespace {

using gool::pointf;

unsigned tag_of(const char* name) { return tag::symbol(tool::chars(name), true); }

// An opacity below 255 multiplies the colour's alpha; unset keeps it.
gool::argb with_opacity(gool::argb c, const level_v& opacity) {
    // Full opacity has to return early: inherit_opacity shifts by 8 instead of dividing by 255, so
    // 255 × 255 >> 8 would turn an opaque colour's alpha into 254. Opacity 128 on alpha 255 gives
    // 127.
    if (!opacity.is_defined() || opacity.raw() >= 255) return c;
    return (c & 0x00FFFFFF) | gool::argb(inherit_opacity(gool::alpha_of(c), opacity.raw())) << 24;
}

// A paint given as a colour: a solid brush, none for a fully transparent one
// (how "none" is held), so that it paints nothing.
tool::handle<gool::brush> solid(const gool::color_v& c, const level_v& opacity) {
    gool::argb a = with_opacity(c.to_argb(), opacity);
    // Tests the colour's own alpha, before opacity. A visible colour at opacity 0 still yields a
    // brush, so the caller counts it as a paint.
    if (gool::alpha_of(c.to_argb()) == 0) return {};
    return new gool::solid_brush(a);
}

bool names_server(const tool::string& ref) {
    tool::chars r = ref.chars();
    return r.length && r != tool::chars("none") && r != tool::chars("inherit");
}

float stroke_length(view& v, element& el, const size_v& len, float def) {
    if (len.is_undefined()) return def;
    return pixels(v, &el, len, gool::sizei(0, 0)).width_f();
}

size_v pct(int n) { return size_v(n * 1000, size_v::PR); }

} // namespace

bool parse_comma_separated_lengths(const tool::value& val, tool::array<float>& out) {
    if (!val.is_array()) return true;
    tool::array<float> lengths;
    if (tool::array_value* a = val.get_array())
        for (const tool::value& item : a->items) lengths.push(float(item.get_double(0)));
    out = lengths;
    return true;
}

bool gather_gradient_stops(view& v, tool::array<svg_color_stop>& stops, element& gradient) {
    static const unsigned stop_tag = tag::STOP;
    static const unsigned offset_id = gool::name::symbol("offset");
    bool percent = false;
    for (const tool::handle<node>& n : gradient.children) {
        if (!n->is_element()) continue;
        element& s = static_cast<element&>(*n);
        if (s.tag_id() != stop_tag) continue;
        // Infinity is passed on to the brush unchanged and marks an offset that is absent or
        // unreadable.
        float offset = std::numeric_limits<float>::infinity();
        tool::ustring text;
        if (s.atts.get(offset_id, text)) {
            tool::wchars t = text.chars();
            skip_separators(t);
            size_t before = t.length;
            float f = number_scanner(t, 0);
            // An unchanged length means the scanner consumed no number. Otherwise "50%" reads as
            // 50 and becomes 0.5, 1.5 is held to 1 and -0.2 to 0. NaN fails both comparisons of
            // the clamp, hence its own test.
            if (t.length != before) {
                if (t.length && t[0] == '%') {
                    f /= 100;
                    percent = true;
                }
                offset = f < 0 ? 0 : f > 1 ? 1 : f;
                if (std::isnan(f)) offset = 0;
            }
        }
        gool::argb color = 0xFF000000;
        // The stop's colour comes from the stroke fields of its computed style; opaque black stays
        // only when it has no style.
        if (html::style* st = s.get_style(v)) color = with_opacity(st->stroke.to_argb(), st->stroke_opacity);
        stops.push(svg_color_stop{offset, color});
    }
    return percent;
}

tool::handle<gool::brush> svg_gradient_brush(view& v, element& el, tool::wchars id) {
    static const unsigned linear_tag = tag_of("lineargradient"), radial_tag = tag::RADIALGRADIENT;
    static const unsigned units_id = gool::name::symbol("gradientunits");
    static const unsigned href_id = gool::name::symbol("xlink:href");
    svg_root_data* r = nullptr;
    element* root = svg_root(&el, &r);
    if (!root || !id.length) return {};
    element* g = root->find_by_id(id, false, true);
    if (!g || (g->tag_id() != linear_tag && g->tag_id() != radial_tag)) return {};
    bool linear = g->tag_id() == linear_tag;

    tool::ustring units = g->atts.get(units_id);
    bool user = tool::equal_ignore_case(units.chars(), tool::wchars(u"userspaceonuse"));
    // A view box can be written with a negative extent, but the base for lengths needs its
    // magnitude.
    float vw = std::fabs(r->view_box_width()), vh = std::fabs(r->view_box_height());
    pointf origin;
    gool::sizef size(vw, vh);
    if (!user) {
        gool::rectf b = block_svg_element::get_bounds(v, el);
        if (!b.is_empty()) {
            origin = b.s;
            size = b.size();
        }
    }
    gool::sizei base(svg_int(size.x), svg_int(size.y));
    SIZE_FROM_STRING mode = user ? SFS_NUMBER : SFS_FRACTION;
    // Resolves one geometry attribute against the base; def_pct applies when the attribute is
    // absent. With bounds from x = 10 to 210 the base is 200 wide, so the defaults of 0 and 100
    // percent put the linear ends at x = 10 and 210.
    auto len = [&](unsigned attr, int def_pct, bool vertical) {
        size_v l = get_attribute_length(g->atts, attr, pct(def_pct), mode);
        pixels p(v, g, l, base);
        return vertical ? p.height_f() : p.width_f();
    };

    // Only the stops come from a referenced gradient.
    tool::array<svg_color_stop> stops;
    element* stops_from = g;
    tool::ustring href = g->atts.get(href_id);
    // Only "#id" is followed, and for one step: the other element's own reference is not read.
    // Once found, its stops are used even if it has none; an unknown id leaves g as the source.
    if (href.chars().length > 1 && href.chars()[0] == '#')
        if (element* other = root->find_by_id(href.chars().sub(1), false, true)) stops_from = other;
    gather_gradient_stops(v, stops, *stops_from);

    gool::geom::trans_affine<float> m;
    html::style* gs = g->get_style(v);
    bool transformed = gs && gs->transforms;
    if (transformed) gs->transforms->apply(v, g, m);

    tool::handle<gool::gradient_brush> brush;
    if (linear) {
        pointf s(origin.x + len(ATTR_X1, 0, false), origin.y + len(ATTR_Y1, 0, true));
        pointf e(origin.x + len(ATTR_X2, 100, false), origin.y + len(ATTR_Y2, 0, true));
        pointf vec = e - s;
        if (transformed) {
            // Lines of equal colour stay the images of the untransformed
            // ones: the new vector is the mapped one less its part along the
            // mapped perpendicular.
            pointf s2 = m.transform(s), e2 = m.transform(e);
            // The image of the perpendicular (vec.y, -vec.x). For vec (100, 0) under a skew with
            // shx = 1, p is (-100, -100) and d is (100, 0); k is -0.5 and d ends as (50, -50), at
            // right angles to p. A zero pp, as from equal end points, leaves d alone.
            pointf p(m.sx * vec.y + m.shx * -vec.x, m.shy * vec.y + m.sy * -vec.x);
            pointf d = e2 - s2;
            float pp = p.x * p.x + p.y * p.y;
            if (pp > 0) {
                float k = (d.x * p.x + d.y * p.y) / pp;
                d = pointf(d.x - k * p.x, d.y - k * p.y);
            }
            s = s2;
            vec = d;
        }
        brush = new gool::linear_brush(s, vec);
    } else {
        pointf c(origin.x + len(ATTR_CX, 50, false), origin.y + len(ATTR_CY, 50, true));
        float radius = len(ATTR_R, 50, false);
        brush = new gool::radial_brush(c, gool::sizef(radius, radius), c);
        // The matrix can turn the circle into an ellipse, which one centre and radius cannot
        // express, so the brush carries the matrix itself.
        if (transformed) brush->set_transform(m);
    }
    // A gradient without stops still returns a brush, which keeps svg_apply_paint from falling
    // back to a colour.
    for (const svg_color_stop& s : stops) brush->add_stop(s.color, s.offset);
    return brush;
}

// The two "given" flags record that the style specified a paint, even when no brush came of it.
// Either one suppresses the text colour fill at the end, so a reference to an unknown gradient
// does not turn the shape black.
void svg_apply_paint(view& v, element& el) {
    block_svg_element::layout_data* d = block_svg_element::data_of(el);
    if (!d || !el.style) return;
    const html::style& st = *el.style;

    d->fill = nullptr;
    bool fill_given = st.fill_ref == tool::chars("none");
    if (!fill_given && names_server(st.fill_ref)) {
        d->fill = svg_gradient_brush(v, el, tool::ustring(st.fill_ref).chars());
        fill_given = true;
    } else if (!fill_given && st.fill_ref.chars().length == 0 && st.fill_gradient.is_defined() &&
               !d->bounds.is_empty()) {
        gool::recti r(svg_int(d->bounds.s.x), svg_int(d->bounds.s.y), svg_int(d->bounds.e.x), svg_int(d->bounds.e.y));
        d->fill = create_brush(v, r, &el, *st.fill_gradient).get();
        fill_given = true;
    }
    // Also the fallback when a named gradient was not found, since d->fill is still null then.
    if (!d->fill && st.fill.is_literal()) {
        d->fill = solid(st.fill, st.fill_opacity);
        fill_given = true;
    }

    d->stroke = nullptr;
    bool stroke_given = st.stroke_ref == tool::chars("none");
    if (names_server(st.stroke_ref)) {
        d->stroke = svg_gradient_brush(v, el, tool::ustring(st.stroke_ref).chars());
        stroke_given = true;
    }
    if (!d->stroke && st.stroke.is_literal()) {
        d->stroke = solid(st.stroke, st.stroke_opacity);
        stroke_given = true;
    }
    if (d->stroke) {
        d->stroke_width = stroke_length(v, el, st.stroke_width, 1);
        d->line_cap = st.stroke_linecap.val(0);
        d->line_join = st.stroke_linejoin.val(0);
        d->miter_limit = st.stroke_miterlimit.val(4);
        d->dash_array.clear();
        if (!st.stroke_dasharray.is_undefined()) {
            parse_comma_separated_lengths(st.stroke_dasharray, d->dash_array);
            if (d->dash_array.size() % 2) d->dash_array.push(d->dash_array.last());
        }
        d->dash_offset = stroke_length(v, el, st.stroke_dashoffset, 0);
    }

    // A shape given no paint at all is filled with the text colour (black
    // when none is set, as text is); an explicit "none" paints nothing.
    if (!fill_given && !stroke_given && !d->fill && !d->stroke)
        d->fill = new gool::solid_brush(st.color.is_undefined() ? 0xFF000000 : st.color.to_argb());
}

} // namespace html
