#pragma once
// The classification of a style change into the kind of update it needs
// (html::STYLE_CHANGE_TYPE): 0 none, 2 repaint, 3 position, 4 dimensions,
// 5 layout.
#include "html/dom/types.h"

namespace html {

class style;

// Replacing `old` by `now`: 0 for the same record; 5 when display, flow,
// content, overflow, position, float, visibility, fonts, text transform,
// generated parts or behaviors differ; 3 when a positioned box moves; 4 when
// the text or box part changes size; otherwise 2 (0 when nothing differs).
STYLE_CHANGE_TYPE changes(const style* now, const style* old);
// The kind of the declarations a style makes on its own.
STYLE_CHANGE_TYPE changes(const style& s);
// The layout kinds of two styles differ: kind ids, or templates by value.
bool flows_differ(const style& a, const style& b);

} // namespace html
