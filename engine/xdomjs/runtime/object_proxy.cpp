// Script objects seen as engine values: every operation's body runs on the
// context's thread, with its result passed back through a shared holder that
// the work owns (so a timed-out caller's stack is never touched).
#include "engine/xdomjs/runtime/object_proxy.h"
#include <memory>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"

namespace qjs {

object_proxy::object_proxy(JSContext* ctx, JSValueConst v) : cx(ctx), value(hvalue::dup(v)) {
    if (context* c = context::inst(ctx)) c->link(this);
}

object_proxy::~object_proxy() {
    if (cx.get() && JS_VALUE_GET_TAG(value) != JS_TAG_UNINITIALIZED) {
        if (context* c = context::inst(cx.get())) c->unlink(this);
        hvalue::release(value);
        value = JS_UNINITIALIZED;
    }
}

void object_proxy::finalize() {
    JSContext* ctx = cx.get();
    if (!ctx || JS_GetRuntime(ctx) == hruntime::runtime_here()) {
        delete this;
        return;
    }
    context* c = context::inst(ctx);
    if (!c || !c->home_queue) {
        // The context's thread has no queue to carry the deletion: keeping the
        // proxy is safer than touching its list from here.
        return;
    }
    c->home_queue->exec([p = this] { delete p; });
}

void object_proxy::free_reference() {
    if (context* c = context::inst(cx.get())) c->unlink(this);
    // Releasing the value may free the last holder of this proxy (a request
    // whose progress callback closes over the request's own script object):
    // the proxy is held until it is done with itself.
    tool::handle<object_proxy> self(this);
    JSValue v = value;
    value = JS_UNINITIALIZED;
    hvalue::release(v);
    // A proxy kept by engine code past the context's teardown (a request's
    // callback) must not keep the engine context alive with it.
    cx.clear();
}

template <typename R, typename F> R object_proxy::run(R empty, F&& body) {
    if (!is_live()) return empty;
    auto out = std::make_shared<R>(empty);
    tool::handle<object_proxy> self(this);
    bool done = exec(cx, [self, out, body = std::forward<F>(body)]() mutable {
        if (self->is_live()) *out = body(self->cx.get(), self->value);
        return true;
    });
    // Unless the work ran to its end, it may still be writing the holder.
    return done ? *out : empty;
}

tool::ustring object_proxy::class_name() {
    return run(tool::ustring(), [](JSContext* ctx, JSValueConst v) { return to_wstring(ctx, v); });
}

unsigned object_proxy::size() {
    return run(0u, [](JSContext* ctx, JSValueConst v) {
        hvalue len(JS_GetPropertyStr(ctx, v, "length"));
        try {
            return unsigned(conv<int>::unwrap(ctx, len));
        } catch (const om::error&) {
            drop_exception(ctx);
            return 0u;
        }
    });
}

tool::value object_proxy::get_by_index(unsigned index) {
    return run(tool::value(), [index](JSContext* ctx, JSValueConst v) {
        hvalue item(JS_GetPropertyUint32(ctx, v, index));
        return conv<tool::value>::unwrap(ctx, item.raw());
    });
}

namespace {

// True when the engine reports success; a failure's exception is dropped.
bool stored(JSContext* ctx, int rc) {
    if (rc < 0) drop_exception(ctx);
    return rc > 0;
}

tool::string key_text(const tool::value& key) { return tool::string(key.get(u"")); }

} // namespace

bool object_proxy::set_by_index(unsigned index, const tool::value& val) {
    return run(false, [index, val](JSContext* ctx, JSValueConst v) {
        return stored(ctx, JS_SetPropertyUint32(ctx, v, index, conv<tool::value>::wrap(ctx, val)));
    });
}

tool::value object_proxy::get_by_key(const tool::value& key) {
    return run(tool::value(), [name = key_text(key)](JSContext* ctx, JSValueConst v) {
        hvalue item(JS_GetPropertyStr(ctx, v, name.c_str()));
        return conv<tool::value>::unwrap(ctx, item.raw());
    });
}

bool object_proxy::set_by_key(const tool::value& key, const tool::value& val) {
    return run(false, [name = key_text(key), val](JSContext* ctx, JSValueConst v) {
        return stored(ctx, JS_SetPropertyStr(ctx, v, name.c_str(), conv<tool::value>::wrap(ctx, val)));
    });
}

bool object_proxy::equal(tool::object_proxy* other) {
    auto* o = dynamic_cast<object_proxy*>(other);
    if (!o) return false;
    return o->cx.get() == cx.get() && JS_VALUE_GET_TAG(o->value) == JS_VALUE_GET_TAG(value) &&
           JS_VALUE_GET_PTR(o->value) == JS_VALUE_GET_PTR(value);
}

tool::value object_proxy::invoke(const tool::value& self, unsigned argc, const tool::value* argv) {
    tool::array<tool::value> args;
    if (argc && argv) args.push(tool::slice<tool::value>(argv, argc));
    return run(tool::value(), [self, args](JSContext* ctx, JSValueConst fn) {
        if (!JS_IsFunction(ctx, fn)) return tool::value();
        unsigned n = unsigned(args.size());
        // Up to 8 arguments live on the stack, more on the heap.
        hvalue fixed[8];
        JSValue raw[8];
        tool::array<hvalue> more;
        tool::array<JSValue> raw_more;
        hvalue* held = n > 8 ? (more.size(n), more.head()) : fixed;
        JSValue* av = n > 8 ? (raw_more.size(n), raw_more.head()) : raw;
        // An error string among the values is thrown before the call.
        auto failed = [](const hvalue& v) { return JS_IsException(v.raw()); };
        bool thrown = false;
        for (unsigned i = 0; i < n && !thrown; ++i) {
            held[i] = hvalue(conv<tool::value>::wrap(ctx, args[int(i)]));
            av[i] = held[i].get();
            thrown = failed(held[i]);
        }
        hvalue this_obj(thrown ? JS_UNDEFINED : conv<tool::value>::wrap(ctx, self));
        hvalue result(thrown || failed(this_obj) ? JS_EXCEPTION : JS_Call(ctx, fn, this_obj.get(), int(n), av));
        if (JS_IsException(result.raw()))
            return tool::value(xcontext(ctx).report_exception(), tool::value::STRING_ERROR);
        return conv<tool::value>::unwrap(ctx, result.raw());
    });
}

namespace {

// Calls the visitor per item or own enumerable property; false for values
// that are neither arrays nor objects.
bool walk(JSContext* ctx, JSValueConst v, const tool::object_proxy::visitor& fn) {
    if (JS_IsArray(ctx, v) > 0) {
        hvalue len(JS_GetPropertyStr(ctx, v, "length"));
        int n = 0;
        if (JS_ToInt32(ctx, &n, len.get()) < 0) drop_exception(ctx);
        for (int i = 0; i < n; ++i) {
            hvalue item(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
            if (!fn(tool::value(i), conv<tool::value>::unwrap(ctx, item.raw()))) break;
        }
        return true;
    }
    if (!JS_IsObject(v)) return false;
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &props, &count, v, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0) {
        drop_exception(ctx);
        return false;
    }
    JSRuntime* rt = JS_GetRuntime(ctx);
    for (uint32_t i = 0; i < count; ++i) {
        char buf[260];
        const char* name = JS_AtomGetStrRT(rt, buf, sizeof buf, props[i].atom);
        hvalue item(JS_GetProperty(ctx, v, props[i].atom));
        if (!fn(tool::value(tool::string(tool::chars(name)), tool::value::STRING_PLAIN),
                conv<tool::value>::unwrap(ctx, item.raw())))
            break;
    }
    js_free_prop_enum(ctx, props, count);
    return true;
}

} // namespace

bool object_proxy::visit(const visitor& fn) {
    if (!fn) return false;
    return run(false, [fn](JSContext* ctx, JSValueConst v) { return walk(ctx, v, fn); });
}

// Nested objects are copied through isolate again: a cycle stops here.
constexpr int max_isolate_depth = 64;
thread_local int isolate_depth = 0;

bool object_proxy::isolate(tool::value& out) {
    if (!is_live()) return false;
    auto copy = std::make_shared<tool::value>();
    auto made = std::make_shared<bool>(false);
    tool::handle<object_proxy> self(this);
    bool done = exec(cx, [self, copy, made] {
        if (!self->is_live()) return true;
        JSContext* ctx = self->cx.get();
        JSValueConst v = self->value;
        bool array = JS_IsArray(ctx, v) > 0;
        if (!array && !JS_IsObject(v)) return *made = true;
        if (isolate_depth >= max_isolate_depth) return true;
        ++isolate_depth;
        tool::value result = array ? tool::value::make_array() : tool::value::make_map();
        walk(ctx, v, [&](const tool::value& key, const tool::value& item) {
            tool::value plain(item);
            plain.resolve_objects();
            if (array)
                result.push(plain);
            else
                result.set_item(tool::string(key.get_chars()).c_str(), plain);
            return true;
        });
        --isolate_depth;
        *copy = std::move(result);
        return *made = true;
    });
    if (!done || !*made) return false;
    if (!copy->is_undefined()) out = *copy;
    return true;
}

tool::value object_proxy::isolate() {
    tool::value out;
    isolate(out);
    return out;
}

tool::value carried(JSContext* ctx, JSValueConst v) { return tool::value::make_proxy(new object_proxy(ctx, v)); }

hvalue uncarried(const tool::value& v) {
    auto* p = v.is_proxy() ? dynamic_cast<object_proxy*>(v.get_proxy()) : nullptr;
    if (!p || !p->is_live()) return hvalue();
    return hvalue(p->context_of(), p->script_value());
}

} // namespace qjs
