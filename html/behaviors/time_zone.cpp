#include "html/behaviors/time_zone.h"
#include "gool/name.h"
#include "html/dom/element.h"
#include "tool/date_time.h"

namespace html::behavior {

long long get_time_zone_shift(view&, element* el) {
    static const unsigned timezone = gool::name::symbol(tool::chars("timezone"));
    const tool::ustring zone = el ? el->atts.get(timezone) : tool::ustring();
    if (zone.is_empty()) return tool::date_time::local_offset();
    return tool::time_zone_shift(tool::string(zone).chars());
}

} // namespace html::behavior
