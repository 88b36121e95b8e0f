/*
 * Finds the elements bearing an id, in tree order, through a hash map of weak handles. Entries are
 * not trusted when read: an element may have died, changed its id or left the document since it
 * was entered, so lookups check each one again and discard what no longer counts. Entering a new
 * id occasionally sweeps the whole map, which keeps dead ids from piling up. Callers must pass the
 * document whose elements the table holds, because entries outside its tree are dropped.
 */
#include "html/dom/id_table.h"
#include <unordered_map>
#include "html/dom/document.h"
#include "html/dom/text_key.h"
#include "tool/weak.h"

namespace html {

namespace {

// The bearers of one id: nearly always one, held without a list.
struct bearers {
    tool::weak_handle<element> one;
    tool::array<tool::weak_handle<element>> more;
};

bool bears(const element* e, tool::wchars id) {
    int i = e->atts.find(ATTR_ID);
    return i >= 0 && e->atts.items[i].value.chars() == id;
}

element* live(const tool::weak_handle<element>& w, tool::wchars id, const document* d) {
    // Three things are needed: the element is alive, its id attribute still equals the key, and
    // its parents lead up to d.
    element* e = w.ptr();
    return e && bears(e, id) && in_document_tree(e, d) ? e : nullptr;
}

// Drops the entries that no longer count; answers the bearers left.
int prune(bearers& b, tool::wchars id, const document* d) {
    int n = 0;
    tool::array<tool::weak_handle<element>> kept;
    if (live(b.one, id, d)) ++n;
    else b.one.reset();
    // The first survivor moves into one if that was vacated. With one gone and b and c live in
    // more, one becomes b, more keeps c, and the answer is 2. So one is set whenever the answer is
    // not zero.
    for (const tool::weak_handle<element>& w : b.more) {
        if (!live(w, id, d)) continue;
        if (!b.one.ptr()) b.one = w;
        else kept.push(w);
        ++n;
    }
    b.more.take(kept);
    return n;
}

int depth_of(const node* n) {
    int k = 0;
    for (const node* p = n->parent.ptr(); p; p = p->parent.ptr()) ++k;
    return k;
}

} // namespace

struct id_table::entries : std::unordered_map<tool::ustring, bearers, text_key_hash, text_key_equal> {};

bool in_document_tree(const element* e, const document* d) {
    // A negative index anywhere on the way up disqualifies the element even if its parent is set,
    // and so does reaching a document other than d.
    for (const node* n = e; n != d; n = n->parent.ptr())
        if (!n->parent.ptr() || n->index < 0 || n->is_document()) return false;
    return true;
}

bool precedes_in_tree(const element* a, const element* b) {
    const node* x = a;
    const node* y = b;
    int dx = depth_of(x), dy = depth_of(y);
    // Brings both nodes to equal depth, then climbs in step until they are siblings, whose indexes
    // decide. Both must belong to one tree.
    for (; dx > dy; --dx) x = x->parent.ptr();
    for (; dy > dx; --dy) y = y->parent.ptr();
    // One holds the other: the holder comes first.
    if (x == y) return x == a && a != b;
    while (x->parent.ptr() != y->parent.ptr()) {
        x = x->parent.ptr();
        y = y->parent.ptr();
    }
    return x->node_index() < y->node_index();
}

id_table::id_table() : map(new entries()) {}
id_table::~id_table() { delete map; }

void id_table::enter(tool::wchars id, element* e, const document* d) {
    if (!id.length) return;
    auto it = map->find(id);
    if (it == map->end()) {
        // Sweeping comes before the insertion, so the new entry is not examined.
        if (map->size() >= sweep_at) sweep(d);
        map->emplace(tool::ustring(id), bearers{e, {}});
        return;
    }
    bearers& b = it->second;
    // Entering the same element twice under one id leaves a single entry.
    if (b.one.ptr() == e) return;
    for (const tool::weak_handle<element>& w : b.more)
        if (w.ptr() == e) return;
    // A bearer that left is replaced rather than kept beside the new one.
    if (!live(b.one, id, d)) {
        b.one = e;
        if (!b.more.is_empty()) prune(b, id, d);
        return;
    }
    if (!b.more.is_empty()) prune(b, id, d);
    b.more.push(tool::weak_handle<element>(e));
}

element* id_table::first(tool::wchars id, const document* d) {
    if (!id.length) return nullptr;
    auto it = map->find(id);
    if (it == map->end()) return nullptr;
    bearers& b = it->second;
    // The usual case of a single bearer needs neither pruning nor comparing.
    if (b.more.is_empty()) {
        if (element* e = live(b.one, id, d)) return e;
        map->erase(it);
        return nullptr;
    }
    if (!prune(b, id, d)) {
        map->erase(it);
        return nullptr;
    }
    // The list is kept in order of entry, not tree order, so the earliest element has to be
    // searched for.
    element* best = b.one.ptr();
    for (const tool::weak_handle<element>& w : b.more)
        if (precedes_in_tree(w.ptr(), best)) best = w.ptr();
    return best;
}

void id_table::all(tool::wchars id, const document* d, tool::array<element*>& out) {
    out.clear();
    if (!id.length) return;
    auto it = map->find(id);
    if (it == map->end()) return;
    bearers& b = it->second;
    if (!prune(b, id, d)) {
        map->erase(it);
        return;
    }
    out.push(b.one.ptr());
    for (const tool::weak_handle<element>& w : b.more) {
        // Insertion into the short sorted list.
        element* e = w.ptr();
        // Moves back past the elements that e precedes, which keeps out in tree order throughout.
        int i = out.size();
        while (i > 0 && precedes_in_tree(e, out[i - 1])) --i;
        out.insert(i, e);
    }
}

void id_table::clear() { map->clear(); }

int id_table::size() const { return int(map->size()); }

void id_table::sweep(const document* d) {
    for (auto it = map->begin(); it != map->end();) {
        if (prune(it->second, it->first.chars(), d)) ++it;
        else it = map->erase(it);
    }
    // The next sweep waits until the map has doubled, with 64 as the least: 20 ids left give 64,
    // 100 give 200. This spreads the cost of sweeping over many insertions.
    sweep_at = map->size() * 2 > 64 ? map->size() * 2 : 64;
}

} // namespace html
