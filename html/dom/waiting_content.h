#pragma once
// Content a behavior takes in slices (a large text's lines made while the
// window answers): what a script reads of it is whole. The behavior notes
// its element while some content waits; a script view of the element's
// children, or of the nodes inside an element, makes the waiting content
// first. Implemented beside the element's text (element_text.cpp).
#include "html/dom/types.h"

namespace html {

void note_content_waiting(element& el, bool waiting);
// The waiting content of the element itself, or with `within` of every
// element inside it too, is made whole.
void make_content_whole(const element& el, bool within);

} // namespace html
