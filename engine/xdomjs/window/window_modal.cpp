// Window members that wait inside a script call: modal dialogs (also the
// built-in message box, for plain contents) and doEvent, which pumps the
// event loop from the script. Both run nested loops of the platform view, so
// timers, posted work and other windows go on meanwhile.
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/application.h"
#include "html/dom/document.h"
#include "html/view/request.h"
#include "html/view/window_params.h"
#include "tool/url.h"
#include "tool/value.h"

namespace qjs {

namespace {

constexpr char msgbox_url[] = "ostrel:msgbox.htm";

// A property that the scripts' truthiness counts as given.
bool truthy(JSContext* ctx, JSValueConst obj, const char* name) {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    if (JS_IsException(v.raw())) throw exec_exception();
    return JS_ToBool(ctx, v.get()) > 0;
}

// Runs the view modally and answers what it passed to close; undefined
// when it closed in another way. A document of the same trust closed it
// with the very value; one of another trust with a copy of its plain data.
JSValue run_modal(JSContext* ctx, tool::handle<xview> dialog) {
    bool ok = dialog->show_modal();
    hvalue result = std::move(dialog->retval);
    dialog->retval = hvalue(JS_UNDEFINED);
    if (!ok) return JS_UNDEFINED;
    if (same_trust(ctx, dialog->retval_features)) return result.tearoff();
    return copy_plain_data(ctx, result.get());
}

// The dialog for the options (or the message box for a plain content);
// null when it cannot be made.
tool::handle<xview> create_dialog(xcontext& c, JSValueConst options, xview* parent) {
    // Anything that is no object reads as an object without properties.
    hvalue none;
    JSValueConst o = options;
    if (!JS_IsObject(o)) {
        none = hvalue(JS_NewObject(c));
        o = none.get();
    }
    // "type" also names the message box's content type ("question"): only a
    // number is a window type.
    const bool lower = take_window_gesture(c);
    hvalue type(JS_GetPropertyStr(c, o, "type"));
    if (JS_IsException(type.raw())) throw exec_exception();
    int window_type = html::DIALOG_WINDOW;
    if (JS_IsNumber(type.get()) && !lower) window_type = conv<int>::unwrap(c, type.get()) & 0xFF;
    html::window_params params(uint16_t(window_type & 0xFF));
    params.parent = parent;
    params.debug_mode = parent->get_debug_mode() ? 1 : 0;
    // The dialog reaches no more than the script that made it.
    params.features = features_of(c);

    tool::handle<html::request> rq;
    if (!truthy(c, o, "url") && !truthy(c, o, "html")) {
        // A message box showing the argument.
        rq = new html::request(tool::chars(msgbox_url), html::RT_DATA_HTML);
        if (!parent->fetch_request_data(rq, true) || !rq->succeeded || !rq->data.size()) return nullptr;
        params.parameters = tool::value::make_proxy(new object_proxy(c, options));
        params.alignment = -5;
        params.html = rq->data.items();
        params.url = msgbox_url;
        params.direct = 0;
    } else {
        tool::string url = c.get_prop_string(o, "url");
        if (url.length()) {
            html::document* d = c.pdoc();
            url = tool::combine_url(d ? d->url : tool::string(), tool::url::escape(url.chars()));
        }
        rq = new html::request(url.chars(), html::RT_DATA_HTML);
        hvalue markup(JS_GetPropertyStr(c, o, "html"));
        if (JS_IsException(markup.raw())) throw exec_exception();
        if (JS_IsString(markup.get())) {
            tool::string text = conv<tool::string>::unwrap(c, markup.get());
            rq->data = tool::bytes(reinterpret_cast<const unsigned char*>(text.c_str()), size_t(text.length()));
        } else if (is_vnode(c, markup.get())) {
            params.content = tool::value::make_proxy(new object_proxy(c, markup.get()));
        } else if (url.length() && (!parent->fetch_request_data(rq, true) || !rq->succeeded)) {
            tool::string m;
            m.format("file not found: %s", url.c_str());
            throw om::type_error(m.c_str());
        }
        params.url = url;
        params.html = rq->data.items();
        params.alignment = c.get_prop_int(o, "alignment", -5);
        if (!lower) params.caption = c.get_prop_wstring(o, "caption");
        read_window_placement(c, o, params);
        params.direct = c.get_prop_bool(o, "direct") ? 1 : 0;
        hvalue given(JS_GetPropertyStr(c, o, "parameters"));
        if (JS_IsException(given.raw())) throw exec_exception();
        params.parameters = tool::value::make_proxy(new object_proxy(c, given.get()));
    }
    gool::application* app = gool::app();
    tool::handle<xview> view(dynamic_cast<xview*>(app ? app->create_dialog(params) : nullptr));
    if (!view) return nullptr;
    // The start data came as a request's: the new view hears of it as data
    // that arrived for the view itself.
    if (params.html.length && rq->add_recipient(nullptr)) view->on_request_data_arrived(nullptr, rq);
    return view;
}

} // namespace

JSValue window_modal(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        // A window-less script has nothing to be modal for.
        if (!c.pdoc()) return JS_UNDEFINED;
        tool::handle<xview> v(own_window_ptr_of(ctx, self));
        if (html::is_set(v->stopped)) throw om::type_error("parent window is closing");
        JSValueConst given = argc > 0 ? argv[0] : JS_UNDEFINED;
        if (JS_IsObject(given) && JS_GetClassID(given, nullptr) == Window_class_id) return run_modal(ctx, tool::handle<xview>(window_ptr_of(given)));
        tool::handle<xview> dialog = create_dialog(c, given, v);
        return dialog ? run_modal(ctx, dialog) : JS_UNDEFINED;
    });
}

JSValue window_do_event(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        tool::string mode = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        static const struct {
            const char* name;
            html::DO_EVENT_MANNER manner;
        } modes[] = {{"noWait", html::DO_EVENT_ONE_TURN},
                     {"untilQuit", html::DO_EVENT_DRAIN},
                     {"untilMouseUp", html::DO_EVENT_DRAG},
                     {"I/O", html::DO_EVENT_POSTED}};
        html::DO_EVENT_MANNER manner = html::DO_EVENT_WAIT;
        for (const auto& m : modes)
            if (mode == tool::chars(m.name)) manner = m.manner;
        tool::handle<xview> hold(v);
        bool result = true;
        if (!html::is_set(v->stopped)) v->do_event(manner, result);
        return JS_NewBool(ctx, result);
    });
}

} // namespace qjs
