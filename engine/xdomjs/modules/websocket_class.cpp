// WebSocket: a client connection (the network library's) bound to a script
// object. The connection's happenings reach the object's "on<name>"
// handlers as the events "open", "message", "close" and "error"; while
// connected the connection holds its script object, so a socket kept in no
// variable still hears its events until it closes.
#include <iterator>
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/registration.h"
#include "html/view/event.h"
#include "html/view/event_target.h"
#include "tool/async/dispatch.h"
#include "tool/net/websocket.h"
#include "tool/utf8.h"
#include "tool/value.h"

namespace qjs {

JSClassID WebSocket_class_id;

namespace {

// A named event addressed to the socket itself.
class socket_event : public html::event_behavior {
public:
    explicit socket_event(tool::wchars name) : html::event_behavior(nullptr, nullptr, html::CUSTOM, 0) {
        this->name = tool::ustring(name);
    }
    bool is_on_target(html::event_target*) const override { return true; }
};

class websocket : public http::websocket_connection, public html::event_target {
public:
    websocket(tool::async::dispatch* d, const tool::url& u, JSContext* ctx, JSValueConst obj)
        : http::websocket_connection(d, u), self(new object_proxy(ctx, obj)) {}

    bool get_expando(html::context&, void*& object) override {
        if (!self || !self->is_live()) return false;
        object = JS_VALUE_GET_PTR(self->script_value());
        return true;
    }

    void on_connect() override { fire(u"open", tool::value()); }
    void on_text(tool::wchars text) override { fire(u"message", tool::value(tool::ustring(text))); }
    void on_data(tool::bytes data) override { fire(u"message", tool::value::make_bytes(data)); }
    void on_error(tool::chars text) override {
        tool::string t(text);
        fire(u"error", tool::value::make_error(t.c_str()));
    }
    // The last event: afterwards the script object may go.
    void on_close() override {
        fire(u"close", tool::value());
        self = nullptr;
    }

    // The script object goes (collected, or its context torn down).
    void detach() { self = nullptr; }

private:
    void fire(const char16_t* name, const tool::value& data) {
        if (!self || !self->is_live()) return;
        tool::handle<websocket> hold(this);
        tool::handle<object_proxy> keep(self);
        xcontext c(keep->context_of());
        socket_event ev{tool::wchars(name, std::char_traits<char16_t>::length(name))};
        ev.data = data;
        deliver_event(c, *this, ev);
    }

    tool::handle<object_proxy> self;
};

void finalize_websocket(JSRuntime*, JSValue obj) {
    auto* ws = static_cast<websocket*>(JS_GetOpaque(obj, WebSocket_class_id));
    if (!ws) return;
    ws->detach();
    ws->close();
    ws->release();
}

websocket& this_socket(JSValueConst self) {
    auto* ws = static_cast<websocket*>(JS_GetOpaque(self, WebSocket_class_id));
    if (!ws) throw om::type_error("WebSocket was deleted");
    return *ws;
}

JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    if (argc < 1 || !JS_IsString(argv[0])) return JS_ThrowSyntaxError(ctx, "URL expected");
    tool::string text = conv<tool::string>::unwrap(ctx, argv[0]);
    tool::url u(text.chars());
    const bool tls = u.protocol == "wss";
    if (!tls && u.protocol != "ws") return JS_ThrowSyntaxError(ctx, "ws:// or wss:// URL schema is expected");
    hvalue obj(new_empty_object(ctx, new_target, WebSocket_class_id));
    if (JS_IsException(obj.raw())) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        tool::async::dispatch* d = tool::async::dispatch::local();
        if (!d) throw om::type_error("no task queue");
        auto* ws = new websocket(d, u, ctx, obj.get());
        ws->add_ref(); // the script object's
        JS_SetOpaque(obj.get(), ws);
        int port = u.port > 0 ? u.port : tls ? 443 : 80;
        ws->connect(u.hostname.chars(), port, tls);
        return obj.tearoff();
    });
}

JSValue get_ready_state(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        using S = tool::async::pipe_connection::STATE;
        switch (this_socket(self).get_state()) {
        case S::resolving:
        case S::connecting: return JS_NewInt32(ctx, 0);
        case S::connected: return JS_NewInt32(ctx, this_socket(self).is_closing() ? 2 : 1);
        case S::closing: return JS_NewInt32(ctx, 2);
        default: return JS_NewInt32(ctx, 3);
        }
    });
}

JSValue get_buffered_amount(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewBigInt64(ctx, int64_t(this_socket(self).write_buffer_size())); });
}

// A string goes as one text message, a typed array as exactly the bytes it
// views; anything else (a bare ArrayBuffer too) is not sent. False also
// when the connection cannot send (before "open", after closing).
JSValue send(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        websocket& ws = this_socket(self);
        JSValueConst v = argc > 0 ? argv[0] : JS_UNDEFINED;
        if (JS_IsString(v)) {
            tool::string s = conv<tool::string>::unwrap(ctx, v);
            tool::bytes b(reinterpret_cast<const unsigned char*>(s.c_str()), size_t(s.length()));
            return JS_NewBool(ctx, ws.send_message(b, http::websocket_connection::op_text));
        }
        if (!JS_IsObject(v)) return JS_FALSE;
        JSClassID id = JS_GetClassID(v, nullptr);
        if (id == array_buffer_class_id || id == shared_array_buffer_class_id) return JS_FALSE;
        size_t offset = 0, length = 0, per_item = 0;
        hvalue buffer(JS_GetTypedArrayBuffer(ctx, v, &offset, &length, &per_item));
        if (JS_IsException(buffer.raw())) {
            drop_exception(ctx);
            return JS_FALSE;
        }
        tool::array<unsigned char> bytes = conv<tool::array<unsigned char>>::unwrap(ctx, v);
        return JS_NewBool(ctx, ws.send_message(bytes.items(), http::websocket_connection::op_binary));
    });
}

// The code and reason are taken (converted) but not sent. What was sent
// before goes out first: the connection closes once it is written.
JSValue close(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        websocket& ws = this_socket(self);
        int32_t code = 0;
        if (argc > 0 && JS_ToInt32(ctx, &code, argv[0]) < 0) return JS_EXCEPTION;
        if (argc > 1) {
            const char* reason = JS_ToCString(ctx, argv[1]);
            if (!reason) return JS_EXCEPTION;
            JS_FreeCString(ctx, reason);
        }
        ws.close_after_writes();
        return JS_TRUE;
    });
}

member_table WebSocket_def() {
    static const JSCFunctionListEntry entries[] = {
        constant("[Symbol.toStringTag]", "WebSocket"),
        property("readyState", get_ready_state),
        property("bufferedAmount", get_buffered_amount),
        method("send", 1, send),
        method("close", 2, close),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

void init_WebSocket_class(context& cx) {
    class_def def{"WebSocket", &WebSocket_class_id, finalize_websocket, WebSocket_def(), member_table(), 0,
                  construct, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE};
    register_class(cx.ctx, def);
}

} // namespace qjs
