#include "html/dom/selector_context.h"
#include "html/css/css_istream.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/dom/document.h"
#include "html/dom/id_table.h"
#include "html/dom/iterators.h"
#include "html/view/view.h"

namespace html {

namespace {

using selector_list = tool::array<tool::handle<style_def>>;

// Pseudo-elements parse only with a style bag; the upward searches parse
// with an empty one that lives for the process.
style_bag* temporary_bag() {
    static style_bag* bag = [] {
        auto* b = new style_bag();
        b->add_ref();
        return b;
    }();
    return bag;
}

void parse_selectors(tool::wchars text, style_bag* bag, selector_list& out) {
    css_istream in(text, tool::string(), 1);
    // At the end of the input the list parsed so far stands.
    (void)style_def::parse_list(bag, in, out);
}

// Scripts ask the same few selectors again and again (a query in a loop, a
// handler run per event): the lists parsed from the last few texts of this
// thread are kept, so a repeated query parses nothing. Matching only reads
// a parsed selector, so one list serves every query of its text.
const selector_list& parsed_selectors(tool::wchars text) {
    struct parsed {
        tool::ustring text;
        selector_list list;
    };
    constexpr int KEEP = 16;
    thread_local parsed recent[KEEP];
    thread_local int next = 0;
    for (parsed& p : recent)
        if (!p.text.is_empty() && p.text.chars() == text) return p.list;
    parsed& p = recent[next];
    next = (next + 1) % KEEP;
    p.text = tool::ustring(text);
    p.list.clear();
    parse_selectors(text, nullptr, p.list);
    return p.list;
}

bool any_matches(const selector_list& list, element* el, element* scope) {
    for (const tool::handle<style_def>& s : list)
        if (s->match(el, scope)) return true;
    return false;
}

// A selector whose rightmost compound names an id matches only bearers of
// that id, which the document's id table lists in document order. Answers
// whether the table could stand for the walk (a single selector over the
// document's own tree); `out` gets the matches in order, at most one unless
// `every`.
bool by_id(view* v, selector_context& ctx, bool every, tool::array<element*>& out) {
    out.clear();
    if (ctx.selectors.size() != 1 || ctx.enter_documents) return false;
    const style_def* s = ctx.selectors[0].get();
    if (s->id.chars().is_empty() || s->pseudo_element != style_def::PSEUDO_NONE) return false;
    element* root = ctx.root.get();
    document* d = root ? root->doc() : v ? v->doc() : nullptr;
    if (!d) return false;
    // Without a root the walk offers the document itself first.
    if (!root && d->atts.get(ATTR_ID) == s->id.chars()) return false;
    // A removed subtree is not in the table.
    if (root && root != d && !in_document_tree(root, d)) return false;
    tool::array<element*> bearers;
    d->elements_by_id(s->id.chars(), bearers);
    for (element* e : bearers) {
        if (e == root || (root && root != d && !e->belongs_to(root, false)) || !ctx.matches(v, e)) continue;
        out.push(e);
        if (!every) break;
    }
    return true;
}

} // namespace

selector_context::selector_context(element* r, tool::wchars selector, bool visible_only, bool enter_documents)
    : root(r), enter_documents(enter_documents), visible_only(visible_only) {
    if (r)
        while (!selector.is_empty() && selector[0] == '<') {
            selector.prune(1);
            if (root) root = root->parent_element();
        }
    if (!selector.is_empty()) selectors = parsed_selectors(selector);
}

selector_context::~selector_context() = default;

bool selector_context::matches(view* v, element* el) {
    if (selectors.is_empty()) return false;
    if (visible_only && !el->is_it_visible(v)) return false;
    return any_matches(selectors, el, root.get());
}

bool selector_context::skip_children(view* v, element* el) { return !enter_documents && el->is_document(); }

bool element_walker::next(tool::handle<element>& out) {
    if (state == 2) return false;
    if (state == 0) {
        state = 1;
        current = root ? root->first_element() : pview ? static_cast<element*>(pview->doc()) : nullptr;
    } else if (current)
        current = next_element_in_tree(current.get(), root.get());
    while (current) {
        if (ctx.skip_children(pview, current.get())) {
            current = step_element(current.get(), root.get(), true, false);
            continue;
        }
        if (ctx.matches(pview, current.get())) {
            out = current;
            return true;
        }
        current = next_element_in_tree(current.get(), root.get());
    }
    state = 2;
    return false;
}

element* find_first(view* v, element* root, tool::wchars selector, bool visible_only, bool enter_documents) {
    if (selector.is_empty()) return nullptr;
    selector_context ctx(root, selector, visible_only, enter_documents);
    if (tool::array<element*> found; by_id(v, ctx, false, found)) return found.is_empty() ? nullptr : found[0];
    element_walker walk(v, ctx.root.get(), ctx);
    tool::handle<element> found;
    return walk.next(found) ? found.get() : nullptr; // the tree keeps it
}

void find_all(view* v, element* root, tool::wchars selector, const std::function<bool(element*)>& cb,
              bool visible_only) {
    if (selector.is_empty()) return;
    selector_context ctx(root, selector, visible_only, false);
    element_walker walk(v, ctx.root.get(), ctx);
    tool::handle<element> found;
    while (walk.next(found))
        if (cb(found.get())) break;
}

void find_all(view* v, tool::array<tool::handle<element>>& out, element* root, tool::wchars selector,
              bool visible_only) {
    if (selector.is_empty()) return;
    selector_context ctx(root, selector, visible_only, false);
    if (ctx.selectors.is_empty()) return;
    if (tool::array<element*> found; by_id(v, ctx, true, found)) {
        for (element* e : found) out.push(tool::handle<element>(e));
        return;
    }
    // A single selector matches only elements of the tag and every class
    // its rightmost compound names: the others are passed over without
    // matching (a list's common class alone would pass every item).
    unsigned tag = 0;
    constexpr int MAX_WORDS = 4;
    tool::wchars words[MAX_WORDS];
    int n_words = 0;
    if (ctx.selectors.size() == 1 && ctx.selectors[0]->pseudo_element == style_def::PSEUDO_NONE) {
        const style_def* s = ctx.selectors[0].get();
        if (s->tag != style_def::UNIVERSAL) tag = s->tag;
        for (const style_def::attr_condition& c : s->attr_conditions)
            if (c.op == '~' && symbol_id(c.attr) == ATTR_CLASS && n_words < MAX_WORDS)
                words[n_words++] = c.value.chars();
    }
    auto has_word = [](const element* e, tool::wchars word) {
        for (tool::wchars w : e->atts.class_words)
            if (w == word) return true;
        return false;
    };
    auto may_match = [&](const element* e) {
        if (tag && e->tag_id() != tag) return false;
        // The last word is the most telling in the usual "item cK" lists.
        for (int k = n_words; k-- > 0;)
            if (!has_word(e, words[k])) return false;
        return true;
    };
    // The walk of element_walker, over plain pointers: nothing called here
    // changes the tree, so no step needs to hold its element (counting each
    // one cost more than matching it).
    element* top = ctx.root.get();
    element* e = top ? top->first_element() : v ? static_cast<element*>(v->doc()) : nullptr;
    while (e) {
        if (ctx.skip_children(v, e)) {
            e = step_element(e, top, true, false);
            continue;
        }
        if (may_match(e) && ctx.matches(v, e)) out.push(tool::handle<element>(e));
        e = next_element_in_tree(e, top);
    }
}

element* find_first_parent(view* v, element* root, element* el, tool::wchars selector, unsigned depth) {
    if (!root || !el) return nullptr;
    selector_list list;
    parse_selectors(selector, temporary_bag(), list);
    if (list.is_empty()) return nullptr;
    for (element* e = el; e && e != root; e = e->parent_element()) {
        if (any_matches(list, e, root)) return e;
        if (depth && --depth == 0) return nullptr;
    }
    return nullptr;
}

element* find_first_parent(view* v, element* el, tool::wchars selector, unsigned depth) {
    return el ? find_first_parent(v, el->doc(), el, selector, depth) : nullptr;
}

element* find_first_parent_or_root(view* v, element* root, element* el, tool::wchars selector) {
    selector_list list;
    parse_selectors(selector, temporary_bag(), list);
    if (list.is_empty()) return nullptr;
    for (element* e = el; e; e = e->parent_element()) {
        if (any_matches(list, e, root)) return e;
        if (e == root) break;
    }
    return nullptr;
}

element* find_first_ui_parent(view* v, element* root, element* el, tool::wchars selector, unsigned depth) {
    selector_list list;
    parse_selectors(selector, nullptr, list);
    if (list.is_empty()) return nullptr;
    // Depth 0 wraps around: no limit.
    for (element* e = el; e && e != root;) {
        if (any_matches(list, e, root)) return e;
        e = v ? e->ui_parent(*v) : e->parent_element();
        if (--depth == 0) break;
    }
    return nullptr;
}

void find_all_parents(view* v, tool::array<tool::handle<element>>& out, element* el, tool::wchars selector) {
    if (!el) return;
    selector_list list;
    parse_selectors(selector, nullptr, list);
    if (list.is_empty()) return;
    element* scope = el->doc();
    for (element* e = el; e; e = e->parent_element())
        if (any_matches(list, e, scope)) out.push(tool::handle<element>(e));
}

element* find_first_ex(view* v, element* el, tool::wchars selector, tool::wchars parent_selector,
                       bool visible_only) {
    element* base = el;
    if (!parent_selector.is_empty()) {
        base = find_first_parent(v, el, parent_selector, 0);
        if (!base) return nullptr;
    }
    if (selector.is_empty()) return !parent_selector.is_empty() && base != el ? base : nullptr;
    return find_first(v, base, selector, visible_only, false);
}

} // namespace html
