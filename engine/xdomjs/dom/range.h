#pragma once
// Range: a pair of caret positions in a document, with the character marks
// of the text between them (range_class.cpp); Selection: a live view of an
// editing behavior's selection (selection_class.cpp). In script a caret
// position is the array [node, offset].
#include "engine/xdomjs/runtime/class_table.h"
#include "html/dom/bookmark.h"

namespace qjs {

extern JSClassID Range_class_id, Selection_class_id;

// Start and end as they were set: nothing orders them.
class range : public tool::resource {
public:
    range() = default;
    range(const html::bookmark& start, const html::bookmark& end) : start(start), end(end) {}
    html::bookmark start, end;
};

// A new Range object holding one reference; null for none.
template <> struct conv<tool::handle<range>> {
    static JSValue wrap(JSContext* ctx, const tool::handle<range>& r);
};

// The script form of a caret position: [node or null, position (0 when not
// set)]; from script, an array gives {node, offset, before} (a node that is
// not one throws "Node was deleted", an offset that does not convert "int
// expected"), anything else an empty position.
struct xbookmark {
    static JSValue wrap(JSContext* ctx, const html::bookmark& b);
    static html::bookmark unwrap(JSContext* ctx, JSValueConst v);
};

// The node argument i of a member; none when absent or not a node.
html::node* node_arg(JSContext* ctx, int argc, JSValueConst* argv, int i);

// The Document member createRange and the Element members rangeFromPoint
// and selection.
JSValue create_range(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_rangeFromPoint(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_selection(JSContext* ctx, JSValueConst self);

} // namespace qjs
