// Virtual nodes: the mark, the JSX factory, accessors, and the flattening of
// kids (function components among kids are called in place).
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/dom/element.h"

namespace qjs {

namespace {

// Represents a JSX node as a three-item array of tag, props and kids, told apart from ordinary
// arrays by a private marked property. The qjs half builds, recognizes and takes apart such
// arrays. The html half turns nested kids into a flat list: flatten_into expands function
// components first, then place keeps, converts, drops or descends into each result, calling
// flatten_into again for arrays and fragments. A separate path, vnode_flatten_kids with
// flatten_kid, flattens without calling components.
constexpr int32_t vnode_mark_value = 0xAFED;

// The private name of the mark in the thread's runtime, made on first use.
JSAtom vnode_mark(JSContext* ctx) {
    thread_local JSRuntime* made_in = nullptr;
    thread_local JSAtom atom = 0;
    JSRuntime* rt = JS_GetRuntime(ctx);
    // Atoms belong to one runtime, so the cached one is valid only for the runtime it was made in.
    // Within that runtime it must be reused, since a private name made anew would not match nodes
    // marked earlier.
    if (made_in != rt) {
        static const char name[] = "VNode";
        atom = JS_NewAtomPrivateLenRT(rt, name, sizeof(name) - 1);
        made_in = rt;
    }
    return atom;
}

bool has_mark(JSContext* ctx, JSValueConst v) {
    JSPropertyDescriptor desc;
    int has = JS_GetOwnProperty(ctx, &desc, v, vnode_mark(ctx));
    if (has <= 0) {
        // A failed lookup counts as unmarked, and its exception is cleared so it does not surface
        // in a later call.
        if (has < 0) drop_exception(ctx);
        return false;
    }
    bool marked = JS_VALUE_GET_TAG(desc.value) == JS_TAG_INT && JS_VALUE_GET_INT(desc.value) == vnode_mark_value;
    // The descriptor owns its three values, so each must be freed on this path.
    JS_FreeValue(ctx, desc.value);
    JS_FreeValue(ctx, desc.getter);
    JS_FreeValue(ctx, desc.setter);
    return marked;
}

// The three items of a VNode, borrowed; null for anything else.
JSValue* vnode_items(JSContext* ctx, JSValueConst v) {
    JSValue* items = nullptr;
    uint32_t count = 0;
    // The pointer leads into the array's own storage, so it must not be used after script has run
    // or the array has changed. An array not in fast form is no VNode here.
    if (!JS_GetFastArray(ctx, v, &items, &count) || count != 3) return nullptr;
    return items;
}

} // namespace

JSValue reactor_jsx(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    JSValue arr = JS_NewFastArray(ctx, argc, argv);
    if (JS_IsException(arr)) return arr;
    // With flags 0 the mark is neither writable, enumerable nor configurable, so script cannot
    // alter it or meet it when enumerating.
    if (JS_DefinePropertyValue(ctx, arr, vnode_mark(ctx), JS_NewInt32(ctx, vnode_mark_value), 0) < 0) {
        JS_FreeValue(ctx, arr);
        return JS_EXCEPTION;
    }
    return arr;
}

bool is_vnode(JSContext* ctx, JSValueConst v) {
    JSValue* items = vnode_items(ctx, v);
    if (!items) return false;
    // Props must be null or an object and kids null or an array; undefined fits neither, so a node
    // made with undefined props is not recognized. The shape tests run before the property lookup
    // for the mark.
    auto null_or = [](JSValueConst x, bool want_array, JSContext* c) -> bool {
        if (JS_IsNull(x)) return true;
        return want_array ? JS_IsArray(c, x) > 0 : bool(JS_IsObject(x));
    };
    return null_or(items[1], false, ctx) && null_or(items[2], true, ctx) && has_mark(ctx, v);
}

hvalue vnode_tag(JSContext* ctx, JSValueConst vnode) {
    JSValue* items = vnode_items(ctx, vnode);
    return items ? hvalue(ctx, items[0]) : hvalue();
}

tool::string vnode_tagname(JSContext* ctx, JSValueConst vnode) {
    JSValue* items = vnode_items(ctx, vnode);
    return items ? conv<tool::string>::unwrap(ctx, items[0]) : tool::string();
}

// Null props give an empty hvalue, which callers test for before using it.
hvalue vnode_props(JSContext* ctx, JSValueConst vnode) {
    JSValue* items = vnode_items(ctx, vnode);
    return items && JS_IsObject(items[1]) ? hvalue(ctx, items[1]) : hvalue();
}

hvalue vnode_kids(JSContext* ctx, JSValueConst vnode) {
    JSValue* items = vnode_items(ctx, vnode);
    return items && JS_IsArray(ctx, items[2]) > 0 ? hvalue(ctx, items[2]) : hvalue();
}

void vnode_set_props(JSContext* ctx, JSValueConst vnode, const hvalue& props) {
    if (!vnode_items(ctx, vnode)) return;
    // The array is changed in place, so everyone holding this vnode sees the new props. The setter
    // consumes the reference made by copy.
    JS_SetPropertyUint32(ctx, vnode, 1, props.copy());
}

// Tests the shape and tag but not the mark; place calls is_vnode first.
bool is_fragment(JSContext* ctx, JSValueConst vnode) {
    JSValue* items = vnode_items(ctx, vnode);
    if (!items) return false;
    // Components are functions: never fragments, whatever their source says.
    if (!JS_IsString(items[0])) return false;
    tool::string tag = conv<tool::string>::unwrap(ctx, items[0]);
    return tag.is_empty() || tag == "fragment";
}

hvalue rx_make_fragment(JSContext* ctx, const hvalue& array) {
    hvalue tag(JS_NewString(ctx, "fragment"));
    JSValueConst args[3] = {tag.get(), JS_NULL, array.get()};
    return hvalue(reactor_jsx(ctx, JS_UNDEFINED, 3, args));
}

} // namespace qjs

namespace html {

using qjs::hvalue;

namespace {

// A function that is not a class component.
bool is_plain_function(qjs::xcontext& c, JSValueConst tag) {
    if (!JS_IsFunction(c, tag)) return false;
    // These are outputs of is_reactor_class and are not used here; only its answer matters.
    hvalue proto, render, this_fn;
    return !qjs::is_reactor_class(c, tag, proto, render, this_fn);
}

// False is dropped but true is not, and neither are 0 and the empty string, so in place a kid of 0
// becomes the text "0".
bool is_dropped(JSValueConst v) { return JS_IsNull(v) || JS_IsUndefined(v) || JS_IsUninitialized(v) ||
                                         (JS_IsBool(v) && !JS_VALUE_GET_BOOL(v)); }

void flatten_into(qjs::xcontext& c, tool::slice<hvalue> items, node* parent, tool::array<hvalue>& out, int depth);

void place(qjs::xcontext& c, hvalue item, node* parent, tool::array<hvalue>& out, int depth) {
    // This test must precede the array test: a VNode is itself an array, and its tag, props and
    // kids would otherwise be laid out as three kids.
    if (qjs::is_vnode(c, item.get())) {
        if (qjs::is_fragment(c, item.get())) {
            hvalue kids = qjs::vnode_kids(c, item.get());
            if (kids) {
                tool::array<hvalue> list = qjs::conv<tool::array<hvalue>>::unwrap(c, kids.get());
                flatten_into(c, list.items(), parent, out, depth + 1);
            }
            return;
        }
        out.push(item);
    } else if (JS_IsArray(c, item.get()) > 0) {
        tool::array<hvalue> list = qjs::conv<tool::array<hvalue>>::unwrap(c, item.get());
        flatten_into(c, list.items(), parent, out, depth + 1);
    } else if (JS_IsString(item.get())) {
        out.push(item);
    } else if (!is_dropped(item.raw())) {
        // Other values become text, so the list ["a", [1, null]] flattens to "a" and "1". The
        // conversion may run script and throw.
        out.push(hvalue(JS_ToString(c, item.get())));
        if (JS_IsException(out.last().raw())) throw qjs::exec_exception();
    }
}

void flatten_into(qjs::xcontext& c, tool::slice<hvalue> items, node* parent, tool::array<hvalue>& out, int depth) {
    // Kids nested deeper than any real page are a script's cycle.
    if (depth > 256) throw qjs::om::range_error("JSX: kids nested too deep");
    for (const hvalue& it : items) {
        // A copy, because expansion replaces the vnode in place and the caller's list must stay as
        // it was. Expanding before placing lets a component return an array or a fragment and have
        // it flattened too.
        hvalue item = it;
        node_element_expand_functors(c, item, parent);
        place(c, item, parent, out, depth);
    }
}

} // namespace

tool::array<hvalue> vnode_children(context& ctx, const hvalue& vnode, node* parent) {
    auto& c = static_cast<qjs::xcontext&>(ctx);
    hvalue kids = qjs::vnode_kids(c, vnode.get());
    if (!kids) return {};
    tool::array<hvalue> list = qjs::conv<tool::array<hvalue>>::unwrap(c, kids.get());
    return vnode_flatten_list(c, list.items(), parent);
}

tool::array<hvalue> vnode_flatten_list(qjs::xcontext& c, tool::slice<hvalue> items, node* parent) {
    tool::array<hvalue> out;
    // Only a first guess: fragments and arrays can yield more entries, dropped kids fewer.
    out.reserve(items.length);
    flatten_into(c, items, parent, out, 0);
    return out;
}

// Returns false and leaves vnode alone unless its tag is a plain function. On true, vnode holds
// whatever the last component returned, which may be text, an array or null.
bool node_element_expand_functors(context& ctx, hvalue& vnode, node* parent) {
    auto& c = static_cast<qjs::xcontext&>(ctx);
    if (!qjs::is_vnode(c, vnode.get())) return false;
    hvalue tag = qjs::vnode_tag(c, vnode.get());
    if (!is_plain_function(c, tag.get())) return false;
    // Keeps the outermost vnode, since tunnel_atts needs it after vnode has been overwritten.
    hvalue source = vnode;
    hvalue parent_object(parent ? qjs::wrap_node(c, parent) : JS_NULL);
    // A component may return another component's vnode, which is called in turn; the limit of 256
    // calls ends a pair that keep returning each other.
    for (int guard = 0; guard < 256; ++guard) {
        JSValue* items = nullptr;
        uint32_t count = 0;
        // No check is needed on the result: is_vnode has just accepted this vnode, so it is a fast
        // array of three items.
        JS_GetFastArray(c, vnode.get(), &items, &count);
        // Held: the call may change the vnode's array under its items.
        hvalue fn(c, items[0]), props(c, items[1]), kids(c, items[2]);
        JSValueConst args[3] = {props.get(), kids.get(), parent_object.get()};
        hvalue result(JS_Call(c, fn.get(), JS_UNDEFINED, 3, args));
        c.check_pending_job_status();
        if (JS_IsException(result.raw())) throw qjs::exec_exception();
        vnode = result;
        if (!qjs::is_vnode(c, vnode.get())) return true;
        tag = qjs::vnode_tag(c, vnode.get());
        if (!is_plain_function(c, tag.get())) {
            // Done once, when the chain settles on a vnode that is not a plain function; a result
            // that is no vnode returned earlier without it.
            tunnel_atts(c, vnode, source);
            return true;
        }
    }
    throw qjs::om::range_error("JSX: components render one another without end");
}

// Returns the original kids array when nothing in it is nested, even if it contains null. Once
// something is nested a new array is built and dropped values go: [a, null] comes back as it is,
// while [a, null, [b]] gives [a, b].
hvalue vnode_flatten_kids(qjs::xcontext& c, const hvalue& vnode) {
    hvalue kids = qjs::vnode_kids(c, vnode.get());
    if (!kids) return kids;
    tool::array<hvalue> list = qjs::conv<tool::array<hvalue>>::unwrap(c, kids.get());
    bool changed = false;
    for (const hvalue& k : list) {
        if (JS_IsArray(c, k.get()) > 0 || qjs::is_fragment(c, k.get())) {
            changed = true;
            break;
        }
    }
    if (!changed) return kids;
    tool::array<hvalue> out;
    for (const hvalue& k : list)
        flatten_kid(c, k, out);
    return hvalue(qjs::conv<tool::array<hvalue>>::wrap(c, out));
}

// Returns false when the kid is a dropped value or a fragment without kids; an array gives true
// even if it adds nothing. Unlike place, it keeps numbers and other values unconverted.
bool flatten_kid(qjs::xcontext& c, const hvalue& kid, tool::array<hvalue>& out) {
    hvalue inner;
    if (qjs::is_fragment(c, kid.get())) inner = qjs::vnode_kids(c, kid.get());
    else if (JS_IsArray(c, kid.get()) > 0) inner = kid;
    else {
        if (is_dropped(kid.raw())) return false;
        out.push(kid);
        return true;
    }
    if (!inner) return false;
    tool::array<hvalue> list = qjs::conv<tool::array<hvalue>>::unwrap(c, inner.get());
    for (const hvalue& k : list)
        flatten_kid(c, k, out);
    return true;
}

// Gives empty text for a kid that is not a string; numbers have already become strings if the list
// came through place.
tool::ustring node_text(context& ctx, const hvalue& kid) {
    auto& c = static_cast<qjs::xcontext&>(ctx);
    return JS_IsString(kid.get()) ? qjs::to_wstring(c, kid.get()) : tool::ustring();
}

tool::string node_attr_type(context& ctx, const hvalue& vnode) {
    auto& c = static_cast<qjs::xcontext&>(ctx);
    hvalue props = qjs::vnode_props(c, vnode.get());
    if (!props) return tool::string();
    hvalue type(JS_GetPropertyStr(c, props.get(), "type"));
    // Reading the property can run a getter, so a script exception is possible here.
    if (JS_IsException(type.raw())) throw qjs::exec_exception();
    return type ? qjs::conv<tool::string>::unwrap(c, type.get()) : tool::string();
}

} // namespace html
