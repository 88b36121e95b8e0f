/*
 * Keeps the one application object that app() answers, and the shared things hanging from it: the
 * list of live bitmaps, the system font and the tinted wave. The constructor makes the list head
 * before it publishes the object, because bitmaps link themselves through app(). final_release()
 * empties the caches and then shuts the handle table down; the destructor detaches the remaining
 * bitmaps and withdraws the pointer.
 */
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "sh/handle_table.h"
#include "tool/resources.h"

namespace gool {

tool::mutex application::guard;
int application::requested_gfx_layer = 9;

namespace {
std::atomic<application*> instance{nullptr};
}

application* app() { return instance.load(std::memory_order_acquire); }

// The application owns the process-wide host handle table: made here, shut
// down in final_release.
application::application() {
    sh::initialize();
    bitmaps = new bitmap(sizei(0, 0), false, bitmap::storage::deferred);
    // Succeeds only while no application is published, so a second object never replaces the
    // first; likewise the destructor withdraws only its own pointer.
    application* none = nullptr;
    instance.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

application::~application() {
    // Bitmaps may outlive the application: take them out of the list so that
    // none of them points at the freed head.
    if (bitmaps) {
        while (bitmaps->is_linked()) bitmaps->next_item()->unlink();
    }
    application* self = this;
    instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

tool::bytes application::get_resource(tool::wchars name) {
    tool::ustring z(name); // NUL-terminated
    return ::get_resource(z.c_str());
}

void application::final_release() {
    tinted_wave = nullptr;
    tinted_wave_source = nullptr;
    clear_font_cache();
    clear_bitmap_cache();
    sh::shutdown();
}

bool application::start(tool::slice<tool::ustring> arguments) {
    args = arguments;
    return true;
}

tool::handle<graphics> application::create_command_list_graphics(html::iwindow*, image*, argb) { return {}; }

tool::handle<graphics> application::create_image_buffer_graphics(html::iwindow* window, image* img, argb initial) {
    // The type check is what makes the static_cast valid; any other image becomes a null target.
    bitmap* target = img && img->is_of_type(bitmap::marker()) ? static_cast<bitmap*>(img) : nullptr;
    return create_bitmap_graphics(window, target, initial);
}

tool::handle<image> application::create_image_buffer(sizei size) {
    return tool::handle<image>(new bitmap(size, true));
}

void application::clear_bitmap_cache() {
    if (!bitmaps) return;
    // The next item is read after drop_cache(), since dropping cached copies can destroy bitmaps
    // that are in this list themselves.
    for (bitmap* b = bitmaps->next_item(); b != bitmaps.get(); b = b->next_item()) b->drop_cache();
}

tool::handle<font> application::get_system_font() {
    if (!system_font) {
        tool::ustring family;
        int size = 0;
        unsigned weight = 400;
        bool italic = false;
        // This is the virtual overload that fills its arguments; weight 400 and upright stand
        // where it sets nothing.
        get_system_font(family, size, weight, italic);
        system_font = create_font(family, float(size), weight, italic, FONT_RENDERING_SNAP_PIXEL);
    }
    return system_font;
}

} // namespace gool
