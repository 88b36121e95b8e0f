#pragma once
// The readers of the image layers (background, foreground, list marker):
// image references, positions, sizes, attachment and frame codes, the
// "background", "foreground" and "list-style" shorthands, and the cursor
// value of "cursor" and "foreground-image-cursor". Each single reader answers
// whether it read its value and leaves its target alone on false; the
// shorthands stop at the first value no reader takes.
// Implementation: image_layers.cpp, cursor_value.cpp.
#include "html/css/style.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

namespace gool {
class cursor;
}

namespace html {

struct element_context;

// none, url(), path(), icon(), image-map(name[, fragment]), a url() call or
// a string "url(...)" (its inside taken as it stands) into a reference
// registered with the document.
bool crack_image_value(document* doc, image_ref& out, tool::value v);
// One coordinate: a length (bare numbers are dips) or left/top 0%, center
// 50%, right/bottom 100%.
bool image_position(size_v& out, const tool::value& v);
// Two coordinates in either order ("top left" is "left top").
bool image_positions(size_v& x, size_v& y, const tool::value& a, const tool::value& b);
// The position part of a layer from the front of `values`, advanced past the
// values used: offsets from named edges ("right 10px bottom 20px"), four
// coordinates in margin order, or one or two coordinates. The edges not
// named are "auto"; nothing is written on false.
bool crack_image_positions(rect_style::image_def& layer, tool::slice<tool::value>& values);
// contain, cover, or a width and an optional height ("auto" when missing),
// from the front of `values`, advanced past the values used.
bool area_size_value(size_v& width, size_v& height, tool::slice<tool::value>& values);
// "contain", "cover", or both lengths joined by a space ("50% auto").
tool::ustring area_size_value_string(const size_v& width, const size_v& height);
// scroll 0, fixed 1, local 2.
bool background_image_attachment(code_v& out, const tool::value& v);
tool::ustring background_image_attachment_string(code_v code);
// A frame number, or animate 0, first 1, last -1, current -2.
bool image_frame_no_value(code_v& out, const tool::value& v);
tool::ustring image_frame_no_string(code_v code);

// The shorthands: each resets its layer first.
void background(const element_context& ctx, style& st, tool::slice<tool::value> values);
void foreground(const element_context& ctx, style& st, tool::slice<tool::value> values);
void list_style(const element_context& ctx, style* st, tool::slice<tool::value> values);

// The colours of the four corners (top-left, top-right, bottom-right,
// bottom-left): a top-to-bottom gradient when the top and the bottom pairs
// are equal, else a left-to-right one when the left and right pairs are;
// otherwise the gradient stays as it is.
void four_color_gradient(tool::value_handle<gradient>& out, const gool::color_v (&corners)[4]);

// A stock cursor keyword, none (16), inherit, url() with an optional hot
// spot as two more integers, or a cursor object.
bool cursor_value(const element_context& ctx, tool::handle<gool::cursor>& out, tool::slice<tool::value> values);

} // namespace html
