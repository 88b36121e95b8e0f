// One script object per node, the conversions between script objects and
// nodes, the placeholders behind the prototypes, and the finalizers.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"

namespace html {

// The nodes that members called on the prototypes themselves work on.
class element_proto : public element {
public:
    element_proto() : element(0) {}
    tool::string node_def() const override { return tool::string("Element(prototype of)"); }
};
class node_proto : public comment {
public:
    tool::string node_def() const override { return tool::string("Node(prototype of)"); }
};
class text_proto : public text {
public:
    tool::string node_def() const override { return tool::string("Text(prototype of)"); }
};

} // namespace html

namespace qjs {

JSClassID Node_class_id, Text_class_id, Comment_class_id;
JSClassID Element_class_id, SVGElement_class_id, Document_class_id;
JSClassID Style_class_id, ElementState_class_id, NodeList_class_id, ElementList_class_id;

namespace {

// Made on first use, released at process exit.
template <typename T> T* placeholder() {
    static const tool::handle<T> p(new T());
    return p.get();
}
html::document* document_placeholder() {
    static const tool::handle<html::document> p(
        new html::document(tool::string("about:blank"), html::tag::HTML));
    return p.get();
}

bool is_element_class(JSClassID id) {
    return id && (id == Element_class_id || id == SVGElement_class_id || id == Document_class_id ||
                  id == Style_class_id || id == ElementState_class_id || id == NodeList_class_id ||
                  id == ElementList_class_id);
}
bool is_node_class(JSClassID id) {
    return id && (id == Node_class_id || id == Text_class_id || id == Comment_class_id);
}

// The engine object of an object of the node classes (Style and ElementState
// views of an element count; lists do not); false for other values.
bool node_of(JSValueConst v, html::node*& out) {
    void* p = nullptr;
    JSClassID id = JS_GetClassID(v, &p);
    if (is_node_class(id))
        out = static_cast<html::node*>(p);
    else if (id && (id == Element_class_id || id == SVGElement_class_id ||
                    id == Document_class_id || id == Style_class_id || id == ElementState_class_id))
        out = static_cast<html::element*>(p);
    else
        return false;
    return true;
}

// Whether v is this context's prototype of the class.
bool is_class_proto(JSContext* ctx, JSValueConst v, JSClassID id) {
    if (!id || JS_VALUE_GET_TAG(v) != JS_TAG_OBJECT ||
        !JS_IsRegisteredClass(JS_GetRuntime(ctx), id))
        return false;
    JSValue proto = JS_GetClassProto(ctx, id);
    bool same =
        JS_VALUE_GET_TAG(proto) == JS_TAG_OBJECT && JS_VALUE_GET_PTR(proto) == JS_VALUE_GET_PTR(v);
    JS_FreeValue(ctx, proto);
    return same;
}

JSValue kept_object(JSContext* ctx, html::node* n) {
    return JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, n->expando));
}

// A new object of the class over the node, kept in the node's slot. The
// object holds one reference to the node; its opaque is the element for
// the element classes, the node otherwise.
JSValue new_kept_object(JSContext* ctx, html::node* n, JSClassID id) {
    // A runtime that never registered the classes (another thread's) makes none.
    if (!id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return JS_UNDEFINED;
    JSValue obj = JS_NewObjectClass(ctx, int(id));
    if (JS_IsException(obj)) return obj;
    n->add_ref();
    JS_SetOpaque(obj, is_node_class(id) ? static_cast<void*>(n) : static_cast<html::element*>(n));
    n->expando = JS_VALUE_GET_PTR(obj); // the slot takes the new object's reference
    return kept_object(ctx, n);
}

// The node does not keep the new object: a fragment, and a node removed for
// good (no parent), would never cut the tie, and each would keep the other.
void let_go(JSContext* ctx, html::node* n, JSValue obj) {
    if (!JS_IsObject(obj) || n->expando != JS_VALUE_GET_PTR(obj)) return;
    n->expando = nullptr;
    JS_FreeValue(ctx, obj); // the slot's reference; the caller's stays
}

JSClassID element_class_of(html::element* el) {
    return el->is_svg() ? SVGElement_class_id : Element_class_id;
}

void finalize_node_object(JSValue obj) {
    void* p = nullptr;
    JSClassID id = JS_GetClassID(obj, &p);
    if (!p) return;
    html::node* n =
        is_node_class(id) ? static_cast<html::node*>(p) : static_cast<html::element*>(p);
    // The node may keep another object by now (a fragment's objects are
    // never kept; an adopted element moved to a new one): that one stays.
    if (n->expando == JS_VALUE_GET_PTR(obj)) n->expando = nullptr;
    n->release();
}

} // namespace

void Element_finalizer(JSRuntime*, JSValue obj) { finalize_node_object(obj); }
void SVGElement_finalizer(JSRuntime*, JSValue obj) { finalize_node_object(obj); }
void Node_finalizer(JSRuntime*, JSValue obj) { finalize_node_object(obj); }
void Document_finalizer(JSRuntime*, JSValue obj) { finalize_node_object(obj); }

// --- script value to engine object -----------------------------------------

namespace {

// An object a script holds stays its own only while its node's document is
// no more trusted than the script: once a local page takes an element over
// from a network frame, the frame's script reaches it no more.
template <typename N> N* held(JSContext* ctx, N* n) { return n && !may_hold(ctx, n) ? nullptr : n; }

} // namespace

html::element* element_ptr_of(JSContext* ctx, JSValueConst v) {
    void* p = nullptr;
    JSClassID id = JS_GetClassID(v, &p);
    if (is_element_class(id)) return held(ctx, static_cast<html::element*>(p));
    if (is_class_proto(ctx, v, Element_class_id)) return placeholder<html::element_proto>();
    return nullptr;
}

html::element* raw_element_of(JSValueConst v) {
    void* p = nullptr;
    return is_element_class(JS_GetClassID(v, &p)) ? static_cast<html::element*>(p) : nullptr;
}

bool can_get_element_from(JSContext*, JSValueConst v) {
    return is_element_class(JS_GetClassID(v, nullptr));
}

html::node* node_ptr_of(JSContext* ctx, JSValueConst v) {
    html::node* n = nullptr;
    if (node_of(v, n)) return held(ctx, n);
    if (is_class_proto(ctx, v, Node_class_id)) return placeholder<html::node_proto>();
    return nullptr;
}

html::document* document_ptr_of(JSContext* ctx, JSValueConst v) {
    void* p = nullptr;
    JSClassID id = JS_GetClassID(v, &p);
    if (is_element_class(id)) {
        auto* el = static_cast<html::element*>(p);
        return el && el->is_document() ? held(ctx, static_cast<html::document*>(el)) : nullptr;
    }
    if (is_class_proto(ctx, v, Document_class_id)) return document_placeholder();
    return nullptr;
}

html::element* conv<html::element*>::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsNull(v)) return nullptr;
    void* p = nullptr;
    JSClassID id = JS_GetClassID(v, &p);
    if (is_element_class(id)) {
        if (!p) throw om::type_error("Element was deleted");
        return held_node(ctx, static_cast<html::element*>(p));
    }
    if (is_class_proto(ctx, v, Element_class_id)) return placeholder<html::element_proto>();
    throw om::type_error("Element expected");
}

html::node* conv<html::node*>::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsNull(v) || JS_IsUndefined(v)) return nullptr;
    html::node* n = nullptr;
    if (node_of(v, n) && n) return held_node(ctx, n);
    if (is_class_proto(ctx, v, Node_class_id)) return placeholder<html::node_proto>();
    throw om::type_error("Node was deleted");
}

html::text* conv<html::text*>::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsNull(v)) return nullptr;
    void* p = nullptr;
    JSClassID id = JS_GetClassID(v, &p);
    if (p && id && (id == Text_class_id || id == Node_class_id)) {
        auto* n = static_cast<html::node*>(p);
        if (n->is_text()) return held_node(ctx, static_cast<html::text*>(n));
    }
    if (is_class_proto(ctx, v, Text_class_id)) return placeholder<html::text_proto>();
    throw om::type_error("Element was deleted");
}

html::document* conv<html::document*>::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsNull(v)) return nullptr;
    void* p = nullptr;
    if (is_element_class(JS_GetClassID(v, &p)) && p && static_cast<html::element*>(p)->is_document())
        return held_node(ctx, static_cast<html::document*>(static_cast<html::element*>(p)));
    if (html::document* d = document_ptr_of(ctx, v)) return d;
    throw om::type_error("Document was deleted");
}

// --- engine object to script value -----------------------------------------

namespace {

// A property set while the element kept no object, held by the element
// until an object of it is kept.
class pending_property : public tool::resource_x<pending_property> {
public:
    pending_property(const tool::string& n, const tool::value& v) : name(n), val(v) {}
    tool::string name;
    tool::value val;
};

// Gives a new object of the element the properties waiting for it; they stop
// waiting once the object is kept.
void take_pending_properties(JSContext* ctx, html::element* el, JSValueConst obj, bool kept) {
    tool::array<tool::handle<tool::resource>>& side = el->side_data_for_write();
    for (int i = 0; i < side.size();) {
        if (side[i]->type_id() != pending_property::marker()) {
            ++i;
            continue;
        }
        auto* p = dynamic_cast<pending_property*>(side[i].get());
        tool::value copy(p->val);
        JS_SetPropertyStr(ctx, obj, p->name.c_str(), conv<tool::value>::wrap(ctx, copy));
        if (kept) side.remove(i);
        else ++i;
    }
}

bool has_pending_properties(const html::element* el) {
    for (const tool::handle<tool::resource>& r : el->side_data())
        if (r->type_id() == pending_property::marker()) return true;
    return false;
}

} // namespace

void set_element_script_property(JSContext* ctx, html::element* el, tool::chars name, const tool::value& v) {
    hvalue obj(wrap_element(ctx, el));
    if (!JS_IsObject(obj.get())) return;
    tool::string n(name);
    tool::value copy(v);
    JS_SetPropertyStr(ctx, obj.get(), n.c_str(), conv<tool::value>::wrap(ctx, copy));
    if (el->expando == JS_VALUE_GET_PTR(obj.get())) return;
    tool::array<tool::handle<tool::resource>>& side = el->side_data_for_write();
    for (const tool::handle<tool::resource>& r : side)
        if (r->type_id() == pending_property::marker())
            if (auto* p = dynamic_cast<pending_property*>(r.get()); p->name == n) {
                p->val = v;
                return;
            }
    side.push(new pending_property(n, v));
}

JSValue wrap_element(JSContext* ctx, html::element* el) {
    if (!el) return JS_NULL;
    if (el->is_document()) return wrap_document(ctx, static_cast<html::document*>(el));
    // A document of lower trust sees no element of one above it.
    if (!may_hold(ctx, el)) return JS_NULL;
    if (!el->expando && !(el->flags & html::element::STRAYING)) {
        // Resolving its style may run its class's constructor, which may
        // remove it.
        tool::handle<html::element> hold(el);
        ctx = realm_for(ctx, el);
        JSValue obj = new_kept_object(ctx, el, element_class_of(el));
        if (!JS_IsObject(obj)) return obj;
        if (html::view* v = xcontext(ctx).pview()) el->get_style(*v);
        // Resolving the style may have made the element an instance of its
        // style's prototype class: that object answers. Removed meanwhile,
        // the element keeps none: the one made here answers.
        if (el->expando != JS_VALUE_GET_PTR(obj)) {
            if (!el->expando) return obj;
            JS_FreeValue(ctx, obj);
            return kept_object(ctx, el);
        }
        // A fragment gets a new object each time it reaches script.
        const bool kept = !(el->is_fragment() || !el->parent.ptr());
        if (el->rare && has_pending_properties(el)) take_pending_properties(ctx, el, obj, kept);
        if (!kept) let_go(ctx, el, obj);
        return obj;
    }
    return el->expando ? kept_object(ctx, el) : JS_NULL;
}

JSValue wrap_document(JSContext* ctx, html::document* doc) {
    if (!doc || !may_hold(ctx, doc)) return JS_NULL;
    if (doc->expando) return kept_object(ctx, doc);
    // A document that left its view no longer keeps an object.
    if (doc->flags & html::element::STRAYING) return JS_NULL;
    return new_kept_object(realm_for(ctx, doc), doc, Document_class_id);
}

JSValue wrap_node(JSContext* ctx, html::node* n) {
    if (!n) return JS_NULL;
    if (n->is_document()) return wrap_document(ctx, static_cast<html::document*>(n));
    if (!may_hold(ctx, n)) return JS_NULL;
    if (n->expando) return kept_object(ctx, n);
    ctx = realm_for(ctx, n);
    JSClassID id = n->is_element()   ? element_class_of(static_cast<html::element*>(n))
                   : n->is_comment() ? Comment_class_id
                   : n->is_text()    ? Text_class_id
                                     : 0;
    JSValue obj = new_kept_object(ctx, n, id);
    if (!n->parent.ptr()) let_go(ctx, n, obj);
    return obj;
}

JSValue conv<tool::handle<html::element>>::wrap(JSContext* ctx,
                                                const tool::handle<html::element>& el) {
    return wrap_element(ctx, el.get());
}

JSValue conv<tool::handle<html::node>>::wrap(JSContext* ctx, const tool::handle<html::node>& n) {
    tool::handle<html::node> hold(n);
    return wrap_node(ctx, hold.get());
}

JSValue conv<tool::handle<html::document>>::wrap(JSContext* ctx,
                                                 const tool::handle<html::document>& doc) {
    return wrap_document(ctx, doc.get());
}

} // namespace qjs
