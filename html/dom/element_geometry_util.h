#pragma once
// Small helpers the element geometry files share (not for other code).
#include <cstdint>
#include "html/css/keyword_tables.h"
#include "html/css/size_v.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"

namespace html::geometry {

// Keyword codes of lengths and of the style properties the geometry reads.
enum : int { KW_AUTO = 11, KW_MIN_CONTENT = 13, KW_MAX_CONTENT = 14 };
enum : int { CLIP_BORDER = 0, CLIP_PADDING = 1, CLIP_MARGIN = 2, CLIP_CONTENT = 3, CLIP_HIT_MARGIN = 4 };
enum : int { DISPLAY_INLINE = 1, DISPLAY_INLINE_BLOCK = 2, DISPLAY_LIST_ITEM = 5, DISPLAY_TABLE_CELL = 10 };
constexpr uint64_t STATE_RTL = 1ull << 29;

// The element has layout data of its own (it has been measured).
inline bool has_layout(const element& el) {
    return el.layout && el.layout.get() != layout_data::null_data();
}

// A length in whole pixels (truncated) against a box of percentage bases;
// false, out untouched, for unset lengths and results outside 32 bits.
bool to_pixels(view& v, const element& el, const size_v& len, gool::geom::size_t<int> base,
               bool vertical, int& out);
// The same with unset and out-of-range lengths reading 0.
int pixels_or_0(view& v, const element& el, const size_v& len, gool::geom::size_t<int> base,
                bool vertical);

// The offset of a relatively positioned element: left (else minus right)
// and top (else minus bottom) against the base.
pointi relative_offset(view& v, const element& el, gool::geom::size_t<int> base);

// Grows a box by per-side distances {left, top, right, bottom}; the edges
// saturate like every sum of lengths.
inline recti grow(recti r, const recti& d) {
    r.s.x = length_sum(r.s.x, -(long long)d.s.x);
    r.s.y = length_sum(r.s.y, -(long long)d.s.y);
    r.e.x = length_sum(r.e.x, d.e.x);
    r.e.y = length_sum(r.e.y, d.e.y);
    return r;
}
inline recti grow(recti r, int n) { return grow(r, recti(n, n, n, n)); }

// The element's CSS transform list applied to a matrix, steps from the last
// to the first; false when it has none.
bool apply_own_transforms(view& v, const element& el, gool::geom::trans_affine<float>& m);
// The inverse of an affine matrix; the identity when it has none.
gool::geom::trans_affine<float> inverted(const gool::geom::trans_affine<float>& m);

// Overflow codes; unset reads as visible.
int overflow_x(const element& el);
int overflow_y(const element& el);
inline bool is_scrolling_code(int o) {
    return o == OVERFLOW_SCROLL || o == OVERFLOW_AUTO || o == OVERFLOW_HIDDEN_SCROLL ||
           o == OVERFLOW_SCROLL_INDICATOR;
}

} // namespace html::geometry
