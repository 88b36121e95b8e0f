#pragma once
// Canonical block structure for editing: inside block containers, runs of
// inline content that sit beside blocks are wrapped in anonymous TEXT
// elements, so that every piece of inline content has a block of its own.
#include "html/dom/element.h"

namespace html {

// Rewrites the subtree when the element's tag holds block content; answers
// whether the element's own level changed (false for other tags).
bool canonicalize(element* el);
bool canonicalize_blocks(element* el);
// Inline containers are left as they are.
bool canonicalize_inlines(element* el);

// The leading run of inline nodes (text, comments, elements of inline tag
// types); the slice is advanced past it.
tool::slice<tool::handle<node>> only_inlines(tool::slice<tool::handle<node>>& nodes);
// Every node is a space node (true for none).
bool is_space_sequence(tool::slice<tool::handle<node>> nodes);

} // namespace html
