#include "html/css/style_vars.h"
#include "tool/hash.h"

namespace html {

int style_vars::index_of(unsigned name) const {
    if (names_seen != items.size()) {
        for (uint64_t& w : name_bits) w = 0;
        for (const item& it : items) name_bits[name_word(it.name)] |= name_bit(it.name);
        names_seen = items.size();
    }
    if (!(name_bits[name_word(name)] & name_bit(name))) return -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].name == name) return i;
    return -1;
}

bool style_vars::get(unsigned name, tool::value& out) const {
    int i = index_of(name);
    if (i < 0) return false;
    out = items[i].val;
    return true;
}

bool style_vars::set(unsigned name, const tool::value& v) {
    int i = index_of(name);
    if (i >= 0) {
        if (items[i].val.equal(v)) return false;
        items[i].val = v;
    } else {
        items.push(item{name, v});
        note_name(name);
    }
    hash_cache = 0;
    heir_hash_cache = 0;
    return true;
}

void style_vars::merge(const style_vars& from) {
    if (&from == this || from.items.is_empty()) return;
    if (items.is_empty()) {
        // The names of a set are distinct: a whole set inherited needs no
        // search, and its hash is the one the source keeps for its heirs.
        items.reserve(size_t(from.items.size()));
        for (int i = from.items.size() - 1; i >= 0; --i)
            items.push(from.items[i]);
        names_seen = 0;
        heir_hash_cache = 0;
        hash_cache = from.heir_hash();
        return;
    }
    items.reserve(size_t(items.size() + from.items.size())); // one block, not one per growth step
    for (int i = from.items.size() - 1; i >= 0; --i) {
        const item& it = from.items[i];
        int at = index_of(it.name);
        if (at >= 0) items[at].val = it.val;
        else {
            items.push(it);
            note_name(it.name);
        }
    }
    hash_cache = 0;
    heir_hash_cache = 0;
}

bool style_vars::differs(const style_vars& a, const style_vars& b) {
    if (a.hash_cache && b.hash_cache && a.hash_cache != b.hash_cache) return true;
    if (a.items.size() != b.items.size()) return true;
    for (int i = 0; i < a.items.size(); ++i)
        if (a.items[i].name != b.items[i].name || !a.items[i].val.equal(b.items[i].val)) return true;
    return false;
}

bool style_vars::operator==(const style_vars& o) const {
    if (hash_cache && o.hash_cache && hash_cache != o.hash_cache) return false;
    if (items.size() != o.items.size()) return false;
    for (int i = items.size() - 1; i >= 0; --i)
        if (items[i].name != o.items[i].name || !items[i].val.equal(o.items[i].val)) return false;
    return true;
}

namespace {

unsigned hash_items(const style_vars::item* first, int count, int step) {
    unsigned h = unsigned(count);
    for (int i = 0; i < count; ++i, first += step) {
        h = tool::hash_combine(h, first->name);
        h = tool::hash_combine(h, first->val.hash());
    }
    return h;
}

} // namespace

unsigned style_vars::hash() const {
    if (hash_cache) return hash_cache;
    if (items.is_empty()) return 0;
    hash_cache = hash_items(items.head(), items.size(), 1);
    return hash_cache;
}

unsigned style_vars::heir_hash() const {
    if (!heir_hash_cache && !items.is_empty())
        heir_hash_cache = hash_items(items.head() + items.size() - 1, items.size(), -1);
    return heir_hash_cache;
}

} // namespace html
