#pragma once
// html::floats_ctx: the floats of one block formatting context, held by the
// layout data of the element that establishes it.
// todo: the float lists and their queries come with float layout.
#include "tool/resource.h"

namespace html {

class floats_ctx : public tool::resource {};

} // namespace html
