// NativeFunctor: a native function that a host value carried into script,
// called like a script function.
#include <iterator>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "tool/native_functor.h"
#include "tool/value.h"

namespace qjs {

JSClassID NativeFunctor_class_id;

// Call arguments: up to eight live inline, so that the common calls
// allocate nothing; more take a heap array of the exact count.
class value_vector {
public:
    static constexpr int inline_count = 8;
    void size(int n) {
        count = n;
        if (n <= inline_count) heap.clear();
        else heap.size(n);
    }
    tool::value* values() { return count <= inline_count ? slots : heap.head(); }
    tool::value& operator[](int i) { return values()[i]; }

private:
    tool::value slots[inline_count];
    tool::array<tool::value> heap;
    int count = 0;
};

namespace {

void finalize_functor(JSRuntime*, JSValue obj) {
    if (auto* f = static_cast<tool::native_functor_holder*>(JS_GetOpaque(obj, NativeFunctor_class_id))) f->release();
}

JSValue call_functor(JSContext* ctx, JSValueConst func_obj, JSValueConst, int argc, JSValueConst* argv, int) {
    return guarded(ctx, [&] {
        // Held for the call: the host may drop the last script reference.
        tool::handle<tool::native_functor_holder> f(
            static_cast<tool::native_functor_holder*>(JS_GetOpaque(func_obj, NativeFunctor_class_id)));
        if (!f) throw om::type_error("NativeFunctor was deleted");
        value_vector args;
        args.size(argc);
        for (int i = 0; i < argc; ++i) args[i] = conv<tool::value>::unwrap(ctx, argv[i]);
        tool::value r = f->invoke(unsigned(argc), args.values());
        return conv<tool::value>::wrap(ctx, r);
    });
}

// Scripts never make these: the exception is null, not an error.
JSValue construct(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_Throw(ctx, JS_NULL); }

member_table NativeFunctor_def() {
    static const JSCFunctionListEntry entries[] = {
        constant("[Symbol.toStringTag]", "NativeFunctor"),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

JSValue wrap_native_functor(JSContext* ctx, tool::native_functor_holder* f) {
    if (!NativeFunctor_class_id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), NativeFunctor_class_id))
        return JS_UNDEFINED;
    JSValue obj = JS_NewObjectClass(ctx, int(NativeFunctor_class_id));
    if (JS_IsException(obj)) return obj;
    f->add_ref();
    JS_SetOpaque(obj, f);
    // `new f(...)` is a call like any other: the engine constructs only
    // through objects marked as constructors.
    JS_SetConstructorBit(ctx, obj, true);
    return obj;
}

void init_NativeFunctor_class(context& cx) {
    register_class(cx.ctx, {"NativeFunctor", &NativeFunctor_class_id, finalize_functor, NativeFunctor_def(), {}, 0,
                            construct, JS_PROP_CONFIGURABLE, nullptr, nullptr, call_functor});
}

} // namespace qjs
