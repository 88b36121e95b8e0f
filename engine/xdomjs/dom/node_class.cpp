// The Node class: the members every node shares, the node-type constants
// and Node.commonParent.
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/dom/node_members.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/text.h"

namespace qjs {

namespace {

// Implements what scripts can read, set and call on any node and registers it as one class. A
// script value comes in, this_node turns it into an html::node, and the work runs inside guarded;
// node_getter bundles those two steps for many of the reading members. Members that remove a node
// or write its text first take a counted handle on it and pass on the context's view. Results go
// back through wrappers such as wrap_node, wrap_element and wrap_text. init_Node_class hands the
// tables from Node_def and Node_static_def to register_class.
JSValue wrap_text(JSContext* ctx, tool::wchars s) { return conv<tool::ustring>::wrap(ctx, s); }
JSValue wrap_text(JSContext* ctx, const tool::string& s) {
    return conv<tool::string>::wrap(ctx, s.chars());
}
bool has_data(const html::node* n) { return n->is_text() || n->is_comment(); }

// Connected all the way up to a document: a node inside a removed subtree
// (or inside a fragment) still has its parent, but is out of the document.
bool in_document(const html::node* n) {
    // A document is asked directly: the loop below stops at once on a document and would report
    // even an unconnected one as inside.
    if (n->is_document()) return n->is_connected();
    for (; n && !n->is_document(); n = n->parent.ptr())
        if (!n->is_connected()) return false;
    // Running out of parents leaves n null, so the top of a loose tree that isn't a document gives
    // false.
    return n != nullptr;
}

// Getters of one node-valued or plain result.
template <typename F> JSValue node_getter(JSContext* ctx, JSValueConst self, F&& read) {
    // this_node runs inside the guard too, so a bad `this` is handled the same way as a failure in
    // read.
    return guarded(ctx, [&] { return read(this_node(ctx, self)); });
}

// The child is asked of the node whole_around returns, not of n, so that call has to come first.
// The last child and both siblings work the same way.
JSValue first_child(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return wrap_node(ctx, whole_around(n)->first_node()); });
}
JSValue last_child(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return wrap_node(ctx, whole_around(n)->last_node()); });
}
// A plain array filled once: later changes to the tree don't show in it, unlike the live NodeList
// of an element. A node that is not an element gives an empty array.
JSValue child_nodes(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) {
        // Called for its effect alone, and before children is read; the result isn't needed
        // because n itself is used below.
        whole_around(n);
        JSValue arr = JS_NewArray(ctx);
        if (n->is_element()) {
            const auto& kids = static_cast<html::element*>(n)->children;
            for (int i = 0; i < kids.size(); ++i)
                JS_DefinePropertyValueUint32(ctx, arr, uint32_t(i), wrap_node(ctx, kids[i].get()),
                                             JS_PROP_C_W_E);
        }
        return arr;
    });
}
JSValue next_sibling(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return wrap_node(ctx, whole_around(n)->next_node()); });
}
JSValue previous_sibling(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return wrap_node(ctx, whole_around(n)->prev_node()); });
}
// Goes through in_document rather than the node's own flag. Text inside a removed div still has
// the div as parent, but the div isn't connected, so the answer is false.
JSValue is_connected(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return JS_NewBool(ctx, in_document(n)); });
}
JSValue node_name(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return wrap_text(ctx, n->node_name()); });
}
JSValue node_type(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return JS_NewInt32(ctx, n->node_type()); });
}
// A removed node keeps a link to its former document, never a place.
JSValue node_index(JSContext* ctx, JSValueConst self) {
    // A third child gives 2; a node without a parent gives -1, and so does a negative index.
    return node_getter(ctx, self, [&](html::node* n) {
        return JS_NewInt32(ctx, n->parent.ptr() && n->node_index() >= 0 ? n->node_index() : -1);
    });
}
JSValue node_value(JSContext* ctx, JSValueConst self) {
    // Nodes other than text and comments read as empty text here, while node_data gives undefined
    // for them.
    return node_getter(ctx, self, [&](html::node* n) {
        return wrap_text(ctx, has_data(n) ? n->chars() : tool::wchars());
    });
}
JSValue set_node_value(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return node_set_data(ctx, self, value);
}
JSValue owner_document(JSContext* ctx, JSValueConst self) {
    // A document has no owner: it answers null, not itself.
    return node_getter(ctx, self, [&](html::node* n) {
        return n->is_document() ? JS_NULL : wrap_document(ctx, n->owner_doc());
    });
}
// Serves both parentNode and parentElement. Inside a removed subtree the answer is null even
// though n->parent is still set, because in_document fails further up.
JSValue parent(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) {
        return wrap_element(ctx, in_document(n) ? n->logical_parent() : nullptr);
    });
}
JSValue parent_window(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) {
        // A view of another kind, or no view, becomes a null pointer for wrap_window.
        return wrap_window(ctx, dynamic_cast<xview*>(n->pview()));
    });
}
JSValue get_text(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self,
                       [&](html::node* n) { return wrap_text(ctx, n->get_node_text().chars()); });
}
JSValue set_text(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        // The handle keeps the node alive through the conversion of the value and the write,
        // whatever these set off.
        tool::handle<html::node> n(this_node(ctx, self));
        n->set_node_text(wtext(ctx, value).chars(), xcontext(ctx).pview());
        return JS_UNDEFINED;
    });
}
// The test is a template argument, so each one yields a plain function that fits in the member
// table without a capture.
template <bool (*Test)(const html::node*)> JSValue node_is(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return JS_NewBool(ctx, Test(n)); });
}
bool is_text(const html::node* n) { return n->is_text(); }
bool is_comment(const html::node* n) { return n->is_comment(); }
// A document also answers is_element, so it is ruled out here; nodeIsElement and nodeIsDocument
// are then never both true.
bool is_element(const html::node* n) { return n->is_element() && !n->is_document(); }
bool is_document(const html::node* n) { return n->is_document(); }

// Methods.
html::node* node_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    return argc > 0 ? conv<html::node*>::unwrap(ctx, argv[0]) : nullptr;
}

// Without an argument the node forgets its document; remove(true) keeps it.
JSValue remove(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::handle<html::node> n(this_node(ctx, self));
        // remove() and remove(false) both forget the document; only a true argument keeps the
        // link.
        bool forget = argc < 1 || !JS_ToBool(ctx, argv[0]);
        n->remove(forget, xcontext(ctx).pview());
        return JS_UNDEFINED;
    });
}
JSValue detach(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::node> n(this_node(ctx, self));
        // Once the node is out of its parent, the handle n still holds it until the context takes
        // it over on the next line. With false the node keeps its document, as with remove(true).
        n->remove(false, c.pview());
        c.add_detached_node(n);
        return JS_UNDEFINED;
    });
}
// The clone goes to the context like every node script makes: its object
// and the clone keep each other until something lets go of the clone.
JSValue clone(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::node* n = this_node(ctx, self);
        // JS_ToBool returns -1 on failure, so the test for > 0 makes that a shallow copy.
        bool deep = argc > 0 && JS_ToBool(ctx, argv[0]) > 0;
        // Only elements go through clone_node and heed `deep`; text, comments and documents use
        // clone() without it.
        tool::handle<html::node> copy =
            n->is_element() && !n->is_document()
                ? tool::handle<html::node>(
                      static_cast<html::element*>(n)->clone_node(deep, true).get())
                : n->clone();
        if (!copy) return JS_NULL;
        c.add_detached_node(copy);
        return wrap_node(ctx, copy);
    });
}
JSValue contains(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::node* n = this_node(ctx, self);
        html::node* other = node_arg(ctx, argc, argv);
        // False, not an error, when this node is no element or the argument is missing.
        return JS_NewBool(ctx, n->is_element() && other && other->belongs_to(n, true));
    });
}
JSValue root_node(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return node_getter(ctx, self, [&](html::node* n) { return wrap_node(ctx, n->root_node()); });
}
JSValue has_child_nodes(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return node_getter(ctx, self,
                       [&](html::node* n) { return JS_NewBool(ctx, n->has_children()); });
}
JSValue is_equal(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::node* n = this_node(ctx, self);
        return JS_NewBool(ctx, n->node_is_equal(node_arg(ctx, argc, argv)));
    });
}
JSValue is_same(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::node* n = this_node(ctx, self);
        return JS_NewBool(ctx, n->is_same_node(node_arg(ctx, argc, argv)));
    });
}
JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return node_def_of(ctx, self);
}

// A static member, so `this` is ignored. Each missing argument counts as a null node.
JSValue common_parent(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::node* a = node_arg(ctx, argc, argv);
        html::node* b = argc > 1 ? conv<html::node*>::unwrap(ctx, argv[1]) : nullptr;
        return wrap_element(ctx, html::node::find_common_parent(a, b));
    });
}

} // namespace

// Behind both toString and the Symbol.toStringTag getter, so the two give the same text.
JSValue node_def_of(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) { return wrap_text(ctx, n->node_def()); });
}

JSValue node_set_data(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        tool::handle<html::node> n(this_node(ctx, self));
        // The test must come before the unchecked cast to html::text, which serves comments as
        // well. On other nodes setting the value does nothing, and the value isn't even converted.
        if (has_data(n))
            static_cast<html::text*>(n.get())->set_text(to_wstring(ctx, value).chars(),
                                                        xcontext(ctx).pview());
        return JS_UNDEFINED;
    });
}

// Undefined tells a node without character data apart from one whose text is empty.
JSValue node_data(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) {
        return has_data(n) ? wrap_text(ctx, n->chars()) : JS_UNDEFINED;
    });
}

JSValue node_length(JSContext* ctx, JSValueConst self) {
    return node_getter(ctx, self, [&](html::node* n) {
        // Text "abc" counts 3, an element with two children 2, and a node of neither kind 0.
        int count = has_data(n)       ? int(n->chars().length)
                    : n->is_element() ? static_cast<html::element*>(n)->children.size()
                                      : 0;
        return JS_NewInt32(ctx, count);
    });
}

member_table Node_def() {
    // Static, so a table that points at these entries stays valid after the return. Of the
    // properties only nodeValue and textContent have a setter; the others are read-only.
    static const JSCFunctionListEntry members[] = {
        property("[Symbol.toStringTag]", node_def_of),
        property("firstChild", first_child),
        property("lastChild", last_child),
        property("childNodes", child_nodes),
        property("nextSibling", next_sibling),
        property("previousSibling", previous_sibling),
        property("isConnected", is_connected),
        property("nodeName", node_name),
        property("nodeType", node_type),
        property("nodeIndex", node_index),
        property("nodeValue", node_value, set_node_value),
        property("ownerDocument", owner_document),
        property("parentNode", parent),
        property("parentElement", parent),
        property("parentWindow", parent_window),
        property("textContent", get_text, set_text),
        method("remove", 1, remove),
        method("detach", 0, detach),
        method("cloneNode", 1, clone),
        method("contains", 1, contains),
        method("getRootNode", 0, root_node),
        method("hasChildNodes", 0, has_child_nodes),
        method("isEqualNode", 1, is_equal),
        method("isSameNode", 1, is_same),
        property("nodeIsText", node_is<is_text>),
        property("nodeIsComment", node_is<is_comment>),
        property("nodeIsElement", node_is<is_element>),
        property("nodeIsDocument", node_is<is_document>),
        method("toString", 0, to_string),
    };
    return member_table(members, std::size(members));
}

member_table Node_static_def() {
    // The same numbers choose the bit in a NodeIterator's mask: type t is bit t - 1, so TEXT_NODE,
    // 3, is tested with the value 4.
    static const JSCFunctionListEntry members[] = {
        constant("ELEMENT_NODE", 1),
        constant("ATTRIBUTE_NODE", 2),
        constant("TEXT_NODE", 3),
        constant("CDATA_SECTION_NODE", 4),
        constant("PROCESSING_INSTRUCTION_NODE", 7),
        constant("COMMENT_NODE", 8),
        constant("DOCUMENT_NODE", 9),
        constant("DOCUMENT_TYPE_NODE", 10),
        constant("DOCUMENT_FRAGMENT_NODE", 11),
        method("commonParent", 2, common_parent),
    };
    return member_table(members, std::size(members));
}

void init_Node_class(context& cx) {
    register_class(cx.ctx,
                   {"Node", &Node_class_id, Node_finalizer, Node_def(), Node_static_def(), 0,
                    construct_empty<&Node_class_id>, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE});
    // Comment and Text are set up from here, so one call brings in all three classes.
    init_Comment_class(cx);
    init_Text_class(cx);
}

} // namespace qjs
