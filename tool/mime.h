#pragma once
// File extensions and MIME types, from a built-in table of 563 extensions.
// Extensions are case-sensitive ("css" is known, "CSS" is not); a row may
// list several types, the first being the preferred one.
#include "tool/slice.h"

namespace tool {

template <typename T> class array;
template <typename T, typename TO> class string_t;

// The preferred type of an extension given without its dot; empty when unknown.
chars mime_for_ext(chars ext);

// Every extension one of whose types matches the wildcard pattern ("image/*"),
// in table order, once per matching type.
array<chars> ext_for_mime(chars pattern);

// The type for the extension of a file name or URL (the text after its last
// "."); empty when unknown. The content is not examined.
string_t<char, char16_t> guess_mime_type(chars name, bytes content);

} // namespace tool
