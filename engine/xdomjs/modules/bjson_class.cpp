// BJSON: pack(value) makes one record; unpack(bytes, callback) reassembles a
// stream of records and hands each value to the callback.
#include <iterator>
#include "engine/xdomjs/modules/bjson.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"

namespace qjs {

// Exposes the record stream to script: a BJSON object's opaque slot owns one counted reference to
// a bjson_stream, set by the constructor and released by the finalizer. Packing takes one value to
// a fresh record and leaves the stream alone, while unpacking pushes a chunk into the stream,
// whose unfinished bytes wait there for the next call. Wrong arguments throw to the caller; a
// record that fails to decode or a callback that throws is reported instead, and shows up as a
// false result.
JSClassID BJSON_class_id;

namespace {

void finalize_bjson(JSRuntime*, JSValue obj) {
    if (auto* s = static_cast<bjson_stream*>(JS_GetOpaque(obj, BJSON_class_id))) s->release();
}

tool::handle<bjson_stream> this_stream(JSValueConst self) {
    auto* s = static_cast<bjson_stream*>(JS_GetOpaque(self, BJSON_class_id));
    if (!s) throw om::type_error("BJSON was deleted");
    return tool::handle<bjson_stream>(s);
}

void report_pending(JSContext* ctx) { xcontext(ctx).report_exception(); }

JSValue pack(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Called for its check alone: it throws when the object carries no stream.
        this_stream(self);
        tool::array<unsigned char> record;
        if (!bjson_pack(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, record)) throw om::js_error(ctx);
        return JS_NewArrayBufferCopy(ctx, record.head(), size_t(record.size()));
    });
}

JSValue unpack(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Held while the callback runs: it may drop the last script reference.
        tool::handle<bjson_stream> s = this_stream(self);
        JSValueConst chunk = argc > 0 ? argv[0] : JS_UNDEFINED;
        // Typed arrays and DataViews have classes of their own, so they are refused; a script
        // passes their underlying buffer.
        JSClassID id = JS_GetClassID(chunk, nullptr);
        if (id != array_buffer_class_id && id != shared_array_buffer_class_id)
            throw om::type_error("ArrayBuffer is expected");
        size_t length = 0;
        uint8_t* bytes = JS_GetArrayBuffer(ctx, &length, chunk);
        // A null pointer alone is no failure, so the pending exception decides.
        if (!bytes && JS_HasException(ctx)) { // detached
            drop_exception(ctx);
            throw om::type_error("ArrayBuffer is expected");
        }
        JSValueConst callback = argc > 1 ? argv[1] : JS_UNDEFINED;
        // An empty chunk is useful too: it delivers whole records left behind by an earlier false
        // result.
        bool ok = s->push(ctx, tool::bytes(bytes, length), callback, report_pending);
        return JS_NewBool(ctx, ok);
    });
}

JSValue construct(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
    return guarded(ctx, [&] {
        JSValue obj = new_empty_object(ctx, new_target, BJSON_class_id);
        if (JS_IsException(obj)) return obj;
        JS_SetOpaque(obj, tool::handle<bjson_stream>(new bjson_stream()).detach()); // the object's reference
        return obj;
    });
}

member_table BJSON_def() {
    static const JSCFunctionListEntry entries[] = {
        constant("[Symbol.toStringTag]", "BJSON"),
        method("pack", 1, pack),
        method("unpack", 2, unpack),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

void init_BJSON_class(context& cx) {
    class_def def{"BJSON", &BJSON_class_id, finalize_bjson, BJSON_def(), {}, 0, construct, JS_PROP_CONFIGURABLE};
    register_class(cx.ctx, def);
}

} // namespace qjs
