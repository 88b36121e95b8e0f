#pragma once
// The undo model of the HTML editors. An action is one user-visible edit (a
// typed run, a deletion, a formatting command) holding a chain of steps; each
// step reverses and replays one elementary change of the tree. Actions keep
// the caret and the selection as paths below the editing root, so that they
// resolve again after any number of undo and redo passes.
//
// The owner of an action (an editor, a transaction) constructs it while the
// caret still shows the state before the edit, hands it to every operation,
// and on a tool::error undoes it and drops it; an action that recorded no
// step is dropped too; otherwise it is closed and goes on the undo stack.
// Typing merges into the newest step of the newest action when that step
// takes the continuation (insert_text::append, the removals' can_append and
// append).
#include "gool/geom.h"
#include "html/dom/bookmark.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {
class element;
class node;
class text;
class view;
} // namespace html

namespace html::behavior {

// What actions and operations need of the editor that owns the document.
class editing_ctx {
public:
    virtual ~editing_ctx() = default;
    // Everything the editor edits lies inside it; saved positions are paths from it.
    virtual element* root() = 0;
    // The nearest editing root that holds the position (the element); root()
    // for an invalid position.
    virtual element* root_at(view& v, const bookmark& b) = 0;
    virtual element* root_at(view& v, element* el) = 0;
    // Selects from a valid anchor that differs from the caret to the caret;
    // otherwise collapses at the caret, or clears when the caret is invalid.
    virtual bool select(view& v, const bookmark& caret, const bookmark& anchor) = 0;
    // One caret step in a direction; `p` carries the caret's x for vertical moves.
    virtual bool advance(view& v, bookmark& b, ADVANCE_DIR dir, gool::geom::point_t<int> p);
    virtual bookmark caret() = 0;
    virtual bookmark anchor() = 0;
    // After count nodes or characters appeared (went away) at index in or under the node.
    virtual void node_expand(node* n, int index, int count) {}
    virtual void node_shrink(node* n, int index, int count) {}
};

// One recorded change. `next` is the next older step of the same action.
class atomic_action : public tool::resource {
public:
    virtual void undo(view& v, editing_ctx* ctx) = 0;
    virtual void redo(view& v, editing_ctx* ctx) = 0;
    virtual bool is_insert_text() const { return false; }
    virtual bool is_remove_char_forward() const { return false; }
    virtual bool is_remove_char_backward() const { return false; }
    // Whether a further one-character removal continues this step; only the
    // character removals answer true.
    virtual bool can_append(text* t, int start, int end) const { return false; }
    // The node the step inserted or names; null for steps without one.
    virtual node* subject() const { return nullptr; }

    tool::handle<atomic_action> next;
};

class action : public tool::resource {
public:
    // Takes the editor's caret as the position before the edit.
    action(editing_ctx* ctx, tool::wchars caption);
    // Lets go of the chain one step at a time: a long chain must not recurse.
    ~action() override;

    // Undoes the steps newest first, then collapses the selection at the caret before.
    virtual void undo(view& v, editing_ctx* ctx);
    // Replays the steps oldest first, then collapses the selection at the caret after.
    virtual void redo(view& v, editing_ctx* ctx);
    virtual bool is_placeholder() const { return false; }
    // Takes the editor's caret as the position after the edit; once, after the last step.
    virtual void close(editing_ctx* ctx);

    // Makes the step the newest of the chain (the action takes a count).
    void link(atomic_action* step);
    int step_count() const;

    tool::handle<atomic_action> chain; // newest step first
    tool::ustring caption;
    bookmark_p caret_before;
    bookmark_p caret_after;
    int32_t kind = -1;

protected:
    void undo_steps(view& v, editing_ctx* ctx);
    void redo_steps(view& v, editing_ctx* ctx);
};

// An edit that starts from a selection: undo selects the range again with the
// caret where the anchor was; redo selects the range the edit left.
class range_action : public action {
public:
    range_action(editing_ctx* ctx, tool::wchars caption);
    void undo(view& v, editing_ctx* ctx) override;
    void redo(view& v, editing_ctx* ctx) override;
    void close(editing_ctx* ctx) override;

    bookmark_p anchor_before;
    bookmark_p anchor_after;
};

// Records the insertion of one placeholder node (an empty paragraph that
// gives the caret somewhere to go beside an element).
class placeholder_action : public action {
public:
    explicit placeholder_action(editing_ctx* ctx) : action(ctx, {}) {}
    bool is_placeholder() const override { return true; }
    // The node that the newest step inserted; throws "this->chain" without a step.
    node* placeholder() const;
};

} // namespace html::behavior
