#pragma once
// html::style_prop_list: one block of declarations, held by counted handles.
// todo: the declarations and their operations; so far only the counted
// object that the tag table keeps per tag.
#include "tool/resource.h"

namespace html {

class style_prop_list : public tool::resource {};

} // namespace html
