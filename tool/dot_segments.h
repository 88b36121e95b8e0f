#pragma once
// Dot segments of "/"-separated paths, shared by archive look-ups and the
// script path functions.
#include "tool/slice.h"

namespace tool {

template <typename T> class array;

// Drops "." segments and lets each ".." remove the segment before it:
// "./a/b/../c" gives "a/c". Empty segments ("a//b") and a final "/" stay.
// A ".." never climbs above the root of an absolute path ("/a/../../x" gives
// "/x") and stays when there is nothing it could remove ("../../x" as it is).
array<char16_t> resolve_dot_segments(wchars path);
array<char> resolve_dot_segments(chars path);

} // namespace tool
