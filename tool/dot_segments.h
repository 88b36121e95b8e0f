#pragma once
// Path normalisation for names looked up in archives.
//
// note: this belongs to the script library's path helpers; it lives here until
// that library builds, and moves there unchanged.
#include "tool/slice.h"

namespace tool {

template <typename T> class array;

// Drops "." segments and lets each ".." remove the named segment before it:
// "./a/b/../c" gives "a/c". A ".." with nothing to remove stays; empty segments
// ("/a", "a//b") and a trailing "/" stay as they are.
array<char16_t> collapse_dot_segments(wchars path);

} // namespace tool
