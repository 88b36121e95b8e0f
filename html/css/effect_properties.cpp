// The effect, transform and SVG painting properties: opacity, filters, the
// transform list and its origin, box shadows, fill and stroke, zoom and the
// mapping of directions.
#include <algorithm>
#include "html/css/filter_v.h"
#include "html/css/gradient.h"
#include "html/css/property_apply.h"
#include "html/css/property_patterns.h"
#include "html/css/shadow_def.h"
#include "html/css/shadow_effect.h"
#include "html/css/style.h"
#include "html/css/style_loading.h"
#include "html/css/transform_values.h"
#include "html/css/value_readers.h"

namespace html {

namespace {

using V = tool::value;

// The numbers are matched directly against the id passed to set_effect_property, so each one must
// equal the caller's number for that property. An id not listed here ends in the default case
// there, which returns false.
enum effect_id : unsigned {
    IMAGE_RENDERING = 123,
    OPACITY = 134,
    FILTER = 152,
    BACKDROP_FILTER = 153,
    TRANSFORM_ORIGIN = 154,
    TRANSFORM_ORIGIN_X = 155,
    TRANSFORM_ORIGIN_Y = 156,
    TRANSFORM = 157,
    BOX_SHADOW = 161,
    FILL = 162,
    FILL_OPACITY = 163,
    FILL_RULE = 164,
    STROKE = 165,
    STROKE_WIDTH = 166,
    STROKE_LINECAP = 167,
    STROKE_LINEJOIN = 168,
    STROKE_MITERLIMIT = 169,
    STROKE_DASHARRAY = 170,
    STROKE_DASHOFFSET = 171,
    STROKE_OPACITY = 172,
    STOP_COLOR = 173,
    STOP_OPACITY = 174,
    MAPPING = 235,
    ZOOM = 240,
};

// fill and stroke: a colour; else a url() keeps the fragment id it names
// (empty without "#"); else, with `gradient`, a gradient call.
void paint_value(const element_context& ctx, gool::color_v& color, tool::string& ref,
                 tool::value_handle<html::gradient>* gradient, const V& first) {
    // The colour reading goes first and its outcome decides the rest: a url() or a gradient is
    // tried only while color is undefined after it.
    read_color(color, first);
    if (!color.is_undefined()) return;
    if (is_url_value(first)) {
        tool::string url = value_to_url(first);
        // The last # is the one that counts: for shapes.svg#g1 the id is g1. Without one the index
        // is negative, which must be tested before the cast to size_t.
        int hash = url.chars().last_index_of('#');
        tool::string id = hash < 0 ? tool::string() : tool::string(url.chars().sub(size_t(hash) + 1));
        ref = intern_name(ctx, id);
    } else if (gradient) {
        background_gradient(*gradient, first);
    }
}

// A percentage as a fraction, else an integer or float as itself; anything
// else leaves the zoom.
void zoom_value(tool::float_v& zoom, const V& v) {
    if (v.type() == V::T_LENGTH && v.units() == V::PR)
        zoom = fraction_value(v, 1.0f);
    else if (v.type() == V::T_INT)
        zoom = float(v.get_int(1));
    else if (v.type() == V::T_FLOAT)
        zoom = float(v.get_double(1.0));
}

} // namespace

// Maps an opacity of 0 to 1 onto a level of 0 to 255, dropping the fraction: 0.5 gives 127.5 and
// so 127. Inherit has its own code, and types other than numbers and strings give a default
// level_v.
level_v opacity_from_value(const V& v) {
    if (is_inherit_value(v)) return level_v(level_v::inherit_code);
    double x;
    switch (v.type()) {
    case V::T_INT:
    case V::T_FLOAT:
    case V::T_BIG_INT:
        x = v.get_numeric(0);
        break;
    case V::T_STRING:
        x = v.get_double(0);
        break;
    default:
        return level_v();
    }
    // Only NaN differs from itself. It has to leave here, because std::clamp passes NaN through
    // and converting it to int is undefined.
    if (!(x == x)) return level_v(0u);
    // The inner clamp bounds the double before the int conversion, which is undefined for values
    // outside the int range; the outer one sets the final limits. For 2.0 the steps are 510, 256,
    // 255; for -3 they are -765, -1, 0.
    return level_v(unsigned(std::clamp(int(std::clamp(x * 255.0, -1.0, 256.0)), 0, 255)));
}

// True means that the id belongs to this group, not that the value was understood: filter_value
// may refuse a list and leave the filter alone, and the result is still true. The caller must pass
// at least one value, since v[0] is read before the switch.
bool set_effect_property(const element_context& ctx, style& st, unsigned id, tool::slice<V> v, style_bag*) {
    const V& first = v[0];
    switch (id) {
    case IMAGE_RENDERING:
        keyword_into(st.image_rendering, image_rendering_from_value, first);
        return true;
    case OPACITY:
        st.opacity = opacity_from_value(first);
        return true;
    case FILTER:
        filter_value(st.filter, v);
        return true;
    case BACKDROP_FILTER:
        filter_value(st.backdrop_filter, v);
        return true;
    case TRANSFORM_ORIGIN:
        parse_transform_origin(st, v);
        return true;
    case TRANSFORM_ORIGIN_X:
        length_into(st.transform_origin_x, first, size_v::AS_NUMBER);
        return true;
    case TRANSFORM_ORIGIN_Y:
        length_into(st.transform_origin_y, first, size_v::AS_NUMBER);
        return true;
    case TRANSFORM:
        st.transforms = parse_transform(v);
        return true;
    case BOX_SHADOW:
        shadow_property(st.box_shadow, v);
        return true;
    case FILL:
        paint_value(ctx, st.fill, st.fill_ref, &st.fill_gradient, first);
        return true;
    case FILL_OPACITY:
        st.fill_opacity = opacity_from_value(first);
        return true;
    case FILL_RULE:
        keyword_into(st.fill_rule, fill_rule_from_value, first);
        return true;
    case STROKE:
        // The null gradient makes paint_value skip a gradient call, so stroke takes a colour or a
        // url() reference.
        paint_value(ctx, st.stroke, st.stroke_ref, nullptr, first);
        return true;
    case STROKE_WIDTH:
        st.stroke_width.set(first, size_v::AS_NUMBER);
        return true;
    case STROKE_LINECAP:
        keyword_into(st.stroke_linecap, stroke_linecap_from_value, first);
        return true;
    case STROKE_LINEJOIN:
        keyword_into(st.stroke_linejoin, stroke_linejoin_from_value, first);
        return true;
    case STROKE_MITERLIMIT:
        // Cleared first, so that an undefined or null value leaves the limit unset and not at its
        // earlier number.
        st.stroke_miterlimit.clear();
        if (!first.is_undefined() && !first.is_null()) st.stroke_miterlimit = float(first.get_double(0));
        return true;
    case STROKE_DASHARRAY:
        st.stroke_dasharray = V::make_array(v);
        return true;
    case STROKE_DASHOFFSET:
        length_into(st.stroke_dashoffset, first, size_v::AS_NUMBER);
        return true;
    case STROKE_OPACITY:
    case STOP_OPACITY:
        st.stroke_opacity = opacity_from_value(first);
        return true;
    case STOP_COLOR:
        read_color(st.stroke, first);
        return true;
    case MAPPING:
        mapping(st.mapping, v);
        return true;
    case ZOOM:
        zoom_value(st.zoom, first);
        return true;
    default:
        return false;
    }
}

} // namespace html
