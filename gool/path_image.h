#pragma once
// gool::path_image: a picture drawn from path text in the extended SVG path
// syntax; documents register them and border shapes use them.
// todo: parsing and drawing come with the graphics issue that owns path
// images; styles only keep, compare and hash the shape by its source text.
#include "gool/image.h"

namespace gool {

class path_image : public image {
public:
    path_image() = default;
    explicit path_image(const tool::string& source) : source(source) {}

    // Same source text draws the same shape.
    virtual bool is_identical(const path_image& o) const { return source == o.source; }

    tool::string source; // the path text as written
};

} // namespace gool
