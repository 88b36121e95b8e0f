/*
 * Holds the painter that layout calls, never null: a do-nothing default stands in.
 */
#include "html/paint/element_painter.h"

namespace html {

namespace {
element_painter none;
element_painter* current = &none;
} // namespace

element_painter& painter() { return *current; }

void set_painter(element_painter* p) { current = p ? p : &none; }

} // namespace html
