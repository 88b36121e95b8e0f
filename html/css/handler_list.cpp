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

} // namespace html
