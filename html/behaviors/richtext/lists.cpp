// Lists in the rich text editor: blocks made the items of a list (joining a
// neighbouring list of the same tag), items taken out of their list, and
// the move of one element a level out of its list item, list, definition
// list or quote that Enter in an empty item and unindenting share.
#include <unordered_set>
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

// Absent, blank text or a comment.
bool is_blank(const node* n) { return !n || n->is_comment() || (n->is_text() && n->is_space()); }

node* sibling_node(const node* n, int step) {
    element* p = n->parent_element();
    const int i = child_index(n) + step;
    return p && i >= 0 && i < p->children.size() ? p->children[i].get() : nullptr;
}

bool has_block_child(const element* el) {
    for (const tool::handle<node>& k : el->children)
        if (k->is_element()) {
            const auto t = tag::type(static_cast<const element*>(k.get())->tag_id());
            if (t != tag::TAG_INLINE && t != tag::TAG_UNKNOWN) return true;
        }
    return false;
}

// The selector of a list's items; empty (matching nothing) for other tags.
const char16_t* item_selector(unsigned list_tag) {
    switch (list_tag) {
    case tag::UL: return u"ul>li";
    case tag::OL: return u"ol>li";
    case tag::DL: return u"dl>dd,dl>dt";
    case tag::DIR: return u"dir>li";
    case tag::MENU: return u"menu>li";
    default: return u"";
    }
}

// An LI whose list sits inside an item of an outer list: it becomes an item
// of the outer list right after that item, and carries the items that
// followed it as a nested list of its own.
element* outdent_nested_item(view& v, editing_ctx* ctx, action* a, tool::handle<element> item) {
    tool::handle<element> list(item->parent_element());
    tool::handle<element> outer_item(list->parent_element());
    tool::handle<node> n1 = split_node::exec(v, ctx, a, list, child_index(item), true);
    if (!n1 || !n1->is_element()) throw tool::error("new_list");
    tool::handle<node> n2 = split_node::exec(v, ctx, a, outer_item, child_index(n1), true);
    if (!n2 || !n2->is_element()) throw tool::error("new_list_item");
    tool::handle<element> rest(static_cast<element*>(n1.get()));
    delete_node::exec(v, ctx, a, rest);
    delete_node::exec(v, ctx, a, item);
    insert_node::exec(v, ctx, a, n2->parent_element(), child_index(n2), item);
    insert_node::exec(v, ctx, a, item, item->children.size(), rest);
    if (is_empty_element(rest)) delete_node::exec(v, ctx, a, rest);
    if (is_empty_element(static_cast<element*>(n2.get()))) delete_node::exec(v, ctx, a, n2);
    // The first item leaves its old list empty behind: the list goes too.
    if (list->parent_element() && is_empty_element(list)) delete_node::exec(v, ctx, a, list);
    return item;
}

richtext_ctl* editor_of(editing_ctx* ctx) {
    auto* ed = dynamic_cast<richtext_ctl*>(ctx);
    if (!ed) throw tool::error("editor");
    return ed;
}

// The nearest block container: the element itself or its first ancestor
// laid out as one or styled as a block.
element* block_container(view& v, element* el) {
    for (element* x = el; x; x = x->parent_element())
        if (x->is_block_container() || x->is_block_element(v)) return x;
    return nullptr;
}

// The run of neighbouring blocks from blocks[i]: the child range [start,
// end) of their parent (blank nodes between them included) and the index
// of the first block after it.
struct run {
    int start, end, next;
};

run run_from(const tool::array<tool::handle<element>>& blocks, int i) {
    element* parent = blocks[i]->parent_element();
    run r{child_index(blocks[i]), child_index(blocks[i]) + 1, i + 1};
    while (parent && r.next < blocks.size()) {
        int x = r.end;
        element* want = blocks[r.next];
        while (x < parent->children.size() && parent->children[x].get() != want && is_blank(parent->children[x].get()))
            ++x;
        if (x >= parent->children.size() || parent->children[x].get() != want) break;
        r.end = x + 1;
        ++r.next;
    }
    return r;
}

// The blocks [i, j) as items of the list: DT and DD by turns from the
// element index k in a DL, LI elsewhere.
void morph_items(view& v, editing_ctx* ctx, action* a, const tool::array<tool::handle<element>>& blocks, int i, int j,
                 unsigned list_tag, int k) {
    for (; i < j; ++i, ++k) {
        const unsigned to = list_tag == tag::DL ? (k % 2 ? tag::DD : tag::DT) : tag::LI;
        if (blocks[i]->tag_id() != to) morph_element::exec(v, ctx, a, blocks[i], to);
    }
}

} // namespace

void flatten_list(tool::array<tool::handle<element>>& list) {
    std::unordered_set<const element*> kept;
    tool::array<tool::handle<element>> out;
    for (const tool::handle<element>& el : list) {
        bool inside = false;
        for (const element* x = el.get(); x && !inside; x = x->parent_element()) inside = kept.count(x) != 0;
        if (inside || !el) continue;
        kept.insert(el.get());
        out.push(el);
    }
    list = std::move(out);
}

element* unlist_list_item(view& v, editing_ctx* ctx, action* a, tool::handle<element> item) {
    if (!item) return nullptr;
    tool::handle<element> p(item->parent_element());
    if (!p) return nullptr;
    tool::handle<element> g(p->parent_element());
    if (!g) return nullptr;
    const unsigned t = item->tag_id(), pt = p->tag_id(), gt = g->tag_id();

    // C: the element the item leaves; O: where it goes; to: its new tag.
    element* c = p;
    element* o = g;
    unsigned to = t;
    if (pt == tag::BLOCKQUOTE) {
        to = tag::P;
    } else if (pt == tag::LI) {
        to = tag::LI;
    } else if (t == tag::LI && is_list_tag(gt)) {
        to = tag::LI;
    } else if (t == tag::LI && g->parent_element() && is_list_tag(g->parent_element()->tag_id())) {
        return outdent_nested_item(v, ctx, a, item);
    } else if (t == tag::LI) {
        to = has_block_child(item) ? tag::DIV : tag::P;
    } else if (gt == tag::DT || gt == tag::DD) {
        if (!g->parent_element()) return nullptr;
        c = g;
        o = g->parent_element();
        to = gt == tag::DT ? tag::DD : tag::DT;
    } else if (pt == tag::DD) {
        to = tag::DT;
    } else if (pt == tag::DT) {
        to = tag::DD;
    } else if (t == tag::DD || t == tag::DT) {
        to = tag::P;
    }

    // The child of C on the way to the item: the item itself unless C is its grandparent.
    element* on_way = c == p.get() ? item.get() : p.get();
    if (!item->next_sibling_element() && is_blank(sibling_node(item, 1))) {
        delete_node::exec(v, ctx, a, item);
        insert_node::exec(v, ctx, a, o, child_index(c) + 1, item);
    } else if (!item->prev_sibling_element() && is_blank(sibling_node(item, -1))) {
        delete_node::exec(v, ctx, a, item);
        insert_node::exec(v, ctx, a, o, child_index(c), item);
    } else {
        tool::handle<node> second = split_node::exec(v, ctx, a, c, child_index(on_way), false);
        if (!second) throw tool::error("split");
        delete_node::exec(v, ctx, a, item);
        insert_node::exec(v, ctx, a, o, child_index(second), item);
    }
    if (to != item->tag_id()) morph_element::exec(v, ctx, a, item, to);
    purge_empty_blocks(v, ctx, a, p);
    return item;
}

element* unblock(view& v, editing_ctx* ctx, action* a, tool::handle<element> el, unsigned) {
    if (!el) return nullptr;
    tool::handle<element> p(el->parent_element());
    if (!p || !p->parent_element()) return nullptr;
    // Retagged in place: taking it out and back would join the texts around it.
    if (el->tag_id() != tag::P) morph_element::exec(v, ctx, a, el, tag::P);
    purge_empty_blocks(v, ctx, a, p);
    return el;
}

bool do_apply_list(view& v, editing_ctx* ctx, action* a, bookmark, bookmark, unsigned list_tag,
                   const attribute_bag& atts) {
    richtext_ctl* ed = editor_of(ctx);
    ed->clear_comp_chars(v);
    element* root = ed->editing_root();
    tool::array<tool::handle<element>> blocks, cells;
    ed->selection_each(v, [&](element* el, bool& skip) {
        element* c = block_container(v, el);
        // The editing root and what holds it are never made list items.
        if (!c || c == root || !c->belongs_to(root, false)) return false;
        const auto type = tag::type(c->tag_id());
        if (type == tag::TAG_BLOCK || type == tag::TAG_TABLE) {
            blocks.push(c);
            skip = true;
        } else if (type == tag::TAG_TABLE_CELL) {
            cells.push(c);
            skip = true;
        }
        return false;
    });
    flatten_list(blocks);
    if (blocks.is_empty()) {
        if (cells.is_empty()) return false;
        flatten_list(cells);
        for (const tool::handle<element>& cell : cells) {
            element* p;
            if (const int n = cell->children.size()) {
                p = wrap_nodes::exec(v, ctx, a, cell, 0, n, tag::P, attribute_bag());
            } else {
                tool::handle<element> e(new element(tag::P));
                e->append_new(tool::handle<node>(new text()));
                insert_node::exec(v, ctx, a, cell, 0, e);
                p = e;
            }
            if (!p) throw tool::error("wrap");
            blocks.push(p);
        }
    }
    for (int i = blocks.size() - 1; i >= 0; --i) {
        const unsigned t = blocks[i]->tag_id();
        if (t == tag::DD || t == tag::DT || t == tag::LI) unlist_list_item(v, ctx, a, blocks[i]);
    }

    element* first = blocks[0];
    element* last = blocks.last();
    tool::handle<element> list;
    int h = 0;
    if (element* prev = first->prev_sibling_element(); prev && prev->tag_id() == list_tag) {
        list = prev;
        h = list->children.size();
    } else if (element* next = last->next_sibling_element(); next && next->tag_id() == list_tag) {
        list = next;
    } else {
        list = new element(list_tag);
        list->atts = atts;
        element* parent = first->parent_element();
        element* prev_el = first->tag_id() == tag::LI ? first->prev_sibling_element() : nullptr;
        if (!parent) throw tool::error("parent");
        if (const run r = run_from(blocks, 0); !prev_el && r.next == blocks.size()) {
            // One run of neighbours: the new list wraps it, in one move.
            wrap_nodes::exec(v, ctx, a, parent, r.start, r.end, list);
            morph_items(v, ctx, a, blocks, 0, blocks.size(), list_tag, 0);
            return true;
        }
        // A list that was nested stays nested inside the preceding item.
        if (prev_el) insert_node::exec(v, ctx, a, prev_el, prev_el->children.size(), list);
        else insert_node::exec(v, ctx, a, parent, child_index(first), list);
    }
    // The element index of the first item placed (for DT and DD by turns).
    int k = 0;
    for (int i = 0; i < h; ++i) k += list->children[i]->is_element() ? 1 : 0;
    // Neighbouring blocks (blank nodes between them go along) move as one
    // run: each insertion restyles every child of the list it goes into.
    int at = h;
    for (int i = 0; i < blocks.size();) {
        element* b = blocks[i];
        element* parent = b->parent_element();
        if (!parent) throw tool::error("parent");
        const run r = run_from(blocks, i);
        const int s = r.start, e = r.end, j = r.next;
        if (e - s == 1) {
            tool::handle<element> held(b);
            delete_node::exec(v, ctx, a, held);
            insert_node::exec(v, ctx, a, list, at, held);
        } else {
            const node_handles run(parent->children.sub(s, e));
            delete_nodes_range::exec(v, ctx, a, parent, s, e);
            insert_nodes::exec(v, ctx, a, list, at, run.items());
        }
        at += e - s;
        morph_items(v, ctx, a, blocks, i, j, list_tag, k);
        k += j - i;
        i = j;
    }
    return true;
}

namespace {

// Every item of one top-level list taken out: the same as moving them out
// one by one, in one move (each move restyles every sibling).
bool unlist_whole_list(view& v, editing_ctx* ctx, action* a, const tool::array<tool::handle<element>>& items) {
    element* list = items[0]->parent_element();
    element* g = list ? list->parent_element() : nullptr;
    if (!g || !is_list_tag(list->tag_id()) || g->tag_id() == tag::LI || is_list_tag(g->tag_id()) ||
        (g->parent_element() && is_list_tag(g->parent_element()->tag_id())))
        return false;
    int n = 0;
    for (const tool::handle<node>& c : list->children) {
        if (!c->is_element()) continue;
        if (n >= items.size() || items[n].get() != c.get() || items[n]->tag_id() != tag::LI) return false;
        ++n;
    }
    if (n != items.size()) return false;
    for (const tool::handle<element>& item : items)
        morph_element::exec(v, ctx, a, item, has_block_child(item) ? tag::DIV : tag::P);
    unwrap_element::exec(v, ctx, a, list);
    return true;
}

} // namespace

bool do_remove_list(view& v, editing_ctx* ctx, action* a, bookmark, bookmark, unsigned list_tag,
                    const attribute_bag&) {
    richtext_ctl* ed = editor_of(ctx);
    ed->clear_comp_chars(v);
    element* root = ed->editing_root();
    selector_context match(ed->attached_element(), tool::wchars(item_selector(list_tag)), false, false);
    tool::array<tool::handle<element>> items;
    ed->selection_each(v, [&](element* el, bool& skip) {
        // The nearest item of the kind holding the element, below the root.
        for (element* x = el; x && x != root && x->belongs_to(root, false); x = x->parent_element())
            if (match.matches(&v, x)) {
                items.push(x);
                skip = x == el;
                break;
            }
        return false;
    });
    if (items.is_empty()) return false;
    flatten_list(items);
    if (unlist_whole_list(v, ctx, a, items)) return true;
    for (int i = items.size() - 1; i >= 0; --i) unlist_list_item(v, ctx, a, items[i]);
    return true;
}

// --- the editor's steps

bool richtext_ctl::apply_list(view& v, bookmark start, bookmark end, unsigned list_tag, const attribute_bag& atts) {
    return exec_action(v, tool::wchars(u"apply list"),
                       [&](action* a) { return do_apply_list(v, this, a, start, end, list_tag, atts); });
}

bool richtext_ctl::remove_list(view& v, bookmark& start, bookmark& end, unsigned list_tag,
                               const attribute_bag& atts) {
    return exec_action(v, tool::wchars(u"remove list"),
                       [&](action* a) { return do_remove_list(v, this, a, start, end, list_tag, atts); });
}

bool richtext_ctl::toggle_list(view& v, unsigned list_tag, const attribute_bag& atts, bool on) {
    const bool done = on ? apply_list(v, anchor, caret, list_tag, atts) : remove_list(v, anchor, caret, list_tag, atts);
    if (!done) return false;
    const bookmark c = caret, an = anchor;
    select(v, c, an);
    return true;
}

} // namespace html::behavior
