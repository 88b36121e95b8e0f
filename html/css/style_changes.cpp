/*
 * Compares two styles field by field and stops at the first difference, changing neither. Compared
 * lengths all go through lengths_differ, so the text and box tests share one notion of equality.
 * The text test is one-sided: swapping its arguments can change the answer, because only fields
 * set in the first style count. The box test has no such filter, and sets_geometry looks at one
 * style alone.
 */
#include "html/css/style_changes.h"
#include "html/css/style.h"

namespace html {

namespace {

bool blank(const size_v& s) { return s.unit == size_v::NONE || uint32_t(s.payload) == 0; }

// A length or code the first style leaves unset counts as unchanged.
bool set_and_differs(const size_v& a, const size_v& b) { return a.is_defined() && lengths_differ(a, b); }
// raw() tells whether a is set, but val() is compared, so an unset b takes part with whatever
// val() gives for it.
bool set_and_differs(const code_v& a, const code_v& b) { return a.raw() != code_v::undefined_code && a.val() != b.val(); }

} // namespace

bool lengths_differ(const size_v& a, const size_v& b) {
    // Must come before the unit test, or a 0 in one unit would differ from a 0 in another.
    if (blank(a) && blank(b)) return false;
    if (a.unit != b.unit) return true;
    if (a.unit == size_v::EXPR) return !(a == b);
    return a.payload != b.payload || a.min_unit != b.min_unit || a.min_payload != b.min_payload ||
           a.max_payload != b.max_payload || a.max_unit != b.max_unit;
}

bool text_part_differs(const char_style& a, const char_style& b) {
    if (!a.font_family.is_empty() && !(a.font_family == b.font_family)) return true;
    return set_and_differs(a.font_size, b.font_size) || set_and_differs(a.font_style, b.font_style) ||
           set_and_differs(a.font_weight, b.font_weight) || set_and_differs(a.line_height, b.line_height) ||
           set_and_differs(a.white_space, b.white_space) || set_and_differs(a.letter_spacing, b.letter_spacing) ||
           set_and_differs(a.text_transform, b.text_transform);
}

bool box_part_differs(const rect_style& a, const rect_style& b) {
    for (int i = 0; i < 4; ++i)
        if (lengths_differ(a.border_width_value(i), b.border_width_value(i))) return true;
    for (int i = 0; i < 4; ++i)
        if (lengths_differ(a.padding[i], b.padding[i])) return true;
    for (int i = 0; i < 4; ++i)
        if (lengths_differ(a.margin[i], b.margin[i])) return true;
    if (lengths_differ(a.width, b.width) || lengths_differ(a.height, b.height) ||
        lengths_differ(a.min_width, b.min_width) || lengths_differ(a.min_height, b.min_height) ||
        lengths_differ(a.max_width, b.max_width) || lengths_differ(a.max_height, b.max_height) ||
        lengths_differ(a.border_spacing_x, b.border_spacing_x) ||
        lengths_differ(a.border_spacing_y, b.border_spacing_y))
        return true;
    // With only one side unset, the val() results decide.
    if (a.visibility.raw() == code_v::undefined_code && b.visibility.raw() == code_v::undefined_code) return false;
    return a.visibility.val() != b.visibility.val();
}

bool sets_geometry(const rect_style& rs) {
    auto set = [](const code_v& c) { return c.raw() != code_v::undefined_code; };
    for (int i = 0; i < 4; ++i)
        if (rs.border_width[i].is_defined() || rs.padding[i].is_defined() || rs.margin[i].is_defined()) return true;
    // An offset counts only together with its opposite: left alone gives false, left with right
    // gives true, since the pair can fix the width.
    return set(rs.visibility) || set(rs.display) || rs.width.is_defined() || rs.height.is_defined() ||
           rs.min_width.is_defined() || rs.min_height.is_defined() || rs.max_width.is_defined() ||
           rs.max_height.is_defined() || (rs.left.is_defined() && rs.right.is_defined()) ||
           (rs.top.is_defined() && rs.bottom.is_defined()) || set(rs.overflow_x) || set(rs.overflow_y) ||
           rs.border_spacing_x.is_defined() || rs.border_spacing_y.is_defined() || !rs.content.is_undefined();
}

} // namespace html
