#pragma once
// Bringing one element's layout up to date on demand, without waiting for
// the view's update queue: for queries that must answer with current boxes
// and for controls and editors that change their own content.
#include "html/dom/types.h"

namespace html {

// Flushes the view's pending updates, then makes the element's layout valid.
void ensure_valid_layout(view& v, element& el);
// Repairs the outermost invalid layout ancestor first and stops when that
// made the element valid; answers whether the element's layout is valid.
bool do_ensure_valid_layout(view& v, element& el);
// Re-measures the element at its current size (an unsized one is
// premeasured first); answers whether an intrinsic size changed.
bool measure_inplace(view& v, element& el, bool flush);
// Lays the element out again where it stands after its content changed.
// Answers 0 when the change stayed local; otherwise queues a dimension
// change for the view and answers 0, or answers measure_inplace's answer
// for an element whose width follows its content.
int try_update_inplace(view& v, element& el);

} // namespace html
