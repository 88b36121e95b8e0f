/*
 * Answers an element's zone shift; the attribute's name becomes a symbol once, on the first call,
 * and a null element counts like one without the attribute.
 */
#include "html/behaviors/time_zone.h"
#include "gool/name.h"
#include "html/dom/element.h"
#include "tool/date_time.h"

namespace html::behavior {

long long get_time_zone_shift(view&, element* el) {
    static const unsigned timezone = gool::name::symbol(tool::chars("timezone"));
    tool::ustring text;
    if (!el || !el->atts.get(timezone, text) || text.is_empty()) return tool::date_time::local_offset();
    return tool::time_zone_shift(tool::string(text).chars());
}

} // namespace html::behavior
