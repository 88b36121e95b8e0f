#pragma once
// html::image_rec: the document's record of one referenced image (its loading
// state, the image once decoded, its URL); html::image_ref: what a style or
// an element holds of it. The document's registry hands references out; a
// reference to nothing points at one shared empty record.
#include <cstdint>
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {
class image;
}

namespace html {

class view;
class document;

class image_rec : public tool::resource {
public:
    image_rec();
    ~image_rec() override;

    // The shared empty record, made on first use and released at exit.
    static image_rec* empty();

    // 255 (also 0 and -1): not requested yet; 1: requested, or the image is here.
    int32_t status = 255;
    tool::handle<gool::image> image; // null until the image arrives
    tool::string url;
};

// A document's registry: URL -> record, in registration order.
using image_registry = tool::dictionary<tool::string, tool::handle<image_rec>, 11>;

class image_ref {
public:
    image_ref() { set_null(); }

    // A new record under the URL (replacing one registered there) holding the
    // image; a URL with "#" also gets the record of the part before the "#"
    // (registered empty when absent) as its base.
    static image_ref create(image_registry& registry, const tool::string& url, gool::image* img);

    // Points at the shared empty record and drops the base.
    void set_null();
    bool is_null() const { return !rec || rec.get() == image_rec::empty(); }
    bool operator==(const image_ref& o) const { return rec == o.rec && base == o.base; }
    // The image of the record, or null.
    gool::image* get_image() const;

    // Starts loading the image through the view unless it is here or on its
    // way; true while it is still expected from a pending request.
    bool fetch(view& v, document* d);

    tool::handle<image_rec> rec;
    tool::handle<image_rec> base; // the record of the URL before "#", for a URL with one
};

} // namespace html
