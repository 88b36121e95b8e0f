#include "gool/font.h"
#include <cstring>
#include "tool/hash.h"

namespace gool {

unsigned font::hash() const {
    float s = size == 0 ? 0.0f : size; // -0 and +0 are one size
    uint32_t size_bits;
    std::memcpy(&size_bits, &s, sizeof size_bits);
    unsigned h = tool::elf_hash(family.c_str(), family.length());
    for (unsigned v : {unsigned(size_bits), unsigned(rendering), unsigned(weight), unsigned(italic)})
        h = h * 31 + tool::hash(v);
    return h;
}

} // namespace gool
