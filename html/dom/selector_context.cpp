#include "html/dom/selector_context.h"
#include <algorithm>
#include "html/css/css_istream.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/dom/document.h"
#include "html/dom/id_table.h"
#include "html/dom/iterators.h"
#include "html/dom/query_index.h"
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

// Whether the text is a tag and class names and nothing else ("div",
// "div.item.c3", ".a.b"): a selector of which an element with the tag and
// every class matches, with nothing to check but those.
bool names_only(tool::wchars text) {
    auto name_start = [](char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'; };
    auto name_char = [&](char16_t c) { return name_start(c) || (c >= '0' && c <= '9'); };
    size_t i = 0;
    const size_t n = text.length;
    for (bool first = true; i < n; first = false) {
        if (text[i] == '.') ++i;
        else if (!first) return false;
        if (i == n || !name_start(text[i])) return false;
        while (i < n && name_char(text[i])) ++i;
    }
    return n > 0;
}

bool has_class_word(const element* e, tool::wchars word) {
    for (tool::wchars w : e->atts.class_words)
        if (w == word) return true;
    return false;
}

bool is_class_condition(const style_def::attr_condition& c) {
    return c.op == '~' && symbol_id(c.attr) == ATTR_CLASS;
}

void add_match(tool::array<element*>& out, element* e) { out.push(e); }
void add_match(tool::array<tool::handle<element>>& out, element* e) { out.push(tool::handle<element>(e)); }

// Every element of the entries appended in order. Plain pointers are stored
// after one growth of the list: a tag query of ten thousand elements then
// costs a store each, not a push with its checks.
void add_matches(tool::array<element*>& out, tool::slice<query_index::entry> entries) {
    const int n0 = out.size();
    out.size(n0 + (long long)entries.length);
    element** to = out.head() + n0;
    for (size_t i = 0; i < entries.length; ++i) to[i] = entries[i].el;
}
void add_matches(tool::array<tool::handle<element>>& out, tool::slice<query_index::entry> entries) {
    for (const query_index::entry& en : entries) add_match(out, en.el);
}

// A single selector whose rightmost compound names a class or a tag
// matches only elements on the document's list of that class or tag (the
// shortest of them is taken), which is in document order. Answers whether
// the lists could stand for the walk: a query of the document's own tree
// while the lists are current (query_index.h). The matches are appended to
// `out` in order, at most one unless `every`; given `listed`, matches that
// are a whole part of a list are that part, and `out` stays as it was.
template <typename Out>
bool by_name(view* v, selector_context& ctx, tool::wchars text, bool every, Out& out,
             tool::slice<query_index::entry>* listed = nullptr) {
    // Finding what is visible may style elements, which must not change the
    // lists under the loop.
    if (ctx.selectors.size() != 1 || ctx.enter_documents || ctx.visible_only) return false;
    style_def* s = ctx.selectors[0].get();
    if (s->pseudo_element != style_def::PSEUDO_NONE) return false;
    element* root = ctx.root.get();
    if (!root) return false;
    document* d = root->is_document() ? static_cast<document*>(root) : root->doc();
    if (!d || (root != d && !in_document_tree(root, d))) return false;
    const bool by_tag = s->tag && s->tag != style_def::UNIVERSAL;
    bool by_class = false;
    for (const style_def::attr_condition& c : s->attr_conditions) by_class |= is_class_condition(c);
    if (!by_tag && !by_class) return false;
    query_index& lists = d->lists_by_name();
    if (!lists.ready(d, every ? query_index::when_stale::take_anew : query_index::when_stale::walk)) return false;
    // The class words and their numbers; a word no element has matches none.
    constexpr int MAX_WORDS = 8;
    tool::wchars words[MAX_WORDS];
    int numbers[MAX_WORDS];
    int n_words = 0;
    bool every_word_held = true;
    tool::slice<query_index::entry> few = by_tag ? lists.with_tag(s->tag) : tool::slice<query_index::entry>();
    bool chosen = by_tag, tag_list = by_tag;
    for (const style_def::attr_condition& c : s->attr_conditions) {
        if (!is_class_condition(c)) continue;
        const int k = lists.class_number(c.value.chars());
        if (k < 0) return true;
        if (n_words < MAX_WORDS) {
            words[n_words] = c.value.chars();
            numbers[n_words++] = k;
        } else {
            every_word_held = false;
        }
        tool::slice<query_index::entry> named = lists.with_class(c.value.chars());
        if (!chosen || named.length < few.length) {
            few = named;
            tag_list = false;
        }
        chosen = true;
    }
    // Below an element, the list's part between the places of its first
    // and last descendants.
    if (root != d) {
        uint32_t from = 0, to = 0;
        if (!lists.places_below(root, from, to)) return false;
        auto place_at_least = [&](uint32_t p) {
            return size_t(std::lower_bound(few.begin(), few.end(), p,
                                           [](const query_index::entry& en, uint32_t v) { return en.pos < v; }) -
                          few.begin());
        };
        const size_t lo = place_at_least(from), hi = place_at_least(to);
        few = tool::slice<query_index::entry>(few.start + lo, hi - lo);
    }
    // A plain selector is answered from the lists alone, the element read
    // for its tag only, and not at all on the list of its tag.
    const bool plain = every_word_held && names_only(text);
    if (plain && tag_list && n_words == 0) {
        if (!every) few.length = std::min<size_t>(few.length, 1);
        if (listed) *listed = few;
        else add_matches(out, few);
        return true;
    }
    if (every) out.reserve(size_t(out.size()) + few.length);
    for (const query_index::entry& en : few) {
        element* e = en.el;
        if (plain) {
            if (by_tag && !tag_list && e->tag_id() != s->tag) continue;
            bool all = true;
            for (int i = 0; i < n_words && all; ++i) {
                const int held = en.has_class(numbers[i]);
                all = held > 0 || (held < 0 && has_class_word(e, words[i]));
            }
            if (!all) continue;
        } else if (!ctx.matches(v, e))
            continue;
        add_match(out, e);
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
    if (tool::array<element*> found; by_id(v, ctx, false, found) || by_name(v, ctx, selector, false, found))
        return found.is_empty() ? nullptr : found[0];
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

namespace {

template <typename Out>
void find_all_into(view* v, Out& out, element* root, tool::wchars selector, bool visible_only,
                   tool::slice<query_index::entry>* listed = nullptr) {
    if (selector.is_empty()) return;
    selector_context ctx(root, selector, visible_only, false);
    if (ctx.selectors.is_empty()) return;
    if (tool::array<element*> found; by_id(v, ctx, true, found)) {
        for (element* e : found) add_match(out, e);
        return;
    }
    if (by_name(v, ctx, selector, true, out, listed)) return;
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
        if (may_match(e) && ctx.matches(v, e)) add_match(out, e);
        e = next_element_in_tree(e, top);
    }
}

} // namespace

void find_all(view* v, tool::array<tool::handle<element>>& out, element* root, tool::wchars selector,
              bool visible_only) {
    find_all_into(v, out, root, selector, visible_only);
}

void find_all(view* v, tool::array<element*>& out, element* root, tool::wchars selector, bool visible_only) {
    find_all_into(v, out, root, selector, visible_only);
}

void find_all(view* v, tool::array<element*>& out, tool::slice<query_index::entry>& listed, element* root,
              tool::wchars selector) {
    listed = {};
    find_all_into(v, out, root, selector, false, &listed);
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
