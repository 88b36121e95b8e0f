#pragma once
// html::node: every item of a document tree (elements, text, comments). A
// node knows its parent element (weakly), its place in the parent's child
// list and a process-unique id; the tree owns its nodes through the parents'
// child lists.
#include <atomic>
#include "html/dom/bookmark.h"
#include "sh/shandle.h"
#include "tool/array.h"
#include "tool/string.h"
#include "tool/weak.h"

namespace html {

class node : public tool::resource {
public:
    node();
    ~node() override;

    // Kinds and names.
    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "html::node"; }
    virtual NODE_TYPE node_type() const { return PLAIN_NODE; }
    virtual tool::string node_name() const { return {}; }
    virtual tool::string node_def() const { return {}; }
    virtual bool is_text() const { return false; }
    virtual bool is_comment() const { return false; }
    virtual bool is_element() const { return false; }
    virtual bool is_document() const { return false; }
    virtual bool is_detached_element() const { return false; }
    virtual bool is_fragment() const { return false; }
    virtual bool is_br() const { return false; }
    virtual bool is_atomic_box() const { return false; }
    // Text: only white space (never U+00A0); comments are space too.
    virtual bool is_space() const { return false; }
    virtual bool is_it_visible(view* v) const { return false; }
    virtual bool is_not_rendered(view* v) const { return true; }
    virtual bool is_collapsed(view* v) const { return false; }

    // Content.
    virtual tool::wchars chars() const { return {}; }
    virtual void set_chars(tool::wchars text, view* v) {}
    virtual bool has_children() const { return false; }
    virtual tool::ustring get_node_text() const;
    virtual void set_node_text(tool::wchars text, view* v) {}
    // Appends the node's document text; `whole` makes atomic boxes give their
    // content rather than their value (element rules: element_text.cpp).
    virtual void emit_text(tool::array<char16_t>& out, bool whole) const {}
    // Appends the text the user sees, generated content included.
    virtual void get_ui_text(view& v, tool::array<char16_t>& out) const { emit_text(out, false); }
    // Writes the node as HTML; the context, when given, marks a selection.
    virtual void emit(ostream& os, emit_ctx* ctx) const {}
    virtual char_mark_t* mark_at(int index) const { return nullptr; }
    virtual bool marks_at(view* v, int index, char_mark_t* mark) { return false; }
    // The character's mark holds the span class.
    virtual bool marks_at_contains(int index, tool::chars cls) const { return false; }
    // A new node of the same kind and content (elements: deep, with attributes).
    virtual tool::handle<node> clone() const;
    bool is_same_node(const node* n) const { return n == this; }
    bool node_is_equal(const node* n) const;
    // Fragments hand their children over; other nodes have none to give.
    virtual bool take_nodes(tool::array<tool::handle<node>>& out) { return false; }

    // Tree links.
    virtual view* pview() const;
    virtual document* doc() const;
    virtual document* owner_doc() const;
    document* root_node() const { return doc(); }
    virtual node* first_node() const { return nullptr; }
    virtual node* last_node() const { return nullptr; }
    // The current place in the parent's children (the parent renumbers
    // first when removals left it behind); -1 in none.
    int node_index() const;
    // Siblings by index after the parent refreshed its indexes; null at the ends.
    node* next_node() const;
    node* prev_node() const;
    virtual tool::ustring get_lang() const;
    virtual tool::ustring get_theme() const;
    virtual bool is_connected() const;
    // The parent element when connected.
    element* logical_parent() const;
    element* parent_element() const { return parent.ptr(); }
    virtual element* element_of() const { return parent.ptr(); }
    virtual element* ui_element_of() const;
    element* owner_or_parent() const;
    // The nearest caret container (document, table row, text block) or
    // unrendered element at or above the node's element.
    element* text_container(bool ui) const;
    // The same walk, stopping also at table rows.
    element* flow_container(bool ui) const;
    // The text block that holds the node's text, if any.
    element* text_block_of() const;
    bookmark position_in_parent(bool after) const;
    virtual node* get_node_by_uid(int64_t id) { return has_uid(id) ? this : nullptr; }
    // The parent chain from the node (from its parent without include_self) meets n.
    virtual bool belongs_to(const node* n, bool include_self) const;
    // The owner-or-parent chain meets n; a non-strict test of a node against itself holds.
    bool is_within(const node* n, bool strict) const;
    // Nearest shared nodes (common_ancestors.cpp); either argument may be
    // null. An ancestor of the other argument answers itself; equal
    // arguments give the parent (owner) for the common-parent forms and the
    // node itself for find_base. A shared node that is no element answers
    // its document. Null across trees.
    static element* find_common_parent(const node* a, const node* b);
    static element* find_common_owner(const node* a, const node* b);
    static node* find_base(const node* a, const node* b);
    virtual bool is_ancestor_of(const node* n) const { return false; }
    // The element whose layout holds the node: the layout-parent link when
    // set, else the parent.
    element* layout_parent() const;
    void set_layout_parent(element* e);
    // The nearest layout container or undisplayed element: from an element
    // itself, from another node's layout parent (via_layout_parent) or
    // parent, walking up the same links. With none, the topmost element of a
    // walk through parents, null for a walk through layout parents.
    element* layout_container(bool via_layout_parent) const;

    // Joining and leaving child lists.
    virtual void got_parent(element* p, int idx);
    // Takes the node out of its parent's children. Not for good: the parent
    // link then points at the former parent's document. False without parent.
    virtual bool remove(bool for_good, view* v);
    virtual void unlink_from(element* p);
    virtual void unlink();
    virtual void drop_owner() { owner.reset(); }
    virtual void set_owner(element* o);
    // The node leaves its view for good.
    virtual void stray(view* v) {}
    virtual tool::handle<node> split(view* v, int pos, bool force) { return {}; }
    virtual int unsplit(view* v) { return 0; }

    // Caret and text positions (the node's own side of bookmarks).
    virtual bookmark start_pos() const { return bookmark(const_cast<node*>(this), 0, false); }
    virtual bookmark end_pos() const { return bookmark(const_cast<node*>(this), 0, true); }
    // Steps one position in document order; ch gets the character crossed, or 0.
    virtual bool advance_forward(bookmark& b, char16_t& ch) const;
    virtual bool advance_backward(bookmark& b, char16_t& ch) const;
    virtual bool is_start_pos(const bookmark& b) const { return b.caret_index() <= 0; }
    virtual bool is_end_pos(const bookmark& b) const { return b.caret_index() >= 1; }
    virtual bool is_char_pos(view& v, const bookmark& b) const { return false; }
    virtual bool is_caret_pos(view& v, const bookmark& b) const { return false; }
    virtual char16_t char_code(const bookmark& b) const { return 0; }
    virtual char16_t ui_char_code(const bookmark& b) const { return char_code(b); }
    virtual bookmark start_caret_pos(view& v) const { return start_pos(); }
    virtual bookmark end_caret_pos(view& v) const { return end_pos(); }
    virtual bool advance_caret_pos(view& v, bookmark& b, int dir, tool::array<char16_t>* out) const { return false; }
    virtual void normalize(bookmark& b) const {}
    // The box the node's characters cover (rbox between its first and last
    // caret positions) while its parent element is visible; empty otherwise.
    virtual gool::geom::rect_t<int> rbox(view& v) const;
    virtual void denormalize(bookmark& b) const {}
    // The nearest ancestor element, from the parent up, that is a block
    // element; null when none.
    virtual element* nearest_block(view& v) const;

    tool::weak_handle<element> parent; // the element whose child list holds the node
    tool::weak_handle<element> owner;  // takes the parent's place for navigation when set
    tool::weak_handle<element> layout_parent_link; // set by the layout that holds the node
    // The place in the parent's children; -1 in none. Read it through
    // node_index(): after removals the parent renumbers lazily, and the
    // field stays >= 0 but may be behind.
    int32_t index = -1;

private:
    // The node has an entry in the side table of ids and host handles
    // (node.cpp): few nodes ever get either, and a parse makes hundreds of
    // thousands of nodes, which then stay small.
    mutable bool has_side_entry = false;

public:
    // Process-unique and negative; given when first asked for.
    int64_t uid() const;
    // The node was given the id (a node never asked for its id has none).
    bool has_uid(int64_t id) const { return id && has_side_entry && side_uid() == id; }
    // The node's one host handle, made when first handed out (host_handle_of);
    // null until then. The node frees it when it dies.
    void* host_handle() const;
    void set_host_handle(void* h);
    // The node's script object (an element's, a document's), one reference
    // held for the script layer; opaque here. The script runtime installs
    // the hook that releases it; null until a runtime exists.
    void* expando = nullptr;
    static void (*release_expando)(void* object);
    // Releases the script object, if any, and empties the slot.
    void clear_expando();

    // The id counter shared by every thread.
    static std::atomic<int64_t> last_uid;

private:
    int64_t side_uid() const; // 0 when the node has no id
    void drop_side_entry();
};

// The union of the glyph boxes of the character positions from a to b (in
// either order) whose nodes are connected; empty when there are none.
gool::geom::rect_t<int> rbox(view& v, bookmark a, bookmark b);

// Caret movement directions. 12 and 13 move nothing of their own.
enum ADVANCE_DIR : int {
    ADVANCE_LEFT = 0,  // visual
    ADVANCE_RIGHT = 1, // visual
    ADVANCE_NEXT = 2,  // document order; text collects the character passed
    ADVANCE_PREV = 3,
    ADVANCE_UP = 4,   // the nearest caret position on a line above, at a given x
    ADVANCE_DOWN = 5, // below
    ADVANCE_WORD_LEFT = 6,  // to the left end of the word (or run of spaces) to the left
    ADVANCE_WORD_RIGHT = 7, // to the right end of the word (or run of spaces) to the right
    ADVANCE_HOME = 8, // the start of the line (the text flow's)
    ADVANCE_END = 9,  // the end of the line
    ADVANCE_LINE_START = ADVANCE_HOME,
    ADVANCE_LINE_END = ADVANCE_END,
    ADVANCE_FIRST = 10, // the first character position inside the element
    ADVANCE_LAST = 11,  // the last
    ADVANCE_BLOCK_START = 14, // the start of the text block that holds the caret
    ADVANCE_BLOCK_END = 15,
    ADVANCE_NEXT_CHAR = 16, // the next character position that is another caret position
    ADVANCE_PREV_CHAR = 17,
    ADVANCE_NEXT_CARET = 18, // the next caret position (characters and block edges)
    ADVANCE_PREV_CARET = 19,
};

// The node's element (itself, or a text's parent); null for no node.
inline element* element_of(const node* n) { return n ? n->element_of() : nullptr; }

} // namespace html
