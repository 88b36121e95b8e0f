// The behaviors of the platform layer: native menus (sys_menu.h) and camera
// capture (camera.h).
#include "html/behaviors/families.h"
#include "osx/camera.h"
#include "osx/sys_menu.h"

namespace html::behavior {

void init_sys_menu() {
    ctl_factory::add(new sys_menu_bar_ctl_factory());
    ctl_factory::add(new sys_menu_ctl_factory());
}

void init_camera() { ctl_factory::add(new camera_ctl_factory()); }

} // namespace html::behavior
