// The flex height pass: a container's content height shared among its
// laid-out children by their "*" weights, every child keeping at least its
// computed height, then the children placed top to bottom.
#include <algorithm>
#include <cstdlib>
#include <climits>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/block.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_setup.h"
#include "html/layout/spring_list.h"
#include "html/layout/used_size.h"
#include "html/layout/vertical_springs.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;

using namespace vsprings;

// A container's border lies inside its distributed height only with border-box.
size_v container_border(const style& s, int side) { return s.border_box_width_value(side); }
// A container's padding lies inside with padding-box or border-box, or,
// unset, on a scrolling axis.
size_v container_padding(const style& s, int side) {
    return s.box_sizing_code(side == SIDE_TOP || side == SIDE_BOTTOM) >= 1 ? s.padding[side]
                                                                           : zero();
}

// Takes part in the distribution: displayed, visible, in the flow.
bool counts(view& v, element& c) {
    return !c.takes_no_space() && !c.is_out_of_flow(&v) && !c.is_detached();
}

} // namespace

int block::layout_height_flex(view& v, element& el, int height) {
    html::layout_data& d = *el.layout;
    d.height = height;
    const recti client = el.client_rect(v);
    sizei content{std::abs(client.width()), std::abs(client.height())};
    int h = content.y;
    layout_data* bd = data_of(el);
    if (!bd || bd->children.size() == 0) {
        d.laid_out_height = h;
        return d.width;
    }
    if (d.min_content_height != UNDEFINED_INT && d.max_content_height != UNDEFINED_INT &&
        h == d.laid_out_height)
        return d.width;
    d.laid_out_width = content.x;
    d.laid_out_height = h;

    const style& s = *el.style;
    const element_list& kids = bd->children;
    // The children the width pass placed plainly, under the top of a box
    // whose own edges are fixed, take no share and stand where it put them:
    // the springs start after them (a text whose last line takes the room
    // below it shares the height among one line, not among every line).
    int first = 0;
    if (bd->placed_plain_until > 0 && bd->placed_plain_until < kids.size() && content_alignment(s) == VALIGN_TOP &&
        !s.padding[SIDE_TOP].is_flex() && !s.border_width_value(SIDE_TOP).is_flex()) {
        first = bd->placed_plain_until;
        while (first > 0 && !counts(v, *kids[first - 1])) --first;
    }
    spring_list sl(6 * (kids.size() - first) + 6);
    push_length(sl, v, el, container_border(s, SIDE_TOP), height);
    push_length(sl, v, el, container_padding(s, SIDE_TOP), height);
    tool::array<element*> placed;
    element* prev = nullptr;
    int head = 0; // the height of the children passed over, from the content's top
    if (first > 0) {
        prev = kids[first - 1].get();
        const html::layout_data& pd = *prev->layout;
        head = std::max(0, length_sum(pd.y, pd.height, pd.border_outer[SIDE_BOTTOM], pd.padding_outer[SIDE_BOTTOM],
                                      -(long long)inner_side(d, SIDE_TOP)));
    }
    sl.push(head, head, 0);
    for (int k = first; k < kids.size(); ++k) {
        element& c = *kids[k];
        if (!counts(v, c)) continue;
        c.measure_borders_y(v, content);
        const size_v& ch_h = c.style->height;
        push_child(sl, v, c, overlapping_y(v, &el, prev, &c), content.y, computed_height(v, c, content),
                   max_height_of(v, c, content), ch_h.is_flex() ? std::max(0, ch_h.number()) : 0);
        placed.push(&c);
        prev = &c;
    }
    if (prev) {
        push_gap(sl, overlapping_y(v, &el, prev, nullptr));
        push_length(sl, v, el, container_padding(s, SIDE_BOTTOM), height);
        push_length(sl, v, el, container_border(s, SIDE_BOTTOM), height);
    }
    int used = sl.distribute(h, true);

    int free = std::min(sl.free, height - std::max(used, pos_value(d.min_content_height)));
    int ov = s.overflow_y.val(0);
    if (free < 0 && s.overflow_y.is_defined() && ov != OVERFLOW_VISIBLE && ov != OVERFLOW_HIDDEN)
        free = 0;
    int offset = free_offset(s, free);

    d.border_inner[SIDE_TOP] = int16_t(sl.value(0));
    d.padding_inner[SIDE_TOP] = sl.value(1);
    int y = offset + sl.value(0) + sl.value(1) + sl.value(2);
    int i = 3;
    for (element* c : placed) y = place_child(sl, v, *c, i, y);
    d.padding_inner[SIDE_BOTTOM] = sl.value(i + 1);
    d.border_inner[SIDE_BOTTOM] = int16_t(sl.value(i + 2));
    return d.width;
}

} // namespace html
