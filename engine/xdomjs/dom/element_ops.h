/*
 * Declares two layers over html::element. The lower one works on C++ values and takes the call's
 * xcontext; the upper one, in element_entry, has the plain QuickJS signatures that a member table
 * can point to. element_call and element_script_call are the bridge: they turn `this` into a held
 * element, build the context and hand both to a body, which can then convert its arguments and
 * call the lower layer. Errors thrown as C++ exceptions on the way are met by guarded, so a body
 * needs no cleanup code of its own.
 */
#pragma once
// The operations behind the Element members that read or change content and
// the tree (element_tree.cpp), that query, read attributes and UI states
// (element_query.cpp), and the entry functions of those members, which the
// Element and Document member tables list.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/dom/element.h"

namespace qjs {

// Runs a member's body with the call's context and `this` held for the call.
template <typename F> JSValue element_call(JSContext* ctx, JSValueConst self, F&& body) {
    // this_element runs inside guarded, so a wrong or dead `this` can be reported by a throw. The
    // handle lives until the body's result is ready: a body that takes the element out of its tree
    // may go on using el. The plain pointer is good for the call only, and a body that stores it
    // needs its own handle.
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        return body(c, el.get());
    });
}

// The same for bodies that call into script: a script exception on the way
// stays pending, and the member's call throws it.
template <typename F> JSValue element_script_call(JSContext* ctx, JSValueConst self, F&& body) {
    // exec_exception is caught here, before guarded can see it, because the script's own error is
    // already pending in the context and JS_EXCEPTION alone passes it on. Other C++ exceptions go
    // through to guarded. The body receives a handle and not a plain pointer, so it holds its own
    // reference while script runs.
    return element_call(ctx, self, [&](xcontext& c, html::element* el) -> JSValue {
        try {
            return body(c, tool::handle<html::element>(el));
        } catch (const exec_exception&) {
            return JS_EXCEPTION;
        }
    });
}

// The i-th argument; undefined past the end.
inline hvalue arg_at(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    // A call may come with fewer arguments than the member expects, so argv is not read at or past
    // argc. A negative i is not checked; callers pass fixed positions.
    return i < argc ? hvalue(ctx, argv[i]) : hvalue(JS_UNDEFINED);
}

// The element whose children scripts read and change: what the first
// behavior names (null: it refuses), else the element itself. Content its
// behavior takes in slices is made whole first.
html::element* content_element(html::element* el);
// A script reads the tree around the node (its children or siblings): the
// waiting content of the node, or of its parent, is made whole first.
html::node* whole_around(html::node* n);

// --- content and tree -------------------------------------------------------
tool::string tag(xcontext& c, html::element* el);
tool::string tag_upper(xcontext& c, html::element* el);
tool::string element_lang(xcontext& c, html::element* el);
tool::string inner_html(xcontext& c, html::element* el);
// Markup goes in as tool::bytes, while set_inner_text takes tool::wchars. Both are views, so the
// caller keeps the source text alive for the whole call.
bool set_inner_html(xcontext& c, html::element* el, tool::bytes html);
tool::string outer_html(xcontext& c, html::element* el);
bool set_outer_html(xcontext& c, html::element* el, tool::bytes html);
tool::ustring inner_text(xcontext& c, html::element* el);
bool set_inner_text(xcontext& c, html::element* el, tool::wchars text);
tool::ustring get_text(xcontext& c, html::element* el);
void set_text(xcontext& c, html::element* el, tool::wchars text);
// These return plain pointers without a hold. A caller that goes on to change the tree or run
// script takes a handle first.
html::element* first_element(xcontext& c, html::element* el);
html::element* last_element(xcontext& c, html::element* el);
html::element* next_element(xcontext& c, html::element* el);
html::element* prev_element(xcontext& c, html::element* el);
int element_count(xcontext& c, html::element* el);
html::element* element_child(xcontext& c, html::element* el, int index);
// Nodes are passed as plain pointers here too. Moving a node can drop the reference its old parent
// had, so the caller keeps n held across the call.
html::node* append_child(xcontext& c, html::element* el, html::node* n);
html::node* insert_before(xcontext& c, html::element* el, html::node* n, html::node* ref);
html::node* insert_after(xcontext& c, html::element* el, html::node* n, html::node* ref);
void remove_child(xcontext& c, html::element* el, html::node* n);
html::node* replace_child(xcontext& c, html::element* el, html::node* n, html::node* child);
// Takes handles, unlike its neighbors: each node in the list stays alive while the old children
// are taken out and the new ones put in.
bool replace_children(xcontext& c, html::element* el, tool::slice<tool::handle<html::node>> nodes);
html::node* replace_with(xcontext& c, html::element* el, html::node* n);
bool element_swapWith(xcontext& c, html::element* el, html::element* other);
bool element_unwrap(xcontext& c, html::element* el);
// first and last have the same type, so a swapped pair would still compile; keep the order in mind
// at the call.
bool element_wrap_nodes(xcontext& c, html::element* el, html::node* first, html::node* last,
                        html::element* wrapper);
bool insert_adjacent_html(xcontext& c, html::element* el, tool::chars where, tool::bytes html);

// --- queries, attributes, states --------------------------------------------
html::element* query_selector(xcontext& c, html::element* el, tool::wchars selector);
// A query for many elements gives a ready script value, while those for one element give a pointer
// that the entry function still has to wrap. By the QuickJS rule the caller owns the returned
// JSValue.
JSValue query_selector_all(xcontext& c, html::element* el, tool::wchars selector);
html::element* query_parent_selector(xcontext& c, html::element* el, tool::wchars selector);
bool query_matches(xcontext& c, html::element* el, tool::wchars selector);
html::element* query_owner_selector(xcontext& c, html::element* el, tool::wchars selector);
JSValue elements_by_tag_name(xcontext& c, html::element* el, tool::wchars tag);
JSValue elements_by_class_name(xcontext& c, html::element* el, tool::wchars names);
JSValue elements_by_name(xcontext& c, html::element* el, tool::wchars names);
html::element* element_from_point(xcontext& c, html::element* el, float x, float y, bool input);
JSValue get_attribute(xcontext& c, html::element* el, tool::chars name);
JSValue get_attribute_names(xcontext& c, html::element* el);
// Attribute names are narrow text and values are wide, so an entry function converts its two
// arguments differently.
bool set_attribute(xcontext& c, html::element* el, tool::chars name, tool::wchars value);
bool remove_attribute(xcontext& c, html::element* el, tool::chars name);
bool has_attribute(xcontext& c, html::element* el, tool::chars name);
bool has_attributes(xcontext& c, html::element* el);
bool get_disabled(xcontext& c, html::element* el);
void set_disabled(xcontext& c, html::element* el, bool on);
bool get_readonly(xcontext& c, html::element* el);
void set_readonly(xcontext& c, html::element* el, bool on);
bool get_checked(xcontext& c, html::element* el);
void set_checked(xcontext& c, html::element* el, bool on);
bool set_focus(xcontext& c, html::element* el);
tool::string get_src(xcontext& c, html::element* el);
void set_src(xcontext& c, html::element* el, tool::chars url);

// --- entry functions of the members above, in the tables' order -------------
namespace element_entry {
// Three shapes follow: a getter takes just `this`, a setter one more value, a method argc and
// argv. Many names repeat those of the operations above; inside this namespace the plain name tag
// means the entry, and pointing to the operation takes qjs::tag.
JSValue tag(JSContext* ctx, JSValueConst self);
JSValue tag_upper(JSContext* ctx, JSValueConst self);
JSValue inner_html(JSContext* ctx, JSValueConst self);
// QuickJS discards what a setter returns unless it is JS_EXCEPTION, so the bool of the operation
// does not reach script from an assignment.
JSValue set_inner_html(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue outer_html(JSContext* ctx, JSValueConst self);
JSValue set_outer_html(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue inner_text(JSContext* ctx, JSValueConst self);
JSValue set_inner_text(JSContext* ctx, JSValueConst self, JSValueConst value);
// element_index, value and set_value have no operation of the same kind declared above.
JSValue element_index(JSContext* ctx, JSValueConst self);
JSValue lang(JSContext* ctx, JSValueConst self);
JSValue value(JSContext* ctx, JSValueConst self);
JSValue set_value(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue first_element(JSContext* ctx, JSValueConst self);
JSValue last_element(JSContext* ctx, JSValueConst self);
JSValue next_element(JSContext* ctx, JSValueConst self);
JSValue prev_element(JSContext* ctx, JSValueConst self);
JSValue element_count(JSContext* ctx, JSValueConst self);
// argc is what script really passed, so optional arguments are best read through arg_at.
JSValue element_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue append_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue insert_before(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue insert_after(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue swap_with(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue unwrap_element(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue wrap_nodes(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue remove_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue replace_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue replace_children(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue replace_with(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue element_from_point(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue insert_adjacent_html(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue query_selector(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue query_selector_all(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue closest(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue matches(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue by_class_name(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue by_tag_name(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue by_name(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue get_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue get_attribute_names(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue remove_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue set_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue has_attributes(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue has_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue disabled(JSContext* ctx, JSValueConst self);
JSValue set_disabled(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue readonly(JSContext* ctx, JSValueConst self);
JSValue set_readonly(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue checked(JSContext* ctx, JSValueConst self);
JSValue set_checked(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue focus(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue src(JSContext* ctx, JSValueConst self);
JSValue set_src(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue owner_selector(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
} // namespace element_entry

} // namespace qjs
