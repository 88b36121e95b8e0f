// Stand-ins of the behavior families that have not landed: they register
// nothing yet.
#include "html/behaviors/families.h"

namespace html::behavior {

void init_frame() {}
void init_htmlarea() {}
void init_edits() {}
void init_image() {}
void init_masked_edit() {}
// The progress bar is still to come.
void init_progress_ctl() {}
void init_virtual_list() {}
void init_effects() {}
void init_lottie() {}
void init_richtext() {}
void init_plaintext() {}
void init_output() {}
void init_media() {}
void init_pager() {}

void shutdown_ctl_image() {}

} // namespace html::behavior
