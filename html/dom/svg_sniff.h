#pragma once
// Whether loaded markup is an SVG document, decided by its first significant
// token: an <svg> start tag, or a DOCTYPE naming svg.

namespace html {

class istream;

// Looks past text, comments and processing instructions at the first other
// token; then rewinds the stream to its first byte and line 1.
bool is_svg_markup(istream& in);

} // namespace html
