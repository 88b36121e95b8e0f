#pragma once
// Finding elements by CSS selector: html::selector_context decides which
// elements a search accepts, html::element_walker walks a subtree in
// document order with such a context, and the find_* functions search
// downward below a root or upward from an element through its ancestors.
#include <functional>
#include "html/dom/element.h"
#include "html/dom/query_index.h"

namespace html {

class style_def;

// What a subtree walk accepts and where it descends.
class element_visitor_context {
public:
    virtual ~element_visitor_context() = default;
    virtual bool matches(view* v, element* el) = 0;
    virtual bool skip_children(view* v, element* el) = 0;
};

class selector_context : public element_visitor_context {
public:
    // Each leading '<' of the text moves the root up to its parent (once the
    // root is gone the rest are dropped); the rest is parsed as a selector list.
    selector_context(element* root, tool::wchars selector, bool visible_only, bool enter_documents);
    ~selector_context() override;

    // Some selector matches the element with the root as scope; with
    // visible_only, only visible elements. An empty list matches nothing.
    bool matches(view* v, element* el) override;
    // Nested documents (frames) are passed over unless entered.
    bool skip_children(view* v, element* el) override;

    tool::array<tool::handle<style_def>> selectors;
    tool::handle<element> root;
    bool enter_documents;
    bool visible_only;
};

// A resumable depth-first walk below the root (the root itself is never
// offered); without a root it starts at the view's document.
class element_walker {
public:
    element_walker(view* v, element* root, element_visitor_context& ctx) : pview(v), root(root), ctx(ctx) {}
    bool next(tool::handle<element>& out);

    int state = 0; // 0 not started, 1 walking, 2 finished
    view* pview;
    tool::handle<element> root, current;
    element_visitor_context& ctx;
    bool skip_found_subtree = false;
};

// Downward searches, in document order. An empty selector finds nothing.
element* find_first(view* v, element* root, tool::wchars selector, bool visible_only, bool enter_documents);
void find_all(view* v, tool::array<tool::handle<element>>& out, element* root, tool::wchars selector,
              bool visible_only);
// The same as plain pointers, which hold while the tree stays as it is: for
// a caller that makes nothing of them that could change it.
void find_all(view* v, tool::array<element*>& out, element* root, tool::wchars selector, bool visible_only);
// The same, except that matches that are a whole part of the document's
// lists as they stand (a plain tag: query_index.h) come as that part in
// `listed`, valid until the next change, with `out` left empty: a caller
// that reads the elements once need not copy ten thousand of them first.
void find_all(view* v, tool::array<element*>& out, tool::slice<query_index::entry>& listed, element* root,
              tool::wchars selector);
// Calls `cb` for each match until it answers true.
void find_all(view* v, element* root, tool::wchars selector, const std::function<bool(element*)>& cb,
              bool visible_only);

// Upward searches. The element or its nearest ancestor that matches, below
// the root; depth 1 tests only the element, 0 means no limit.
element* find_first_parent(view* v, element* root, element* el, tool::wchars selector, unsigned depth);
// The same with the element's document as the root.
element* find_first_parent(view* v, element* el, tool::wchars selector, unsigned depth);
// The same walk with the root included, without a depth limit.
element* find_first_parent_or_root(view* v, element* root, element* el, tool::wchars selector);
// The same walk over UI parents (a popup's anchor in place of its parent).
element* find_first_ui_parent(view* v, element* root, element* el, tool::wchars selector, unsigned depth);
// The element and every ancestor that matches, the element first.
void find_all_parents(view* v, tool::array<tool::handle<element>>& out, element* el, tool::wchars selector);
// find_first below the base: the element, or its nearest ancestor matching
// `parent_selector` when one is given. With no selector, that ancestor.
element* find_first_ex(view* v, element* el, tool::wchars selector, tool::wchars parent_selector,
                       bool visible_only);

} // namespace html
