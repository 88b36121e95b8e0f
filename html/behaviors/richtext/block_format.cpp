// Block types in the rich text editor: paragraphs retagged as headings (and
// back), blocks put into a quote or another container block, and taken out
// of it again. Each change is one undoable step.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

element* element_at(const bookmark& b) { return b.node ? b.node->element_of() : nullptr; }

// Where the climb for a container block stops: a cell, a float, a BODY, the
// editing root or the editor itself hold blocks of their own.
bool is_isolating(view& v, element* e, element* root) {
    return e == root || e->is_table_cell() || e->is_body() || e->is_floated(v);
}

} // namespace

element* nearest_block_container(view& v, element* el, element* root) {
    for (element* e = el; e; e = e->parent_element())
        if (e == root || e->is_block_element(v)) return e;
    return nullptr;
}

bool is_implied_text(const element* el) {
    return el && el->tag_id() == tag::TEXT && ((el->flags & element::ANONYMOUS) || (el->state & element::STATE_IMPLIED));
}

element* root_text_block(view& v, editing_ctx* ctx, const bookmark& b) {
    element* root = b.valid() ? ctx->root_at(v, b) : nullptr;
    if (!root || !root->is_text_block()) return nullptr;
    return nearest_block_container(v, element_at(b), root) == root ? root : nullptr;
}

// --- morphing

bool richtext_ctl::morph_blocks(view& v, const bookmark& anchor_pos, const bookmark& caret_pos, unsigned tag,
                                bool perform) {
    if (!perform) return do_morph_blocks(v, nullptr, anchor_pos, caret_pos, tag, false);
    return exec_action(v, tool::wchars(u"morph blocks"),
                       [&](action* a) { return do_morph_blocks(v, a, anchor_pos, caret_pos, tag, true); });
}

bool richtext_ctl::do_morph_blocks(view& v, tool::handle<action> a, bookmark, bookmark, unsigned tag, bool perform) {
    // A dry run answers a check, which must leave a running composition alone.
    if (perform) clear_comp_chars(v);
    tool::array<tool::handle<element>> blocks;
    each_block_element(
        v, caret, anchor,
        [&](element* e, bool& skip) {
            element* b = nearest_block_container(v, e, editing_root());
            if (b && b->is_text_block()) {
                skip = true;
                if (symbol_id(b->tag_id()) != symbol_id(tag)) blocks.push(b);
            }
            return false;
        },
        true);
    // The walk never reports an editing root; one that holds the text itself is the block.
    if (blocks.is_empty())
        if (element* r = root_text_block(v, this, caret))
            if (symbol_id(r->tag_id()) != symbol_id(tag)) blocks.push(r);
    if (!perform) return !blocks.is_empty();
    if (!a) throw tool::error("a");
    for (int i = blocks.size(); i-- > 0;) {
        element* b = blocks[i];
        if (b == root_at(v, b) || is_implied_text(b)) {
            // The content moves into a new block that takes its place: an
            // editing root keeps its element, an implied TEXT stays the
            // wrapper the engine made.
            tool::handle<element> n(new element(tag));
            node_handles kids(b->children.items());
            if (!kids.is_empty()) delete_nodes_range::exec(v, this, a, b, 0, kids.size());
            insert_node::exec(v, this, a, b, 0, n);
            if (!kids.is_empty()) insert_nodes::exec(v, this, a, n, 0, kids.items());
        } else {
            morph_element::exec(v, this, a, b, tag);
        }
    }
    v.commit_update(false);
    return true;
}

// --- container blocks

bool shift_element(view& v, editing_ctx* ctx, action* a, tool::handle<element> el, unsigned tag, bool may_retag) {
    element* prev = el->prev_sibling_element();
    if (prev && symbol_id(prev->tag_id()) == symbol_id(tag)) {
        // Consecutive blocks end up in one container: the first is wrapped, the rest join it.
        delete_node::exec(v, ctx, a, el);
        insert_node::exec(v, ctx, a, prev, prev->children.size(), el);
        return true;
    }
    if (el->is_text_block() && symbol_id(el->tag_id()) != symbol_id(tag) && may_retag) {
        morph_element::exec(v, ctx, a, el, tag);
        return true;
    }
    element* p = el->parent.ptr();
    if (!p) throw tool::error("el->parent");
    const int i = child_index(el);
    wrap_nodes::exec(v, ctx, a, p, i, i + 1, tag, attribute_bag());
    return true;
}

bool richtext_ctl::apply_block(view& v, bookmark start, bookmark end, unsigned tag) {
    clear_comp_chars(v);
    element* root = root_at(v, start);
    if (!root || root != root_at(v, end)) return false;
    if (end < start) bookmark::swap(start, end);
    if (nearest_block_container(v, element_at(start), root) == root) {
        // Bare text of the root: the range itself goes into the new block.
        tool::handle<element> n(new element(tag));
        return exec_action(v, tool::wchars(u"wrap block"), [&](action* a) {
            if (!wrap_into(v, this, static_cast<range_action*>(a), start, end, n)) return false;
            select(v, end, start);
            return true;
        });
    }
    tool::array<tool::handle<element>> blocks;
    each_block_element(
        v, start, end,
        [&](element* e, bool& skip) {
            element* c = nearest_block_container(v, e, root);
            if (c && c != root && c->belongs_to(root, false)) {
                skip = true;
                blocks.push(c);
            }
            return false;
        },
        false);
    flatten_list(blocks);
    if (blocks.is_empty()) return false;
    return exec_action(v, tool::wchars(u"apply block"), [&](action* a) {
        const bool single = blocks.size() == 1;
        for (const tool::handle<element>& b : blocks) shift_element(v, this, a, b, tag, single);
        return true;
    });
}

bool richtext_ctl::remove_block(view& v, bookmark start, bookmark end, unsigned tag) {
    clear_comp_chars(v);
    if (end < start) bookmark::swap(start, end);
    element* root = editing_root();
    tool::array<tool::handle<element>> found;
    each_block_element(
        v, start, end,
        [&](element* e, bool&) {
            for (element* x = e; x && x != self && !is_isolating(v, x, root); x = x->parent_element())
                if (symbol_id(x->tag_id()) == symbol_id(tag)) {
                    found.push(x);
                    break;
                }
            return false;
        },
        false);
    flatten_list(found);
    if (found.is_empty()) return false;
    return exec_action(v, tool::wchars(u"reset block"), [&](action* a) {
        for (int i = found.size(); i-- > 0;) unblock(v, this, a, found[i], tag);
        return true;
    });
}

} // namespace html::behavior
