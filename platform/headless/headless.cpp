#include "platform/headless/headless.h"

namespace desktop {

headless::headless() {
    screen s;
    s.monitor = s.workarea = recti(0, 0, 1920, 1080);
    monitors.push(s);
}

} // namespace desktop
