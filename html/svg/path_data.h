#pragma once
// SVG path data ("d" attributes, the script Path class, editor block markers)
// and the decimal number reader shared with viewBox, gradient stops and
// keyframe offsets. The parser adds segments straight to a gool::path: one
// pass, no intermediate list, nothing allocated for text.
#include "tool/slice.h"

namespace gool {
class path;
}
namespace tool {
class value;
}

namespace html {

// Reads one number from the front of the text and advances past what it read.
// Leading white space is skipped; a sign or a point that no digit follows is
// consumed and reads as `def`; with nothing consumed the text's length is
// unchanged, which is how callers tell that no number was there. Too small an
// exponent gives a zero and too large one an infinity, both of the number's sign.
float number_scanner(tool::wchars& text, float def);
// Skips a run of white space and commas, the separators of SVG number lists.
void skip_separators(tool::wchars& text);

// The most segments (moves, lines, curves, arcs and closes) one path takes
// from path data or a list of points: filling a million self-intersecting segments takes the
// rasterizer many seconds. Segments past it are dropped and reported once.
constexpr int max_path_segments = 65536;
// Reports `dropped` segments past that limit (nothing when none were).
void report_dropped_segments(unsigned long long dropped);

// Adds the segments of the text to the path; true when the whole text was
// read, false at the first token it cannot read (segments before it stay).
// A command whose coordinates are not finite fails before adding anything.
bool parse_d_path(gool::path& path, tool::wchars text);
// The same commands as a function value named "path" whose items (nested
// arrays and calls flattened) are one-letter strings and numbers.
bool parse_d_path(gool::path& path, const tool::value& v);

} // namespace html
