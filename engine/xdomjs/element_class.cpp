// The Element class: registration, its members whose work is a conversion
// (the tag text, className, id, name, window) and Element.create.
#include "engine/xdomjs/context.h"
#include "engine/xdomjs/dom_classes.h"
#include "engine/xdomjs/script_classes.h"
#include "engine/xdomjs/subscription.h"
#include "engine/xdomjs/xview.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"

namespace qjs {

// Script members here share one path: inside guarded, this_element turns the receiver into an
// html::element, or throws a type error if it is none, and the result is converted back into a
// script value. The attr_ functions at the end read and write DOM attributes, and the get_attr and
// set_attr templates make script accessors of them. Element_def and Element_static_def collect the
// rows that init_Element_class registers. Element_create stands behind the static create and
// returns a wrapped element that is not yet in a tree.
html::element* this_element(JSContext* ctx, JSValueConst self) {
    html::element* el = conv<html::element*>::unwrap(ctx, self);
    if (!el) throw om::type_error("Element expected");
    return el;
}

namespace {

JSValue wrap_text(JSContext* ctx, const tool::ustring& s) {
    return conv<tool::ustring>::wrap(ctx, s.chars());
}

// Serves as a getter for Symbol.toStringTag, so Object.prototype.toString shows the text of the
// element's own node_def instead of one fixed class name.
JSValue get_tag(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        return conv<tool::string>::wrap(ctx, this_element(ctx, self)->node_def().chars());
    });
}

// The attribute members share one shape: read, or set from the value's text.
template <tool::ustring (*Get)(xcontext&, html::element*)>
JSValue get_attr(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        return wrap_text(ctx, Get(c, this_element(ctx, self)));
    });
}
template <void (*Set)(xcontext&, html::element*, tool::wchars)>
JSValue set_attr(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        // The handle keeps the element referenced while the value is converted, since turning an
        // object into text can run script code that lets go of the element.
        tool::handle<html::element> el(this_element(ctx, self));
        // The temporary string lives until this statement ends, so Set may read the slice during
        // the call but must not keep it. A conversion that throws leaves the attribute as it was.
        Set(c, el, to_wstring(ctx, value).chars());
        return JS_UNDEFINED;
    });
}

JSValue get_window(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        // The cast gives null when the element has no view or its view is not an xview, and
        // wrap_window then receives that null.
        return wrap_window(ctx, dynamic_cast<xview*>(this_element(ctx, self)->pview()));
    });
}

JSValue create(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        hvalue definition, document;
        // An argument left out stays a default hvalue. Without a definition Element_create finds
        // no string and returns null.
        if (argc > 0) definition = hvalue(ctx, argv[0]);
        if (argc > 1) document = hvalue(ctx, argv[1]);
        return Element_create(c, definition, document);
    });
}

tool::ustring attribute(html::element* el, unsigned name) { return el->atts.get(name); }

} // namespace

// The array is static because the returned member_table only points at it, and std::size counts a
// new row by itself.
member_table Element_def() {
    // Rows the other members add keep this order: the tag text, className,
    // ..., id, name, ..., window, ...
    static const JSCFunctionListEntry members[] = {
        property("[Symbol.toStringTag]", get_tag),
        property("className", get_attr<attr_class>, set_attr<set_attr_class>),
        property("id", get_attr<attr_id>, set_attr<set_attr_id>),
        property("name", get_attr<attr_name>, set_attr<set_attr_name>),
        method("addEventListener", 3, Element_addEventListener),
        method("removeEventListener", 3, Element_removeEventListener),
        method("dispatchEvent", 2, Element_dispatchEvent),
        method("postEvent", 1, Element_postEvent),
        method("click", 0, Element_click),
        method("post", 2, Element_post),
        method("on", 3, Element_on),
        method("off", 1, Element_off),
        method("once", 3, Element_once),
        method("queryCommand", 2, Element_queryCommand),
        method("execCommand", 3, Element_execCommand),
        method("onGlobalEvent", 2, Element_onGlobalEvent),
        method("offGlobalEvent", 1, Element_offGlobalEvent),
        method("timer", 2, Element_timer),
        method("clear", 0, Element_clear),
        property("window", get_window),
    };
    return member_table(members, std::size(members));
}

member_table Element_static_def() {
    static const JSCFunctionListEntry members[] = {method("create", 2, create)};
    return member_table(members, std::size(members));
}

void init_Element_class(context& cx) {
    // Node_class_id goes in by value, so Node must have its id before this runs, while
    // Element_class_id goes in by address. SVGElement is set up after Element is registered.
    register_class(cx.ctx, {"Element", &Element_class_id, Element_finalizer, Element_def(),
                            Element_static_def(), Node_class_id, construct_empty<&Element_class_id>,
                            JS_PROP_CONFIGURABLE});
    // todo: ClassList and AttributeList register here, before SVGElement.
    init_SVGElement_class(cx);
}

// The getters have no use for the context. They take it to match the Get parameter of get_attr.
tool::ustring attr_class(xcontext&, html::element* el) { return attribute(el, html::ATTR_CLASS); }
tool::ustring attr_id(xcontext&, html::element* el) { return attribute(el, html::ATTR_ID); }
tool::ustring attr_name(xcontext&, html::element* el) { return attribute(el, html::ATTR_NAME); }
void set_attr_class(xcontext& c, html::element* el, tool::wchars value) {
    el->set_attr(html::ATTR_CLASS, value, c.pview());
}
void set_attr_id(xcontext& c, html::element* el, tool::wchars value) {
    el->set_attr(html::ATTR_ID, value, c.pview());
}
void set_attr_name(xcontext& c, html::element* el, tool::wchars value) {
    el->set_attr(html::ATTR_NAME, value, c.pview());
}

JSValue Element_create(xcontext& c, const hvalue& definition, const hvalue& document) {
    // With a document given, the element is made in that document's context. The inner call passes
    // no document, so the recursion is one level deep. If that document has no script context, the
    // caller's is used.
    if (html::document* d = document_ptr_of(c.ctx, document.get())) {
        xcontext other(d);
        if (other.ctx) return Element_create(other, definition, hvalue());
    }
    // todo: a virtual node builds its element once virtual nodes exist.
    if (!JS_IsString(definition.get())) return JS_NULL;
    tool::string name = conv<tool::string>::unwrap(c.ctx, definition.get());
    if (name.is_empty()) return JS_NULL; // no tag has an empty name
    // The handle owns the new element from the start, so it stays alive through add_detached_node
    // and until the wrapper is made.
    tool::handle<html::element> el(
        new html::element(html::symbol_id(html::tag::symbol(name, true))));
    c.add_detached_node(el);
    return wrap_element(c.ctx, el);
}

} // namespace qjs
