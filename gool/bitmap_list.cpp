#include "gool/bitmap_list.h"
#include "gool/bitmap.h"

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
    return kept;
}

tool::handle<bitmap> bitmap_list::load(tool::wchars name, int flag) { return {}; }

} // namespace gool
