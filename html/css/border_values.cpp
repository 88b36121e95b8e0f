/*
 * Writes parsed value lists into the border, outline, radius and shape fields of a style, and
 * turns stored lengths back into values. The two shorthands offer each value to a chain of
 * readers, and the first reader that accepts it ends the chain, so style, width and colour may
 * come in any order. Radii share one array with x and y alternating by corner. They are written
 * through set_radius, either for one corner or spread over the four corners by set_group.
 */
#include "html/css/border_values.h"
#include "gool/path_image.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"
#include "tool/array.h"

namespace html {

using V = tool::value;

void border(style& st, int side, tool::slice<V> values) {
    // A lone inherit has to reach the style, the width and the colour; the loop below would give a
    // value to one of them at most.
    if (values.length == 1 && is_inherit_value(values[0])) {
        st.border_style[side] = code_v(code_v::inherit_code);
        st.border_width[side] = size_v(V::INHERIT, size_v::KEYWORD);
        st.border_color[side] = gool::color_v::inherit();
        return;
    }
    // Parts that are not listed keep their earlier values, and of two values for the same part the
    // later one wins. The colour reader comes last and gets whatever is neither a style nor a
    // width.
    for (const V& v : values) {
        if (border_style_from_value(st.border_style[side], v)) continue;
        if (st.border_width[side].set(v, size_v::AS_DIP)) continue;
        read_color(st.border_color[side], v);
    }
}

void outline(style& st, tool::slice<V> values) {
    bool have_width = false;
    for (const V& v : values) {
        if (border_style_from_value(st.outline_style, v)) continue;
        // The first length is the width and later ones are the offset: 1px solid 3px gives width 1
        // and offset 3. The flag changes only when a length was accepted, so a colour in between
        // does not use up the width.
        size_v& target = have_width ? st.outline_offset : st.outline_width;
        if (target.set(v, size_v::AS_NUMBER)) {
            have_width = true;
            continue;
        }
        read_color(st.outline_color, v);
    }
}

namespace {

// Radius i of corner c: 2c the x radius, 2c + 1 the y radius.
void set_radius(rect_style& rs, int index, const V& v) {
    // A fresh size is filled and then stored, so nothing of the former radius remains.
    size_v s;
    s.set(v, size_v::AS_DIP);
    rs.border_radius[index] = s;
}

// At most four radius values of one group; `count` past 4 marks a group too long.
struct radius_group {
    // These point into the caller's lists, which must outlive the group.
    const V* items[4] = {};
    size_t count = 0;
    void add(const V& v) {
        if (count < 4) items[count] = &v;
        ++count;
    }
    void add(tool::slice<V> vs) {
        for (const V& v : vs) add(v);
    }
};

// The group's radii by count into the x (`half` 0) or y (1) radius of every corner.
void set_group(rect_style& rs, const radius_group& g, int half) {
    // Each row maps the corners to items for one count: with 10px and 20px, corners 0 and 2 take
    // 10 and corners 1 and 3 take 20. The count must be 1 to 4, since row 0 would lead to a null
    // item.
    static const int corner_of[5][4] = {
        {}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 0}, {0, 1, 2, 3}};
    for (int corner = 0; corner < 4; ++corner)
        set_radius(rs, corner * 2 + half, *g.items[corner_of[g.count][corner]]);
}

bool is_slash(const V& v) { return v.is_string() && v.get_chars() == tool::wchars(u"/"); }
bool is_slash_pair(const V& v) { return v.is_array() && v.units() == 3; }

} // namespace

bool border_radius_8(rect_style& rs, tool::slice<V> values) {
    // The shape is dropped even when the values below turn out to be unusable.
    rs.border_shape = nullptr;
    radius_group horizontal, vertical;
    size_t i = 0;
    for (; i < values.length; ++i) {
        const V& v = values[i];
        if (is_slash(v)) {
            vertical.add(values.sub(i + 1));
            break;
        }
        if (is_slash_pair(v)) {
            // "10px / 20px" as the value parser delivers it: the pair's first
            // item closes the horizontal group, the rest opens the vertical one.
            tool::array_value* pair = v.get_array();
            tool::slice<V> items = pair ? pair->items.items() : tool::slice<V>();
            // For 10px 5px / 20px 8px the list is 10px, the pair of 5px and 20px, then 8px: the
            // horizontal group ends as 10, 5 and the vertical one as 20, 8.
            horizontal.add(items.sub(0, 1));
            vertical.add(items.sub(1));
            vertical.add(values.sub(i + 1));
            break;
        }
        horizontal.add(v);
    }
    if (horizontal.count == 0 || horizontal.count > 4) return false;
    set_group(rs, horizontal, 0);
    // The y radii start as copies of the x radii, which is the final result when there is no
    // slash. A vertical group then overwrites them: 10px / 20px ends with x 10 and y 20.
    set_group(rs, horizontal, 1);
    if (vertical.count == 0) return true;
    if (vertical.count > 4) return false;
    set_group(rs, vertical, 1);
    return true;
}

bool border_radius(rect_style& rs, int corner, tool::slice<V> values) {
    if (values.length == 1) {
        set_radius(rs, corner * 2, values[0]);
        set_radius(rs, corner * 2 + 1, values[0]);
        return true;
    }
    if (values.length == 2) {
        set_radius(rs, corner * 2, values[0]);
        set_radius(rs, corner * 2 + 1, values[1]);
        return true;
    }
    return false;
}

bool border_radius(rect_style& rs, int corner, tool::slice<V> values, bool vertical) {
    // With an empty list the radius is set from an undefined value.
    set_radius(rs, corner * 2 + (vertical ? 1 : 0), values.length ? values[0] : V());
    return true;
}

bool border_shape(rect_style& rs, tool::slice<V> values) {
    // A refused value leaves the present shape as it was.
    if (values.length == 0 || !values[0].is_string() || values[0].units() != 6) return false;
    rs.border_shape = new gool::path_image(tool::string(values[0].get_chars()));
    return true;
}

V length_value(const size_v& s) {
    if (s.is_undefined()) return V();
    // This keyword is picked out before the general keyword branch so that it becomes a null value
    // and not a string.
    if (s.is_keyword(V::LENGTH_NONE)) return V::make_null(0);
    if (s.units() == size_v::KEYWORD) return V(s.to_string(), 0);
    return s.to_value();
}

tool::ustring length_value_string(const size_v& s) { return s.to_string(); }

} // namespace html
