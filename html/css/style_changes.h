#pragma once
// The group tests that classify replacing one computed style by another:
// does the change need re-measuring, and does a style touch the geometry at
// all. html::changes builds its answer from them.
namespace html {

class size_v;
class char_style;
class rect_style;

// Two blank lengths (unit or low payload word 0) are equal, whatever their
// units; otherwise units, calc() expressions, or payloads and the minimum
// and maximum parts decide.
bool lengths_differ(const size_v& a, const size_v& b);
// A change of font, line height, letter spacing, white space or text
// transform. A field the first style leaves unset counts as unchanged.
bool text_part_differs(const char_style& a, const char_style& b);
// A change of border widths as layout reads them, paddings, margins, sizes,
// border spacing or visibility.
bool box_part_differs(const rect_style& a, const rect_style& b);
// The part sets a field that moves or sizes the box.
bool sets_geometry(const rect_style& rs);

} // namespace html
