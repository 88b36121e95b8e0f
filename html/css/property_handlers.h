#pragma once
// Shared by the property dispatch and the handlers of the box and border
// families: the handler patterns every family table names, and the two
// family functions built with the dispatch. Internal to html/css.
#include "html/css/keyword_tables.h"
#include "html/css/size_v.h"
#include "tool/slice.h"
#include "tool/value.h"

namespace html {

class style;
class style_bag;
struct element_context;

// Box, position and layout properties; false for other ids.
bool set_box_property(const element_context& ctx, style& st, unsigned id,
                      tool::slice<tool::value> v, style_bag* bag);
// Border, outline, radius and border-shape properties; false for other ids.
bool set_border_property(const element_context& ctx, style& st, unsigned id,
                         tool::slice<tool::value> v, style_bag* bag);

using keyword_reader = bool (*)(code_v&, const tool::value&);

// K: the field takes what the parser reads into an undefined temporary, so a
// value that is no keyword of the table resets the field.
inline void keyword_into(code_v& field, keyword_reader read, const tool::value& v) {
    code_v t;
    read(t, v);
    field = t;
}

// LT: a value that is no length clears the field.
inline void length_into(size_v& field, const tool::value& v, size_v::NUMERIC_CONVERSION conv) {
    size_v t;
    t.set(v, conv);
    field = t;
}

// B: 1 to 4 values onto sides stored left, top, right, bottom; more change
// nothing. One value is copied to the other sides when `read` accepts it, or
// always with `copy_any`.
template <typename T, typename READ>
void box_sides(T (&side)[4], tool::slice<tool::value> v, bool copy_any, READ read) {
    enum { LEFT, TOP, RIGHT, BOTTOM };
    switch (v.length) {
    case 1:
        if (read(side[LEFT], v[0]) || copy_any) side[TOP] = side[RIGHT] = side[BOTTOM] = side[LEFT];
        break;
    case 2:
        read(side[TOP], v[0]);
        side[BOTTOM] = side[TOP];
        read(side[LEFT], v[1]);
        side[RIGHT] = side[LEFT];
        break;
    case 3:
        read(side[TOP], v[0]);
        read(side[RIGHT], v[1]);
        read(side[BOTTOM], v[2]);
        side[LEFT] = side[RIGHT];
        break;
    case 4:
        read(side[TOP], v[0]);
        read(side[RIGHT], v[1]);
        read(side[BOTTOM], v[2]);
        read(side[LEFT], v[3]);
        break;
    default:
        break;
    }
}

// Side indexes of the side names in the order the property table lists them:
// bottom, left, right, top.
constexpr int named_side[4] = {3, 0, 2, 1};

// A url() string.
inline bool is_url_value(const tool::value& v) { return v.is_string() && v.units() == tool::value::STRING_URL; }

// L(2) as a side reader.
inline bool dip_length(size_v& field, const tool::value& v) { return field.set(v, size_v::AS_DIP); }

} // namespace html
