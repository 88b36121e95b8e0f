#pragma once
// html::spring_list: shares one available length among a run of pieces
// (margins, borders, paddings, content boxes, gaps). Each piece has a
// minimum, an optional maximum and a flex weight in thousandths of a unit
// ("1*" weighs 1000); rigid pieces (weight 0) keep their minimum.
//
//   spring_list sl(2);
//   sl.push(0, 100, 1000);          // one unit, at most 100
//   sl.push(0, UNDEFINED_INT, 1000); // one unit
//   sl.distribute(400, false);       // values 100 and 300, free 0
#include <cstdint>
#include "html/css/size_v.h"
#include "html/dom/types.h"
#include "tool/array.h"

namespace html {

struct spring {
    int32_t min = 0;
    int32_t max = UNDEFINED_INT; // none; INHERIT_INT reads as 0
    int32_t value = 0;           // the last distribution's share; min before one
    int32_t weight = 0;          // 0: rigid
};

class spring_list {
public:
    // Reserves room for `hint` springs; UNDEFINED_INT reserves nothing.
    explicit spring_list(int hint = UNDEFINED_INT);

    // Appends a spring. A maximum below the minimum is raised to it.
    void push(int32_t min, int32_t max, int32_t weight);
    // Appends a resolved length: flex lengths give {0, none, weight}, any
    // other a rigid spring of its pixels (a maximum is kept when set and not 0).
    void push_spring(const size_v::px_spring& s);
    // Shares `available` among the springs, writing each `value`; sets
    // `free` and answers the length used (available - free). Normalising
    // counts weights below one unit as shares of one unit, leaving the rest
    // in `free`.
    int distribute(int32_t available, bool normalize);

    // Empties the list for another run of pieces; the block is kept.
    void reset() {
        total_weight = total_min = free = total_max = 0;
        items.size(0);
    }

    int size() const { return items.size(); }
    const spring& operator[](int i) const { return items[i]; }
    int value(int i) const { return i >= 0 && i < items.size() ? items[i].value : 0; }

    int32_t total_weight = 0;
    int32_t total_min = 0;
    int32_t free = 0;
    int32_t total_max = 0; // a piece without maximum counts 32000 (flexible) or its minimum
    tool::array<spring> items;
};

} // namespace html
