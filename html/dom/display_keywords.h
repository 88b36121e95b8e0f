#pragma once
// The "display" and "float" keywords and their codes.
#include "html/dom/types.h"
#include "tool/slice.h"

namespace tool {
class value;
}

namespace html {

// "inherit" (any case) gives INHERIT_INT; a display keyword (any case) its
// code: none 0, inline 1, inline-block 2, block 3, contents 4, list-item 5,
// table 6, inline-table 7, table-body and the three row groups 8,
// table-row 9, table-cell 10. Any other word answers false and leaves
// `code` as it was.
bool parse_display(tool::wchars text, int32_t& code);

// INHERIT_INT gives null with the inherit units, UNDEFINED_INT undefined,
// any other code the enumerated keyword of "float" (none 0, left 1, right 2).
tool::value float_to_value(int32_t code);

} // namespace html
