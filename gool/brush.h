#pragma once
// gool::brush: a counted paint that installs itself on a surface as its fill
// or its stroke.
// todo: only the part the surface base calls exists yet; solid, gradient and
// tile brushes, their hashes and transforms come with brushes.
#include "tool/resource.h"

namespace gool {

class graphics;

class brush : public tool::resource_x<brush> {
public:
    virtual void fill(graphics* g) const = 0;
    virtual void stroke(graphics* g) const = 0;
};

class linear_brush;
class radial_brush;

} // namespace gool
