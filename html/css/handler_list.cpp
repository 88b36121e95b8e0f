#include "html/css/handler_list.h"
#include "tool/hash.h"

namespace html {

bool handler_list_v::items::operator==(const items& o) const {
    if (size() != o.size()) return false;
    for (int i = 0; i < size(); ++i) {
        const item* a = (*this)[i].get();
        const item* b = o[i].get();
        if (a == b) continue;
        if (!a || !b || a->name != b->name || a->url != b->url || !tool::equal(a->params, b->params)) return false;
    }
    return true;
}

unsigned handler_list_v::items::hash() const {
    unsigned h = tool::hash(unsigned(size())) + 0x9E37A120u;
    for (const tool::handle<item>& it : *this) {
        if (!it) continue;
        h = tool::hash_combine(h, tool::hash(it->name));
        h = tool::hash_combine(h, tool::hash(it->url));
        h = tool::hash_combine(h, tool::hash(it->params));
    }
    return h;
}

handler_list_v::item* handler_list_v::find(const item& it, int& index) const {
    index = -1;
    if (!list) return nullptr;
    for (int i = 0; i < list->size(); ++i) {
        item* h = (*list)[i].get();
        if (h && h->name == it.name) {
            index = i;
            return h;
        }
    }
    return nullptr;
}

void handler_list_v::push(item* it) {
    if (!it) return;
    tool::handle<item> keep(it);
    int index;
    item* found = find(*it, index);
    if (found && tool::equal(found->params, it->params)) return;
    // Items shared with another list are copied even when this list made
    // them: a style copied after this list was filled shares them, and an
    // in-place change would reach that copy too.
    if (!owned || list->get_ref_count() > 1) {
        list = list ? new items(*list) : new items();
        owned = true;
    }
    if (found)
        (*list)[index] = new item(*it);
    else
        list->push(keep);
}

} // namespace html
