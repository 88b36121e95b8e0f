// The global Reactor object: VNode tests and accessors, cloning, and class
// lists from values.
#include <stdexcept>
#include "engine/xdomjs/class_table.h"
#include "engine/xdomjs/context.h"
#include "engine/xdomjs/reactor.h"
#include "engine/xdomjs/registration.h"

namespace qjs {

namespace {

// Builds the script object Reactor and the functions behind it. The readers and the cloner take
// their vnode through vnode_arg, which throws for a missing or wrong first argument; guarded turns
// that into the script's exception, while the plain test just answers false. Cloning takes the
// vnode apart, merges new props into a fresh object through copy_own and leaves the building to
// reactor_jsx. init_Reactor_namespace publishes the member table on the global object of one
// context.
hvalue vnode_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    if (argc < 1 || !is_vnode(ctx, argv[0])) throw om::type_error("not VNode");
    return hvalue(ctx, argv[0]);
}

JSValue is_node(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return JS_NewBool(ctx, argc > 0 && is_vnode(ctx, argv[0]));
}

JSValue tag_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    // The handle from vnode_arg lets go of its reference when the lambda ends, so copy() gives the
    // engine a reference of its own.
    return guarded(ctx, [&] { return vnode_tag(ctx, vnode_arg(ctx, argc, argv).get()).copy(); });
}

JSValue kids_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] { return vnode_kids(ctx, vnode_arg(ctx, argc, argv).get()).copy(); });
}

JSValue props_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] { return vnode_props(ctx, vnode_arg(ctx, argc, argv).get()).copy(); });
}

// Own enumerable properties of from set on to, "key" left out when asked.
bool copy_own(JSContext* ctx, JSValueConst to, JSValueConst from, bool skip_key) {
    JSPropertyEnum* keys = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &keys, &count, from, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
        return false;
    hatom key(JS_NewAtom(ctx, "key"));
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; ++i) {
        // Atoms are interned, so comparing them compares the names; a symbol described as "key"
        // has another atom and is still copied.
        if (skip_key && keys[i].atom == key.get()) continue;
        JSValue v = JS_GetProperty(ctx, from, keys[i].atom);
        // JS_SetProperty frees v whether it succeeds or fails, and the && keeps an exception value
        // from reaching it. A failure ends the loop but not the function, so the key list is still
        // freed below and the exception stays pending for the caller.
        ok = !JS_IsException(v) && JS_SetProperty(ctx, to, keys[i].atom, v) >= 0;
    }
    js_free_prop_enum(ctx, keys, count);
    return ok;
}

JSValue clone_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        hvalue vnode = vnode_arg(ctx, argc, argv);
        JSValue* items = nullptr;
        uint32_t count = 0;
        JS_GetFastArray(ctx, vnode.get(), &items, &count);
        // The handles take references of their own because items points into the vnode's array,
        // which a getter run by the copying below could change.
        hvalue tag(ctx, items[0]), props(ctx, items[1]), kids(ctx, items[2]);
        // Kids are replaced as a whole, never merged; a third argument that is not an array leaves
        // the old ones.
        if (argc > 2 && JS_IsArray(ctx, argv[2]) > 0) kids = hvalue(ctx, argv[2]);
        if (argc > 1 && JS_IsObject(argv[1])) {
            // A vnode without props gets a new object for the given ones.
            hvalue copy(JS_IsArray(ctx, props.get()) > 0 ? JS_NewArray(ctx) : JS_NewObject(ctx));
            if (JS_IsException(copy.raw())) return JS_EXCEPTION;
            if (JS_IsObject(props.get()) && !copy_own(ctx, copy.get(), props.get(), false)) return JS_EXCEPTION;
            // The given props go in second and so win, except "key": props {a: 1, key: "x"} with
            // {a: 2, key: "y"} give {a: 2, key: "x"}.
            if (!copy_own(ctx, copy.get(), argv[1], true)) return JS_EXCEPTION;
            props = copy;
        }
        JSValueConst args[3] = {tag.get(), props.get(), kids.get()};
        return reactor_jsx(ctx, JS_UNDEFINED, 3, args);
    });
}

JSValue classes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::ustring out;
    auto add = [&](tool::wchars name) {
        if (out.length()) out += u' ';
        out += name;
    };
    for (int i = 0; i < argc; ++i) {
        JSValueConst v = argv[i];
        if (JS_IsString(v)) {
            add(to_wstring(ctx, v).chars());
        } else if (JS_IsObject(v)) {
            // An object adds the names of its own enumerable properties whose values are truthy:
            // ("a", {b: true, c: 0, d: 1}) gives "a b d". An array goes the same way, so its
            // indexes are added, not its items. Arguments that are neither strings nor objects add
            // nothing.
            JSPropertyEnum* keys = nullptr;
            uint32_t count = 0;
            if (JS_GetOwnPropertyNames(ctx, &keys, &count, v, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
                return JS_EXCEPTION;
            bool failed = false;
            for (uint32_t k = 0; k < count && !failed; ++k) {
                JSValue val = JS_GetProperty(ctx, v, keys[k].atom);
                if (JS_IsException(val)) {
                    failed = true;
                    break;
                }
                if (JS_ToBool(ctx, val) > 0) {
                    hvalue name(JS_AtomToString(ctx, keys[k].atom));
                    add(to_wstring(ctx, name.get()).chars());
                }
                JS_FreeValue(ctx, val);
            }
            // A failed read leaves the loop through the flag instead of returning there, so that
            // the key list is freed first.
            js_free_prop_enum(ctx, keys, count);
            if (failed) return JS_EXCEPTION;
        }
    }
    return conv<tool::ustring>::wrap(ctx, out.chars());
}

} // namespace

member_table Reactor_def() {
    // todo: signal, computed and effect join with signals.
    static const JSCFunctionListEntry members[] = {
        method("isNode", 1, is_node),   method("tagOf", 1, tag_of),     method("kidsOf", 1, kids_of),
        method("propsOf", 1, props_of), method("cloneOf", 3, clone_of), method("classes", 1, classes),
    };
    return member_table(members, std::size(members));
}

void init_Reactor_namespace(context& cx) {
    JSContext* ctx = cx.ctx;
    hvalue reactor(JS_NewObject(ctx));
    member_table members = Reactor_def();
    JS_SetPropertyFunctionList(ctx, reactor.get(), members.start, int(members.length));
    hvalue global(JS_GetGlobalObject(ctx));
    if (JS_IsException(reactor.raw()) ||
        JS_DefinePropertyValueStr(ctx, global.get(), "Reactor", reactor.copy(), JS_PROP_CONFIGURABLE) < 0) {
        // The pending script exception is cleared first, so the failure reaches the caller only as
        // the C++ exception and does not surface in a later script call.
        drop_exception(ctx);
        throw std::runtime_error("cannot define Reactor");
    }
}

} // namespace qjs
