#pragma once
// Case mapping of code points, independent of the platform locale.
namespace tool {

unsigned uctolower(unsigned cp);
unsigned uctoupper(unsigned cp);
unsigned uctotitle(unsigned cp);

} // namespace tool
