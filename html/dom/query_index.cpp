#include "html/dom/query_index.h"
#include <atomic>
#include <unordered_map>
#include "html/dom/document.h"
#include "html/dom/iterators.h"
#include "html/dom/text_key.h"

namespace html {

namespace {

// Relaxed: a count that only ever grows, read to compare with itself.
std::atomic<uint64_t> dom_changes{0};

using indexed_list = tool::array<query_index::entry>;

// A class word's number and elements.
struct class_list {
    int number = 0;
    indexed_list elements;
};

} // namespace

uint64_t dom_generation() { return dom_changes.load(std::memory_order_relaxed); }
void note_dom_change() { dom_changes.fetch_add(1, std::memory_order_relaxed); }

struct query_index::tables {
    std::unordered_map<tool::ustring, class_list, text_key_hash, text_key_equal> classes;
    std::unordered_map<unsigned, indexed_list> tags;
    // Each pictured element's place and the place after its last
    // descendant, made when a query below an element first needs them.
    std::unordered_map<const element*, std::pair<uint32_t, uint32_t>> spans;
    uint32_t pictured = 0;
    bool spans_made = false;
    document* doc = nullptr; // the index's owner
};

query_index::query_index() : t(new tables()) {}
query_index::~query_index() { delete t; }

bool query_index::ready(document* d, when_stale stale) {
    const uint64_t now = dom_generation();
    if (built_at == now) return true;
    if (stale == when_stale::walk) return false;
    if (asked_at != now) {
        asked_at = now;
        return false;
    }
    build(d);
    return true;
}

void query_index::build(document* d) {
    // Lists keep their room, so a picture taken again after a change of the
    // same tree allocates little; words no element has now are dropped.
    for (auto& [word, list] : t->classes) list.elements.size(0);
    for (auto& [tag, list] : t->tags) list.size(0);
    for (auto it = t->classes.begin(); it != t->classes.end();)
        it = it->second.elements.capacity() ? std::next(it) : t->classes.erase(it);
    int next_number = 0;
    for (auto& [word, list] : t->classes) list.number = next_number++;
    t->spans.clear();
    t->spans_made = false;
    uint32_t pos = 0;
    tool::array<class_list*> lists; // the element's, one per distinct word
    // The search walk's order and extent: nested documents and their trees
    // are not the document's own.
    for (element* e = d->first_element(); e;) {
        if (e->is_document()) {
            e = step_element(e, d, true, false);
            continue;
        }
        entry en{e, pos++, {}, 0};
        lists.size(0);
        for (tool::wchars w : e->atts.class_words) {
            if (!w.length) continue;
            auto it = t->classes.find(w);
            if (it == t->classes.end()) it = t->classes.emplace(tool::ustring(w), class_list{next_number++, {}}).first;
            class_list* l = &it->second;
            // "a b a" lists the element once.
            if (lists.index_of(l) >= 0) continue;
            lists.push(l);
            if (en.count < entry::FEW) en.classes[en.count++] = uint16_t(l->number);
            else en.count = entry::MORE;
        }
        // Numbers past 16 bits are not held: the element is checked itself.
        for (class_list* l : lists)
            if (l->number >= entry::MORE) en.count = entry::MORE;
        for (class_list* l : lists) l->elements.push(en);
        t->tags[e->tag_id()].push(en);
        e = next_element_in_tree(e, d);
    }
    for (auto& [word, list] : t->classes)
        if (list.elements.is_empty()) list.elements.clear();
    for (auto it = t->tags.begin(); it != t->tags.end();)
        it = it->second.is_empty() ? t->tags.erase(it) : std::next(it);
    t->pictured = pos;
    t->doc = d;
    built_at = dom_generation();
}

bool query_index::places_below(element* e, uint32_t& from, uint32_t& to) {
    if (!t->spans_made) {
        // The walk of build again: an element's span closes at the place of
        // the first element met that is not its descendant.
        t->spans.reserve(t->pictured);
        tool::array<element*> open;
        uint32_t pos = 0;
        document* d = t->doc;
        auto close = [&] {
            t->spans[open.last()].second = pos;
            open.size(open.size() - 1);
        };
        for (element* x = d ? d->first_element() : nullptr; x;) {
            if (x->is_document()) {
                x = step_element(x, d, true, false);
                continue;
            }
            while (!open.is_empty() && open.last() != x->parent_element()) close();
            t->spans[x] = {pos++, 0};
            open.push(x);
            x = next_element_in_tree(x, d);
        }
        while (!open.is_empty()) close();
        t->spans_made = true;
    }
    auto it = t->spans.find(e);
    if (it == t->spans.end()) return false;
    from = it->second.first + 1;
    to = it->second.second;
    return true;
}

tool::slice<query_index::entry> query_index::with_class(tool::wchars word) const {
    auto it = t->classes.find(word);
    return it == t->classes.end() ? tool::slice<entry>() : it->second.elements.items();
}

tool::slice<query_index::entry> query_index::with_tag(unsigned tag) const {
    auto it = t->tags.find(tag);
    return it == t->tags.end() ? tool::slice<entry>() : it->second.items();
}

int query_index::class_number(tool::wchars word) const {
    auto it = t->classes.find(word);
    return it == t->classes.end() || it->second.elements.is_empty() ? -1 : it->second.number;
}

} // namespace html
