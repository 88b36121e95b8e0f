// Stand-ins of the behavior families that have not landed: they register
// nothing yet.
#include "html/behaviors/families.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "tool/error.h"

namespace html::behavior {

void init_plaintext() {}
void init_pager() {}

// The rich text editor's formatting and table edits refuse until they land
// (weak, so that tests can put fakes in their place).
[[gnu::weak]] bool wrap_into(view&, editing_ctx*, range_action*, bookmark&, bookmark&, element*) {
    throw tool::error("no rich text editor");
}
[[gnu::weak]] element* split_range(view&, editing_ctx*, action*, bookmark&, bookmark&, bool) {
    throw tool::error("no inline formatting");
}
[[gnu::weak]] bool richtext_ctl::apply_span(view&, tool::handle<action>, bookmark, bookmark, unsigned,
                                            const attribute_bag&) {
    throw tool::error("no inline formatting");
}
[[gnu::weak]] bool richtext_ctl::remove_spans(view&, tool::handle<action>, bookmark, bookmark,
                                              const tool::array<unsigned>&, const attribute_bag&) {
    throw tool::error("no inline formatting");
}
[[gnu::weak]] bool richtext_ctl::insert_row(view&, const bookmark&) { throw tool::error("no table editing"); }

} // namespace html::behavior
