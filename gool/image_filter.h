#pragma once
// gool::image_filter: one link of an image transformation chain (the CSS
// image transformations: colour schemas, contrast, opacity, hue, flips...).
// Each link recolours or flips a bitmap in place; bitmaps apply a chain to a
// copy of themselves and cache the result per chain (gool::bitmap::transform).
// The kinds themselves, with their copying and printing, belong to the CSS
// values that create them; this is the part bitmaps rely on.
#include "tool/resource.h"

namespace tool {
template <typename T> class stream_o;
}

namespace gool {

class bitmap;

class image_filter : public tool::resource {
public:
    virtual int kind() const = 0;
    // A new filter of the same kind and parameters that shares `next`.
    virtual image_filter* clone() const = 0;
    // The number of colours of a colour schema; 0 for other kinds.
    virtual int schema_size() const { return 0; }
    // True when `other` is of the same kind with equal parameters.
    virtual bool equal(const image_filter* other) const = 0;
    // A hash of the parameters, equal for equal filters.
    virtual unsigned hash() const = 0;
    // Changes the bitmap in place; `next` is not applied here.
    virtual void apply(bitmap* b) const = 0;
    // Appends the filter as CSS text ("hue(45)"); `next` is not written.
    virtual void emit(tool::stream_o<char>& out) const = 0;

    // Two chains are equal when, link by link, the filters are of one kind with
    // one hash and the first accepts the second, and both chains end together.
    static bool chain_equal(const image_filter* a, const image_filter* b);

    tool::handle<image_filter> next; // the following link; null at the end
};

} // namespace gool
