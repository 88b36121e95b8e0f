// fetch: a request built from a URL or a Request object, tied to the calling
// document and view and handed to the view's loading road; a promise the
// completion settles with a Response, or (sync) the Response itself. And the
// script-enabled view's request notifications: "onrequest" sees a request
// before it is loaded (and may answer it), "onrequestresponse" sees it
// completed.
#include "engine/xdomjs/modules/request.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/global_object.h"
#include "engine/xdomjs/runtime/interrupt.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "html/view/user_exit.h"

namespace qjs {

namespace {

// Statuses of an answer the server gave resolve, even an error page; only a
// failure without one (0, or -1 when no client exists, or a read refused
// here) rejects.
bool settles_by_resolving(const html::request& rq) {
    return rq.succeeded || (rq.failure.is_empty() && rq.status >= 100 && rq.status <= 599);
}

// What a failed fetch rejects with: an Error saying why ("fetch <url>:
// SSL certificate problem: ..."), its "response" and "status" those of the
// request.
JSValue fetch_error(JSContext* ctx, html::request* r, JSValueConst response) {
    tool::string why = r->failure;
    if (why.is_empty()) why = r->status == 0 ? "aborted" : r->status == 0xFFFFFFFFu ? "no HTTP client" : "failed";
    tool::string message;
    message.format("fetch %s: %s", r->url.c_str(), why.c_str());
    JSValue e = JS_NewError(ctx);
    if (JS_IsException(e)) return e;
    JS_DefinePropertyValueStr(ctx, e, "message", JS_NewString(ctx, message.c_str()),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_DefinePropertyValueStr(ctx, e, "response", JS_DupValue(ctx, response), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, e, "status", JS_NewInt32(ctx, int32_t(r->status)), JS_PROP_C_W_E);
    return e;
}

} // namespace

hvalue request_fetch(xcontext& c, const hvalue& resource, const hvalue& options) {
    JSContext* ctx = c.ctx;
    if (!JS_IsString(resource.get()) && !request_of(resource.get())) throw om::type_error("url or request expected");
    tool::handle<html::request> rq = request_ctor(ctx, JS_UNDEFINED, resource.get(), options.get());
    html::view* v = c.pview();
    if (!v) throw om::type_error("no view");
    if (!rq->element.ptr()) rq->element = c.pdoc();
    rq->destination_view = v;
    // A page of lower trust asks as a web page: within its origin.
    html::document* asker = c.pdoc();
    if (asker && !(html::document_features(asker) & html::LOCAL_ORIGIN) && html::forbidden_method(rq->method.chars()))
        throw om::type_error(tool::string().format("method '%s' is forbidden", rq->method.c_str()).c_str());
    html::keep_to_origin_of(rq, asker);

    bool sync = false;
    if (JS_IsObject(options.get())) {
        hvalue flag(JS_GetPropertyStr(ctx, options.get(), "sync"));
        if (JS_IsException(flag.raw())) throw exec_exception();
        sync = JS_ToBool(ctx, flag.get());
    }
    if (sync) {
        // A waiting fetch holds the window's thread for as long as the server
        // likes: a document of lower trust than the window's gets none.
        if (!may_change_window(ctx, v)) {
            rq->failure = "a document of lower trust has no synchronous fetch";
            JSValue error = fetch_error(ctx, rq, JS_NULL);
            if (!JS_IsException(error)) JS_Throw(ctx, error);
            throw om::js_error(ctx);
        }
        if (v->fetch_request_data(rq, true)) {
            html::origin_rule(rq); // completed before its dispatch
            return hvalue(new_response_object(ctx, rq));
        }
        // The user closed the window or the application ends: the script
        // stops as a busy one would.
        if (html::user_wants_out && html::user_wants_out(v)) {
            throw_interrupted(ctx);
            throw om::js_error(ctx);
        }
        return hvalue(JS_FALSE);
    }

    JSValue funcs[2];
    hvalue promise(JS_NewPromiseCapability(ctx, funcs));
    if (JS_IsException(promise.raw())) throw exec_exception();
    // Held through proxies: a request that outlives the context does not
    // keep its functions (and through them the context) alive.
    tool::handle<object_proxy> resolve(new object_proxy(ctx, funcs[0]));
    tool::handle<object_proxy> reject(new object_proxy(ctx, funcs[1]));
    JS_FreeValue(ctx, funcs[0]);
    JS_FreeValue(ctx, funcs[1]);
    auto settle_with = [resolve, reject](html::request* r) {
        const bool resolves = settles_by_resolving(*r);
        object_proxy& settle = resolves ? *resolve : *reject;
        if (!settle.is_live()) return;
        JSContext* cx = settle.context_of();
        hvalue response(new_response_object(cx, r));
        if (!resolves && !JS_IsException(response.raw())) response = hvalue(fetch_error(cx, r, response.get()));
        JSValueConst arg = response.get();
        hvalue result(JS_Call(cx, settle.script_value(), JS_UNDEFINED, 1, &arg));
        xcontext xc(cx);
        if (JS_IsException(result.raw())) xc.report_exception();
        xc.check_pending_job_status();
    };
    rq->set_callback([settle_with](html::request* r) {
        // A large text is decoded on a worker before the page has the
        // response: its text() then takes it without a long turn.
        auto then = [settle_with, hold = tool::handle<html::request>(r)] { settle_with(hold); };
        if (settles_by_resolving(*r) && prepare_text(r, std::move(then))) return true;
        settle_with(r);
        return true;
    });
    // A request answered at once (a local file, an "onrequest" handler's
    // fulfill) is dispatched now; one on its way is dispatched when it completes.
    v->request_data(rq);
    return promise;
}

namespace {

// Calls target.<handler>(object) in the document's context; the target is
// the element's script object, or the Window object for the view itself.
void notify(xview& view, html::element* el, html::request* rq, const char* handler, bool as_response) {
    tool::handle<html::request> hold(rq);
    tool::handle<html::document> d(el ? el->doc() : view.doc());
    if (!d) return;
    // A document without a context has run no script that could listen;
    // none is made for it here (it may be on its way in or out).
    context* cx = context::inst(d);
    if (!cx) return;
    JSContext* ctx = cx->ctx;
    hvalue target;
    if (el && el != view.doc()) target = hvalue(wrap_element(ctx, el));
    else target = hvalue(wrap_window(ctx, &view));
    if (!JS_IsObject(target.get())) return;
    hvalue fn(JS_GetPropertyStr(ctx, target.get(), handler));
    if (JS_IsException(fn.raw())) {
        cx->report_exception();
        return;
    }
    if (!JS_IsFunction(ctx, fn.get())) return;
    hvalue arg(as_response ? new_response_object(ctx, rq) : new_request_object(ctx, rq));
    JSValueConst a = arg.get();
    hvalue result(JS_Call(ctx, fn.get(), target.get(), 1, &a));
    if (JS_IsException(result.raw())) cx->report_exception();
    cx->check_pending_job_status();
}

} // namespace

bool xview::on_element_data_request(html::element* el, html::request* rq) {
    // Each element on the request's way hears of it once, however many
    // roads lead it there (an editor also binds itself to its content's).
    bind_request_element(el, rq);
    if (rq->is_done()) return true; // the handler answered it
    return html::view::on_element_data_request(el, rq);
}

void xview::on_data_request_notify(html::element* el, html::request* rq) {
    notify(*this, el, rq, "onrequest", false);
}

void xview::on_request_data_arrived(html::element* el, html::request* rq) {
    notify(*this, el, rq, "onrequestresponse", true);
}

} // namespace qjs
