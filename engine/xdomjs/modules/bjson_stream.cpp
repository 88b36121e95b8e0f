// BJSON record framing and stream reassembly.
#include "engine/xdomjs/modules/bjson.h"
#include <climits>
#include <cstring>

namespace qjs {

bool bjson_pack(JSContext* ctx, JSValueConst v, tool::array<unsigned char>& out) {
    size_t n = 0;
    uint8_t* payload = JS_WriteObject(ctx, &n, v, bjson_write_flags);
    if (!payload) return false;
    if (n > UINT32_MAX || n > size_t(INT_MAX) - 4) {
        js_free(ctx, payload);
        JS_ThrowRangeError(ctx, "value too large");
        return false;
    }
    out.size(int64_t(n) + 4);
    unsigned char* p = out.head();
    p[0] = uint8_t(n >> 24);
    p[1] = uint8_t(n >> 16);
    p[2] = uint8_t(n >> 8);
    p[3] = uint8_t(n);
    std::memcpy(p + 4, payload, n);
    js_free(ctx, payload);
    return true;
}

bool bjson_stream::push(JSContext* ctx, tool::bytes data, JSValueConst callback, report_fn* report) {
    // Delivered bytes go before new ones come in: one move per call.
    if (consumed) {
        int rest = buffer.size() - consumed;
        std::memmove(buffer.head(), buffer.head() + consumed, size_t(rest));
        buffer.size(rest);
        consumed = 0;
    }
    if (data.length > size_t(INT_MAX) - size_t(buffer.size())) {
        JS_ThrowRangeError(ctx, "too much data");
        report(ctx);
        return false;
    }
    buffer.push(data);
    for (;;) {
        size_t avail = size_t(buffer.size() - consumed);
        if (!pending) {
            if (avail < 4) return true;
            const unsigned char* h = buffer.head() + consumed;
            pending = uint64_t(h[0]) << 24 | uint64_t(h[1]) << 16 | uint64_t(h[2]) << 8 | h[3];
            if (pending > max_payload) {
                buffer.clear();
                consumed = 0;
                pending = 0;
                JS_ThrowRangeError(ctx, "record too large");
                report(ctx);
                return false;
            }
        }
        if (avail < 4 + pending) return true;
        // The record is read in place; consumed before the callback runs, so
        // that a push from inside it sees the stream as it now is.
        JSValue v = JS_ReadObject(ctx, buffer.head() + consumed + 4, size_t(pending), bjson_read_flags);
        consumed += int(4 + pending);
        pending = 0;
        if (consumed == buffer.size()) {
            // A large record's room is given back rather than kept for the
            // stream's life.
            if (buffer.capacity() > (1u << 20)) buffer.clear();
            else buffer.size(0);
            consumed = 0;
        }
        if (JS_IsException(v)) {
            report(ctx);
            return false;
        }
        JSValue r = JS_Call(ctx, callback, JS_UNDEFINED, 1, &v);
        JS_FreeValue(ctx, v);
        if (JS_IsException(r)) {
            report(ctx);
            return false;
        }
        JS_FreeValue(ctx, r);
    }
}

} // namespace qjs
