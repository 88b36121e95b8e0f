#pragma once
// gool::cursor: a mouse cursor shape that styles hold by a counted handle and
// compare by identity.
// todo: stock shapes and image cursors come with the platform and cursor
// value issues.
#include "tool/resource.h"

namespace gool {

class cursor : public tool::resource {};

} // namespace gool
