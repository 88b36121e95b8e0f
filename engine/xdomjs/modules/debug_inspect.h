#pragma once
// What the "@debug" module shows a debugger of the document and of script
// values (debug_inspect.cpp): elements by a textual unique id, the style
// rules and used properties of an element as plain data, and script values
// "sublimated": small descriptions {type, caption, length, reference} whose
// parts the debugger fetches later by the reference.
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {
class element;
class node;
} // namespace html

namespace qjs {

class xcontext;

// The selector path of the element from its outermost ancestor, levels
// joined by ">": the tag, "#" and the id when it has one, then "[key='k']"
// for a key attribute, else ":nth-child(n)" (not for a document):
// "html>body:nth-child(2)>div#main:nth-child(1)". Empty for no element.
// With a script context, the path starts below what its scripts may not
// hold: a frame of lower trust learns nothing of the page around it.
tool::ustring element_selector(html::element* el, JSContext* ctx = nullptr);
// The element the id names in the context's view (else its document); null
// when none matches. A context of lower trust than the view's document
// looks in its own document, as its ids are made there.
html::element* element_by_selector(xcontext& c, tool::wchars uid);

// The node's parent element as a script value; null without one.
JSValue debug_get_node_parent(xcontext& c, html::node* n);
// {appliedStyleRules, usedStyleProperties} of the element, colours and
// lengths written as text (used colours as "rgb(...)"); null without an
// element or a view.
JSValue debug_get_style_rules(xcontext& c, tool::handle<html::element> el);

// Numbers, strings, booleans, null, undefined and big ints as they are; an
// array as {type: "Array", length, reference[, elements]}; anything else as
// {type, reference, caption[, properties], length}. Expanded parts are
// sublimated without expansion. Objects enter the context's reference
// table. The exception marker when the engine failed.
JSValue sublimate_value(xcontext& c, JSValueConst v, bool expand);
// The value the reference names: its sublimated elements (an array) or own
// properties (an object); undefined when the reference is not in the table.
JSValue sublimated_elements(xcontext& c, int64_t reference);
// A console call's values rendered for a debugger: a format (a first string
// with more values) as printf reads it, "%O" arguments and the values no
// directive took as sublimated items, text between them as strings.
// Throws om::type_error "Array expected" unless values is an array.
JSValue debug_sublimated_print(xcontext& c, const hvalue& values);

// Arrays show at most this many elements (their length stays true).
constexpr uint32_t max_sublimated_elements = 1u << 16;

} // namespace qjs
