// Stand-ins of the behavior families that have not landed: they register
// nothing yet.
#include "html/behaviors/families.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "tool/error.h"

namespace html::behavior {

void init_plaintext() {}
void init_pager() {}

// The rich text family's range removal refuses until it lands (weak, so
// that tests can put a fake in its place).
[[gnu::weak]] bookmark remove_range(view&, editing_ctx*, action*, bookmark, bookmark, bool, bool) {
    throw tool::error("no rich text editor");
}

} // namespace html::behavior
