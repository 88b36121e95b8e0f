#pragma once
// The script classes of the document's nodes: Node (with Text and Comment),
// Element and SVGElement; the conversions between script objects and nodes;
// one script object per node, kept in the node (html::node::expando).
//
// note: an object owns one reference to its node and the node keeps its
// object; the tie is cut when the element strays from its view or when the
// object is finalized.
#include "engine/xdomjs/runtime/class_table.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {
class node;
class element;
class text;
class document;
} // namespace html

namespace qjs {

class context;
class xcontext;

// Class ids (0 until registered). Objects of the element-carrying classes
// hold an html::element; Node, Text and Comment objects an html::node.
extern JSClassID Node_class_id, Text_class_id, Comment_class_id;
extern JSClassID Element_class_id, SVGElement_class_id, Document_class_id;
extern JSClassID Style_class_id, ElementState_class_id, NodeList_class_id, ElementList_class_id;

// Registration into a document's script context; a base class first.
void init_Node_class(context& cx); // with Comment and Text
void init_Comment_class(context& cx);
void init_Text_class(context& cx);
void init_Element_class(context& cx); // with SVGElement
void init_SVGElement_class(context& cx);
void init_Document_class(context& cx); // after Element, ElementList, Style and ElementState

// The member tables.
member_table Node_def();
member_table Node_static_def();
member_table Text_def();
member_table Comment_def();
member_table Element_def();
member_table Element_static_def();
member_table SVGElement_def();
member_table Document_def();

// Finalizers: the node lets go of the object (only when it keeps this very
// object) and the object of its node reference.
void Element_finalizer(JSRuntime* rt, JSValue obj);
void SVGElement_finalizer(JSRuntime* rt, JSValue obj);
void Node_finalizer(JSRuntime* rt, JSValue obj); // Node, Text and Comment
void Document_finalizer(JSRuntime* rt, JSValue obj);

// Script value to engine object. element_ptr_of answers the element of an
// object of the element-carrying classes (the placeholder for the Element
// prototype), null otherwise; node_ptr_of the node of a node object (the
// placeholder for the Node prototype); document_ptr_of a document.
html::element* element_ptr_of(JSContext* ctx, JSValueConst v);
// The element behind an object of the element classes whatever the caller
// may hold (for telling a refusal from a deleted object); null otherwise.
html::element* raw_element_of(JSValueConst v);
bool can_get_element_from(JSContext* ctx, JSValueConst v);
html::document* document_ptr_of(JSContext* ctx, JSValueConst v);

// Throwing forms: null for null (node, text: undefined too); an object of
// the classes without engine object "... was deleted"; anything else
// "Element expected" / "Node was deleted" / "Element was deleted" /
// "Document was deleted".
template <> struct conv<html::element*> {
    static html::element* unwrap(JSContext* ctx, JSValueConst v);
};
template <> struct conv<html::node*> { static html::node* unwrap(JSContext* ctx, JSValueConst v); };
// The element an Element member is called on: as conv<html::element*>, and
// "Element expected" for null.
html::element* this_element(JSContext* ctx, JSValueConst self);
template <> struct conv<html::text*> { static html::text* unwrap(JSContext* ctx, JSValueConst v); };
template <> struct conv<html::document*> {
    static html::document* unwrap(JSContext* ctx, JSValueConst v);
};

// The one object of any node (Element, SVGElement, Text, Comment; documents
// through wrap_document), kept in the node; undefined for other kinds, null
// for none.
JSValue wrap_node(JSContext* ctx, html::node* n);
template <> struct conv<tool::handle<html::element>> {
    static JSValue wrap(JSContext* ctx, const tool::handle<html::element>& el);
};
template <> struct conv<tool::handle<html::node>> {
    static JSValue wrap(JSContext* ctx, const tool::handle<html::node>& n);
};
template <> struct conv<tool::handle<html::document>> {
    static JSValue wrap(JSContext* ctx, const tool::handle<html::document>& doc);
};

// Element creation from script: a tag name (a new tag when unknown) or a
// virtual node, in the document's context when a Document is given; null
// for anything else. The element is handed to the context to keep.
JSValue Element_create(xcontext& c, const hvalue& definition, const hvalue& document);
// A new detached rect element, kept by the context.
JSValue svg_element_create_rect(xcontext& c, html::element* el);

// The class, id and name attributes; setting runs attribute-change handling
// only when the value differs.
tool::ustring attr_class(xcontext& c, html::element* el);
void set_attr_class(xcontext& c, html::element* el, tool::wchars value);
tool::ustring attr_id(xcontext& c, html::element* el);
void set_attr_id(xcontext& c, html::element* el, tool::wchars value);
tool::ustring attr_name(xcontext& c, html::element* el);
void set_attr_name(xcontext& c, html::element* el, tool::wchars value);

// The text of the run of adjacent text nodes around the node, in order.
tool::ustring whole_text(html::text* t);

} // namespace qjs
