// Stand-ins for rich text editor operations whose own files have not landed:
// weak, so that the real definitions (and tests' fakes) replace them.
// todo: delete each one as its operation lands (paragraph breaks and lists).
#include "html/behaviors/families.h"
#include "html/behaviors/editing/action.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "tool/error.h"

namespace html::behavior {

[[gnu::weak]] bool richtext_ctl::insert_break(view& v, const bookmark& start, const bookmark& end) {
    return exec_action(v, tool::wchars(u"insert break"), [&](action* a) {
        return do_insert_break(v, tool::handle<action>(a), start, end);
    });
}
[[gnu::weak]] bool richtext_ctl::do_insert_break(view&, tool::handle<action>, bookmark, bookmark) {
    throw tool::error("no paragraph breaks");
}
[[gnu::weak]] bookmark break_position(view&, element*, bookmark pos) { return pos; }

// The list moves refuse, so a step that needs one is undone; the list is
// left as it is (state queries must not throw).
[[gnu::weak]] void flatten_list(tool::array<tool::handle<element>>&) {}
[[gnu::weak]] element* unlist_list_item(view&, editing_ctx*, action*, tool::handle<element>) {
    throw tool::error("no list editing");
}
[[gnu::weak]] element* unblock(view&, editing_ctx*, action*, tool::handle<element>, unsigned) {
    throw tool::error("no list editing");
}

} // namespace html::behavior
