// Stand-ins of the behavior families that have not landed: they register
// nothing yet.
#include "html/behaviors/families.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "tool/error.h"

namespace html::behavior {

void init_plaintext() {}
void init_pager() {}

// The rich text editor's list editing until it lands (weak, so that tests
// can put fakes in their place): the moves refuse, so a step that needs one
// is undone; the list is left as it is (state queries must not throw).
[[gnu::weak]] void flatten_list(tool::array<tool::handle<element>>&) {}
[[gnu::weak]] element* unlist_list_item(view&, editing_ctx*, action*, tool::handle<element>) {
    throw tool::error("no list editing");
}
[[gnu::weak]] element* unblock(view&, editing_ctx*, action*, tool::handle<element>, unsigned) {
    throw tool::error("no list editing");
}

} // namespace html::behavior
