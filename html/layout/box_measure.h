#pragma once
// Box measurement and margin collapsing: a child's margins, borders and
// paddings resolved into its layout data, its used width, and the gaps that
// collapsing vertical margins leave between block children.
//
// Collapsing keeps the larger positive margin and subtracts the larger
// negative magnitude: 20 and 30 leave 30, 20 and -10 leave 10, -20 and -10
// leave -20.
#include <cstdint>
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/t_value.h"

namespace html {

// The maxima of one axis's box pieces (UNDEFINED_INT: no maximum), start
// side then end side; the set that box-sizing leaves unused holds 0.
struct border_maxima {
    int32_t margin[2] = {UNDEFINED_INT, UNDEFINED_INT};
    int32_t border_outer[2] = {UNDEFINED_INT, UNDEFINED_INT};
    int32_t border_inner[2] = {UNDEFINED_INT, UNDEFINED_INT};
    int32_t padding_outer[2] = {UNDEFINED_INT, UNDEFINED_INT};
    int32_t padding_inner[2] = {UNDEFINED_INT, UNDEFINED_INT};
};

// The space between two block children after collapsing: `gap` is
// UNDEFINED_INT when the margin collapses through the container instead;
// `weight` is the gap's flex weight, UNDEFINED_INT when it has none.
struct collapsed_gap {
    int32_t gap = UNDEFINED_INT;
    int32_t weight = UNDEFINED_INT;
};

// The element's used content width for a container; completes its
// horizontal margins, borders and paddings (sharing the available width,
// or the container's when unset, among flexible pieces) and its transform.
int premeasure(view& v, element* el, const style* st, gool::geom::size_t<int> container,
               tool::t_value<int> available);

// The element's top (bottom) margin after collapsing through its first
// (last) child, and its flex weight. BODY and documents keep their own and
// leave `flag`; other elements set it to 0.
void calc_margin_top(view& v, element* el, int& margin, int& weight, int& flag,
                     bool unused = false);
void calc_margin_bottom(view& v, element* el, int& margin, int& weight, int& flag,
                        bool unused = false);

// The gap between consecutive children `prev` and `next` of `container`,
// or between its edge and its first (prev null) or last (next null) child.
collapsed_gap overlapping_y(view& v, element* container, element* prev, element* next);

// The element's own automatic size into `out` (INHERIT_INT read as 0);
// false, `out` untouched, when it has none.
bool get_auto_width(view& v, element* el, int& out);
bool get_auto_height(view& v, element* el, int& out);

} // namespace html
