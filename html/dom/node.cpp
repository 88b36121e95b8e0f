/*
 * Keeps a node's links, place and identity, and answers tree questions by climbing the links. The
 * parent link goes with the child list, the owner link wins over it in navigation, and a third
 * link serves layout. Ids and host handles sit in one mutex-guarded table keyed by node address,
 * entered on first need and cleared by the destructor. A removed node ends up either without a
 * parent or parked under its document with index -1, a state that is_connected tells apart from
 * membership.
 */
#include "html/dom/node.h"
#include <mutex>
#include <unordered_map>
#include <utility>
#include "html/dom/document.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/view/view.h"

namespace html {

std::atomic<int64_t> node::last_uid{0};

namespace {
int64_t next_uid() {
    // The first caller moves the counter from 0 to 1000. A failed exchange reloads v, so a thread
    // that lost the race leaves the loop once it sees a positive value. fetch_add then returns
    // 1000, and ~1000 is -1001, the next id -1002: never 0, which stands for no id.
    int64_t v = node::last_uid.load();
    while (v <= 0 && !node::last_uid.compare_exchange_weak(v, 1000)) {
    }
    return ~node::last_uid.fetch_add(1);
}

// The ids and host handles of the nodes that were given either.
struct side_entry {
    // Stays 0 while the entry exists only for a host handle.
    int64_t uid = 0;
    void* host_handle = nullptr;
};
std::mutex& side_lock() {
    static std::mutex m;
    return m;
}
// Never destroyed: nodes may still die while the program's statics go.
std::unordered_map<const node*, side_entry>& side_table() {
    static auto* table = new std::unordered_map<const node*, side_entry>();
    return *table;
}

// The walk of text_container and flow_container: from the node's element up
// through owners and parents to the first element that passes the test.
template <typename TEST> element* container_walk(const node* n, bool ui, TEST test) {
    // With ui the climb may run out and give null. Without it the topmost parentless element is
    // the answer even if it fails the test, so null comes back only for a node that has no
    // element.
    element* e = ui ? n->ui_element_of() : n->element_of();
    while (e) {
        if (test(e)) return e;
        if (!ui && !e->parent.ptr()) return e;
        e = e->owner_or_parent();
    }
    return nullptr;
}
} // namespace

node::node() = default;

node::~node() {
    clear_expando();
    // The flag spares the lock and lookup for nodes never entered in the table. An entry left
    // behind would be found by a later node at the same address.
    if (has_side_entry) drop_side_entry();
}

int64_t node::uid() const {
    std::lock_guard<std::mutex> guard(side_lock());
    side_entry& e = side_table()[this];
    has_side_entry = true;
    if (!e.uid) e.uid = next_uid();
    return e.uid;
}

int64_t node::side_uid() const {
    std::lock_guard<std::mutex> guard(side_lock());
    auto it = side_table().find(this);
    return it == side_table().end() ? 0 : it->second.uid;
}

void* node::host_handle() const {
    if (!has_side_entry) return nullptr;
    std::lock_guard<std::mutex> guard(side_lock());
    auto it = side_table().find(this);
    return it == side_table().end() ? nullptr : it->second.host_handle;
}

void node::set_host_handle(void* h) {
    std::lock_guard<std::mutex> guard(side_lock());
    side_table()[this].host_handle = h;
    has_side_entry = true;
}

void node::drop_side_entry() {
    void* h = nullptr;
    {
        std::lock_guard<std::mutex> guard(side_lock());
        auto it = side_table().find(this);
        if (it == side_table().end()) return;
        h = it->second.host_handle;
        side_table().erase(it);
    }
    // Outside the lock: the handle table has its own.
    if (h) sh::release_object_handle(h);
}

void (*node::release_expando)(void*) = nullptr;

void node::clear_expando() {
    // The slot is emptied before the hook runs, so a nested call finds null and cannot release the
    // object twice.
    void* object = expando;
    expando = nullptr;
    if (object && release_expando) release_expando(object);
}

const void* node::type_id() const {
    static const char marker = 0;
    return &marker;
}

// The qualified call names this class's marker; an unqualified one would dispatch to an override
// and compare with the derived type's.
bool node::is_of_type(const void* marker) const { return marker == node::type_id(); }

tool::ustring node::get_node_text() const { return {}; }

tool::handle<node> node::clone() const { return tool::handle<node>(new node()); }

bool node::node_is_equal(const node* n) const { return nodes_equal(this, n); }

view* node::pview() const {
    document* d = doc();
    return d ? d->pview() : nullptr;
}

document* node::doc() const {
    element* p = parent.ptr();
    return p ? p->doc() : nullptr;
}

document* node::owner_doc() const {
    element* p = owner_or_parent();
    return p ? p->owner_doc() : nullptr;
}

int node::node_index() const {
    element* p = parent.ptr();
    if (index < 0 || !p || !(p->flags & element::CHILD_INDEXES_STALE)) return index;
    // When the indexes all lag by one amount, the first child's index is that amount: with fields
    // 3, 4, 5 the last child answers 5 - 3 = 2 and nothing is renumbered. Otherwise check_indexes
    // updates the fields first.
    if (p->indexes_shifted()) return index - p->children[0]->index;
    p->check_indexes();
    return index;
}

node* node::next_node() const {
    element* p = parent.ptr();
    if (!p || index < 0) return nullptr;
    p->check_indexes();
    return p->children[index + 1].get();
}

node* node::prev_node() const {
    element* p = parent.ptr();
    if (!p || index < 0) return nullptr;
    p->check_indexes();
    return index < 1 ? nullptr : p->children[index - 1].get();
}

tool::ustring node::get_lang() const {
    element* p = parent.ptr();
    return p ? p->get_lang() : tool::ustring();
}

tool::ustring node::get_theme() const {
    element* p = parent.ptr();
    return p ? p->get_theme() : tool::ustring();
}

bool node::is_connected() const {
    element* p = parent.ptr();
    // Index -1 under a document marks a node that remove parked there; under any other parent the
    // index does not matter.
    return p && (index != -1 || !p->is_document());
}

element* node::logical_parent() const {
    element* p = parent.ptr();
    // A document is connected without a parent.
    if (!p || !is_connected()) return nullptr;
    // The list popup of a select stands for the select: the popup's parent,
    // or the one above when that is the dropdown select itself.
    enum { SINGLE_LIST = 8, MULTIPLE_LIST = 9, DROPDOWN_SELECT = 10 };
    if (p->tag_id() != tag::POPUP) return p;
    const int t = p->ctl_type();
    if (t != SINGLE_LIST && t != MULTIPLE_LIST) return p;
    element* q = p->parent.ptr();
    return q && q->ctl_type() == DROPDOWN_SELECT ? q->parent.ptr() : q;
}

element* node::ui_element_of() const { return owner_or_parent(); }

element* node::owner_or_parent() const {
    element* o = owner.ptr();
    return o ? o : parent.ptr();
}

element* node::text_container(bool ui) const {
    return container_walk(this, ui, [](element* e) { return e->is_caret_container() || e->is_not_rendered(nullptr); });
}

element* node::flow_container(bool ui) const {
    return container_walk(this, ui, [](element* e) { return e->is_caret_container() || e->is_table_row(); });
}

element* node::text_block_of() const {
    element* p = owner_or_parent();
    element* c = p ? p->text_container(true) : nullptr;
    // Only the nearest container counts: if that is a table row, the answer is null even when a
    // text block lies further up.
    return c && c->is_text_block() ? c : nullptr;
}

bookmark node::position_in_parent(bool after) const {
    element* p = parent.ptr();
    if (!p) return bookmark();
    return bookmark(p, node_index(), after);
}

bool node::belongs_to(const node* n, bool include_self) const {
    for (const node* p = include_self ? this : parent.ptr(); p; p = p->parent.ptr())
        if (p == n) return true;
    return false;
}

bool node::is_within(const node* n, bool strict) const {
    for (const node* p = strict ? owner_or_parent() : this; p; p = p->owner_or_parent())
        if (p == n) return true;
    return false;
}

void node::got_parent(element* p, int idx) {
    parent = p;
    // A leftover owner would win over the new parent in owner_or_parent.
    drop_owner();
    index = idx;
}

bool node::remove(bool for_good, view* v) {
    // Leaving the child list may drop the node's last reference, so both handles keep node and
    // parent alive until the end.
    tool::handle<node> self(this);
    tool::handle<element> p = parent.get();
    if (!p) return false;
    // A parked node is in no child list, so there is nothing to take out, but a call for good
    // still clears its parent link.
    if (is_connected()) p->remove_child(this);
    // Of the later siblings' styles only those that depend on the place
    // among siblings go.
    if (!p->is_detached_element()) {
        p->flags &= ~element::ANCESTRY_VALID;
        if (v && v->mutator_rq(p, MUTATION_REMOVED)) p->drop_positioned_styles(v);
        p->drop_layout(nullptr);
        p->check_states();
    }
    drop_owner();
    index = -1;
    if (for_good) {
        parent.reset();
        // A node removed for good no longer keeps its script object (an
        // element lets go of it when it strays).
        if (!is_element()) clear_expando();
    } else {
        parent = p->doc();
    }
    return true;
}

// Clears links only and leaves p's child list alone; the owner goes even when p is not the parent.
void node::unlink_from(element* p) {
    if (parent.ptr() == p) {
        parent.reset();
        index = -1;
    }
    owner.reset();
}

void node::unlink() {
    parent.reset();
    owner.reset();
    index = -1;
}

void node::set_owner(element* o) { owner = o; }

element* node::layout_parent() const {
    element* lp = layout_parent_link.ptr();
    return lp ? lp : parent.ptr();
}

void node::set_layout_parent(element* e) { layout_parent_link = e; }

bool node::advance_forward(bookmark& b, char16_t& ch) const {
    ch = 0;
    return false;
}

bool node::advance_backward(bookmark& b, char16_t& ch) const {
    ch = 0;
    return false;
}

gool::geom::rect_t<int> rbox(view& v, bookmark a, bookmark b) {
    gool::geom::rect_t<int> out;
    if (b < a) std::swap(a, b);
    bookmark_range_iterator it(bookmark_range{a, b});
    for (bookmark p; it.next(p);) {
        node* n = p.node.get();
        if (!n || !p.valid() || !n->is_connected() || !n->element_of() || !n->is_char_pos(v, p)) continue;
        out |= p.get_glyph_box(v);
    }
    return out;
}

gool::geom::rect_t<int> node::rbox(view& v) const {
    element* p = parent_element();
    if (!p || !p->is_visible(v)) return {};
    // Qualified because the member of the same name hides the free function.
    return html::rbox(v, start_caret_pos(v), end_caret_pos(v));
}

} // namespace html
