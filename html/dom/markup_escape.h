#pragma once
// Text made safe to stand in markup: the quote, ampersand, apostrophe,
// less-than and greater-than become entities, and every control unit below
// 32 a numeric reference ("a<b\t" -> "a&lt;b&#9;"). Other units are kept.
#include "tool/array.h"
#include "tool/string.h"

namespace html {

void escape_markup_text(tool::wchars text, tool::array<char16_t>& out); // appends
tool::ustring escape_markup_text(tool::wchars text);

} // namespace html
