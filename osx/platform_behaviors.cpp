// The behaviors of the platform layer. todo: system menus and camera capture
// register their factories when they land.
#include "html/behaviors/families.h"

namespace html::behavior {

void init_sys_menu() {}
void init_camera() {}

} // namespace html::behavior
