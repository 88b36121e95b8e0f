#pragma once
// html::gradient: a gradient given as a colour value ("background-gradient",
// the fill and stroke gradients). Styles hold it by value handle.
// todo: the kinds, their stops and drawing come with the gradient issue; the
// base compares by identity until then.
#include <cstdint>
#include "tool/resource.h"

namespace html {

class gradient : public tool::resource {
public:
    // Same kind, geometry and stops.
    virtual bool is_identical(const gradient& o) const { return this == &o; }
    virtual unsigned hash() const { return unsigned(reinterpret_cast<uintptr_t>(this) >> 4); }
};

} // namespace html
