// Stand-ins for rich text editor operations whose own files have not landed:
// weak, so that the real definitions replace them. todo: delete each one as
// its operation lands (paragraph breaks; clipboard; spell checking).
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

[[gnu::weak]] bool richtext_ctl::cut(view&) { return false; }
[[gnu::weak]] bool richtext_ctl::can_paste(view&) { return false; }
[[gnu::weak]] bool richtext_ctl::paste(view&) { return false; }
[[gnu::weak]] bool richtext_ctl::paste_text(view&) { return false; }
[[gnu::weak]] bool richtext_ctl::paste(view&, clipboard::data*, const bookmark&) { return false; }

[[gnu::weak]] bool richtext_ctl::can_spell_check(view&) { return true; }

} // namespace html::behavior
