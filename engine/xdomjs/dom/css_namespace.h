#pragma once
// The global "CSS" of a document's context (css_namespace.cpp): supports,
// getComputedStyle and the template tag set.
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/array.h"
#include "tool/string.h"


namespace qjs {

class xcontext;

// CSS.supports(a, b): whether the condition "(a:b)" (a alone when b is
// empty) holds in the context's document; a malformed condition is false.
bool css_supports(xcontext& c, tool::ustring a, tool::ustring b);
// CSS.set`...`: the strings joined with the values (s0 v0 s1 v1 ... sN)
// read as the body of a style set, as an Asset object; null when the text
// closes a brace that no rule opened.
hvalue css_styleset(xcontext& c, tool::array<tool::ustring> strings,
                    tool::array<tool::ustring> values);

} // namespace qjs
