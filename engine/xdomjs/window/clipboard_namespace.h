#pragma once
// The global "Clipboard" of a document's context (clipboard_namespace.cpp)
// and the conversions between clipboard data and the script object with one
// property per kind ("text", "html", "link", "json", "file", "image"), which
// dragging data out of a window uses too.
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/resource.h"

namespace html {
class view;
namespace clipboard {
class data;
}
} // namespace html

namespace qjs {

// New clipboard data from the object's own enumerable properties of known
// kinds; a non-object gives empty data. Throws om::type_error "Element
// expected" for an "html" object that is no Element, and passes on what a
// conversion throws.
tool::handle<html::clipboard::data> object2cbdata(JSContext* ctx, html::view* view, JSValueConst v);
// A new object without prototype, one property per item in the data's order.
JSValue cbdata2object(JSContext* ctx, html::clipboard::data* d);

} // namespace qjs
