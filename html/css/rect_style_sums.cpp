// Box lengths of the rectangle style as layout reads them, and the sums of
// their flex weights.
#include "html/css/style.h"
#include "tool/value.h"

namespace html {

namespace {

constexpr int BORDER_STYLE_NONE = 0;
enum : int { CONTENT_BOX = 0, PADDING_BOX = 1, BORDER_BOX = 2 };

// Shared answers for the sides that declare nothing: plain lengths that
// hold no counted payload, so one constant serves every caller.
const size_v& zero_ppx() {
    static const size_v zero(0, size_v::PPX);
    return zero;
}

const size_v& medium_width() {
    static const size_v medium(tool::value::MEDIUM, size_v::KEYWORD);
    return medium;
}

bool has_border_style(const rect_style& rs, int side) {
    const code_v& bs = rs.border_style[side];
    return bs.is_defined() && bs.raw() != BORDER_STYLE_NONE;
}

bool scrolls(const code_v& overflow) {
    // scroll, auto, hidden-scroll, scroll-indicator
    int o = overflow.val();
    return overflow.is_defined() && o >= 2 && o <= 5;
}

// The weight of a length in flex units, 0 for any other length or a negative one.
int flex_weight(const size_v& s) { return s.is_flex() && s.number() > 0 ? s.number() : 0; }

int flex_sum(const rect_style& rs, const size_v& size, int start, int end) {
    int64_t w = flex_weight(size);
    for (int side : {start, end}) {
        w += flex_weight(rs.padding_value(side));
        w += flex_weight(rs.margin[side]);
        w += flex_weight(rs.border_width_value(side));
    }
    return int(w > INT32_MAX ? INT32_MAX : w);
}

} // namespace

int rect_style::box_sizing_code(bool vertical) const {
    if (box_sizing.is_defined()) return box_sizing.raw();
    return scrolls(vertical ? overflow_y : overflow_x) ? PADDING_BOX : CONTENT_BOX;
}

const size_v& rect_style::border_width_value(int side) const {
    side &= 3;
    if (!has_border_style(*this, side) || takes_no_border()) return zero_ppx();
    if (border_width[side].is_defined()) return border_width[side];
    return medium_width();
}

bool rect_style::takes_no_border() const {
    // The border mode is the border-collapse word: 0 separate and 1 collapse
    // keep the borders, a mode of 2 or more (given as a number) has none.
    return border_collapse.is_defined() && border_collapse.raw() >= 2;
}

const size_v& rect_style::border_box_width_value(int side) const {
    side &= 3;
    if (!has_border_style(*this, side) || box_sizing.val(CONTENT_BOX) != BORDER_BOX)
        return zero_ppx();
    return border_width_value(side);
}

const size_v& rect_style::padding_value(int side) const {
    if (side < 0 || side > 3) return padding[side & 3];
    bool vertical = side == 1 || side == 3;
    if (box_sizing_code(vertical) != CONTENT_BOX) return zero_ppx();
    return padding[side];
}

bool rect_style::is_anchored() const {
    int p = position.val();
    if (!position.is_defined() || p <= POSITION_RELATIVE) return false;
    auto placed = [](const size_v& s) { return s.is_defined() && !s.is_auto(); };
    return (placed(left) && placed(top)) || (placed(right) && placed(bottom));
}

int horizontal_flex_weight(const rect_style& rs) { return flex_sum(rs, rs.width, 0, 2); }

int vertical_flex_weight(const rect_style& rs) { return flex_sum(rs, rs.height, 1, 3); }

} // namespace html
