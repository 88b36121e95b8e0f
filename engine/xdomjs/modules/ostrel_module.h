#pragma once
// The "@ostrel" module's export table and the operations behind its
// functions that do not need a script.
#include "engine/xdomjs/modules/ostrel_bytes.h"
#include "quickjs.h"
#include "tool/slice.h"

namespace html {
class view;
class document;
} // namespace html

namespace qjs {

// The 26 exports in order.
tool::slice<JSCFunctionListEntry> Ostrel_def();

// The next stamp of time-based ids: now, or one more than the last one when
// now is not later; strictly increasing across threads.
uint64_t next_uuid_stamp(uint64_t now);

// The code-point offset from start of the first code point that has (with
// "not-" before the name: lacks) the property "rtl" (bidi R or AL) or
// "ltr" (L); any other name has no code point. -1 for none. A start outside
// the text is clamped.
int unicode_scan(tool::chars property, tool::wchars text, int start);

// devicePixels: a number of dips by the view's pixels per inch (truncated),
// else a length text resolved for the document; om::type_error "not a
// length" for anything else.
int device_pixels(html::view& v, html::document* d, JSValueConst value, bool vertical, JSContext* ctx);

} // namespace qjs
