#include "html/dom/element.h"
#include <algorithm>
#include <cstring>
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/generated_content.h"
#include "html/dom/iterators.h"
#include "html/dom/side_data.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/layout_data.h"
#include "html/paint/animation.h"
#include "html/view/airborn_ctx.h"
#include "html/view/event_table.h"
#include "html/view/view.h"
#include "tool/error.h"
#include "tool/value.h"

namespace html {

namespace {
using node_list = tool::array<tool::handle<node>>;

// Pre-order walk over the elements under `root` (and `root` itself when
// include_self), not entering documents when skip_documents; answers the
// first element that matches.
template <typename MATCH> element* find_element(element* root, bool include_self, bool skip_documents, MATCH match) {
    if (include_self && match(root)) return root;
    for (element* e = root->first_element(); e;) {
        bool enter = !(skip_documents && e->is_document());
        if (enter && match(e)) return e;
        e = step_element(e, root, true, enter);
    }
    return nullptr;
}

// Searches the element's subtree (itself excluded), skipping the subtree of `except`.
template <typename MATCH> element* find_below(element* root, element* except, MATCH match) {
    for (element* c = root->first_element(); c; c = root->next_child(c)) {
        if (c == except) continue;
        if (element* r = find_element(c, true, false, match)) return r;
    }
    return nullptr;
}

// Searches outward: the element, then (on the way up) the subtrees beside
// the branch the search came from, nearest first.
template <typename MATCH> element* find_outward(element* start, element* except, MATCH match) {
    element* e = start;
    element* from = except;
    while (e) {
        if (match(e)) return e;
        if (from)
            if (element* r = find_below(e, from, match)) return r;
        from = e;
        e = e->parent.ptr();
    }
    return nullptr;
}
} // namespace

element::element(unsigned t)
    : cascaded_style(null_style()), previous_style(null_style()), painted_style(null_style()), tag(t),
      kind(&layout_class::none()), layout(layout_data::null_data()), style(null_style()) {}

element::~element() {
    for (int i = children.size(); i-- > 0;) children[i]->unlink_from(this);
}

void element::finalize() {
    final_release();
    layout->detach();
    for (int i = children.size(); i-- > 0;) children[i]->unlink_from(this);
    delete this;
}

const html::style_vars& element::no_vars() {
    static const html::style_vars none;
    return none;
}

html::style* element::null_style() {
    // note: one count held for the life of the process, so it is never finalized.
    static html::style* s = [] {
        auto* p = new html::style();
        p->add_ref();
        return p;
    }();
    return s;
}

const void* element::type_id() const {
    static const char marker = 0;
    return &marker;
}

bool element::is_of_type(const void* marker) const { return marker == element::type_id() || node::is_of_type(marker); }

tool::string element::node_name() const { return tag::symbol_name(tag); }

tool::string element::tag_selector_text() const {
    tool::string s = tag::symbol_name(tag);
    tool::ustring id;
    if (atts.get(ATTR_ID, id)) {
        s += '#';
        s += tool::string(id);
    }
    for (tool::wchars w : atts.class_words)
        if (w.length) {
            s += '.';
            s += tool::string(w);
        }
    return s;
}

tool::string element::node_def() const {
    tool::string s("Element(");
    s += tag_selector_text();
    s += ')';
    return s;
}

bool element::is_br() const { return tag_id() == tag::BR; }

bool element::is_ancestor_of(const node* n) const { return n && n->belongs_to(this, false); }

bool element::is_svg() const { return tag_id() == tag::SVG || is_svg_root() || is_svg_element(); }

bool element::is_inside_svg() const {
    for (const element* e = this; e; e = e->parent.ptr())
        if (e->tag_id() == tag::SVG) return true;
    return false;
}

bool element::is_table_cell() const {
    if (tag_id() == tag::TD || tag_id() == tag::TH) return true;
    element* p = parent.ptr();
    return p && p->is_table_row();
}

bool element::is_body() const {
    element* p = parent.ptr();
    return tag_id() == tag::BODY && p && p->is_document();
}

bool element::is_row_flow() const {
    LAYOUT_KIND k = layout_kind();
    return k == LAYOUT_HORIZONTAL || k == LAYOUT_HORIZONTAL_WRAP || k == LAYOUT_TEXT_BLOCK;
}

unsigned element::pseudo_element_tag() const {
    unsigned t = tag_id();
    return t >= tag::BEFORE && t <= tag::SHADE ? t : 0;
}

bool element::is_anonymous_text() const { return is_text_block() && tag_id() == tag::TEXT && (flags & ANONYMOUS); }

bool element::is_not_rendered(view* v) const {
    return !style->is_displayed() || style->visibility == html::style::VISIBILITY_NONE;
}

bool element::is_collapsed(view* v) const { return style->visibility == html::style::VISIBILITY_COLLAPSE; }

bool element::is_relative(view* v) const { return style->position == html::style::POSITION_RELATIVE; }

bool element::is_positioned(view* v) const {
    int32_t p = style->position;
    return p != UNDEFINED_INT && p != INHERIT_INT && p != html::style::POSITION_STATIC;
}

bool element::is_out_of_flow(view* v) const {
    if (move_ctx && move_ctx->kind != airborn_ctx::OVER_OWN_BOX) return true;
    int32_t p = style->position;
    return p == html::style::POSITION_ABSOLUTE || p == html::style::POSITION_FIXED || p == html::style::POSITION_POPUP;
}

bool element::is_empty() const {
    if (behavior) {
        bool empty = false;
        if (view* v = pview())
            if (ask_behaviors(behavior.get(), [&](ctl& c) { return c.is_empty(*v, const_cast<element*>(this), empty); }))
                return empty;
    }
    for (const tool::handle<node>& c : children)
        if (!c->is_space()) return false;
    return true;
}

tool::handle<element> element::clone_element(bool deep, bool copy_attributes) const {
    tool::handle<element> e(new element(tag));
    if (copy_attributes) e->atts = atts;
    if (deep)
        for (int i = 0; i < children.size(); ++i) {
            tool::handle<node> c = children[i]->clone();
            e->children.push(c);
            c->got_parent(e, i);
        }
    e->state = state & CLONED_STATE;
    e->flags = (flags & ANONYMOUS) | KEEP_STATE;
    e->drop_layout(nullptr);
    return e;
}

void element::copy_content_from(view* v, const element& src) {
    drop_layout(v);
    if (v)
        for (element* c = first_element(); c; c = next_child(c)) c->stray(v);
    while (!children.is_empty()) children.remove(children.size() - 1)->unlink_from(this);
    for (const tool::handle<node>& c : src.children) append(c->clone(), nullptr);
}

// ---- navigation

void element::renumber(int from) const {
    // Numbers shifted alike stay so past `from`; from the start they are exact.
    int base = 0;
    if (from > 0 && indexes_shifted()) base = children[0]->index;
    else if (from <= 0) const_cast<element*>(this)->flags &= ~CHILD_INDEXES_STALE;
    for (int i = from < 0 ? 0 : from; i < children.size(); ++i) children[i]->index = base + i;
}

void element::renumber_elements(int from) const {
    const_cast<element*>(this)->flags &= ~NO_CHILD_ELEMENTS; // an element may have come
    int k = 0;
    for (int i = from; i-- > 0;) {
        node* c = children[i];
        if (c->is_element() && c->parent.ptr() == this) {
            k = static_cast<element*>(c)->element_index + 1;
            break;
        }
    }
    for (int i = from; i < children.size(); ++i) {
        node* c = children[i];
        if (c->parent.ptr() != this) continue;
        c->index = i;
        if (c->is_element()) static_cast<element*>(c)->element_index = k++;
    }
}

void element::check_indexes() const {
    if ((flags & (INDEXES_VALID | CHILD_INDEXES_STALE)) == INDEXES_VALID) return;
    const_cast<element*>(this)->flags = (flags | INDEXES_VALID) & ~CHILD_INDEXES_STALE;
    int n = 0;
    bool elements = false;
    for (int i = 0; i < children.size(); ++i) {
        node* c = children[i];
        elements = elements || c->is_element();
        // An anonymous wrapper made by layout lists children of another
        // element: their indexes belong to that element.
        if (c->parent.ptr() != this) continue;
        c->index = i;
        if (c->is_element()) static_cast<element*>(c)->element_index = n++;
    }
    if (elements) const_cast<element*>(this)->flags &= ~NO_CHILD_ELEMENTS;
    else const_cast<element*>(this)->flags |= NO_CHILD_ELEMENTS;
}

// Shifted numbers are left as they are: a look at the first or last child
// reads none, and renumbering here would make removing children one by one
// from either end quadratic.
element* element::first_element() const {
    if (!indexes_shifted()) check_indexes();
    // A search over the tree asks each element: the children of one that
    // holds none are not loaded.
    if (holds_no_elements()) return nullptr;
    for (const tool::handle<node>& c : children)
        if (c->is_element()) return static_cast<element*>(c.get());
    return nullptr;
}

element* element::last_element() const {
    if (!indexes_shifted()) check_indexes();
    if (holds_no_elements()) return nullptr;
    for (int i = children.size(); i-- > 0;)
        if (children[i]->is_element()) return static_cast<element*>(children[i].get());
    return nullptr;
}

element* element::next_child(const element* c) const {
    const int at = c ? child_position(c) : -1;
    if (at < 0) return nullptr;
    for (int i = at + 1; i < children.size(); ++i)
        if (children[i]->is_element()) return static_cast<element*>(children[i].get());
    return nullptr;
}

element* element::prev_child(const element* c) const {
    const int at = c ? child_position(c) : -1;
    if (at < 0) return nullptr;
    for (int i = at; i-- > 0;)
        if (children[i]->is_element()) return static_cast<element*>(children[i].get());
    return nullptr;
}

element* element::next_sibling_element() const {
    element* p = parent.ptr();
    return p ? p->next_child(this) : nullptr;
}

element* element::prev_sibling_element() const {
    element* p = parent.ptr();
    return p ? p->prev_child(this) : nullptr;
}

node* element::first_nonspace_node() const {
    for (const tool::handle<node>& c : children)
        if (!c->is_space()) return c;
    return nullptr;
}

node* element::last_nonspace_node() const {
    for (int i = children.size(); i-- > 0;)
        if (!children[i]->is_space()) return children[i];
    return nullptr;
}

element* element::child(int n) const {
    if (n < 0) return nullptr;
    check_indexes();
    for (const tool::handle<node>& c : children)
        if (c->is_element() && static_cast<element*>(c.get())->element_index == n) return static_cast<element*>(c.get());
    return nullptr;
}

int element::n_children() const {
    element* e = last_element();
    if (!e) return 0;
    int i = 0;
    if (e->parent.ptr() == this) {
        i = e->element_index_in_parent();
    } else {
        check_indexes();
        i = e->element_index;
    }
    return i + 1 > 1 ? i + 1 : 1;
}

int element::element_index_in_parent() const {
    element* p = parent.ptr();
    if (!p) return 0;
    if (p->indexes_shifted()) {
        const element* first = p->first_element();
        if (first && first->parent.ptr() == p) return element_index - first->element_index;
    }
    p->check_indexes();
    return element_index;
}

bool element::belongs_to(const node* n, bool include_self) const {
    if (include_self && n == this) return true;
    if (!is_connected()) return false;
    for (element* p = parent.ptr(); p; p = p->parent.ptr()) {
        if (p == n) return true;
        if (!p->is_connected()) break;
    }
    return false;
}

element* element::ui_parent(view& v) const {
    if (!is_connected()) return nullptr;
    if ((state & STATE_POPUP) && owner_or_parent()) return v.popup_anchor(const_cast<element*>(this));
    return parent.ptr();
}

element* element::ui_owner(view& v) const {
    if ((state & STATE_POPUP) && owner_or_parent()) return v.popup_anchor(const_cast<element*>(this));
    return owner_or_parent();
}

bool element::belongs_to(view& v, const element* el, bool include_self) const {
    for (const element* e = include_self ? this : owner_or_parent(); e; e = e->ui_parent(v))
        if (e == el) return true;
    return false;
}

node* element::get_node_by_uid(int64_t id) {
    if (has_uid(id)) return this;
    for (int i = children.size(); i-- > 0;)
        if (node* r = children[i]->get_node_by_uid(id)) return r;
    return nullptr;
}

element* element::get_element_by_uid(int64_t id) {
    return as_element(get_node_by_uid(id));
}

bool element::set_event_owner(element* o) {
    if (!is_connected()) return false;
    if (o) rare_for_write().event_owner = o;
    else if (rare) rare->event_owner.reset();
    return true;
}

// ---- searches

element* element::find_by_id(tool::wchars id, bool include_self, bool skip_documents) {
    return html::find_element(this, include_self, skip_documents, [id](element* e) {
        int i = e->atts.find(ATTR_ID);
        return i >= 0 && e->atts.items[i].value == id;
    });
}

element* element::find_by_tag(unsigned t, bool include_self, bool skip_documents) {
    t = symbol_id(t);
    return html::find_element(this, include_self, skip_documents, [t](element* e) { return e->tag_id() == t; });
}

element* element::find_for_id(tool::wchars id, element* except) {
    return find_outward(this, except, [id](element* e) {
        int i = e->atts.find(ATTR_FOR);
        return i >= 0 && e->atts.items[i].value == id;
    });
}

element* element::find_neighbour_id(tool::wchars id, element* except, bool also_name) {
    return find_outward(this, except, [id, also_name](element* e) {
        int i = e->atts.find(ATTR_ID);
        if (i >= 0 && e->atts.items[i].value == id) return true;
        i = also_name ? e->atts.find(ATTR_NAME) : -1;
        return i >= 0 && e->atts.items[i].value == id;
    });
}

// ---- child list

bool element::would_contain_itself(const node* n) const {
    // Only a node with children can be an ancestor (new nodes mostly have none).
    if (n != this && !n->has_children()) return false;
    // Walk up through the child lists this element is actually in.
    for (const node* p = this; p; p = p->index >= 0 ? p->parent.ptr() : nullptr)
        if (p == n) return true;
    return false;
}

namespace {
// True when an element of n's subtree lies `budget` or more levels below n
// (n itself at level 0). Bounded by the budget, so the recursion is too.
bool reaches(const node* n, int budget) {
    if (!n->is_element()) return false;
    if (budget <= 0) return true;
    for (const tool::handle<node>& c : static_cast<const element*>(n)->children)
        if (reaches(c.get(), budget - 1)) return true;
    return false;
}
} // namespace

bool element::too_deep_for(const node* n) const {
    if (!n || !n->is_element()) return false;
    int levels = 0; // this element and its ancestors
    for (const node* p = this; p && levels < max_depth; p = p->index >= 0 ? p->parent.ptr() : nullptr)
        ++levels;
    // A fragment hands over its children, which go in where it would.
    if (n->is_fragment() && !is_fragment()) {
        for (const tool::handle<node>& c : static_cast<const element*>(n)->children)
            if (reaches(c.get(), max_depth - levels)) return true;
        return false;
    }
    return reaches(n, max_depth - levels);
}

int element::take_out(node* n, view* v) {
    element* p = n->parent.ptr();
    if (!p) return -1;
    if (p != this) {
        p->detach_child(n, false, v);
        return -1;
    }
    int i = find_child(n);
    if (i < 0) return -1;
    tool::handle<node> held = children.remove(i);
    renumber(i);
    n->index = -1;
    return i;
}

bool element::append(tool::handle<node> n, view* v) {
    if (!n || would_contain_itself(n) || too_deep_for(n)) return false;
    if (!is_fragment() && n->is_fragment()) {
        node_list nodes;
        n->take_nodes(nodes);
        return append_nodes(nodes.items(), v);
    }
    const bool moved_here = take_out(n, nullptr) >= 0;
    n->got_parent(this, children.size());
    children.push(n);
    flags &= ~ANCESTRY_VALID;
    if (moved_here) flags &= ~INDEXES_VALID;
    else number_last_child();
    if (v && v->mutator_rq(this, MUTATION_ADDED)) {
        v->add_to_update(this, CHANGE_CHILDREN);
        v->on_content_change(this, MUTATION_ADDED);
    }
    return true;
}

void element::append_new(tool::handle<node> n) {
    n->got_parent(this, children.size());
    children.push(std::move(n));
    flags &= ~ANCESTRY_VALID;
    number_last_child();
}

void element::number_last_child() {
    if (!(flags & INDEXES_VALID) || children.is_empty()) return;
    node* n = children.last();
    // Shifted numbers stay shifted alike: the new child's too.
    if (flags & CHILD_INDEXES_STALE) {
        if (children.size() == 1) flags &= ~CHILD_INDEXES_STALE;
        else if (n->parent.ptr() == this) n->index = children[0]->index + children.size() - 1;
    }
    if (n->is_element()) flags &= ~NO_CHILD_ELEMENTS;
    if (!n->is_element() || n->parent.ptr() != this) return;
    int k = 0;
    for (int i = children.size() - 1; i-- > 0;) {
        node* c = children[i];
        if (c->is_element() && c->parent.ptr() == this) {
            k = static_cast<element*>(c)->element_index + 1;
            break;
        }
    }
    static_cast<element*>(n)->element_index = k;
}

bool element::insert_nodes(int idx, tool::slice<tool::handle<node>> nodes, view* v) {
    if (nodes.is_empty()) return true;
    for (const tool::handle<node>& n : nodes)
        if (!n || would_contain_itself(n) || too_deep_for(n)) return false;
    // The slice may be a child list that the moves below change: it is
    // copied first (one node, the usual append, is held without a list).
    node_list list;
    tool::handle<node> one;
    if (nodes.length == 1) one = nodes[0];
    else list = node_list(nodes);
    const tool::slice<tool::handle<node>> held = nodes.length == 1 ? tool::slice<tool::handle<node>>(&one, 1)
                                                                   : list.items();
    int i = idx < 0 ? 0 : idx > children.size() ? children.size() : idx;
    // Only appending keeps shifted numbers shifted.
    if (i < children.size() && indexes_shifted()) check_indexes();
    int first = i;
    // Appending keeps current indexes current.
    bool appending = i == children.size();
    for (const tool::handle<node>& n : held) {
        int old = take_out(n, v);
        if (old >= 0) appending = false;
        if (old >= 0 && old < i) --i;
        if (i > children.size()) i = children.size();
        if (i < first) first = i;
        n->got_parent(this, i);
        children.insert(i++, n);
        if (appending) number_last_child();
    }
    renumber(first);
    flags &= ~ANCESTRY_VALID;
    if (!appending) flags &= ~INDEXES_VALID;
    if (v && v->mutator_rq(this, MUTATION_ADDED)) {
        v->add_to_update(this, CHANGE_CHILDREN);
        v->on_content_change(this, MUTATION_ADDED);
    }
    return true;
}

bool element::insert(int idx, tool::handle<node> n, view* v) {
    if (!n || would_contain_itself(n) || too_deep_for(n)) return false;
    if (!is_fragment() && n->is_fragment()) {
        node_list nodes;
        n->take_nodes(nodes);
        return insert_nodes(idx, nodes.items(), v);
    }
    if (indexes_shifted()) check_indexes();
    const bool moved_here = take_out(n, v) >= 0;
    idx = idx < 0 ? 0 : idx > children.size() ? children.size() : idx;
    n->got_parent(this, idx);
    children.insert(idx, n);
    flags &= ~ANCESTRY_VALID;
    // Current indexes stay current: the later children are numbered in the
    // same pass that moves their places, not again on the next read.
    if (moved_here || !(flags & INDEXES_VALID)) {
        renumber(idx);
        flags &= ~INDEXES_VALID;
    } else {
        renumber_elements(idx);
    }
    if (v && v->mutator_rq(this, MUTATION_ADDED)) {
        drop_positioned_styles(v);
        v->add_to_update(this, CHANGE_CHILDREN);
        v->on_content_change(this, MUTATION_ADDED);
    }
    return true;
}

int element::child_position(const node* n) const {
    auto at = [this, n](int i) { return i >= 0 && i < children.size() && children[i].get() == n; };
    if (at(n->index)) return n->index;
    if (flags & CHILD_INDEXES_STALE) {
        // Removals from the front leave every later child shifted alike: by
        // the stale index of the first child.
        const node* first = children.is_empty() ? nullptr : children[0].get();
        if (first && first->parent.ptr() == this && at(n->index - first->index)) return n->index - first->index;
    }
    if (!(flags & INDEXES_VALID)) {
        check_indexes();
        if (at(n->index)) return n->index;
    }
    return -1;
}

int element::find_child(const node* n) const {
    int i = child_position(n);
    return i >= 0 ? i : children.index_of(tool::handle<node>(const_cast<node*>(n)));
}

namespace {

// Children are mostly removed in a row, from the front or from the back:
// the neighbour the list closes up on is the next one removed. Its parts,
// scattered over the heap once lists were rebuilt, are fetched while this
// removal goes on: the element of the one after it, and the layout data
// and first child of the next, whose element was fetched the time before.
void fetch_lines(const void* at, size_t size) {
    const char* p = static_cast<const char*>(at);
    for (size_t k = 0; k < size; k += 64) __builtin_prefetch(p + k);
}

void fetch_next_removed(const child_list& list, int next, int after) {
    if (after >= 0 && after < list.size()) fetch_lines(list[after].get(), sizeof(element));
    const node* n = list[next].get();
    if (!n->is_element()) return;
    const element* e = static_cast<const element*>(n);
    if (const layout_data* d = e->layout.get()) fetch_lines(d, 192);
    if (!e->children.is_empty()) fetch_lines(e->children[0].get(), 128);
}

} // namespace

void element::remove_child(node* n) {
    int i = n ? find_child(n) : -1;
    if (i < 0) return;
    // The list moves its shorter side: removing from either end moves no
    // other child.
    tool::handle<node> held = children.remove(i);
    n->index = -1;
    const int rest = children.size();
    if (i < rest) fetch_next_removed(children, i, i + 1);
    else if (i > 0) fetch_next_removed(children, i - 1, i - 2);
    if (rest == 0) {
        flags &= ~CHILD_INDEXES_STALE;
        return;
    }
    if (i == rest) return; // none moved
    if (!(flags & INDEXES_VALID)) {
        // Unknown already: node_index() renumbers on its next read.
        flags |= CHILD_INDEXES_STALE;
        return;
    }
    // The numbers stay exact, or shifted alike (by the first child's), at
    // the cost of the shorter side: the later children numbered one down,
    // or the earlier ones one up (the shift grows by one).
    const bool was_element = n->is_element();
    const bool front = i > 0 && i < rest - i;
    for (int j = front ? 0 : i, end = front ? i : rest; i > 0 && j < end; ++j) {
        node* c = children[j];
        if (c->parent.ptr() != this) continue;
        c->index += front ? 1 : -1;
        if (was_element && c->is_element()) static_cast<element*>(c)->element_index += front ? 1 : -1;
    }
    if (i > 0 && !front) return;
    // The shift is read from the first child, which must be one of ours.
    if (children[0]->parent.ptr() == this) flags |= CHILD_INDEXES_STALE;
    else flags &= ~(INDEXES_VALID | CHILD_INDEXES_STALE);
}

void element::remove_nodes(int first, int end, view* v) {
    int n = children.size();
    if (first < 0) return;
    if (end > n) end = n;
    if (first >= n || first >= end) return;
    const bool notify = v && v->mutator_rq(this, MUTATION_REMOVED);
    // Held until the list is consistent again.
    node_list removed(children.sub(first, end));
    for (const tool::handle<node>& c : removed) {
        if (v && c->is_element()) c->stray(v);
        // Text and comments let go of their script objects as elements do
        // when they stray.
        if (v && !c->is_element()) c->clear_expando();
        c->drop_owner();
        c->parent.reset();
        c->index = -1;
    }
    children.remove_range(first, end);
    renumber(first);
    flags &= ~(INDEXES_VALID | ANCESTRY_VALID);
    if (notify) {
        v->add_to_update(this, CHANGE_CHILDREN);
        drop_positioned_styles(v);
    }
    drop_layout(v);
    check_states();
}

void element::detach_child(node* n, bool for_good, view* v) {
    if (n) n->remove(for_good, v);
}

void element::replace_child(node* old_child, tool::handle<node> new_child, view* v) {
    if (!old_child || old_child->parent.ptr() != this || !new_child || would_contain_itself(new_child)) return;
    tool::handle<node> held(old_child);
    check_indexes();
    int i = old_child->index;
    old_child->remove(true, v);
    insert(i, new_child, v);
}

void element::clear(view* v) {
    if (children.is_empty()) return;
    if (v) {
        for (element* c = first_element(); c; c = next_child(c)) c->stray(v);
        // The text and comment children go for good too: they let go of
        // their script objects as the elements do when they stray.
        for (const tool::handle<node>& c : children)
            if (!c->is_element()) c->clear_expando();
        v->add_to_update(this, CHANGE_CHILDREN);
        v->on_content_change(this, MUTATION_REMOVED);
    }
    drop_layout(nullptr);
    while (!children.is_empty()) children.remove(children.size() - 1)->unlink_from(this);
}

void element::commit_mutation(view* v, unsigned kinds, bool notify) {
    flags &= ~INDEXES_VALID;
    check_indexes();
    check_states();
    flags |= INDEXES_VALID;
    if (notify) {
        enqueue_style_change(v, CHANGE_CHILDREN);
        if (v) v->on_content_change(this, kinds);
    } else {
        drop_layout(nullptr);
        clear_style();
    }
}

tool::handle<node> element::split(view* v, int idx, bool force) {
    tool::handle<element> p = parent.get();
    // A removed node keeps a link to the document but has no place in it:
    // its second half would land at the document's start.
    if (!p || index < 0) return {};
    int n = children.size();
    if (!force && !(idx > 0 && idx < n)) return {};
    idx = idx < 0 ? 0 : idx > n ? n : idx;
    unsigned t = tag;
    bool plain_text_line = tag_id() == tag::TEXT && (p->tag_id() == tag::PLAINTEXT || p->tag_id() == tag::TERMINAL);
    if (((flags & ANONYMOUS) || (state & STATE_NODE_KIND)) && !plain_text_line) t = tag::P;
    tool::handle<element> e(new element(t));
    e->atts = atts;
    e->atts.remove(ATTR_ID);
    node_list moved(children.sub(idx, n));
    for (const tool::handle<node>& c : moved) c->unlink();
    children.size(idx);
    flags &= ~INDEXES_VALID;
    drop_layout(nullptr);
    e->append_nodes(moved.items(), nullptr);
    p->check_indexes();
    p->insert(index + 1, e.get(), v);
    return e.get();
}

int element::unsplit(view* v) {
    node* nn = next_node();
    if (!(nn && nn->is_element())) throw tool::error("nn && nn->is_element()");
    tool::handle<element> ne(static_cast<element*>(nn));
    if (ne->tag_id() != tag_id()) throw tool::error("ne->tag == tag");
    int n = children.size();
    ne->remove(true, v);
    // The sibling lets go of its children before they join this element.
    node_list moved;
    ne->children.take_into(moved);
    for (const tool::handle<node>& c : moved) c->unlink();
    append_nodes(moved.items(), v);
    return n;
}

bool element::remove(bool for_good, view* v) {
    bool last_holder = get_ref_count() == 1;
    tool::handle<element> self(this);
    if (v && is_connected()) handle_detachment(v, this, true);
    if (v && (for_good || last_holder)) stray(v);
    if (!node::remove(for_good, v)) return false;
    drop_styles_and_states(v, false);
    if (for_good)
        flags &= ~KEEP_STATE;
    else
        flags |= KEEP_STATE;
    return true;
}

void element::got_parent(element* p, int idx) {
    node::got_parent(p, idx);
    if (atts.find(ATTR_ID) >= 0)
        if (document* d = doc()) d->note_id(this);
    flags &= ~(ANCESTRY_VALID | STRAYING);
    drop_layout(nullptr);
    clear_style();
    // States derived from attributes are derived again in the new place
    // unless they were kept over the move.
    if (!(flags & KEEP_STATE))
        state &= ~(STATE_LINK | STATE_CHECKED | STATE_DISABLED | STATE_READONLY | STATE_EXPANDED | STATE_COLLAPSED);
    for (int i = children.size(); i-- > 0;) children[i]->got_parent(this, i);
}

void element::unlink_from(element* p) {
    drop_layout(nullptr);
    if (rare) rare->event_owner.reset();
    node::unlink_from(p);
}

void element::drop_owner() {
    node::drop_owner();
    if (flags & ANONYMOUS)
        for (const tool::handle<node>& c : children) c->drop_owner();
}

void element::stray(view* v) {
    if (flags & STRAYING) return;
    flags |= STRAYING;
    tool::handle<element> self(this);
    kind->stray(v, *this);
    layout->attach(v);
    if (v) {
        v->on_element_removing(this);
        if (animations) v->remove_animation(this, nullptr);
        handle_detachment(v, this, false);
    }
    // The element and its script object keep each other (also through the
    // handlers of its script listeners): the tie is cut here, for its text
    // and comment children too (its element children stray below).
    clear_expando();
    subscriptions.clear();
    for (const tool::handle<node>& c : children)
        if (!c->is_element()) c->clear_expando();
    if (generated)
        for (element* e : {generated->before.get(), generated->after.get(), generated->marker.get(),
                           generated->shade.get()})
            if (e) e->stray(v);
    for (element* c = first_element(); c; c = next_child(c)) c->stray(v);
    detach_behaviors(v);
    layout->detach();
    // The children's numbers may be shifted: they are renumbered on their
    // next read rather than taken as exact.
    flags = children.is_empty() ? 0 : CHILD_INDEXES_STALE;
    element_index = 0;
    content_changes = 0;
    child_style_cleared();
    style = null_style();
    cascaded_style = null_style();
    previous_style = null_style();
    painted_style = null_style();
    inline_rules = nullptr;
    set_z_owner(nullptr);
    if (rare) rare->side_data.clear();
}

void element::normalize(bookmark& b) const {
    int n = children.size();
    if (n == 0 || pos_value(b.pos) < 0) {
        b.pos = 0;
        b.after = false;
    } else if (pos_value(b.pos) >= n) {
        b.pos = n - 1;
        b.after = true;
    }
}

void element::denormalize(bookmark& b) const {
    if (!b.after) return;
    b.pos = pos_value(b.pos) + 1;
    b.after = false;
}

// ---- invalidation

void element::enqueue_style_change(view* v, STYLE_CHANGE_TYPE k) {
    if (v) v->add_to_update(this, k);
}

element* element::drop_layout(view* v) {
    if (flags & LAYOUT_SET) {
        drop_content_layers(this); // the layers showing it
        if (layout->widths_counted) layout_data::uncount(*this);
        layout->drop();
        flags &= ~(ANCESTRY_VALID | LAYOUT_SET | MARKER_REPLACED | SHADE_REPLACED);
    }
    return this;
}

void element::drop_styles(view* v) {
    if (v) v->drop_styles(this);
}

void element::drop_positioned_styles(view* v) {
    if (!v || !(flags & POSITIONED_CHILDREN)) return;
    // Lines appended to a long list restyle the last of the old ones, not
    // every one matched by place; the walk starts at the first one whose
    // match looked at what follows it, so that appending in slices walks
    // the new lines only.
    // A later sibling that a '+' or '~' matched through a dropped one read
    // its answer ("li:last-child + li"): it goes too.
    const int kept = children.appended_from();
    const int from = kept < 0 ? 0 : std::min(kept, children.end_dependent_from());
    children.restart_appends();
    bool read_later = false;
    for (int i = from; i < children.size(); ++i) {
        node* n = children[i].get();
        if (!n->is_element()) continue;
        element* e = static_cast<element*>(n);
        const uint64_t f = e->flags;
        if ((f & (i < kept ? END_DEPENDENT : FAST_MATCH_DISABLED)) || (read_later && (f & FAST_MATCH_DISABLED))) {
            e->drop_styles(v);
            read_later = read_later || (f & SIBLING_DEPENDENT);
        }
    }
}

void element::note_end_dependent(const node* child) { children.note_end_dependent(child_position(child)); }

void handle_detachment(view* v, element* el, bool close_popups) {
    if (!v || !el) return;
    if (close_popups || (el->state & (element::STATE_POPUP | element::STATE_OWNS_POPUP))) v->close_popup_tree(el);
    v->release_detached(el);
    element* p = el->parent.ptr();
    if (p && !(p->flags & element::STRAYING) && !v->has_mutation_scope()) {
        v->on_content_change(p, MUTATION_REMOVED);
        v->add_to_update(p, CHANGE_CHILDREN);
    }
    element* z = el->z_owner();
    if (z && !(z->flags & element::STRAYING)) {
        v->add_to_update(z, CHANGE_DIMENSIONS);
        z->layout->zctx.remove(el, z);
    }
}

} // namespace html
