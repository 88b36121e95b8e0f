#pragma once
// Accessible names and descriptions built from the elements an attribute
// names by id ("aria-labelledby", "aria-describedby").
#include "tool/string.h"

namespace html {

class element;
class view;

// The ids are split at single spaces and taken up to the first empty one (a
// leading space or two spaces in a row end the list); each names an element
// found below `el` (find_by_id) or around it (find_neighbour_id); ids that
// name nothing are skipped. The found elements' texts, trimmed of white
// space, are joined by one space into `out`. True when `out` is not empty.
bool text_of_ids(view& v, element& el, tool::wchars ids, tool::ustring& out);

// The text with white space trimmed at both ends.
tool::wchars trim_white(tool::wchars s);

} // namespace html
