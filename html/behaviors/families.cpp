// Stand-ins of the behavior families that have not landed: they register
// nothing yet.
#include "html/behaviors/families.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "tool/error.h"

namespace html::behavior {

void init_plaintext() {}
void init_pager() {}

// The rich text editor's table edits refuse until they land (weak, so that
// tests can put fakes in their place).
[[gnu::weak]] bool richtext_ctl::insert_row(view&, const bookmark&) { throw tool::error("no table editing"); }

} // namespace html::behavior
