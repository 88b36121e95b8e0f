// The global Reactor object: VNode tests and accessors, cloning, and class
// lists from values.
#include <stdexcept>
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/reactor/signal.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"

namespace qjs {

namespace {

// Backs the script-visible Reactor object with entry functions that test, read and clone virtual
// nodes and build class strings. The accessors and the cloner pass their first argument through
// one check that throws a TypeError unless it is a marked VNode, so the code after it can rely on
// the three-item layout. The node test answers false instead of throwing. Startup code gathers
// these functions and the signal functions into one table and installs it on the global object.
hvalue vnode_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    if (argc < 1 || !is_vnode(ctx, argv[0])) throw om::type_error("not VNode");
    return hvalue(ctx, argv[0]);
}

JSValue is_node(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return JS_NewBool(ctx, argc > 0 && is_vnode(ctx, argv[0]));
}

JSValue tag_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] { return vnode_tag(ctx, vnode_arg(ctx, argc, argv).get()).copy(); });
}

JSValue kids_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] { return vnode_kids(ctx, vnode_arg(ctx, argc, argv).get()).copy(); });
}

JSValue props_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] { return vnode_props(ctx, vnode_arg(ctx, argc, argv).get()).copy(); });
}

// Own enumerable properties of from set on to, "key" left out when asked.
void copy_own(JSContext* ctx, JSValueConst to, JSValueConst from, bool skip_key) {
    // The key name is interned once, so the test for each property is a plain atom comparison.
    hatom key(JS_NewAtom(ctx, "key"));
    each_own_key(ctx, from, [&](JSAtom name) {
        if (skip_key && name == key.get()) return;
        JSValue v = JS_GetProperty(ctx, from, name);
        // Reading may run a getter, so the target receives the getter's result as a plain value.
        // JS_SetProperty consumes v even when it fails, so v must not be freed here.
        if (JS_IsException(v) || JS_SetProperty(ctx, to, name, v) < 0) throw exec_exception();
    });
}

// Builds a new VNode and leaves the original's props object unchanged. Given props override the
// old ones, except that key always stays the original's: props {key: "a", x: 1} cloned with {key:
// "b", x: 2} give {key: "a", x: 2}. A third argument replaces the kids only when it is an array;
// otherwise the clone shares the original's kids array.
JSValue clone_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
      try {
        hvalue vnode = vnode_arg(ctx, argc, argv);
        JSValue* items = nullptr;
        uint32_t count = 0;
        JS_GetFastArray(ctx, vnode.get(), &items, &count);
        // items points into the array's own storage, so the values are taken out before copy_own
        // can run script.
        hvalue tag(ctx, items[0]), props(ctx, items[1]), kids(ctx, items[2]);
        if (argc > 2 && JS_IsArray(ctx, argv[2]) > 0) kids = hvalue(ctx, argv[2]);
        if (argc > 1 && JS_IsObject(argv[1])) {
            // A vnode without props gets a new object for the given ones.
            hvalue copy(JS_IsArray(ctx, props.get()) > 0 ? JS_NewArray(ctx) : JS_NewObject(ctx));
            if (JS_IsException(copy.raw())) return JS_EXCEPTION;
            if (JS_IsObject(props.get())) copy_own(ctx, copy.get(), props.get(), false);
            copy_own(ctx, copy.get(), argv[1], true);
            props = copy;
        }
        JSValueConst args[3] = {tag.get(), props.get(), kids.get()};
        // Going through the factory gives the new array the VNode mark.
        return reactor_jsx(ctx, JS_UNDEFINED, 3, args);
      } catch (const exec_exception&) {
        return JS_EXCEPTION; // a getter's exception, pending
      }
    });
}

JSValue classes_of(JSContext* ctx, int argc, JSValueConst* argv) {
    tool::ustring out;
    auto add = [&](tool::wchars name) {
        if (out.length()) out += u' ';
        out += name;
    };
    // Strings are added whole, objects add the names of their truthy properties, and other values
    // are skipped: ("a", {b: 1, c: 0}, null) gives "a b".
    for (int i = 0; i < argc; ++i) {
        JSValueConst v = argv[i];
        if (JS_IsString(v)) {
            add(to_wstring(ctx, v).chars());
        } else if (JS_IsObject(v)) {
            each_own_key(ctx, v, [&](JSAtom name) {
                hvalue val(JS_GetProperty(ctx, v, name));
                if (JS_IsException(val.raw())) throw exec_exception();
                if (JS_ToBool(ctx, val.get()) > 0) {
                    hvalue text(JS_AtomToString(ctx, name));
                    add(to_wstring(ctx, text.get()).chars());
                }
            });
        }
    }
    return conv<tool::ustring>::wrap(ctx, out.chars());
}

JSValue classes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    try {
        return classes_of(ctx, argc, argv);
    } catch (const exec_exception&) {
        return JS_EXCEPTION;
    }
}

} // namespace

member_table Reactor_def() {
    // Static because the caller reads the entries after this function has returned.
    static const JSCFunctionListEntry members[] = {
        method("isNode", 1, is_node),         method("tagOf", 1, tag_of),
        method("kidsOf", 1, kids_of),         method("propsOf", 1, props_of),
        method("cloneOf", 3, clone_of),       method("classes", 1, classes),
        method("signal", 1, Reactor_signal),  method("computed", 1, Reactor_computed),
        method("effect", 1, Reactor_effect),
    };
    return member_table(members, std::size(members));
}

void init_Reactor_namespace(context& cx) {
    init_Signal_class(cx);
    JSContext* ctx = cx.ctx;
    hvalue reactor(JS_NewObject(ctx));
    member_table members = Reactor_def();
    JS_SetPropertyFunctionList(ctx, reactor.get(), members.start, int(members.length));
    hvalue global(JS_GetGlobalObject(ctx));
    if (JS_IsException(reactor.raw()) ||
        JS_DefinePropertyValueStr(ctx, global.get(), "Reactor", reactor.copy(), JS_PROP_CONFIGURABLE) < 0) {
        // The pending script exception is cleared because the failure leaves as a C++ exception
        // instead.
        drop_exception(ctx);
        throw std::runtime_error("cannot define Reactor");
    }
}

} // namespace qjs
