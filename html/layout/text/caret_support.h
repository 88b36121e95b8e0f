#pragma once
// Lookups by binary search over a laid-out flow, shared by caret movement,
// hit testing and visual order.
#include <cstdint>
#include "html/dom/types.h"

namespace html::tflow {

class text_flow;

// Has a node and a defined position.
bool usable(const bookmark& b);
// The run holding the position (the last run past the end); -1 without runs.
int run_index_at(const text_flow& f, uint32_t pos);
// The last line starting at or before the position; -1 when none does.
int line_index_at(const text_flow& f, uint32_t pos);
// The bookmark of a text position in its run's node.
bookmark bookmark_at(const text_flow& f, uint32_t pos, bool after);
// Moves the bookmark back until its node reports a caret position there.
void step_back_to_caret_pos(view& v, bookmark& b);

} // namespace html::tflow
