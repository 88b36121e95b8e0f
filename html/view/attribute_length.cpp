/*
 * Turns an attribute's text into a length or the caller's default.
 */
#include "html/view/attribute_length.h"
#include "html/dom/attribute_bag.h"

namespace html {

size_v get_attribute_length(const attribute_bag& atts, unsigned id, const size_v& def,
                            SIZE_FROM_STRING mode) {
    tool::ustring text;
    if (!atts.get(id, text)) return def;
    size_v r;
    from_string(r, text.chars(), mode);
    // Unparsable text shows here as an undefined length.
    return r.is_defined() ? r : def;
}

} // namespace html
