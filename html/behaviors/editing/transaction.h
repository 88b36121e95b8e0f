#pragma once
// html::behavior::transact_ctx: a script's series of edits of a rich or plain
// text editor that becomes one undoable action. The editor's "update" makes
// one for its element, hands it to the script callback as a "Transaction"
// object, and then commits it (the action goes on the editor's undo stack)
// or rolls it back (everything the callback did is undone). While it is
// open the transaction's action sits in the editor's open-action slot, so
// the editor's own commands record into it too.
//
// A transaction made for an element without a view or an editor is unbound:
// its operations change nothing and answer false or an invalid position.
#include "html/behaviors/editing/action.h"
#include "html/dom/bookmark.h"
#include "sdk/eom_passport.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html::behavior {

class richtext_ctl;

class transact_ctx : public ostrel::om::asset<transact_ctx> {
public:
    transact_ctx(element* el, tool::wchars caption);
    // Lets go of the editor's open-action slot if it still holds this action.
    ~transact_ctx() override;

    // The script class "Transaction".
    static eom_passport_t* passport();

    bool is_bound() const { return bool(act); }
    void commit();
    void rollback();

    // --- The operations; each records into the action.
    bool remove_attr(element* el, tool::chars name);
    bool set_attr(element* el, tool::chars name, tool::wchars value);
    bool set_tag(element* el, tool::chars tag_name);
    // The caret position; the caret is hidden.
    bookmark remove_selection();
    // Deletes the selection; where it was.
    bookmark delete_selection();
    // Removes what lies between the positions (in either order); both become
    // the position after the removal, which is answered.
    bookmark delete_range(bookmark& start, bookmark& end);
    bool delete_node(node* n);
    // Splits up to the limit; the position moves to the split point.
    bool split(bookmark& pos, element* limit);
    bool insert_node(const bookmark& pos, node* n);
    bool wrap(bookmark& start, bookmark& end, element* wrapper);
    std::pair<bookmark, bookmark> unwrap(element* el);
    bookmark set_inner_html(element* el, tool::bytes html);
    bookmark insert_html(bookmark pos, tool::bytes html);
    // The position moves behind the inserted text.
    bookmark insert_text(bookmark& pos, tool::wchars chars);
    bool set_text(node* n, tool::wchars chars);
    bool exec_command(tool::wchars name, const tool::value& param);

    tool::handle<view> pv;
    tool::handle<element> el;
    tool::handle<richtext_ctl> editor;
    tool::handle<range_action> act;
    bookmark last_position;
    bool caret_was_shown = false;

private:
    void close();
};

} // namespace html::behavior
