#pragma once
// The character filter of the text controls ("filter"): characters and
// ranges a~z, "\" quoting the next character, a leading "^" inverting the
// set. Compiled once into a table and compiled again when the text changes.
#include <bitset>
#include <memory>
#include "tool/string.h"

namespace html::behavior {

class char_filter {
public:
    // True for every character when the filter text is empty.
    bool accepts(const tool::ustring& filter, uint32_t c);

private:
    tool::ustring text;
    std::shared_ptr<std::bitset<65536>> table;
};

} // namespace html::behavior
