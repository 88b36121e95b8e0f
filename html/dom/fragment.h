#pragma once
// Content built outside any document. A detached element has no layout and
// never reaches a view's update queue; a document fragment is a detached
// container whose children are handed over, not copied, when it is inserted.
#include "html/dom/element.h"

namespace html {

class detached_element : public element {
public:
    explicit detached_element(unsigned tag);

    // Joins the parent without the element's restyling steps.
    void got_parent(element* p, int idx) override { node::got_parent(p, idx); }
    bool append(tool::handle<node> n, view* v) override;
    // Takes the child out of the list; no view is told.
    void detach_child(node* n, bool for_good, view* v) override;
    void enqueue_style_change(view* v, STYLE_CHANGE_TYPE kind) override {}
    void drop_layout_tree(view* v, bool deep) override {}
};

class document_fragment : public detached_element {
public:
    document_fragment();

    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "document_fragment"; }
    NODE_TYPE node_type() const override { return FRAGMENT_NODE; }
    tool::string node_def() const override { return tool::string("DocumentFragment"); }
    bool is_detached_element() const override { return true; }
    bool is_fragment() const override { return true; }
    bool is_connected() const override { return false; }
    // Exchanges the children with the array (unless it is the child list
    // itself); every node now in the array is detached.
    bool take_nodes(tool::array<tool::handle<node>>& out) override;
};

} // namespace html
