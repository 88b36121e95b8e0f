#pragma once
// A selection written out: the positions between two bookmarks as an HTML
// fragment or as plain text, and a set of table cells as a small table or
// as text. The clipboard writer and the editors use them.
#include "html/dom/bookmark.h"
#include "tool/array.h"

namespace html {

class ostream;

// Partly selected elements get their start tags before the selected content
// and their end tags after it. With a root (the clipboard passes the
// document) the fragment stands between "<!--StartFragment-->" and
// "<!--EndFragment-->" and the base element's own tags are written when it
// lies inside the root.
void emit_range_html(view& v, ostream& os, const bookmark& start, const bookmark& end, element* root);
// Plain text: white space collapsed where the style collapses it (none left
// at a line's start), block ends and br as `line_end`, images as their alt
// text, hidden elements as nothing.
void emit_range_text(view& v, ostream& os, const bookmark& start, const bookmark& end,
                     tool::wchars line_end = tool::wchars(u"\r\n"));
// The cells (in document order) as a table whose rows follow the cells' rows.
void emit_cell_range_html(view& v, ostream& os, element* table, tool::slice<tool::handle<element>> cells);
// Each cell's text from its start to its end position.
void emit_cell_range_text(view& v, ostream& os, element* table, tool::slice<tool::handle<element>> cells,
                          tool::wchars line_end = tool::wchars(u"\r\n"));

} // namespace html
