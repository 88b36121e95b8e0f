// Stand-ins of the behavior families that have not landed: they register
// nothing yet.
#include "html/behaviors/families.h"

namespace html::behavior {

void init_plaintext() {}
void init_pager() {}

} // namespace html::behavior
