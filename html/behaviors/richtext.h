#pragma once
// "richtext": the rich text editor, built on the selectable area. Only what
// the editing transaction and the editor's HTML insertion rely on is
// declared here; the editor itself (its keys, commands, undo stack, input
// method and spelling) comes with its own family.
#include <functional>
#include "html/behaviors/htmlarea.h"

namespace html::clipboard {
class html_item;
}

namespace html::behavior {

class richtext_ctl : public htmlarea_ctl {
public:
    // The control types of the rich text editor and of the plain text editor that derives from it.
    enum : int { RICHTEXT_TYPE = 20, PLAINTEXT_TYPE = 40 };
    using step = std::function<bool(action* a)>;

    int get_type() const override { return RICHTEXT_TYPE; }

    // Puts a closed action on the undo stack and reports the edit ("input");
    // an action without steps is dropped.
    virtual void push(view& v, action* a) = 0;
    // Deletes the content between anchor and caret into the action; answers
    // where the selection was.
    virtual bookmark delete_range_in(view& v, action* a, const bookmark& anchor, const bookmark& caret,
                                     bool merge) = 0;
    // Inserts the HTML at the position into the action; answers whether it inserted.
    virtual bool do_insert_html(view& v, action* a, tool::bytes html, bookmark pos,
                                clipboard::html_item* item) = 0;

    // Runs the step with the open action, or with a new range action of the
    // caption that goes on the undo stack when the step succeeds (undone
    // when it fails or throws tool::error).
    bool exec_action(view& v, tool::wchars caption, const step& s);
    // do_insert_html as the undoable edit "insert html".
    bool insert_html(view& v, tool::bytes html, const bookmark& pos, clipboard::html_item* item);

    // While set, every edit of the editor records into this action (a script transaction's).
    tool::handle<action> open_action;
};

// Undoable removal of the content between two positions; answers the caret
// position after it.
bookmark remove_range(view& v, editing_ctx* ctx, action* a, bookmark start, bookmark end, bool merge_blocks,
                      bool keep_empty);
// Undoable wrapping of the range into the wrapper element; the positions
// follow the content. Answers whether it wrapped.
bool wrap_into(view& v, editing_ctx* ctx, range_action* a, bookmark& start, bookmark& end, element* wrapper);

} // namespace html::behavior
