#pragma once
// html::z_ctx: the stacking context an element's layout data holds by value.
// todo: its content (the positioned children in paint order) comes with
// painting; until then it is an empty record.
namespace html {

struct z_ctx {};

} // namespace html
