#include "html/dom/image_ref.h"
#include "gool/image.h"

namespace html {

image_rec::image_rec() = default;
image_rec::~image_rec() = default;

image_rec* image_rec::empty() {
    static const tool::handle<image_rec> shared(new image_rec());
    return shared.get();
}

void image_ref::set_null() {
    rec = image_rec::empty();
    owner.reset();
}

} // namespace html
