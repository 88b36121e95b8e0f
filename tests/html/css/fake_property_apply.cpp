// A stand-in for the property dispatch while it is built elsewhere: it
// writes "color" and "width" into the same style fields as the real
// handlers and refuses every other property. Delete it when the real
// html::set_attribute_value lands.
#include "html/css/properties.h"
#include "html/css/property_apply.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"

namespace html {

bool set_attribute_value(const element_context& ctx, style& st, unsigned id,
                         tool::slice<tool::value> values, style_bag* declaring_bag) {
    if (values.length != 1) return false;
    if (id == cssa::lookup("color")) {
        gool::color_v c;
        read_color(c, values[0]);
        if (c.is_undefined()) return false;
        st.color = c;
        return true;
    }
    if (id == cssa::lookup("width")) return st.width.set(values[0]);
    return false;
}

} // namespace html
