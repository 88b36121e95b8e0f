// Enter in the rich text editor: a paragraph split in two, a new list item,
// a list or a quote left from an empty item, a line feed in preformatted
// text, a line break (Shift+Enter), a new paragraph inside a text container
// (Ctrl+Enter), and one element put at the caret. Each is one undo step; an
// operation that gives up after removing the selection undoes its own step,
// so the document is never left short of a selection without a way back.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include "tool/error.h"
#include "tool/unicode.h"

namespace html::behavior {

namespace {

// Has a node and a defined position, on a connected node inside an element.
bool usable(const bookmark& b) {
    return b.node && b.pos != UNDEFINED_INT && b.node->is_connected() && element_of(b.node.get());
}

// The same gap, whichever side of a character either names it from.
bool same_pos(const bookmark& a, const bookmark& b) {
    return bookmark::denormalized_copy(a) == bookmark::denormalized_copy(b);
}

element* nearest_block(view& v, node* n) {
    for (element* e = element_of(n); e; e = e->parent_element())
        if (e->is_block_element(v)) return e;
    return nullptr;
}

// White space by the Unicode tables, never the C library's locale.
bool is_white(char16_t c) {
    using namespace tool;
    return (c >= u'\t' && c <= u'\r') || c == 0x85 ||
           ucisprop(c, (1u << UC_ZS) | (1u << UC_ZL) | (1u << UC_ZP), 0);
}

// Enter wraps the text after the caret into a new P inside these rather
// than splitting them.
bool is_break_container(unsigned t) {
    switch (t) {
    case tag::DIV:
    case tag::DD:
    case tag::DT:
    case tag::LI: return false;
    case tag::DL:
    case tag::PRE:
    case tag::TABLE: return true;
    default: return is_list_tag(t) || is_text_container_tag(t);
    }
}

// A new block after the pattern of `like`, holding an empty text for the caret.
tool::handle<element> new_break_block(element* like) {
    tool::handle<element> n = clone_for_break(like);
    n->append_new(tool::handle<node>(new text()));
    return n;
}

tool::handle<element> new_para() {
    tool::handle<element> p(new element(tag::P));
    p->append_new(tool::handle<node>(new text()));
    return p;
}

node* sibling_after(node* n) {
    element* p = n->parent_element();
    const int i = child_index(n) + 1;
    return p && i < p->children.size() ? p->children[i].get() : nullptr;
}

// A collapsed selection on a table row: Enter there adds a row.
bool on_table_row(const bookmark& start, const bookmark& end) {
    return start == end && start.valid() && start.node->is_element() &&
           static_cast<element*>(start.node.get())->is_table_row();
}

// Inserts the new block before or after `blk`; at the root, as its first or last child.
void put_beside(view& v, editing_ctx* ctx, action* a, element* blk, element* n, bool after) {
    element* root = ctx->root_at(v, blk);
    if (blk == root || !blk->parent_element()) {
        insert_node::exec(v, ctx, a, blk, after ? blk->children.size() : 0, n);
        return;
    }
    insert_node::exec(v, ctx, a, blk->parent_element(), child_index(blk) + (after ? 1 : 0), n);
}

} // namespace

// --- free helpers

bookmark break_position(view& v, element* root, bookmark pos) {
    element* e = element_of(pos.node);
    if (!e) throw tool::error("el");
    if (e->is_atomic_box() && e != root) return e->position_in_parent(e->is_end_pos(pos));
    switch (e->tag_id()) {
    case tag::TBODY:
    case tag::THEAD:
    case tag::TFOOT: return bookmark();
    default: return pos;
    }
}

element* empty_text_block_at(const bookmark& pos) {
    if (!pos.valid()) return nullptr;
    element* t = pos.node->text_block_of();
    if (!t) return nullptr;
    if (pos.node->is_element()) {
        if (!pos.node->is_br() && static_cast<element*>(pos.node.get())->tag_id() != tag::BR) return nullptr;
        return is_empty_element(t) ? t : nullptr;
    }
    if (!pos.node->is_text() || t->children.size() != 1 || t->children[0].get() != pos.node.get()) return nullptr;
    const tool::wchars s = pos.node->chars();
    return s.length == 0 || (s.length == 1 && is_white(s[0])) ? t : nullptr;
}

bool at_block_element_start(const bookmark& pos, view& v) {
    return pos.valid() && pos.node->is_element() && static_cast<element*>(pos.node.get())->is_block_element(v) &&
           pos.node->is_start_pos(pos);
}

bool at_block_element_end(const bookmark& pos, view& v) {
    return pos.valid() && pos.node->is_element() && static_cast<element*>(pos.node.get())->is_block_element(v) &&
           pos.node->is_end_pos(pos);
}

element* handle_cr_in_empty_para(view& v, editing_ctx* ctx, action* a, tool::handle<element> para) {
    element* p = para ? para->parent_element() : nullptr;
    if (!p || !p->parent_element()) return nullptr;
    const unsigned t = para->tag_id(), pt = p->tag_id();
    const bool leaves = ((t == tag::DD || t == tag::DT) && pt == tag::DL) || (t == tag::LI && is_list_tag(pt)) ||
                        pt == tag::BLOCKQUOTE;
    return leaves ? unlist_list_item(v, ctx, a, para) : nullptr;
}

element* break_block(view& v, editing_ctx* ctx, action* a, element* c, bookmark& pos) {
    bool split = false;
    bookmark scratch;
    split_at(v, ctx, a, pos, c, false, split, scratch, false);
    const int g = pos.caret_index();
    const int n = c->children.size();
    int e = g;
    while (e < n && !(c->children[e]->is_element() && static_cast<element*>(c->children[e].get())->is_block_element(v)))
        ++e;
    node_handles run;
    if (g < e) {
        for (int i = g; i < e; ++i) run.push(c->children[i]);
        delete_nodes_range::exec(v, ctx, a, c, g, e);
    }
    tool::handle<element> p(new element(tag::P));
    for (const tool::handle<node>& k : run) p->append_new(k);
    // An empty paragraph still needs somewhere for the caret.
    if (run.is_empty()) p->append_new(tool::handle<node>(new text()));
    insert_node::exec(v, ctx, a, c, g, p);
    pos = p->start_pos();
    return p;
}

// --- the editor's operations

bool richtext_ctl::insert_break(view& v, const bookmark& start, const bookmark& end) {
    // Copies: the two ends are often the selection's own, which the step moves.
    const bookmark s = start, e = end;
    return exec_action(v, tool::wchars(u"insert break"), [&](action* a) { return do_insert_break(v, a, s, e); });
}

bool richtext_ctl::do_insert_break(view& v, tool::handle<action>, bookmark start, bookmark end) {
    if (on_table_row(start, end)) return insert_row(v, start);
    clear_comp_chars(v);
    tool::handle<action> a = begin_action(tool::wchars(u"insert break"), true);
    // Gives up: whatever was recorded (a removed selection) is undone with it.
    auto give_up = [&] { return drop_action(v, a); };
    bookmark pos = start;
    // The element whose first caret position takes the caret; none leaves
    // the caret at pos (after a line feed in PRE).
    tool::handle<element> caret_in;
    try {
        if (!(start == end)) {
            if (start > end) bookmark::swap(start, end);
            select(v, bookmark(), bookmark());
            pos = remove_range(v, this, a, start, end, false);
        }
        if (!usable(pos)) return give_up();
        pos = break_position(v, editing_root(), pos);
        if (!usable(pos)) return give_up();
        element* blk = nearest_block(v, pos.node);
        if (!blk) return give_up();
        element* root = root_at(v, blk);
        if (!root || !blk->belongs_to(root, true)) return give_up();

        element* empty = nullptr;
        element* moved = nullptr;
        if (is_in_pre_block(v, pos) && insert_text_step::exec(v, this, a, pos, tool::wchars(u"\n"))) {
            // The caret stays after the line feed.
        } else if ((empty = empty_text_block_at(pos)) != nullptr &&
                   (moved = handle_cr_in_empty_para(v, this, a, empty)) != nullptr) {
            caret_in = moved;
        } else if (pos == blk->end_pos() || pos == blk->start_pos()) {
            tool::handle<element> n = new_break_block(blk);
            put_beside(v, this, a, blk, n, pos == blk->end_pos());
            caret_in = n;
        } else if (same_pos(pos, blk->end_caret_pos(v)) || empty || same_pos(pos, blk->start_caret_pos(v))) {
            const bool after = empty || !same_pos(pos, blk->start_caret_pos(v));
            if (is_break_container(blk->tag_id())) {
                caret_in = break_block(v, this, a, blk, pos);
            } else if (!blk->is_inline_block_element(v)) {
                tool::handle<element> n = new_break_block(blk);
                put_beside(v, this, a, blk, n, after);
                // A new block before it leaves the caret at the start of the block.
                caret_in = after ? n : tool::handle<element>(blk);
            }
        } else if (at_block_element_start(pos, v) || at_block_element_end(pos, v)) {
            const bool after = !at_block_element_start(pos, v);
            tool::handle<element> p(new element(tag::P));
            p->append_new(tool::handle<node>(new text(tool::wchars(u" "))));
            element* parent = pos.node->parent_element();
            if (!parent) return give_up();
            insert_node::exec(v, this, a, parent, child_index(pos.node) + (after ? 1 : 0), p);
            caret_in = p;
        } else if (is_break_container(blk->tag_id()) || blk == root) {
            caret_in = break_block(v, this, a, blk, pos);
        } else {
            bool split = false;
            bookmark scratch;
            tool::handle<element> s = split_element_at(v, this, a, pos, blk, false, split, scratch);
            s->check_layout(v);
            caret_in = s;
            if (!s->is_text_block() && !s->is_empty() && is_text_container_tag(s->tag_id()) && s->first_node()) {
                node* f = s->first_node();
                const bool blank = f->is_comment() || (f->is_text() && f->is_space());
                const bool block_first = f->is_element() && static_cast<element*>(f)->is_block_element(v);
                if (blank || block_first) {
                    if (blank) delete_node::exec(v, this, a, f);
                    tool::handle<element> t = v.get_anonymous_para(tag::TEXT);
                    t->append_new(tool::handle<node>(new text()));
                    insert_node::exec(v, this, a, s, 0, t);
                    caret_in = t;
                }
            }
        }
    } catch (const tool::error&) {
        if (a == open_action) throw;
        return give_up();
    }
    v.commit_update(true);
    place_caret(v, pos, caret_in.get());
    finish_action(v, a);
    return true;
}

bool richtext_ctl::drop_action(view& v, action* a) {
    if (a != open_action.get() && a->chain) a->undo(v, this);
    return false;
}

void richtext_ctl::place_caret(view& v, bookmark pos, element* in) {
    if (in && in->is_connected()) pos = in->start_caret_pos(v);
    if (!(pos.valid() && pos.node->is_caret_pos(v, pos))) advance(v, pos, ADVANCE_NEXT, pointi());
    if (pos.valid() && pos.is_inside(editing_root())) select(v, pos, bookmark());
}

bool richtext_ctl::insert_soft_break(view& v, const bookmark& start, const bookmark& end) {
    if (!is_in_pre_block(v, start)) return insert_element(v, start, end, tool::handle<element>(new element(tag::BR)));
    // One line feed as the step "insert text" (typed text drops a trailing
    // line break, so it cannot carry a lone one).
    bookmark s = start, e = end;
    return exec_action(v, tool::wchars(u"insert text"), [&](action* a) {
        clear_comp_chars(v);
        if (!(s == e)) {
            if (s > e) bookmark::swap(s, e);
            select(v, bookmark(), bookmark());
            s = remove_range(v, this, a, s, e, false);
        }
        if (!usable(s) || !insert_text_step::exec(v, this, a, s, tool::wchars(u"\n"))) return false;
        v.commit_update(true);
        select(v, s, bookmark());
        return true;
    });
}

bool richtext_ctl::insert_element(view& v, const bookmark& start, const bookmark& end, tool::handle<element> el) {
    if (!el) return false;
    clear_comp_chars(v);
    tool::handle<action> a = begin_action(tool::wchars(u"insert element"), true);
    auto give_up = [&] { return drop_action(v, a); };
    bookmark s = start, e = end, pos = start;
    try {
        if (!(s == e)) {
            if (s > e) bookmark::swap(s, e);
            select(v, bookmark(), bookmark());
            pos = remove_range(v, this, a, s, e, false);
            if (!usable(pos)) return give_up();
        }
        if (!usable(pos)) return give_up();
        element* container = nullptr;
        switch (tag::type(el->tag_id())) {
        case tag::TAG_BLOCK:
        case tag::TAG_TABLE:
        case tag::TAG_TABLE_BODY:
        case tag::TAG_TABLE_ROW:
        case tag::TAG_TABLE_CELL:
            for (element* x = element_of(pos.node); x && !container; x = x->parent_element())
                if (x->is_block_container() || x->is_block_element(v)) container = x;
            break;
        default: container = pos.node->is_element() ? static_cast<element*>(pos.node.get()) : pos.node->parent_element();
        }
        element* root = editing_root();
        if (!container || !root || !container->belongs_to(root, true)) return give_up();
        bool split = false;
        bookmark scratch;
        split_at(v, this, a, pos, container, false, split, scratch, false);
        insert_node::exec(v, this, a, container, pos.caret_index(), el);
    } catch (const tool::error&) {
        if (a == open_action) throw;
        return give_up();
    }
    v.commit_update(false);
    // Beside a text that follows, the caret goes to that text's start.
    node* next = el->parent_element() ? sibling_after(el.get()) : nullptr;
    place_caret(v, next && next->is_text() ? next->start_pos() : el->end_caret_pos(v), nullptr);
    finish_action(v, a);
    return true;
}

bool richtext_ctl::insert_block_break(view& v, const bookmark& start, const bookmark& end) {
    if (on_table_row(start, end)) return insert_row(v, start);
    clear_comp_chars(v);
    element* root = editing_root();
    if (!root || !usable(start)) return false;
    // The container is decided before anything is removed: inside a
    // paragraph or heading the whole break (the removal with it) is Enter's.
    bookmark first = start, last = end;
    if (last < first) bookmark::swap(first, last);
    element* c = get_inlines_container(element_of(first.node), root);
    if (!c || !c->belongs_to(root, true)) return false;
    if (is_phrasing_block_tag(c->tag_id())) return insert_break(v, start, end);

    tool::handle<action> a = begin_action(tool::wchars(u"split paragraph"), true);
    auto give_up = [&] { return drop_action(v, a); };
    bookmark pos = first;
    tool::handle<element> caret_in;
    try {
        if (!(first == last)) {
            select(v, bookmark(), bookmark());
            pos = remove_range(v, this, a, first, last, false);
            if (!usable(pos)) return give_up();
            c = get_inlines_container(element_of(pos.node), root);
            if (!c || !c->belongs_to(root, true)) return give_up();
        }
        if (same_pos(pos, c->end_caret_pos(v)) || same_pos(pos, c->last_content_caret_pos(v))) {
            caret_in = new_para();
            insert_node::exec(v, this, a, c, c->children.size(), caret_in);
        } else if (same_pos(pos, c->start_caret_pos(v))) {
            caret_in = new_para();
            insert_node::exec(v, this, a, c, 0, caret_in);
        } else {
            caret_in = break_block(v, this, a, c, pos);
        }
    } catch (const tool::error&) {
        if (a == open_action) throw;
        return give_up();
    }
    v.commit_update(false);
    place_caret(v, pos, caret_in.get());
    finish_action(v, a);
    return true;
}

} // namespace html::behavior
