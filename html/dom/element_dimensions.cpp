// Element dimensions: intrinsic content sizes, the sizes the style declares,
// the minimum and maximum sizes layout works within and the whole-pixel
// extras of margins, borders and paddings.
//
// Lengths may be unset, the flex unit "*", a keyword (auto, min-content,
// max-content) or anything html::pixels converts; a conversion outside 32
// bits counts as unset.
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/element_geometry.h"
#include "html/dom/element_geometry_util.h"
#include "html/layout/box_measure.h"
#include "html/layout/floats_ctx.h"
#include "html/view/airborn_ctx.h"
#include "html/view/view.h"

namespace html {

using namespace geometry;

namespace {

// Turns the style's lengths and the measured content into whole-pixel sizes for layout. The
// intrinsic sizes are measured on demand and kept in the layout data, and the declared, minimum
// and maximum sizes build on them when a keyword or a missing value calls for the content. A size
// held by the move context goes before the style's width or height. The minimum functions end in a
// plain number, while max_width and max_height can also answer NO_MAX, which callers must test for
// before they compare.
constexpr int NO_MAX = UNDEFINED_INT;
// An unset declared maximum gives this largest 32-bit integer, which can be compared like any
// other size; NO_MAX is a marker and cannot.
constexpr int UNLIMITED = 2147483647;

bool airborne_width(const element& el, int& out) { return el.move_ctx && airborn_ctx::given(el.move_ctx->width, out); }
bool airborne_height(const element& el, int& out) { return el.move_ctx && airborn_ctx::given(el.move_ctx->height, out); }

bool is_min(const size_v& l) { return l.is_keyword(KW_MIN_CONTENT); }
bool is_max(const size_v& l) { return l.is_keyword(KW_MAX_CONTENT); }
bool is_auto(const size_v& l) { return l.is_keyword(KW_AUTO); }

// Unset or "visible".
bool visible_x(const element& el) { return overflow_x(el) == OVERFLOW_VISIBLE; }
bool visible_y(const element& el) { return overflow_y(el) == OVERFLOW_VISIBLE; }

// The declared-size conversions: the content keywords, else the length
// against the bases; 0 when unset or out of range.
int declared_of(view& v, element& el, const size_v& len, sizei base, bool vertical) {
    // The content keywords ignore the base and may run layout to get their answer.
    if (is_min(len)) return vertical ? el.min_content_height(v) : el.min_content_width(v);
    if (is_max(len)) return vertical ? el.max_content_height(v) : el.max_content_width(v);
    return pixels_or_0(v, el, len, base, vertical);
}

int parent_width(view& v, const element& el) {
    element* p = el.parent.ptr();
    // An element without a parent measures against the view's client width.
    return p ? p->dim().x : v.client_dim().x;
}

// One side's edge: margin (with `margin`), padding and border width.
int edge(view& v, element& el, int side, bool margin) {
    const style& s = *el.style;
    bool vertical = side == SIDE_TOP || side == SIDE_BOTTOM;
    // Each part becomes whole pixels before the sum, and no base size is passed for any of them.
    int n = pixels_or_0(v, el, s.padding_value(side), {}, vertical) +
            pixels_or_0(v, el, s.border_width_value(side), {}, vertical);
    if (margin) n += pixels_or_0(v, el, s.margin[side], {}, vertical);
    return n;
}

int border_width(view& v, element& el, int side) {
    return pixels_or_0(v, el, el.style->border_width_value(side), {}, side == SIDE_TOP || side == SIDE_BOTTOM);
}

int cell_extra(view& v, element& el, int a, int b, bool collapsed) {
    // The axis is read from the first side alone, so the vertical pair must be passed top first.
    bool vertical = a == SIDE_TOP;
    const style& s = *el.style;
    int n = pixels_or_0(v, el, s.padding_value(a), {}, vertical) + pixels_or_0(v, el, s.padding_value(b), {}, vertical);
    int ba = border_width(v, el, a), bb = border_width(v, el, b);
    // Padding counts in full either way. Collapsed borders go through a different helper for each
    // side, so the two sides cannot be swapped.
    return n + (collapsed ? div2d(ba) + div2u(bb) : ba + bb);
}

} // namespace

// ---- intrinsic sizes

int element::min_content_width(view& v) {
    check_layout(v);
    if (!has_layout(*this)) return 0;
    // UNDEFINED_INT marks a width not yet measured, so repeated calls reuse the stored one until
    // it is dropped.
    if (layout->min_content_width == UNDEFINED_INT) calc_intrinsic_widths(v);
    return pos_value(layout->min_content_width);
}

int element::max_content_width(view& v) {
    // Asking for the minimum first brings the layout up to date and fills the stored widths. The
    // maximum is then never below it: a stored 80 with a minimum of 100 gives 100.
    int mn = min_content_width(v);
    return has_layout(*this) ? std::max(pos_value(layout->max_content_width), mn) : 0;
}

int element::min_content_height(view& v) {
    check_layout(v);
    if (!has_layout(*this)) return 0;
    // Content heights depend on the width, so the current width is set again to have them
    // measured.
    if (layout->min_content_height == UNDEFINED_INT) set_width(v, layout->width);
    return pos_value(layout->min_content_height);
}

int element::max_content_height(view& v) {
    int mn = min_content_height(v);
    return has_layout(*this) ? std::max(pos_value(layout->max_content_height), mn) : 0;
}

// ---- declared sizes

int element::declared_width(view& v) {
    int w = 0;
    if (airborne_width(*this, w)) return w;
    const size_v& len = style->width;
    // Without a width the declared minimum stands in, and that is 0 when it is unset too.
    if (len.is_undefined()) return declared_min_width(v);
    int pw = parent_width(v, *this);
    return declared_of(v, *this, len, sizei(pw, pw), false);
}

int element::declared_min_width(view& v) {
    int pw = parent_width(v, *this);
    return declared_of(v, *this, style->min_width, sizei(pw, pw), false);
}

int element::declared_max_width(view& v) {
    // Unset has to be caught here, since declared_of would turn it into 0, a maximum that leaves
    // no room at all.
    if (style->max_width.is_undefined()) return UNLIMITED;
    int pw = parent_width(v, *this);
    return declared_of(v, *this, style->max_width, sizei(pw, pw), false);
}

int element::declared_height(view& v) {
    int h = 0;
    if (airborne_height(*this, h)) return h;
    // The element's kind may answer before the style does; UNDEFINED_INT means it has no height of
    // its own to give.
    if (int k = kind->declared_height(v, *this); k != UNDEFINED_INT) return k;
    const size_v& len = style->height;
    // Unlike an unset width, an unset height also looks at the content: content of 30 with a
    // min-height of 50 gives 50, and content of 70 gives 70.
    if (len.is_undefined()) return std::max(min_content_height(v), declared_min_height(v));
    return declared_of(v, *this, len, {}, true);
}

int element::declared_min_height(view& v) { return declared_of(v, *this, style->min_height, {}, true); }

int element::declared_max_height(view& v) {
    if (style->max_height.is_undefined()) return UNLIMITED;
    return declared_of(v, *this, style->max_height, {}, true);
}

// Finds the floor the style sets without a container to measure against; max-width plays no part.
// With a width of 120, a min-width of 150 and content of 90 the result is 150, or 150 again
// without use_width.
int element::min_defined_width(view& v, bool use_width) {
    const html::style& s = *style;
    int r = 0, a = 0;
    if (use_width && s.width.is_defined()) {
        if (is_max(s.width)) r = max_content_width(v);
        else if (is_min(s.width)) r = min_content_width(v);
        else if (is_auto(s.width)) r = get_auto_width(v, this, a) ? a : min_content_width(v);
        else r = pixels_or_0(v, *this, s.width, {}, false);
    }
    if (s.min_width.is_defined()) {
        int m = is_min(s.min_width)   ? min_content_width(v)
                : is_max(s.min_width) ? max_content_width(v)
                                      : pixels_or_0(v, *this, s.min_width, {}, false);
        r = std::max(r, m);
    }
    // Any declared overflow, whatever its value, raises the result to the content minimum.
    if (s.overflow_x.is_defined()) r = std::max(r, min_content_width(v));
    return r;
}

int element::min_defined_height(view& v, bool use_height) {
    const html::style& s = *style;
    int r = 0, a = 0;
    if (use_height && s.height.is_defined()) {
        if (is_max(s.height)) r = max_content_height(v);
        else if (is_min(s.height)) r = min_content_height(v);
        else if (is_auto(s.height)) r = get_auto_height(v, this, a) ? a : min_content_height(v);
        else r = pixels_or_0(v, *this, s.height, {}, true);
    }
    if (s.min_height.is_defined()) {
        // Both content keywords give the minimum content height here, whereas min_defined_width
        // keeps them apart.
        int m = is_min(s.min_height) || is_max(s.min_height) ? min_content_height(v)
                                                             : pixels_or_0(v, *this, s.min_height, {}, true);
        r = std::max(r, m);
    }
    if (s.overflow_y.is_defined()) r = std::max(r, min_content_height(v));
    return r;
}

// ---- minimum and maximum sizes

int element::min_width(view& v, int container_width) {
    check_layout(v);
    const html::style& s = *style;
    sizei base(container_width, 0);
    int mcw = min_content_width(v);
    // Content that may spill out visibly holds the element open; otherwise it can shrink to 0
    // unless the style says more.
    int result = visible_x(*this) ? mcw : 0;
    // Stays at -1 until a width yields a number, so that a min-width of 0 or more then replaces
    // the content minimum. With content of 80 and a min-width of 50 the result is 50, but a
    // declared width of 100 stays 100.
    int declared = -1, n = 0;
    // A width keyword or length; false when it gives nothing.
    auto value_of = [&](const size_v& len, int& out) {
        if (is_max(len)) out = max_content_width(v);
        else if (is_min(len)) out = mcw;
        else if (is_auto(len)) out = get_auto_width(v, this, n) ? n : mcw;
        else return to_pixels(v, *this, len, base, false, out);
        // The keywords always yield a number, falling back to the content minimum for an
        // unresolved auto. Only a length that cannot be converted returns false, and the caller
        // then keeps its earlier result.
        return true;
    };
    if (airborne_width(*this, n)) {
        result = n;
    } else if (s.width.is_flex()) {
        result = visible_x(*this) ? mcw : 0;
    } else if (s.width.is_defined() && value_of(s.width, n)) {
        result = declared = n;
    }
    if (s.min_width.is_defined() && value_of(s.min_width, n) && n >= declared) result = n;
    if (s.max_width.is_defined() && value_of(s.max_width, n) && n < result) result = n;
    // This floor comes after max-width, so it can lift a result that max-width has just lowered:
    // 40 with content of 60 becomes 60.
    if (s.overflow_x.is_defined() && s.overflow_x.raw() == OVERFLOW_NONE) result = std::max(result, mcw);
    return result;
}

int element::max_width(view& v, int container_width) {
    const html::style& s = *style;
    sizei base(container_width, 0);
    int r = NO_MAX, n = 0;
    if (airborne_width(*this, n)) r = n;
    else if (is_max(s.width)) r = max_content_width(v);
    else if (is_min(s.width)) r = min_content_width(v);
    else if (is_auto(s.width)) r = get_auto_width(v, this, n) ? n : NO_MAX;
    else if (s.width.is_defined() && !s.width.is_flex() && to_pixels(v, *this, s.width, base, false, n)) r = n;

    const size_v& mx = s.max_width;
    bool have = false;
    // A flex maximum sets no limit, and the function returns before min-width is looked at.
    if (mx.is_flex()) return r;
    if (is_max(mx)) n = max_content_width(v), have = true;
    else if (is_min(mx)) n = min_content_width(v), have = true;
    else if (is_auto(mx)) {
        if (!get_auto_width(v, this, n)) return r;
        have = true;
    } else if (mx.is_defined()) have = to_pixels(v, *this, mx, base, false, n);
    // The larger of width and max-width is kept: 300 and 200 give 300. NO_MAX counts as 0 here, so
    // that a max-width of 200 alone gives 200.
    if (have) r = std::max(n, r == NO_MAX ? 0 : r);
    else if (r == NO_MAX) return r;

    // From here on r is a real limit. The unlimited case has already returned, because comparing
    // the marker with min-width would turn a minimum into a maximum.
    const size_v& mn = s.min_width;
    if (mn.is_defined() && !mn.is_flex()) {
        if (is_max(mn)) r = std::max(max_content_width(v), r);
        else if (is_min(mn)) r = std::max(min_content_width(v), r);
        else if (is_auto(mn)) {
            // An auto that cannot be resolved adds nothing.
            if (get_auto_width(v, this, n)) r = std::max(n, r);
        } else if (to_pixels(v, *this, mn, base, false, n)) r = std::max(n, r);
    }
    return r;
}

int element::min_height(view& v, sizei container) {
    check_layout(v);
    const html::style& s = *style;
    int result = 0, n = 0;
    // Tells whether the height was settled; it stays false for an auto that cannot be resolved,
    // which the last step treats differently.
    bool definite = false;
    bool above_visible = overflow_y(*this) > OVERFLOW_VISIBLE;
    // Called only where needed, since measuring the content height may set the width again.
    auto mch = [&] { return min_content_height(v); };
    if (airborne_height(*this, n)) {
        result = n;
    } else if (s.height.is_flex()) {
        result = above_visible ? 0 : mch();
        definite = true;
    } else if (is_max(s.height) || is_min(s.height)) {
        result = is_max(s.height) ? max_content_height(v) : mch();
        definite = true;
    } else if (is_auto(s.height)) {
        definite = get_auto_height(v, this, n);
        result = definite ? n : mch();
    } else if (s.height.is_defined() && to_pixels(v, *this, s.height, container, true, n)) {
        result = n;
        definite = true;
    } else if (!above_visible) {
        result = mch();
        definite = true;
    }
    const size_v& mn = s.min_height;
    if (mn.is_defined()) {
        bool have = true;
        if (is_max(mn)) n = max_content_height(v);
        else if (is_min(mn)) n = mch();
        else if (is_auto(mn)) n = get_auto_height(v, this, n) ? n : mch();
        else have = to_pixels(v, *this, mn, container, true, n);
        if (have) result = std::max(result, n);
    }
    const size_v& mx = s.max_height;
    if (mx.is_defined()) {
        bool have = true;
        if (is_max(mx)) n = max_content_height(v);
        else if (is_min(mx)) n = mch();
        else if (is_auto(mx)) n = get_auto_height(v, this, n) ? n : max_content_height(v);
        else have = to_pixels(v, *this, mx, container, true, n);
        // A maximum of 0 is ignored: a result of 80 stays 80 with 0 and becomes 50 with 50. As
        // this follows min-height, the smaller maximum wins over it.
        if (have && n < result && n != 0) result = n;
    }
    // Visible content restores its height when auto was not resolved: content of 90 cut to 50 by
    // max-height returns to 90. With an unset height the result stays 50.
    if (visible_y(*this) && !definite) result = std::max(result, mch());
    return result;
}

int element::max_height(view& v, sizei container) {
    const html::style& s = *style;
    // The content heights are read as stored, without measuring, so layout must have filled them
    // before this call.
    const layout_data& d = *layout;
    int r = NO_MAX, n = 0;
    if (airborne_height(*this, n)) r = n;
    else if (is_auto(s.height)) r = get_auto_height(v, this, n) ? n : NO_MAX;
    else if (is_max(s.height)) r = pos_value(d.max_content_height);
    else if (is_min(s.height)) r = pos_value(d.min_content_height);
    else if (s.height.is_defined() && !s.height.is_flex() && to_pixels(v, *this, s.height, container, true, n)) r = n;

    const size_v& mx = s.max_height;
    bool have = false;
    if (mx.is_flex()) return r;
    if (is_max(mx)) n = pos_value(d.max_content_height), have = true;
    else if (is_min(mx)) n = pos_value(d.min_content_height), have = true;
    else if (is_auto(mx)) {
        if (!get_auto_height(v, this, n)) return r;
        have = true;
    } else if (mx.is_defined()) have = to_pixels(v, *this, mx, container, true, n);
    // As in max_width, the larger value is kept and the marker counts as 0.
    if (have) r = std::max(n, r == NO_MAX ? 0 : r);
    else if (r == NO_MAX) return r;

    const size_v& mn = s.min_height;
    if (is_min(mn)) return std::max(pos_value(d.min_content_height), r);
    // An auto minimum that cannot be resolved leaves the limit as it is.
    if (is_auto(mn)) return get_auto_height(v, this, n) ? std::max(n, r) : r;
    if (is_max(mn)) r = std::max(pos_value(d.max_content_height), r);
    else if (mn.is_defined() && !mn.is_flex() && to_pixels(v, *this, mn, container, true, n)) r = std::max(n, r);
    return r;
}

// ---- extras

int element::outer_int_x_extra(view& v) { return edge(v, *this, SIDE_LEFT, true) + edge(v, *this, SIDE_RIGHT, true); }
// The borpad sums leave out the margins that the outer sums include.
int element::borpad_int_x_extra(view& v) { return edge(v, *this, SIDE_LEFT, false) + edge(v, *this, SIDE_RIGHT, false); }
int element::outer_int_y_extra(view& v) { return edge(v, *this, SIDE_TOP, true) + edge(v, *this, SIDE_BOTTOM, true); }
int element::borpad_int_y_extra(view& v) { return edge(v, *this, SIDE_TOP, false) + edge(v, *this, SIDE_BOTTOM, false); }

int element::cell_int_x_extra(view& v, bool collapsed) {
    return cell_extra(v, *this, SIDE_LEFT, SIDE_RIGHT, collapsed);
}

int element::cell_int_y_extra(view& v, bool collapsed) {
    return cell_extra(v, *this, SIDE_TOP, SIDE_BOTTOM, collapsed);
}

int element::min_inline_margin_box_width(view& v) {
    // A float takes no room in the line, so it adds nothing to the inline width.
    if (is_floated(v)) return 0;
    // The minimum is taken against a container width of 0. A minimum of 40 with 5 of margin on
    // each side and no padding or border gives 50.
    return min_width(v, 0) + outer_int_x_extra(v);
}

floats_ctx* element::fctx(view& v, bool create) {
    // Without layout there is nowhere to keep the context, so the answer is null even when create
    // is set, and callers must expect that.
    if (!has_layout(*this)) return nullptr;
    // Made on first demand and held by the layout data; the caller gets a plain pointer that does
    // not keep it alive.
    if (!layout->fctx && create) layout->fctx = new floats_ctx(v, this);
    return layout->fctx.get();
}

} // namespace html
