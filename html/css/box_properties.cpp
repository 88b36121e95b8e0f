// The box, position and layout properties: display and visibility, sizes,
// margins, paddings, alignment, overflow and scrolling, offsets, stacking and
// the flow choice. All write the box part except the scroll manners, which
// live in the inherited text part.
#include "html/css/property_handlers.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"

namespace html {

namespace {

using V = tool::value;

// An array value (units 0) holding copies of all the values.
V value_list(tool::slice<V> v) { return V::make_array(v, 0); }

void overflow_into(code_v& overflow, V& manner, tool::slice<V> v) {
    tool::enumv<overflow_e> t(overflow);
    overflow_value(t, manner, v);
    overflow = t;
}

} // namespace

bool set_box_property(const element_context&, style& st, unsigned id, tool::slice<V> v, style_bag*) {
    const V& first = v[0];
    switch (id) {
    case 1: // display
        return display_from_value(st.display, first);
    case 2: // visibility
        return visibility_from_value(st.visibility, first);
    case 3: // layer
        return layer_from_value(st.layer, first);
    case 4: // clear
        keyword_into(st.clear, clear_from_value, first);
        return true;
    case 5: // float
        float_value(st.float_, first);
        return true;
    case 18: // baseline-shift
        st.baseline_shift.set(first, size_v::AS_DIP);
        return true;
    case 39: // min-height
        length_into(st.min_height, first, size_v::AS_NUMBER);
        return true;
    case 40: // min-width
        length_into(st.min_width, first, size_v::AS_NUMBER);
        return true;
    case 41: // max-height
        length_into(st.max_height, first, size_v::AS_NUMBER);
        return true;
    case 42: // max-width
        length_into(st.max_width, first, size_v::AS_NUMBER);
        return true;
    case 43: // height
        st.height.set(first, size_v::AS_DIP);
        return true;
    case 44: // width
        st.width.set(first, size_v::AS_DIP);
        return true;
    case 45: // size
        st.width.clear();
        st.height.clear();
        if (v.length == 2) {
            st.width.set(v[0], size_v::AS_DIP);
            st.height.set(v[1], size_v::AS_DIP);
        } else if (v.length == 1) {
            st.width.set(first, size_v::AS_DIP);
            st.height = st.width;
        }
        return true;
    case 46: // box-sizing
        keyword_into(st.box_sizing, box_sizing_from_value, first);
        return true;
    case 47: // clip-box
        keyword_into(st.clip_box, clip_box_from_value, first);
        return true;
    case 48: // vertical-align
        keyword_into(st.vertical_align, vertical_align_from_value, first);
        return true;
    case 49: // content-vertical-align
        keyword_into(st.content_vertical_align, vertical_align_from_value, first);
        return true;
    case 50: // horizontal-align
    case 51: // content-horizontal-align: the same field
        keyword_into(st.horizontal_align, text_align_from_value, first);
        return true;
    case 94: // margin
        box_sides(st.margin, v, false, dip_length);
        return true;
    case 95: // margin-bottom, margin-left, margin-right, margin-top
    case 96:
    case 97:
    case 98:
        st.margin[named_side[id - 95]].set(first, size_v::AS_DIP);
        return true;
    case 99: // padding
        box_sides(st.padding, v, true, dip_length);
        return true;
    case 100: // padding-bottom, padding-left, padding-right, padding-top
    case 101:
    case 102:
    case 103:
        st.padding[named_side[id - 100]].set(first, size_v::AS_DIP);
        return true;
    case 111: { // overflow
        code_v overflow;
        V manner;
        overflow_into(overflow, manner, v);
        st.overflow_x = st.overflow_y = overflow;
        st.scroll_manner_x = st.scroll_manner_y = manner;
        return true;
    }
    case 112: // overflow-x
        overflow_into(st.overflow_x, st.scroll_manner_x, v);
        return true;
    case 113: // overflow-y
        overflow_into(st.overflow_y, st.scroll_manner_y, v);
        return true;
    case 114: // overscroll-behavior
        keyword_into(st.overscroll_behavior_x, overscroll_behavior_from_value, first);
        if (v.length == 1)
            st.overscroll_behavior_y = st.overscroll_behavior_x;
        else
            keyword_into(st.overscroll_behavior_y, overscroll_behavior_from_value, v[1]);
        return true;
    case 115: // overscroll-behavior-x
        keyword_into(st.overscroll_behavior_x, overscroll_behavior_from_value, first);
        return true;
    case 116: // overscroll-behavior-y
        keyword_into(st.overscroll_behavior_y, overscroll_behavior_from_value, first);
        return true;
    case 124: // z-index
        st.z_index = first.get_int(0);
        return true;
    case 125: // position
        keyword_into(st.position, position_from_value, first);
        return true;
    case 126: // left
        st.left.set(first, size_v::AS_DIP);
        return true;
    case 127: // right
        st.right.set(first, size_v::AS_DIP);
        return true;
    case 128: // top
        st.top.set(first, size_v::AS_DIP);
        return true;
    case 129: // bottom
        st.bottom.set(first, size_v::AS_DIP);
        return true;
    case 158: // page-break-before
        page_break_style(st.page_break_before, first);
        return true;
    case 159: // page-break-after
        page_break_style(st.page_break_after, first);
        return true;
    case 160: // page-break-inside
        page_break_style(st.page_break_inside, first);
        return true;
    case 179: // flow
        return st.flow.set(v);
    case 180: // flow-rows
        st.flow_rows = value_list(v);
        return true;
    case 181: // flow-columns
        st.flow_columns = value_list(v);
        return true;
    case 182: { // scroll-manner
        V manner;
        scroll_manner_value(manner, first);
        st.scroll_manner_x = st.scroll_manner_y = manner;
        return true;
    }
    case 183: // scroll-manner-x
        scroll_manner_value(st.scroll_manner_x, first);
        return true;
    case 184: // scroll-manner-y
        scroll_manner_value(st.scroll_manner_y, first);
        return true;
    case 229: // hit-margin
        box_sides(st.hit_margin, v, true, dip_length);
        return true;
    default:
        return false;
    }
}

} // namespace html
