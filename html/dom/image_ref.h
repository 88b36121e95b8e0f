#pragma once
// html::image_rec: the document's record of one referenced image (its loading
// state, the image once decoded, its URL); html::image_ref: what a style or
// an element holds of it. The document's registry hands references out; a
// reference to nothing points at one shared empty record.
#include <cstdint>
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {
class image;
}

namespace html {

class image_rec : public tool::resource {
public:
    image_rec();
    ~image_rec() override;

    // The shared empty record, made on first use and released at exit.
    static image_rec* empty();

    int32_t state = 255;             // 255: new, nothing requested yet
    tool::handle<gool::image> image; // null until the image arrives
    tool::string url;
};

class image_ref {
public:
    image_ref() { set_null(); }

    // Points at the shared empty record and drops the owner.
    void set_null();
    bool is_null() const { return !rec || rec.get() == image_rec::empty(); }

    tool::handle<image_rec> rec;
    tool::handle<tool::resource> owner; // the registry entry that keeps the record
};

} // namespace html
