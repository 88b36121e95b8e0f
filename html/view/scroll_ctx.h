#pragma once
// html::scroll_ctx: an element's scroll state, held by value in its layout
// data. todo: the view's scrolling fills it in (position, scrollbars); until
// then it holds only the counted handle the layout data releases.
#include "tool/resource.h"

namespace html {

struct scroll_ctx {
    tool::handle<tool::resource> bars;
};

} // namespace html
