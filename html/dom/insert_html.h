#pragma once
// Parsing HTML into an existing document, at a place given relative to an
// element. The fragment's top-level nodes go in at the place in order and
// skip the content models; deeper nodes are built as in a whole document.
// An <html> tag in a fragment is an ordinary element, and leading white
// space and comments stay.
#include "html/dom/types.h"
#include "tool/resource.h"

namespace html {

class istream;

// The placement, and where `el` points afterwards:
enum SE_TYPE : unsigned {
    SE_REPLACE_CONTENT = 0, // the element's content replaced; el unchanged
    SE_INSERT_AT = 1,       // before the index-th child (none: 0); el -> its first child element
    SE_APPEND = 2,          // after its children; el -> its last child element
    SE_REPLACE = 3,         // the element itself replaced; el -> its previous sibling element
    SE_INSERT_BEFORE = 4,   // el -> its previous sibling element
    SE_INSERT_AFTER = 5,    // el -> its next sibling element
};

// False, with nothing parsed, for a placement outside the table, a null
// element, or placements 3 to 5 on an element without a parent. The view,
// when given, hears of the content change and gets the container queued.
bool insert_html(view* v, istream& in, document* doc, tool::handle<element>& el, SE_TYPE where,
                 int index);

} // namespace html
