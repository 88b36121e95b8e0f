// The Element class: registration, its members whose work is a conversion
// (the tag text, className, id, name, window) and Element.create.
#include "engine/xdomjs/dom/collections.h"
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/dom/range.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/reactor/signal.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"

namespace qjs {

// Narrows conv<html::element*>: that conversion already throws for a foreign or deleted object but
// lets null through as a null pointer, and a member has no use for a null receiver. The result is
// therefore never null and callers need no check. It fails by a C++ exception, which must not
// travel into the C script engine, so the entry functions call it inside guarded.
html::element* this_element(JSContext* ctx, JSValueConst self) {
    html::element* el = conv<html::element*>::unwrap(ctx, self);
    if (!el) throw om::type_error("Element expected");
    return el;
}

namespace {

// The wrapper takes a character view, so the string behind it has to live until the script value
// is made; a caller's temporary does, as it lasts for the whole call expression.
JSValue wrap_text(JSContext* ctx, const tool::ustring& s) {
    return conv<tool::ustring>::wrap(ctx, s.chars());
}

// The getter behind Symbol.toStringTag in the table below, so Object.prototype.toString puts the
// node_def() text between "[object " and "]". It is an accessor, not a constant, because the text
// depends on the element it is read from.
JSValue get_tag(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        return conv<tool::string>::wrap(ctx, this_element(ctx, self)->node_def().chars());
    });
}

// The attribute members share one shape: read, or set from the value's text.
template <tool::ustring (*Get)(xcontext&, html::element*)>
JSValue get_attr(JSContext* ctx, JSValueConst self) {
    // Get is a template argument, not a run-time one, so each instantiation is a plain function
    // with the getter signature the member table needs and nothing has to be captured.
    return guarded(ctx, [&] {
        xcontext c(ctx);
        return wrap_text(ctx, Get(c, this_element(ctx, self)));
    });
}
template <void (*Set)(xcontext&, html::element*, tool::wchars)>
JSValue set_attr(JSContext* ctx, JSValueConst self, JSValueConst value) {
    // The element is resolved before the value is converted, so a wrong receiver is refused first
    // and the value is left untouched.
    return guarded(ctx, [&] {
        xcontext c(ctx);
        // Setting can run attribute-change handling, so a handle keeps the element alive until Set
        // returns; the getter above only reads and makes do with the bare pointer.
        tool::handle<html::element> el(this_element(ctx, self));
        // The text made by wtext is a temporary that lives to the end of this statement, which is
        // just long enough for the view passed to Set. Splitting the line so that only chars() is
        // kept would leave the view dangling.
        Set(c, el, wtext(ctx, value).chars());
        return JS_UNDEFINED;
    });
}

JSValue get_window(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        // dynamic_cast gives null both for an element without a view and for a view that is not an
        // xview, so wrap_window has to be ready for a null pointer.
        return wrap_window(ctx, dynamic_cast<xview*>(this_element(ctx, self)->pview()));
    });
}

// The static Element.create, so the receiver is ignored. A missing argument stays an empty hvalue:
// create("div") reaches Element_create with an empty document and thus stays in the calling
// context.
JSValue create(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        hvalue definition, document;
        if (argc > 0) definition = hvalue(ctx, argv[0]);
        if (argc > 1) document = hvalue(ctx, argv[1]);
        return Element_create(c, definition, document);
    });
}

// The shared read of the three attribute getters further down; it goes straight to the element's
// own attributes and needs neither context nor view.
tool::ustring attribute(html::element* el, unsigned name) { return el->atts.get(name); }

} // namespace

namespace E = element_entry;
namespace G = geometry_entry;

member_table Element_def() {
    // Rows the other members add keep this order: the tag text, className,
    // ..., id, name, ..., window, ...
    static const JSCFunctionListEntry members[] = {
        property("[Symbol.toStringTag]", get_tag),
        property("className", get_attr<attr_class>, set_attr<set_attr_class>),
        method("getBoundingClientRect", 0, G::bounding_client_rect),
        property("offsetHeight", G::offset_height),
        property("offsetLeft", G::offset_left),
        property("offsetTop", G::offset_top),
        property("offsetWidth", G::offset_width),
        property("offsetParent", G::offset_parent),
        property("clientHeight", G::client_height),
        property("clientLeft", G::client_left),
        property("clientTop", G::client_top),
        property("clientWidth", G::client_width),
        property("scrollLeft", G::scroll_left, G::set_scroll_left),
        property("scrollTop", G::scroll_top, G::set_scroll_top),
        property("scrollHeight", G::scroll_height),
        property("scrollWidth", G::scroll_width),
        property("scrollPosition", G::scroll_position, G::set_scroll_position),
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
        method("content", 1, Element_content),
        method("prepend", 1, Element_prepend),
        method("append", 2, Element_append),
        method("patch", 2, Element_patch),
        method("componentUpdate", 1, Element_componentUpdate),
        method("signal", 1, Element_signal),
        method("animate", 3, Element_animate),
        method("replaceContent", 2, Element_replaceContent),
        method("morphContent", 2, Element_morphContent),
        property("tag", E::tag),
        property("tagName", E::tag_upper),
        property("innerHTML", E::inner_html, E::set_inner_html),
        property("outerHTML", E::outer_html, E::set_outer_html),
        property("innerText", E::inner_text, E::set_inner_text),
        property("elementIndex", E::element_index),
        property("lang", E::lang),
        property("value", E::value, E::set_value),
        property("firstElementChild", E::first_element),
        property("lastElementChild", E::last_element),
        property("nextElementSibling", E::next_element),
        property("previousElementSibling", E::prev_element),
        property("childElementCount", E::element_count),
        method("childElement", 1, E::element_child),
        property("style", G::style),
        property("elementStyle", G::style),
        property("state", G::state),
        property("elementState", G::state),
        property("children", Element_children),
        property("options", Element_options),
        method("appendChild", 1, E::append_child),
        method("insertBefore", 2, E::insert_before),
        method("insertAfter", 2, E::insert_after),
        method("swapWith", 1, E::swap_with),
        method("unwrapElement", 0, E::unwrap_element),
        method("wrapNodes", 3, E::wrap_nodes),
        method("removeChild", 1, E::remove_child),
        method("replaceChild", 2, E::replace_child),
        method("replaceChildren", 1, E::replace_children),
        method("replaceWith", 1, E::replace_with),
        property("childNodes", Element_childNodes),
        method("elementFromPoint", 3, E::element_from_point),
        method("insertAdjacentHTML", 2, E::insert_adjacent_html),
        method("querySelector", 1, E::query_selector),
        method("querySelectorAll", 1, E::query_selector_all),
        method("closest", 1, E::closest),
        method("matches", 1, E::matches),
        method("getElementsByClassName", 1, E::by_class_name),
        method("getElementsByTagName", 1, E::by_tag_name),
        method("getElementsByName", 1, E::by_name),
        method("getAttribute", 1, E::get_attribute),
        method("getAttributeNames", 0, E::get_attribute_names),
        method("removeAttribute", 1, E::remove_attribute),
        method("setAttribute", 2, E::set_attribute),
        property("classList", Element_classList),
        method("hasAttributes", 0, E::has_attributes),
        method("hasAttribute", 1, E::has_attribute),
        property("attributes", Element_attributes),
        property("disabled", E::disabled, E::set_disabled),
        property("readonly", E::readonly, E::set_readonly),
        property("checked", E::checked, E::set_checked),
        method("focus", 0, E::focus),
        property("src", E::src, E::set_src),
        method("scrollTo", 2, G::scroll_to),
        method("scrollBy", 2, G::scroll_by),
        method("scrollIntoView", 1, G::scroll_into_view),
        method("$", 1, E::query_selector),
        method("$$", 1, E::query_selector_all),
        method("$p", 1, E::closest),
        method("$o", 1, E::owner_selector),
        method("$is", 1, E::matches),
        method("popupAt", 3, G::popup_at),
        method("popupFor", 3, G::popup_for),
        method("popup", 2, G::popup),
        method("takeOff", 1, G::take_off),
        property("window", get_window),
        method("box", 3, G::box),
        property("ownerElement", G::owner_element, G::set_owner_element),
        property("selection", Element_selection),
        method("rangeFromPoint", 2, Element_rangeFromPoint),
    };
    // The table is handed on by address and length, hence its static storage: QuickJS may come
    // back to an entry after registration, when a function is first looked up. Two names may share
    // one entry function, as style and elementStyle or querySelector and $ do, so a change to such
    // a function shows under both names.
    return member_table(members, std::size(members));
}

// Kept apart from Element_def because these members go on the constructor: script calls
// Element.create(...), not a method of an element.
member_table Element_static_def() {
    static const JSCFunctionListEntry members[] = {method("create", 2, create)};
    return member_table(members, std::size(members));
}

// The paint hooks, requestPaint, flushPaint and xcall; the hooks showing
// behaviors' members and "on" names (element_paint_hooks.cpp).
member_table Element_paint_def();
extern JSClassExoticMethods Element_exotic;

// Node must be registered first, since Node_class_id is handed over as the base class and is 0
// until then. The finalizer, both member tables and the exotic hooks go in with the one
// registration.
void init_Element_class(context& cx) {
    register_class(cx.ctx, {"Element", &Element_class_id, Element_finalizer, Element_def(),
                            Element_static_def(), Node_class_id, construct_empty<&Element_class_id>,
                            JS_PROP_CONFIGURABLE, &Element_exotic});
    // JS_GetClassProto returns a new reference; the hvalue owns it and releases it at the end of
    // the function.
    hvalue proto(JS_GetClassProto(cx.ctx, Element_class_id));
    member_table paint = Element_paint_def();
    // The paint members join the same prototype, so script sees no difference between them and the
    // rows of Element_def.
    JS_SetPropertyFunctionList(cx.ctx, proto.get(), paint.start, int(paint.length));
    init_ClassList_class(cx);
    init_AttributeList_class(cx);
    // Comes last, when the Element prototype already has its full set of members.
    init_SVGElement_class(cx);
}

// The unused context parameter keeps the signature that get_attr requires of its template
// argument.
tool::ustring attr_class(xcontext&, html::element* el) { return attribute(el, html::ATTR_CLASS); }
tool::ustring attr_id(xcontext&, html::element* el) { return attribute(el, html::ATTR_ID); }
tool::ustring attr_name(xcontext&, html::element* el) { return attribute(el, html::ATTR_NAME); }
// The view comes from the calling context, not from the element, and may be null when that context
// has none. The two setters below follow the same rule.
void set_attr_class(xcontext& c, html::element* el, tool::wchars value) {
    el->set_attr(html::ATTR_CLASS, value, c.pview());
}
void set_attr_id(xcontext& c, html::element* el, tool::wchars value) {
    el->set_attr(html::ATTR_ID, value, c.pview());
}
void set_attr_name(xcontext& c, html::element* el, tool::wchars value) {
    el->set_attr(html::ATTR_NAME, value, c.pview());
}

// Tried in order: another document's context, a virtual node, a tag name. Anything else answers
// null without an exception, so create(42) and create(\"\") both give null, while
// create("section") gives an element.
JSValue Element_create(xcontext& c, const hvalue& definition, const hvalue& document) {
    if (html::document* d = document_ptr_of(c.ctx, document.get())) {
        xcontext other(d);
        // The recursion goes one level deep: the empty document makes document_ptr_of answer null
        // the second time, and the work is done in the other context. If that document has no
        // script context, control falls through and the element is made in the caller's.
        if (other.ctx) return Element_create(other, definition, hvalue());
    }
    if (is_vnode(c.ctx, definition.get())) return create_from_vnode(c, definition);
    if (!JS_IsString(definition.get())) return JS_NULL;
    // The string test above means that numbers and objects are never turned into tag names here.
    tool::string name = conv<tool::string>::unwrap(c.ctx, definition.get());
    if (name.is_empty()) return JS_NULL; // no tag has an empty name
    // The true lets symbol() add a name it does not know yet, so any non-empty string yields an
    // element.
    tool::handle<html::element> el(
        new html::element(html::symbol_id(html::tag::symbol(name, true))));
    // The new element has no parent to hold it and the local handle ends with this function, so
    // the context is given the element to keep before it is wrapped.
    c.add_detached_node(el);
    return wrap_element(c.ctx, el);
}

} // namespace qjs
