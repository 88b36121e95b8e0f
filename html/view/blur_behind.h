#pragma once
// The text form of a window's blur-behind code; parse_blur_behind
// (iwindow.h) reads it, both over the same keyword table (iwindow.cpp).
#include <cstdint>
#include "tool/string.h"

namespace html {

// "inherit" for 0x80000001, "" for no value (0x80000000), "none" for 0,
// else the keywords whose bits the code has, in table order, one space apart.
tool::string format_blur_behind(uint32_t code);

} // namespace html
