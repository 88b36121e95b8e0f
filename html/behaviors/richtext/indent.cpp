// Indent and unindent in the rich text editor: list items nest under their
// previous item, definition terms become definitions, other blocks go into
// (or become) quotes; unindenting lifts each block one level. Each is one
// undoable step.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

// The blocks of the range, or their nearest block containers, in document
// order, none inside another.
tool::array<tool::handle<element>> blocks_of(view& v, richtext_ctl& ed, const bookmark& a, const bookmark& b,
                                             bool containers) {
    tool::array<tool::handle<element>> out;
    ed.each_block_element(
        v, a, b,
        [&](element* e, bool&) {
            element* c = containers ? nearest_block_container(v, e, ed.editing_root()) : e;
            if (c) out.push(c);
            return false;
        },
        false);
    flatten_list(out);
    return out;
}

bool ordered_range(view& v, richtext_ctl& ed, bookmark& a, bookmark& b) {
    if (!a.valid() || !b.valid() || ed.get_selection_type(v) == selection_ctx::SEL_CELLS) return false;
    if (b < a) bookmark::swap(a, b);
    return true;
}

} // namespace

bool richtext_ctl::can_indent(view& v) { return can_indent(v, anchor, caret); }
bool richtext_ctl::can_unindent(view& v) { return can_unindent(v, anchor, caret); }
bool richtext_ctl::do_indent(view& v) { return indent(v, anchor, caret); }
bool richtext_ctl::do_unindent(view& v) { return unindent(v, anchor, caret); }

bool richtext_ctl::can_indent(view& v, bookmark a, bookmark b) {
    if (!ordered_range(v, *this, a, b)) return false;
    const tool::array<tool::handle<element>> blocks = blocks_of(v, *this, a, b, true);
    if (blocks.is_empty()) return false;
    // Whatever indent_element changes: commands run only when their check
    // allows them, so a check of list items alone would keep paragraphs and
    // terms from ever being indented. An item needs an item before it; a
    // definition is as far in as it goes.
    for (const tool::handle<element>& e : blocks) {
        const unsigned t = e->tag_id();
        if (t == tag::DD) return false;
        if (t == tag::LI) {
            element* prev = e->prev_sibling_element();
            if (!prev || prev->tag_id() != tag::LI) return false;
        }
    }
    return true;
}

bool richtext_ctl::can_unindent(view& v, bookmark a, bookmark b) {
    if (!ordered_range(v, *this, a, b)) return false;
    const tool::array<tool::handle<element>> blocks = blocks_of(v, *this, a, b, false);
    if (blocks.is_empty()) return false;
    element* root = root_at(v, blocks[0]);
    for (const tool::handle<element>& e : blocks)
        if (e.get() == root || e->parent.ptr() == root || root_at(v, e) != root) return false;
    return true;
}

void indent_element(view& v, editing_ctx* ctx, action* a, element* el, bool single) {
    tool::handle<element> hold(el);
    switch (el->tag_id()) {
    case tag::DD: return;
    case tag::DT: morph_element::exec(v, ctx, a, el, tag::DD); return;
    case tag::LI: {
        element* prev = el->prev_sibling_element();
        element* list = el->parent.ptr();
        if (!prev || prev->tag_id() != tag::LI || !list) return;
        delete_node::exec(v, ctx, a, el);
        element* last = prev->last_element();
        if (last && is_list_tag(last->tag_id())) {
            insert_node::exec(v, ctx, a, last, last->children.size(), el);
        } else {
            tool::handle<element> nested(new element(list->tag));
            insert_node::exec(v, ctx, a, prev, prev->children.size(), nested);
            insert_node::exec(v, ctx, a, nested, 0, el);
        }
        return;
    }
    default: break;
    }
    if (single && el->is_text_block() && el->tag_id() != tag::BLOCKQUOTE) {
        morph_element::exec(v, ctx, a, el, tag::BLOCKQUOTE);
        return;
    }
    element* p = el->parent.ptr();
    if (!p) throw tool::error("el->parent");
    const int i = child_index(el);
    wrap_nodes::exec(v, ctx, a, p, i, i + 1, tag::BLOCKQUOTE, attribute_bag());
}

bool richtext_ctl::indent(view& v, bookmark a, bookmark b) {
    clear_comp_chars(v);
    if (!a.valid() || !b.valid()) return false;
    if (b < a) bookmark::swap(a, b);
    const tool::array<tool::handle<element>> blocks = blocks_of(v, *this, a, b, true);
    if (blocks.is_empty()) return false;
    return exec_action(v, tool::wchars(u"indent"), [&](action* act) {
        for (const tool::handle<element>& e : blocks) indent_element(v, this, act, e, blocks.size() == 1);
        return true;
    });
}

bool richtext_ctl::unindent(view& v, bookmark a, bookmark b) {
    clear_comp_chars(v);
    if (!a.valid() || !b.valid()) return false;
    if (b < a) bookmark::swap(a, b);
    const tool::array<tool::handle<element>> blocks = blocks_of(v, *this, a, b, false);
    if (blocks.is_empty() || root_at(v, blocks[0]) == blocks[0]->parent.ptr()) return false;
    return exec_action(v, tool::wchars(u"unindent"), [&](action* act) {
        for (int i = blocks.size(); i-- > 0;) unlist_list_item(v, this, act, blocks[i]);
        return true;
    });
}

} // namespace html::behavior
