// Merging new markup into the rich text editor's content: the markup is
// parsed into a document of its own, and the current content document is
// then changed node by node until it matches, every change an undoable edit
// of the caller's action. Nodes the markup keeps keep their identity.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/dom/canonicalize.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/morph.h"
#include "html/dom/selector_context.h"
#include "html/dom/text.h"
#include "html/view/request.h"
#include "html/view/view.h"

namespace html::behavior {

// Turns every change the morphing reports into an edit of the action. Nodes
// leave one at a time through delete_nodes_range: delete_node would also
// join the texts that then meet and shift the walk's indices.
struct richtext_ctl::morph_ctx : morph_options {
    morph_ctx(view& v, action* a, richtext_ctl* ed) : v(v), a(a), ed(ed) { only_children = true; }

    bool change_text(text* t, tool::wchars chars) override {
        replace_text::exec(v, ed, a, t, chars);
        return false;
    }
    bool remove_node(node* n) override {
        take_out(n);
        return false;
    }
    bool insert_node(element* parent, int index, node* n) override {
        behavior::insert_node::exec(v, ed, a, parent, index, n);
        return false;
    }
    bool replace_node(node* old_node, node* new_node) override {
        element* p = old_node->parent_element();
        const int at = child_index(old_node);
        take_out(old_node);
        behavior::insert_node::exec(v, ed, a, p, at, new_node);
        return false;
    }
    bool reposition_node(element* parent, int index, node* n) override {
        tool::handle<node> hold(n);
        const int was = child_index(n);
        take_out(n);
        behavior::insert_node::exec(v, ed, a, parent, was < index ? index - 1 : index, n);
        return false;
    }
    bool update_atts(element* el, const attribute_bag& atts) override {
        const attribute_bag before = el->atts;
        attributes_changed::record(v, ed, a, el, before, atts);
        return false;
    }

    void take_out(node* n) {
        const int i = child_index(n);
        if (i >= 0) delete_nodes_range::exec(v, ed, a, n->parent_element(), i, i + 1);
    }

    view& v;
    action* a;
    richtext_ctl* ed;
};

namespace {

// The node's place in a document-order walk from the root (the root is 0);
// -1 when it is not under the root.
int order_of(element* root, node* n) {
    int count = 0;
    tool::array<node*> pending;
    pending.push(root);
    while (!pending.is_empty()) {
        node* at = pending.remove(pending.size() - 1);
        if (at == n) return count;
        ++count;
        if (at->is_element()) {
            auto* el = static_cast<element*>(at);
            for (int i = el->children.size() - 1; i >= 0; --i) pending.push(el->children[i].get());
        }
    }
    return -1;
}

node* node_at(element* root, int order) {
    int count = 0;
    tool::array<node*> pending;
    pending.push(root);
    while (!pending.is_empty()) {
        node* at = pending.remove(pending.size() - 1);
        if (count++ == order) return at;
        if (at->is_element()) {
            auto* el = static_cast<element*>(at);
            for (int i = el->children.size() - 1; i >= 0; --i) pending.push(el->children[i].get());
        }
    }
    return nullptr;
}

// A mark found while parsing, kept as a place in the walk: the nodes it
// names may move into the content or stay behind.
struct carried_mark {
    int order = -1;
    int32_t pos = 0;
    bool after = false;
    bool is_text = false;

    carried_mark(element* root, const bookmark& b) {
        if (!b.valid()) return;
        order = order_of(root, b.node);
        pos = b.pos;
        after = b.after;
        is_text = b.node->is_text();
    }
    bookmark in(element* root) const {
        node* n = order < 0 ? nullptr : node_at(root, order);
        if (!n || n->is_text() != is_text) return bookmark();
        bookmark b(n, pos, after);
        return b.valid() ? b : bookmark();
    }
};

// Layout gives an editable block whose first child is a block a leading
// " " text (html/dom/generated_content.cpp), so that a caret can stand before
// that block. The markup gets the same texts before it is compared, or
// every merge would move or remove them.
void add_layout_spaces(element* root) {
    tool::array<element*> pending;
    pending.push(root);
    while (!pending.is_empty()) {
        element* el = pending.remove(pending.size() - 1);
        if (shall_contain_text_at_start(el) && el->children.size() && el->children[0]->is_element())
            el->insert(0, new text(tool::wchars(u" ", 1)), nullptr);
        for (const tool::handle<node>& c : el->children)
            if (c->is_element()) pending.push(static_cast<element*>(c.get()));
    }
}

} // namespace

bool richtext_ctl::do_merge_html(view& v, element* el, action* a, const tool::string& url, tool::bytes html,
                                 const tool::string& encoding, morph_options* opts) {
    if (!el) return true;
    clear_comp_chars(v);
    const bool had_focus = v.focus_element.ptr() && v.focus_element.ptr()->belongs_to(el, true);
    pending_request = nullptr;
    select(v, bookmark(), bookmark());
    if (!html.length) return true;

    tool::handle<document> current = content_document();
    tool::handle<document> fresh = new document(url);
    fresh->scripts_enabled = 0;
    fresh->styles_enabled = 0;
    fresh->pview(&v);
    bookmark start, end;
    parse_content(v, fresh, html, encoding, false, start, end);
    // The content had its body canonicalised when it loaded: so does the
    // markup, or equal content would not compare equal.
    if (element* body = find_first(&v, fresh, tool::wchars(u"body"), false, false)) {
        canonicalize(body);
        add_layout_spaces(body);
    }

    if (!current) {
        // Nothing to merge into: the markup's document becomes the content,
        // its marks kept.
        el->clear(&v);
        fresh->flags |= element::ANONYMOUS;
        fresh->media_vars_provider = this;
        el->append(fresh.get(), &v);
        current = fresh;
    } else {
        const carried_mark s(fresh, start), e(fresh, end);
        if (opts) {
            if (opts->only_children) morph_children(&v, fresh, current, *opts);
            else morph_node(&v, fresh, current, *opts);
        }
        morph_ctx ctx(v, a, this);
        morph_children(&v, fresh, current, ctx);
        start = s.in(current);
        end = e.in(current);
        fresh->pview(nullptr);
    }
    if (check_cannonic_document_structure(v, el, a)) start = end = bookmark();

    finish_loading(v, el, current);
    loaded_root = find_first(&v, current, tool::wchars(u"body"), false, false);
    rq_spell_check(v);

    const bool sv = start.valid(), ev = end.valid();
    if (sv && ev) {
        if (end < start) std::swap(start, end);
        auto is_block_edge = [&](const bookmark& b, bool at_start) {
            auto* be = b.node->is_element() ? static_cast<element*>(b.node.get()) : nullptr;
            return be && be->is_block_element(v) && (at_start ? be->is_start_pos(b) : be->is_end_pos(b));
        };
        // An offset in a text is a caret position as it stands.
        if (!start.node->is_text() && !start.node->is_caret_pos(v, start) && !is_block_edge(start, true))
            advance(v, start, ADVANCE_NEXT_CARET, pointi());
        if (!end.node->is_text() && !end.node->is_caret_pos(v, end) && !is_block_edge(end, false))
            advance(v, end, ADVANCE_PREV_CARET, pointi());
        select(v, start, end);
    } else if (sv) {
        select(v, start, bookmark());
    } else if (ev) {
        select(v, end, bookmark());
    }
    if (had_focus) v.set_focus(el, 0, false);
    return true;
}

} // namespace html::behavior
