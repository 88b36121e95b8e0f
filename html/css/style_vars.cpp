#include "html/css/style_vars.h"
#include <atomic>
#include "tool/hash.h"

namespace html {

// Items with what is derived from them: the hash, a filter of the names and
// the heir (the block an empty set becomes by merging this one, its items in
// reverse). An heir keeps a plain pointer back to its origin, so the heir of
// an heir is the origin again and inheriting down a tree alternates between
// two blocks.
struct style_vars::block {
    std::atomic<int> refs{1};
    tool::array<item> items;
    unsigned hash = 0;
    block* heir = nullptr;   // counted
    block* origin = nullptr; // not counted; cleared when the origin goes
    // A filter of the names held: a clear bit answers "absent" without a
    // search, which keeps inheriting and setting many variables linear. It
    // covers the first `names_seen` items and is rebuilt when the count
    // differs.
    uint64_t name_bits[4] = {};
    int names_seen = 0;

    ~block() { drop_heir(); }

    static void release(block* p) {
        if (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p;
    }
    void drop_heir() {
        if (!heir) return;
        if (heir->origin == this) heir->origin = nullptr;
        release(heir);
        heir = nullptr;
    }
    static uint64_t name_bit(unsigned name) { return uint64_t(1) << (name & 63); }
    static int name_word(unsigned name) { return int((name >> 6) & 3); }
    void note_name(unsigned name) {
        name_bits[name_word(name)] |= name_bit(name);
        names_seen = items.size();
    }
    int index_of(unsigned name) {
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
    unsigned get_hash() {
        if (!hash) {
            unsigned h = unsigned(items.size());
            for (const item& it : items) {
                h = tool::hash_combine(h, it.name);
                h = tool::hash_combine(h, it.val.hash());
            }
            hash = h;
        }
        return hash;
    }
    // Not counted for the caller.
    block* get_heir() {
        if (heir) return heir;
        if (origin) return origin;
        block* r = new block;
        r->items.reserve_exact(size_t(items.size()));
        for (int i = items.size() - 1; i >= 0; --i) r->items.push(items[i]);
        r->origin = this;
        heir = r;
        return r;
    }
};

style_vars::style_vars(const style_vars& o) : hash_cache(o.hash_cache), b(o.b), spare(o.spare) {
    if (b) b->refs.fetch_add(1, std::memory_order_relaxed);
}

style_vars& style_vars::operator=(const style_vars& o) {
    if (o.b) o.b->refs.fetch_add(1, std::memory_order_relaxed);
    block::release(b);
    b = o.b;
    hash_cache = o.hash_cache;
    spare = o.spare;
    return *this;
}

style_vars& style_vars::operator=(style_vars&& o) noexcept {
    if (this != &o) {
        block::release(b);
        b = o.b;
        o.b = nullptr;
        hash_cache = o.hash_cache;
        spare = o.spare;
    }
    return *this;
}

void style_vars::clear() {
    block::release(b);
    b = nullptr;
    hash_cache = 0;
    spare = 0;
}

int style_vars::size() const { return b ? b->items.size() : 0; }

tool::slice<style_vars::item> style_vars::items() const { return b ? b->items.items() : tool::slice<item>(); }

void style_vars::own(int extra) {
    hash_cache = 0;
    int n = size();
    size_t room = size_t(spare > n + extra ? spare : n + extra);
    spare = 0;
    if (b && b->refs.load(std::memory_order_acquire) == 1 && !b->origin) {
        b->drop_heir();
        b->hash = 0;
        b->items.reserve(room);
        return;
    }
    block* nb = new block;
    nb->items.reserve_exact(room);
    if (b) {
        nb->items.push(b->items.items());
        for (int i = 0; i < 4; ++i) nb->name_bits[i] = b->name_bits[i];
        nb->names_seen = b->names_seen;
    }
    block::release(b);
    b = nb;
}

bool style_vars::get(unsigned name, tool::value& out) const {
    int i = b ? b->index_of(name) : -1;
    if (i < 0) return false;
    out = b->items[i].val;
    return true;
}

bool style_vars::set(unsigned name, const tool::value& v) {
    int i = b ? b->index_of(name) : -1;
    if (i >= 0 && b->items[i].val.equal(v)) return false;
    own(i >= 0 ? 0 : 1);
    if (i >= 0) b->items[i].val = v;
    else {
        b->items.push(item{name, v});
        b->note_name(name);
    }
    return true;
}

void style_vars::merge(const style_vars& from) {
    if (&from == this || !from.b) return;
    if (!b) {
        // The whole set inherited: its heir block is shared, not copied.
        b = from.b->get_heir();
        b->refs.fetch_add(1, std::memory_order_relaxed);
        hash_cache = b->get_hash();
        return;
    }
    const block* src = from.b;
    own(src->items.size());
    for (int i = src->items.size() - 1; i >= 0; --i) {
        const item& it = src->items[i];
        int at = b->index_of(it.name);
        if (at >= 0) b->items[at].val = it.val;
        else {
            b->items.push(it);
            b->note_name(it.name);
        }
    }
}

bool style_vars::differs(const style_vars& a, const style_vars& b) {
    if (a.b == b.b) return false;
    if (a.hash_cache && b.hash_cache && a.hash_cache != b.hash_cache) return true;
    tool::slice<item> x = a.items(), y = b.items();
    if (x.size() != y.size()) return true;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].name != y[i].name || !x[i].val.equal(y[i].val)) return true;
    return false;
}

bool style_vars::operator==(const style_vars& o) const {
    if (b == o.b) return true;
    if (hash_cache && o.hash_cache && hash_cache != o.hash_cache) return false;
    tool::slice<item> x = items(), y = o.items();
    if (x.size() != y.size()) return false;
    for (size_t i = x.size(); i-- > 0;)
        if (x[i].name != y[i].name || !x[i].val.equal(y[i].val)) return false;
    return true;
}

unsigned style_vars::hash() const {
    if (hash_cache) return hash_cache;
    if (!b) return 0;
    hash_cache = b->get_hash();
    return hash_cache;
}

} // namespace html
