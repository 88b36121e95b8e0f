#pragma once
// Undoable changes of the tree's shape and of attributes: splitting nodes and
// subtrees, wrapping and unwrapping, retagging, inserting and deleting nodes,
// attributes, records of changes the caller made itself, and parsed HTML.
// Each operation checks its preconditions (tool::error with a short message),
// then links one step into the action and performs the change; the step's
// undo and redo reverse and replay exactly that change on the same nodes, so
// that later steps of the action find the nodes they hold in place.
#include <utility>
#include "html/behaviors/editing/action.h"
#include "html/dom/attribute_bag.h"
#include "tool/array.h"

namespace html::behavior {

using node_handles = tool::array<tool::handle<node>>;

// Splits a node at a position; the second part goes in right after it.
class split_node : public atomic_action {
public:
    // The second part, or null (no parent; without force, a position at the
    // node's edge). Nothing is recorded when nothing split.
    static tool::handle<node> exec(view& v, editing_ctx* ctx, action* a, node* n, int pos,
                                   bool force);
    void undo(view& v, editing_ctx* ctx) override;
    // Puts the same second part back, so that later steps holding it stay
    // right; a forced split at the edge replays as it was made.
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override { return target; }

    int32_t position = 0;
    tool::handle<node> target;
    tool::handle<node> second;
};

// Splits the ancestors of a position up to (not including) `limit`. The
// position ends between the two top parts, inside the limit; `tracked`
// follows the content it stands before. Answers the second part made
// directly below the limit, or null when that level did not split.
tool::handle<node> split_at(view& v, editing_ctx* ctx, action* a, bookmark& pos, element* limit,
                            bool keep_left, bool& split_done, bookmark& tracked,
                            bool force = false);
// split_at up to the element's parent; throws "pn && pn->is_element()" when
// the element did not split (a position at its very start or end).
tool::handle<element> split_element_at(view& v, editing_ctx* ctx, action* a, bookmark& pos,
                                       element* el, bool keep_left, bool& split_done,
                                       bookmark& tracked);

// Moves the children [start, end) of a parent into a wrapper that takes their place.
class wrap_nodes : public atomic_action {
public:
    static element* exec(view& v, editing_ctx* ctx, action* a, element* parent, int start, int end,
                         element* wrapper);
    // A new wrapper of the tag (the reserved ids read as 0) with a copy of the attributes.
    static element* exec(view& v, editing_ctx* ctx, action* a, element* parent, int start, int end,
                         unsigned tag, const attribute_bag& atts);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    int32_t start = 0;
    int32_t end = 0;
    tool::handle<element> parent;
    tool::handle<element> wrapper;

private:
    bool wrap(view& v);
};

// Replaces an element by its children.
class unwrap_element : public atomic_action {
public:
    // From the start of the former first child to the end of the former last
    // (both at the element's former place when it had no children).
    static std::pair<bookmark, bookmark> exec(view& v, editing_ctx* ctx, action* a, element* el);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    int32_t index = 0;
    tool::handle<element> parent;
    tool::handle<element> el;
    node_handles children;
};

// Changes an element's tag. Becoming a P moves the child blocks out after it
// (steps of their own), since a paragraph holds only inline content.
class morph_element : public atomic_action {
public:
    static bool exec(view& v, editing_ctx* ctx, action* a, element* el, unsigned tag);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    tool::handle<element> el;
    unsigned tag_before = 0;
    unsigned tag_after = 0;

private:
    void set_tag(view& v, unsigned tag);
};

// Takes a node out of its parent; two texts that then meet are joined.
class delete_node : public atomic_action {
public:
    // The caret position that replaces the node. Throws "pn->parent" without a parent.
    static bookmark exec(view& v, editing_ctx* ctx, action* a, node* n);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override { return target; }

    tool::handle<node> target;
    tool::handle<element> parent;
    int32_t index = 0;
    int32_t join_pos = INT32_MIN; // the left text's length before the join; unset without one
    tool::handle<node> joined;    // the right text of the join, put back by undo
};

class insert_node : public atomic_action {
public:
    static bool exec(view& v, editing_ctx* ctx, action* a, element* parent, int index, node* n);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override { return target; }

    tool::handle<element> parent;
    int32_t index = 0;
    tool::handle<node> target;
};

class insert_nodes : public atomic_action {
public:
    static insert_nodes* exec(view& v, editing_ctx* ctx, action* a, element* parent, int index,
                              tool::slice<tool::handle<node>> nodes);
    // Records nodes that the caller inserted at the index already.
    static insert_nodes* exec_postfactum(view& v, editing_ctx* ctx, action* a, element* parent,
                                         int index, tool::slice<tool::handle<node>> nodes);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override { return nodes.is_empty() ? nullptr : nodes.last().get(); }

    tool::handle<element> parent;
    int32_t index = 0;
    node_handles nodes;
};

class delete_nodes_range : public atomic_action {
public:
    // {parent, start, before}; throws "r" for an empty run.
    static bookmark exec(view& v, editing_ctx* ctx, action* a, element* parent, int start, int end);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;

    tool::handle<element> parent;
    node_handles nodes;
    int32_t start = 0;
    int32_t end = 0;
};

// Sets or removes one attribute in the bag directly: the element hears no
// attribute change, it is only queued for update.
class change_attr : public atomic_action {
public:
    static bool set(view& v, editing_ctx* ctx, action* a, element* el, tool::chars name,
                    tool::wchars value);
    static bool del(view& v, editing_ctx* ctx, action* a, element* el, tool::chars name);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    tool::handle<element> el;
    tool::string name;
    tool::ustring new_value;
    tool::ustring old_value;
    bool has_new_value = false;
    bool had_old_value = false;

private:
    static bool change(view& v, action* a, element* el, tool::chars name,
                       const tool::wchars* value);
    void apply(view& v, bool has, const tool::ustring& value);
};

// Replaces an element's whole attribute bag.
class attributes_changed : public atomic_action {
public:
    static void record(view& v, editing_ctx* ctx, action* a, element* el,
                       const attribute_bag& before, const attribute_bag& after);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override;

    tool::handle<element> el;
    attribute_bag before;
    attribute_bag after;
};

// Records of changes made by the caller. node_deleted and node_added need a
// node that has a parent ("pn && pn->parent"), node_replaced a new node with
// one ("nn && nn->parent").
class node_record : public atomic_action {
public:
    node* subject() const override { return target; }

    tool::handle<node> target;
    tool::handle<element> parent;
    int32_t index = 0;

protected:
    static void record(view& v, action* a, node_record* st, node* n, int index);
    void put_in(view& v);
    void take_out(view& v);
};

class node_deleted : public node_record {
public:
    static void record(view& v, editing_ctx* ctx, action* a, node* n, int index);
    void undo(view& v, editing_ctx* ctx) override { put_in(v); }
    void redo(view& v, editing_ctx* ctx) override { take_out(v); }
};

class node_added : public node_record {
public:
    static void record(view& v, editing_ctx* ctx, action* a, node* n, int index);
    void undo(view& v, editing_ctx* ctx) override { take_out(v); }
    void redo(view& v, editing_ctx* ctx) override { put_in(v); }
};

class node_replaced : public atomic_action {
public:
    static void record(view& v, editing_ctx* ctx, action* a, node* old_node, node* new_node,
                       int index);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    node* subject() const override { return new_node; }

    tool::handle<node> new_node;
    tool::handle<node> old_node;
    tool::handle<element> parent;
    int32_t index = 0;
};

// Parses UTF-8 HTML into the position's element at the position's child
// index and records the nodes it made; the position moves to the end of the
// last one. An empty slice, nothing recorded, when the bytes made no node.
// The slice lives as long as the action. Throws "at.node->is_element()".
tool::slice<tool::handle<node>> insert_html_at(view& v, editing_ctx* ctx, action* a, bookmark& pos,
                                               const tool::string& base_url, tool::bytes html);

// Comments, texts of white space only and BR elements are empty.
bool is_empty_node(const node* n);
bool is_empty_sequence(tool::slice<tool::handle<node>> nodes);
// Holds empty nodes only, or none.
bool is_empty_element(const element* el);

// Queues the element for a layout update.
void queue_update(view& v, element* el);
// The editor's node_expand and node_shrink, when there is an editor.
void expand(editing_ctx* ctx, node* n, int index, int count);
void shrink(editing_ctx* ctx, node* n, int index, int count);

} // namespace html::behavior
