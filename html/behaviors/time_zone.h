#pragma once
// The time-zone shift a date or time control shows its values in.
namespace html {
class view;
class element;
} // namespace html

namespace html::behavior {

// The element's "timezone" attribute read by tool::time_zone_shift ("local",
// "utc"/"UTC" or "+hh:mm"); absent or empty, the machine's local offset now.
// In ticks (100 ns). The view is not consulted.
long long get_time_zone_shift(view& v, element* el);

} // namespace html::behavior
