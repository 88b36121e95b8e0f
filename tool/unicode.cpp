#include "tool/unicode.h"

namespace tool {

// todo: full Unicode case tables; until then ASCII letters only.
unsigned uctolower(unsigned cp) { return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp; }
unsigned uctoupper(unsigned cp) { return cp >= 'a' && cp <= 'z' ? cp - 32 : cp; }
unsigned uctotitle(unsigned cp) { return uctoupper(cp); }

} // namespace tool
