// Stand-ins of the behavior families that have not landed: they register
// nothing yet.
#include "html/behaviors/families.h"

namespace html::behavior {

void init_frame() {}
void init_htmlarea() {}
void init_edits() {}
// The drop-down selects are still to come.
void init_dd_selects() {}
void init_masked_edit() {}
void init_gestures() {}
void init_scrollbar() {}
void init_table_ctl() {}
void init_virtual_list() {}
void init_lottie() {}
void init_richtext() {}
void init_plaintext() {}
void init_media() {}
void init_pager() {}

} // namespace html::behavior
