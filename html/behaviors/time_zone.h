#pragma once
// The time zone an element asks for with its "timezone" attribute.
namespace html {
class view;
class element;
} // namespace html

namespace html::behavior {

// The shift in date-time ticks (added to UTC gives the zone's wall time) of
// the element's "timezone" attribute ("local", "utc", "UTC" or a signed
// "hh:mm" offset); the machine's local offset now when the attribute is
// missing or empty.
long long get_time_zone_shift(view& v, element* el);

} // namespace html::behavior
