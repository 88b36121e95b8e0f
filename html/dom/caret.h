#pragma once
// Caret movement inside an editing root, and the tests the caret code shares
// (the element's own caret steps are element members, element_caret.cpp).
#include "gool/geom.h"
#include "html/dom/node.h"

namespace html {

// Moves the bookmark one step of the kind without letting it leave the root:
// true when it moved to a node strictly inside the root; otherwise the
// bookmark is restored exactly and the answer is false. Pending updates are
// committed first when the root's layout is not valid.
bool advance(view& v, element* root, bookmark& b, ADVANCE_DIR dir, gool::geom::point_t<int> p);

// Whether a caret may stand at the start (at_end false) or the end of a
// block element: inline blocks always; lists, definition lists, figures and
// tables unless a paragraph-like sibling stands on that side (at the end,
// only the last element of its parent).
bool good_for_block_caret_position(view& v, const element* el, bool at_end);

// One caret position: equal bookmarks, or the end of a node and the start of
// the node that follows it.
bool same_caret_position(const bookmark& a, const bookmark& b);

} // namespace html
