/*
 * Keeps one answer per name under the list's lock, which stays held while load runs. A first
 * request fetches the resource bytes, from the application if there is one and from the built-in
 * resources otherwise, and decodes them.
 */
#include "gool/bitmap_list.h"
#include "gool/application.h"
#include "gool/bitmap.h"
#include "tool/resources.h"

namespace gool {

bitmap_list::~bitmap_list() = default;

tool::handle<bitmap> bitmap_list::get(tool::wchars name, int flag) {
    tool::critical_section cs(guard);
    bool created = false;
    tool::handle<bitmap>& kept = items.get_ref(tool::ustring(name), created);
    if (created) {
        tool::handle<bitmap> loaded = load(name, flag);
        // load may have added names: look the slot up again.
        *items.get(tool::ustring(name)) = loaded;
        return loaded;
    }
    // The flag is not part of the key: a later call with another flag still gets the first answer.
    return kept;
}

tool::handle<bitmap> bitmap_list::load(tool::wchars name, int flag) {
    application* a = app();
    tool::bytes data;
    if (a) {
        data = a->get_resource(name);
    } else {
        tool::ustring z(name); // NUL-terminated
        data = ::get_resource(z.c_str());
    }
    if (data.length == 0) return {};
    tool::handle<image> img = image::create(data, tool::string(name).chars());
    // The cast below relies on this check.
    if (!img || !img->is_bitmap()) return {};
    return static_cast<bitmap*>(img.get());
}

} // namespace gool
