// The border and outline properties: sides and their shorthands, border
// spacing and collapsing, outlines, the corner radii and the border shape.
// Every handled id answers true, whatever its value.
#include "html/css/border_values.h"
#include "html/css/property_handlers.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"

namespace html {

namespace {

using V = tool::value;

enum { LEFT, TOP, RIGHT, BOTTOM };

bool color_side(gool::color_v& field, const V& v) {
    read_color(field, v);
    return true;
}

// Two values give x and y, one gives x and y copies it (dips); more than
// `max_count` values change nothing.
void length_pair(size_v& x, size_v& y, tool::slice<V> v, size_t max_count) {
    if (v.length > max_count) return;
    x.set(v[0], size_v::AS_DIP);
    if (v.length >= 2)
        y.set(v[1], size_v::AS_DIP);
    else
        y = x;
}

// border-bottom (74), border-left (80), border-right (84) and border-top (89),
// each followed by its -color, -style and -width.
void set_one_side(style& st, unsigned id, tool::slice<V> v) {
    static const unsigned first_ids[4] = {74, 80, 84, 89}; // the named_side order
    int n = 3;
    while (id < first_ids[n]) --n;
    int side = named_side[n];
    switch (id - first_ids[n]) {
    case 0:
        border(st, side, v);
        break;
    case 1:
        read_color(st.border_color[side], v[0]);
        break;
    case 2:
        keyword_into(st.border_style[side], border_style_from_value, v[0]);
        break;
    default:
        st.border_width[side].set(v[0], size_v::AS_DIP);
        break;
    }
}

} // namespace

bool set_border_property(const element_context&, style& st, unsigned id, tool::slice<V> v, style_bag*) {
    const V& first = v[0];
    switch (id) {
    case 73: // border: read into the left side, then copied
        border(st, LEFT, v);
        for (int side = TOP; side <= BOTTOM; ++side) {
            st.border_color[side] = st.border_color[LEFT];
            st.border_width[side] = st.border_width[LEFT];
            st.border_style[side] = st.border_style[LEFT];
        }
        return true;
    case 74: // border-bottom, then its -color, -style and -width; likewise left,
    case 75: // right and top
    case 76:
    case 77:
    case 80:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 89:
    case 90:
    case 91:
    case 92:
        set_one_side(st, id, v);
        return true;
    case 78: // border-collapse
        keyword_into(st.border_collapse, border_collapse_from_value, first);
        return true;
    case 79: // border-color
        box_sides(st.border_color, v, true, color_side);
        return true;
    case 88: // border-style: the first value only, onto every side
        if (border_style_from_value(st.border_style[LEFT], first))
            st.border_style[TOP] = st.border_style[RIGHT] = st.border_style[BOTTOM] = st.border_style[LEFT];
        return true;
    case 93: // border-width
        box_sides(st.border_width, v, false, dip_length);
        return true;
    case 118: // outline-color
        read_color(st.outline_color, first);
        return true;
    case 119: // outline-width
        st.outline_width.set(first, size_v::AS_DIP);
        return true;
    case 120: // outline-style
        keyword_into(st.outline_style, border_style_from_value, first);
        return true;
    case 121: // outline-offset
        st.outline_offset.set(first, size_v::AS_DIP);
        return true;
    case 122: // outline
        outline(st, v);
        return true;
    case 131: // border-spacing
        length_pair(st.border_spacing_x, st.border_spacing_y, v, SIZE_MAX);
        return true;
    case 132: // border-spacing-x
        length_into(st.border_spacing_x, first, size_v::AS_NUMBER);
        return true;
    case 133: // border-spacing-y
        length_into(st.border_spacing_y, first, size_v::AS_NUMBER);
        return true;
    case 135: // outline-shift
        length_pair(st.outline_shift_x, st.outline_shift_y, v, 2);
        return true;
    case 136: // outline-shift-x
        st.outline_shift_x.set(first, size_v::AS_DIP);
        return true;
    case 137: // outline-shift-y
        st.outline_shift_y.set(first, size_v::AS_DIP);
        return true;
    case 138: // border-shape
        border_shape(st, v);
        return true;
    case 139: // border-radius
        border_radius_8(st, v);
        return true;
    case 140: // border-top-right-radius
        border_radius(st, 1, v);
        return true;
    case 141: // border-bottom-right-radius
        border_radius(st, 2, v);
        return true;
    case 142: // border-bottom-left-radius
        border_radius(st, 3, v);
        return true;
    case 143: // border-top-left-radius
        border_radius(st, 0, v);
        return true;
    case 144: // border-top-right-radius-x, then -y and the other corners' halves
    case 145:
    case 146:
    case 147:
    case 148:
    case 149:
    case 150:
    case 151: {
        static const int corner[4] = {1, 2, 3, 0}; // in id order
        unsigned n = id - 144;
        border_radius(st, corner[n / 2], v, (n & 1) != 0);
        return true;
    }
    default:
        return false;
    }
}

} // namespace html
