#pragma once
// html::layer_ctx: an element's cached content layer, held by value in its
// layout data: one counted handle to the cached layer image, or none.
// todo: the layer cache fills it in.
#include "tool/resource.h"

namespace html {

struct layer_ctx {
    tool::handle<tool::resource> image;
};

} // namespace html
