#include "platform/desktop/backend.h"
#include "platform/desktop/menu.h"
#include "platform/cairo/image.h"
#include "platform/desktop/window.h"
#include "platform/headless/headless.h"
#include <atomic>
#include <cstdlib>
#include "tool/mutex.h"

namespace desktop {

namespace {

tool::mutex chosen_guard;
tool::handle<backend> chosen;

std::atomic<bool> keys[512];

} // namespace

backend* current() {
    tool::critical_section cs(chosen_guard);
    return chosen.get();
}

tool::handle<raster::image> window::make_buffer(void*, int w, int h) { return raster::image::make_buffer(w, h); }

tool::handle<raster::image> window::replace_buffer(raster::image*) { return {}; }

tool::handle<menu> backend::create_menu(bool bar, const menu_owner& owner) { return new menu(bar, owner); }

void use(backend* b) {
    tool::critical_section cs(chosen_guard);
    chosen = b;
}

backend* choose() {
    tool::critical_section cs(chosen_guard);
    // Without an X display GTK is not even initialised.
    const char* display = getenv("DISPLAY");
    if (!chosen && display && *display) chosen = open_gtk();
    if (!chosen) {
        // The desktop of a real run: its windows draw what is marked, as a
        // window system would ask them to.
        tool::handle<headless> h = new headless();
        h->draws_frames = true;
        chosen = h.get();
    }
    return chosen.get();
}

void set_key_down(unsigned keycode, bool down) {
    if (keycode < 512) keys[keycode].store(down, std::memory_order_relaxed);
}

bool is_key_down(unsigned keycode) { return keycode < 512 && keys[keycode].load(std::memory_order_relaxed); }

} // namespace desktop
