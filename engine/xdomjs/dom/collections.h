#pragma once
// Ordered access to an element's parts from script: NodeList (its child
// nodes), ElementList (its child elements), AttributeList, ClassList, the
// Iterator objects the lists hand to iteration statements, and NodeIterator,
// a filtered walk over a subtree (node_list_class.cpp,
// element_lists_class.cpp). The lists hold their element and read it afresh
// on every access, so they are live.
#include "engine/xdomjs/runtime/class_table.h"
#include "tool/resource.h"

namespace html {
class element;
}

namespace qjs {

class context;
class xcontext;

extern JSClassID Iterator_class_id, NodeIterator_class_id, AttributeList_class_id, ClassList_class_id;

// The engine side of an Iterator object.
class iterator : public tool::resource {
public:
    // A new result object: "value" set to the next item, or "done" set to
    // true at the end (never both).
    virtual JSValue next(xcontext& c) = 0;
};

// A walk over the items of one of an element's lists, counted afresh at
// each step: a removal before the position passes an item over, an
// insertion repeats one.
class element_list_iterator : public iterator {
public:
    explicit element_list_iterator(html::element* el);
    ~element_list_iterator() override;
    JSValue next(xcontext& c) override;
    virtual int count() const = 0;
    virtual JSValue item(JSContext* ctx, int i) const = 0;

    int32_t position = -1;
    tool::handle<html::element> el;
};

// A new Iterator object holding one reference to the iterator.
JSValue make_iterator(JSContext* ctx, iterator* it);
// A new result object of an iteration step; an undefined item ends it.
JSValue iteration_result(JSContext* ctx, JSValue taken_item);

// Objects of the list classes over an element: a new object holding one
// reference to it (null gives null), and the finalizer that lets it go.
JSValue new_element_view(JSContext* ctx, JSClassID id, html::element* el);
void element_view_finalizer(JSRuntime* rt, JSValue obj);

// The answer of an own-property hook that finds a data property (writable,
// enumerable, configurable) holding the value: TRUE, the descriptor filled
// when asked for.
int own_data_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValue taken);

// Registers a list class over elements (NodeList, ElementList) with the
// hook that reads its index properties; its global constructor always fails.
void register_element_list(JSContext* ctx, const char* name, JSClassID* id, member_table members,
                           const JSClassExoticMethods* hooks);
// A new list of the class over the element's content element; null when
// its behavior lets no script at the content.
JSValue content_list(JSContext* ctx, JSValueConst self, JSClassID id);

// The index of an array-index property key; -1 for any other key.
int64_t index_of_key(JSContext* ctx, JSAtom key);

// A list index or filter answer: absent or undefined 0, a number by the
// engine's 32-bit conversion, anything else om::type_error "int expected".
int strict_int(JSContext* ctx, JSValueConst v);

// Registrations: with Element (its constructor gets "AttributeList" and
// "ClassList"), and on their own (registration.h). NodeFilter comes with
// NodeIterator.
void init_AttributeList_class(context& cx);
void init_ClassList_class(context& cx);

// Document.createNodeIterator(root, whatToShow, filter).
JSValue create_node_iterator(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

// The Element members: childNodes (NodeList), children and options
// (ElementList), attributes (a new AttributeList), classList (one per object).
JSValue Element_childNodes(JSContext* ctx, JSValueConst self);
JSValue Element_children(JSContext* ctx, JSValueConst self);
JSValue Element_options(JSContext* ctx, JSValueConst self);
JSValue Element_attributes(JSContext* ctx, JSValueConst self);
JSValue Element_classList(JSContext* ctx, JSValueConst self);

} // namespace qjs
