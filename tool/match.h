#pragma once
// A small 8-bit wildcard test: "*" any run (also none), "?" any one character,
// "[...]" one character of a set ("[^...]" negated, "a-z" ranges, a "-" first
// is a member); everything else matches itself, case-sensitively.
#include "tool/slice.h"

namespace tool {

// `text` when the whole text matches the whole pattern, else null; the empty
// text never matches.
const char* match(const char* text, const char* pattern);
bool match(chars text, chars pattern);

} // namespace tool
