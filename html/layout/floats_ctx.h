#pragma once
// html::floats_ctx: the floats of one block formatting context, held by the
// layout data of the element that establishes it (its container).
//
// Coordinates are those of the container's content box. A float's outer box
// is its margin box, (x1, y1, x2, y2) with x2 = x1 + width and y2 = y1 +
// height. Row ranges asked for are inclusive: a box of height h at y asks for
// [y, y + h - 1]. A float covers the rows y1 .. y2 - 1: content that starts
// at its bottom edge y2 has the whole width.
//
// Floats never go above earlier ones, so each list is ordered by top; with
// the running lowest bottom kept beside it, a query looks only at the floats
// that can reach its rows, and placing 10,000 floats stays linear.
#include <unordered_map>
#include "gool/geom.h"
#include "html/dom/bookmark.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace gool {
class graphics;
}

namespace html {

// The "clear" codes.
enum clear_e : int { CLEAR_NONE = 0, CLEAR_LEFT = 1, CLEAR_RIGHT = 2, CLEAR_BOTH = 3 };

class floats_ctx : public tool::resource {
public:
    using range = gool::geom::range_t<int>;

    // Empty lists, then reset.
    floats_ctx(view& v, element* container);
    ~floats_ctx() override;

    // The extent becomes (0, the container's content width); every element
    // between a float and the container forgets its intrinsic sizes (they
    // counted the float); both lists are emptied.
    void reset(view& v);
    // Places a float at y or below, against the left (right) edge of the
    // free span there, and sets its content position.
    void push_left(view& v, int y, element* f);
    void push_right(view& v, int y, element* f);
    // Takes the element out of the left list, else out of the right one.
    void remove(element* f);
    bool has(const element* f) const;
    bool is_empty() const { return left.size() == 0 && right.size() == 0; }

    // The free horizontal span for content of `el` at the rows: the extent,
    // narrowed to the content boxes of el's block ancestors below the
    // container, then by the floats on those rows.
    range get_space_at(view& v, range rows, element* el);
    // The first y at or below rows.s where a span of `width` is free for
    // `el` (or the whole extent is); below the lowest float bottom when no
    // row between the floats has room.
    int find_free_space(view& v, range rows, int width, element* el);
    // y moved past every float (left list: sides bit 1, right list: bit 2)
    // whose rows y1 <= y < y2 span it, in list order.
    int get_next_y(view& v, int y, int sides);
    // The lowest bottom of the floats the clear value selects, relative to
    // `el`; 0 with no floats.
    int get_max_y(view& v, element* el, clear_e clear);
    // The largest minimum (maximum) outer width among the floats.
    int get_min_width(view& v);
    int get_max_width(view& v);

    // Paints the floats at the origin; a float that left its document is
    // dropped from its list on the way; floats a stacking context paints
    // (absolute, fixed, relative with a z-index) and floats that take no
    // space are skipped.
    void draw(view& v, gool::graphics& g, gool::geom::point_t<int> p);
    // The float element under the point, left list first; null when none.
    element* find_element(view& v, gool::geom::point_t<int> p, FIND_MODE m);
    // Floats hold no caret positions of their own: an empty bookmark.
    bookmark find(view& v, gool::geom::point_t<int> p) { return bookmark(); }

    tool::array<tool::handle<element>> left;  // in placement order
    tool::array<tool::handle<element>> right;
    int x_min = 0, x_max = 0;
    element* container; // the owner (not counted)

private:
    // A float's margin box as placed, and the lowest bottom of it and every
    // float before it in its list.
    struct placed {
        int x1, y1, x2, y2;
        int reach;
    };
    using placed_list = tool::array<placed>;

    void push(view& v, int y, element* f, int side);
    // The first index whose float, or a later one, reaches row y.
    static int first_reaching(const placed_list& boxes, int y);
    static void recompute_reach(placed_list& boxes, int from);
    void take_out(tool::array<tool::handle<element>>& list, placed_list& boxes, int i);

    placed_list left_boxes, right_boxes;
    // Which list each float is in (1 left, 2 right).
    std::unordered_map<const element*, int> sides;
};

// The element's margin box on one axis, (start, end), in the coordinates of
// `relative_to` (its own layout parent's when null).
gool::geom::range_t<int> x_outer_range(view& v, element* el, element* relative_to);
gool::geom::range_t<int> y_outer_range(view& v, element* el, element* relative_to);

} // namespace html
