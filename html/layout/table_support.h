#pragma once
// What the table files share: the collapsing model test and the sharing of
// a spanning cell's excess over the columns (rows) it spans.
#include <cstdint>
#include "html/dom/element.h"
#include "tool/array.h"

namespace html::table {

// border-collapse: collapse.
inline bool collapsed(const element& el) { return el.style->border_collapse.val(0) == 1; }

// The measures of the tracks a spanning cell covers. A cell that needs more
// than they sum to shares the excess over them by weight: each track in
// turn gets excess × weight / total (64-bit, truncated), the excess and the
// total then shrink by what was given and the weight.
//   minimums 50 and 50 (maxima unset), need 140: weights 50 and 50 of
//   total 100, so 20 each
class spread {
public:
    explicit spread(int count) : n(count) {}
    void add(int32_t& min, int32_t& max, int32_t& flex);
    // Weights min + max, total at least the count and the sum of both.
    void widen_min(int64_t need);
    // Weights max (1 when unset), total at least the count.
    void widen_max(int64_t need);
    void widen_flex(int64_t need);

private:
    struct track {
        int32_t *min, *max, *flex;
    };
    void share(int64_t excess, int32_t* track::*field, bool min_weights);
    int n;
    tool::array<track> tracks;
};

} // namespace html::table
