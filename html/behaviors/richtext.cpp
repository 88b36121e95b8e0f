// The rich text editor's undoable HTML insertion and its action executor.
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

bool richtext_ctl::exec_action(view& v, tool::wchars caption, const step& s) {
    // Inside an open transaction the step only records: its result or exception goes straight to
    // the caller, and undoing or pushing is left to whoever opened it.
    if (open_action) return s(open_action.get());
    tool::handle<range_action> a(new range_action(this, caption));
    try {
        if (!s(a.get())) {
            a->undo(v, this);
            return false;
        }
    } catch (const tool::error&) {
        a->undo(v, this);
        return false;
    }
    // Reached only when the step succeeded, so a failed edit never enters the undo stack.
    push(v, a.get());
    v.commit_update(true);
    return true;
}

bool richtext_ctl::insert_html(view& v, tool::bytes html, const bookmark& pos, clipboard::html_item* item) {
    tool::handle<clipboard::html_item> hold(item);
    // Capturing by reference works because exec_action runs the step before it returns.
    return exec_action(v, tool::wchars(u"insert html"),
                       [&](action* a) { return do_insert_html(v, a, html, pos, item); });
}

} // namespace html::behavior
