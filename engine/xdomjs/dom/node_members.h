#pragma once
// What the entry functions of Node, Text and Comment share.
#include "engine/xdomjs/dom/dom_classes.h"
#include "html/dom/node.h"

namespace qjs {

// `this` as a node; "Node was deleted" when it resolves to none.
inline html::node* this_node(JSContext* ctx, JSValueConst self) {
    html::node* n = conv<html::node*>::unwrap(ctx, self);
    if (!n) throw om::type_error("Node was deleted");
    return n;
}

// The node's class text, for toString and [Symbol.toStringTag].
JSValue node_def_of(JSContext* ctx, JSValueConst self);
// The character data of text and comment nodes.
JSValue node_data(JSContext* ctx, JSValueConst self);
JSValue node_set_data(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue node_length(JSContext* ctx, JSValueConst self);

} // namespace qjs
