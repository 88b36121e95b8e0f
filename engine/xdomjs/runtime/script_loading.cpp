// Loading script source into a document's context: script elements, classic
// scripts and modules by URL, module bytes for the loader, and running source.
// Every fetch waits on the view's thread; each URL loads once per context.
#include "engine/xdomjs/runtime/script_loading.h"
#include <cwctype>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "tool/url.h"

namespace qjs {

namespace {

// The bytes stay zero-terminated in memory, the length excludes the zero:
// the engine reads source up to a terminator.
void zero_terminate(tool::array<unsigned char>& data) {
    int n = data.size();
    data.push(0);
    data.size(n);
}

tool::handle<html::request> script_request(const tool::string& url, html::document* d) {
    tool::handle<html::request> rq(new html::request(url.chars(), html::RT_DATA_SCRIPT));
    rq->element = d;
    return rq;
}

// The request's bytes through the view, waiting: true when it succeeded.
bool fetch(context& c, html::request* rq) {
    tool::handle<html::view> v = c.view_handle();
    if (!v || !v->fetch_request_data(rq, true) || !rq->succeeded) return false;
    zero_terminate(rq->data);
    return true;
}

tool::chars source_of(const html::request& rq) {
    return tool::chars(reinterpret_cast<const char*>(rq.data.head()), size_t(rq.data.size()));
}

bool only_white_space(tool::wchars text) {
    for (char16_t c : text)
        if (!std::iswspace(wint_t(c))) return false;
    return true;
}

// Up to and including the last "/"; all of it without one.
tool::string folder_of(tool::chars url) {
    int slash = url.last_index_of('/');
    return tool::string(slash < 0 ? url : url.sub(0, size_t(slash) + 1));
}

// Brackets the evaluation of a module: rejections held meanwhile wait for
// the end of the job turn after it, except those with the module's own
// failure as their reason (the promises of its evaluation), which is
// reported as an exception and dropped here.
class module_evaluation {
public:
    explicit module_evaluation(JSContext* ctx) : c(context::inst(ctx)) {
        if (c) ++c->module_evaluations;
    }
    ~module_evaluation() { end(JS_UNINITIALIZED); }
    void end(JSValueConst failure) {
        if (!c || done) return;
        done = true;
        if (--c->module_evaluations > 0) return;
        JSContext* ctx = c->ctx;
        if (!ctx || JS_IsUninitialized(failure)) return;
        auto& held = c->held_rejections;
        for (int i = held.size(); --i >= 0;)
            if (JS_StrictEq(ctx, held[i].reason.get(), failure)) held.remove(i);
    }
    // The pending exception, left pending.
    static hvalue peek_exception(JSContext* ctx) {
        hvalue e(JS_GetException(ctx));
        JS_Throw(ctx, e.copy());
        return e;
    }

private:
    context* c;
    bool done = false;
};

// Reports the pending exception unless it is a module's syntax error the
// module loader reported already.
void report_unless_told(xcontext& xc) {
    context* c = context::inst(xc.ctx);
    hvalue e(JS_GetException(xc.ctx));
    if (c && c->loader_error_reported && JS_StrictEq(xc.ctx, e.get(), c->loader_error.get())) return;
    xc.report_exception(e.get());
}

// Reports a document module's failure that came after its evaluation
// returned (the module had awaited a timer or a load).
JSValue report_late_failure(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue*) {
    context* c = context::inst(ctx);
    if (c && c->ctx) xcontext(ctx).report_exception(argc > 0 ? argv[0] : JS_UNDEFINED);
    return JS_UNDEFINED;
}

// A document's module runs until it settles or waits on what only a later
// turn brings (a timer, a load): the jobs it left run now, and a module
// still waiting then goes on in the turns to come while the document goes
// on too; its failure, should it come, is reported then. A failure within
// the jobs is left pending as the evaluation's exception.
JSValue run_document_module(JSContext* ctx, const tool::string& text, const tool::string& name, int flags,
                            int first_line) {
    JSValue fn = JS_Eval2(ctx, text.c_str(), text.length(), name.c_str(), flags | JS_EVAL_FLAG_COMPILE_ONLY, first_line);
    if (JS_IsException(fn)) return fn;
    hvalue promise(JS_EvalFunction(ctx, fn));
    if (JS_IsException(promise.raw())) return JS_EXCEPTION;
    JSRuntime* rt = JS_GetRuntime(ctx);
    for (;;) {
        switch (JS_PromiseState(ctx, promise.get())) {
        case JS_PROMISE_FULFILLED: return JS_UNDEFINED;
        case JS_PROMISE_REJECTED: return JS_Throw(ctx, JS_PromiseResult(ctx, promise.get()));
        case JS_PROMISE_PENDING: break;
        default: return JS_UNDEFINED;
        }
        if (!JS_IsJobPending(rt)) break;
        JSContext* job_ctx = nullptr;
        if (JS_ExecutePendingJob(rt, &job_ctx) < 0) return JS_EXCEPTION;
    }
    hvalue then(JS_GetPropertyStr(ctx, promise.get(), "then"));
    hvalue on_failure(JS_NewCFunctionData(ctx, report_late_failure, 1, 0, 0, nullptr));
    JSValue args[2] = {JS_UNDEFINED, on_failure.get()};
    if (JS_IsFunction(ctx, then.get())) {
        hvalue r(JS_Call(ctx, then.get(), promise.get(), 2, args));
        if (JS_IsException(r.raw())) return JS_EXCEPTION;
    }
    return JS_UNDEFINED;
}

} // namespace

void context::load_script_element(tool::handle<html::element> el) {
    if (!el) return;
    el->flags |= SCRIPT_PROCESSED;
    tool::string src(el->atts.get(html::ATTR_SRC).chars());
    tool::ustring media = el->atts.get(html::ATTR_MEDIA);
    bool module = el->atts.get(html::ATTR_TYPE) == u"module";
    tool::handle<html::view> v = view_handle();
    tool::handle<html::document> d(pdoc());
    if (!d || !v) return;
    if (!media.is_empty() && !v->match_media_type(media.chars())) return;
    if (!src.is_empty()) {
        html::document* owner = el->doc();
        tool::string url = absolute_url((owner ? owner : d.get())->url.chars(), src.chars());
        bool created = false;
        tool::handle<script_def>& entry = scripts.get_ref(url, created);
        if (!created) return;
        // The run may load further scripts: the table may move meanwhile.
        tool::handle<script_def> def(new script_def());
        entry = def;
        def->rq = script_request(url, d.get());
        // A module's source is read as a fetch reads: another origin's
        // only when that server shares it. A classic script of another
        // origin runs, as on the web, with its errors told without text.
        if (module) html::keep_to_origin_of(def->rq, d.get());
        if (fetch(*this, def->rq)) xview::run(d, source_of(*def->rq), url.chars(), module, 1);
        def->rq = nullptr;
        return;
    }
    tool::ustring text = el->get_text(*v);
    if (text.is_empty() || only_white_space(text.chars())) return;
    int line = el->line_no();
    if (line == INT32_MIN || line == INT32_MIN + 1) line = 1; // never set
    tool::string source(text.chars());
    xview::run(d, source.chars(), d->url.chars(), module, line);
}

bool context::load_script(tool::string url) {
    tool::handle<html::document> d(pdoc());
    url = absolute_url(d ? d->url.chars() : tool::chars(), url.chars());
    bool created = false;
    tool::handle<script_def>& entry = scripts.get_ref(url, created);
    if (!created) return false;
    tool::handle<script_def> def(new script_def());
    entry = def;
    tool::handle<html::request> rq = script_request(url, d.get());
    def->rq = rq;
    bool fetched = fetch(*this, rq);
    def->rq = nullptr;
    if (!fetched) throw om::type_error("script file not found");
    if (d) xview::run(d, source_of(*rq), url.chars(), false, 1);
    return true;
}

hvalue context::load_script_module(tool::string url) {
    html::document* d = pdoc();
    url = absolute_url(d ? d->url.chars() : tool::chars(), url.chars());
    bool created = false;
    tool::handle<script_def>& entry = scripts.get_ref(url, created);
    tool::handle<script_def> def;
    if (created) {
        def = new script_def();
        entry = def;
        module_evaluation evaluation(ctx);
        hvalue ns(JS_ImportModuleSync(ctx, url.c_str()));
        check_pending_job_status();
        if (!JS_IsNull(ns.raw()) && !JS_IsException(ns.raw())) {
            def->value = ns;
            return ns;
        }
        // Kept, so that every later request fails the same way.
        def->error = hvalue(JS_GetException(ctx));
        evaluation.end(def->error.get());
    } else {
        def = entry;
    }
    if (def && !def->error.is_nothing()) {
        JS_Throw(ctx, def->error.copy());
        return hvalue(JS_EXCEPTION);
    }
    return def ? def->value : hvalue();
}

tool::array<unsigned char> context::load_data(tool::string url) {
    tool::array<unsigned char> out;
    tool::handle<html::view> v = view_handle();
    if (!v) return out;
    tool::handle<html::request> rq = script_request(url, pdoc());
    html::keep_to_origin_of(rq, pdoc());
    if (!v->fetch_request_data(rq, true)) {
        JS_ThrowReferenceError(ctx, "could not load module filename '%s'", url.c_str());
        return out;
    }
    // A failed request is no data: an error page is never compiled.
    if (!rq->succeeded) return out;
    out.take(rq->data);
    zero_terminate(out);
    return out;
}

bool xcontext::resolve_module_url(const char* base, const char* name, tool::string& out) const {
    hruntime* rt = hruntime::get(JS_GetRuntime(ctx));
    if (!rt || !JS_IsFunction(ctx, rt->module_resolver.get())) return false;
    if (features_of(ctx) & ~rt->module_resolver_features) return false;
    hvalue resolver = rt->module_resolver; // a script may replace it meanwhile
    html::document* d = pdoc();
    tool::string doc_folder = folder_of(d ? d->url.chars() : tool::chars());
    tool::string base_folder = base ? folder_of(tool::chars(base)) : tool::string();
    JSValue args[3] = {conv<tool::string>::wrap(ctx, tool::chars(name ? name : "")),
                       conv<tool::string>::wrap(ctx, doc_folder.chars()),
                       conv<tool::string>::wrap(ctx, base_folder.chars())};
    hvalue r(JS_Call(ctx, resolver.get(), JS_UNDEFINED, 3, args));
    for (JSValue& a : args) JS_FreeValue(ctx, a);
    check_pending_job_status();
    if (JS_IsException(r.raw())) {
        report_exception();
        return false;
    }
    if (!JS_IsString(r.get())) return false;
    out = conv<tool::string>::unwrap(ctx, r.get());
    return true;
}

void xcontext::eval_source(hvalue& out, tool::chars source, tool::chars url, int flags, int first_line) const {
    tool::string text(source), name(url); // zero-terminated copies
    bool module = (flags & JS_EVAL_TYPE_MASK) == JS_EVAL_TYPE_MODULE && !(flags & JS_EVAL_FLAG_COMPILE_ONLY);
    module_evaluation evaluation(module ? ctx : nullptr);
    // A window-less script ends with its module: one still waiting then
    // stays the engine's error.
    if (module && pdoc()) out = hvalue(run_document_module(ctx, text, name, flags, first_line));
    else out = hvalue(JS_Eval2(ctx, text.c_str(), text.length(), name.c_str(), flags, first_line));
    check_pending_job_status();
    if (JS_IsException(out.raw())) {
        out.clear();
        evaluation.end(module_evaluation::peek_exception(ctx).get());
        throw exec_exception();
    }
}

void xview::run(tool::handle<html::document> doc, tool::chars source, tool::chars url, bool module,
                int first_line) {
    xcontext xc(doc.get());
    if (!xc.ctx) return;
    int flags = (module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_BACKTRACE_BARRIER;
    hvalue result;
    try {
        xc.eval_source(result, source, url, flags, first_line);
    } catch (const exec_exception&) {
        // Another origin's script says nothing of itself through its
        // errors: its message and stack would hand out its text.
        if (!module && !html::may_read_source(doc.get(), url)) {
            drop_exception(xc.ctx);
            hvalue muted(JS_NewError(xc.ctx));
            JS_DefinePropertyValueStr(xc.ctx, muted.get(), "message", JS_NewString(xc.ctx, "Script error."),
                                      JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
            JS_DefinePropertyValueStr(xc.ctx, muted.get(), "stack", JS_NewString(xc.ctx, ""),
                                      JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
            xc.report_exception(muted.get());
            return;
        }
        report_unless_told(xc);
    }
}

tool::string absolute_url(tool::chars base, tool::chars text) {
    if (text.length >= 5 && text.starts_with(tool::chars("data:"))) return tool::string(text);
    tool::url u(text);
    if (u.is_absolute()) {
        if (u.protocol != "file" || text.starts_with(tool::chars("file"))) return tool::string(text);
        return tool::url::path_to_file_url(text);
    }
    u.absolute(tool::url(base));
    return u.compose();
}

hvalue eval_module(xcontext& xc, const tool::string& source, const tool::string& url) {
    tool::string name = url;
    if (name.is_empty())
        if (html::document* d = xc.pdoc()) name = d->url;
    hvalue out;
    try {
        xc.eval_source(out, source.chars(), name.chars(), JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_BACKTRACE_BARRIER, 1);
    } catch (const exec_exception&) {
        report_unless_told(xc);
        return hvalue(JS_UNDEFINED);
    }
    return out;
}

bool load_script(xcontext& xc, const tool::string& url) {
    qjs::context* c = qjs::context::inst(xc.ctx);
    if (!c) return false;
    try {
        return c->load_script(url);
    } catch (const exec_exception&) {
        xc.report_exception();
        return false;
    }
}

hvalue load_script_module(xcontext& xc, const tool::string& url) {
    qjs::context* c = qjs::context::inst(xc.ctx);
    if (!c) return hvalue(JS_UNDEFINED);
    try {
        return c->load_script_module(url);
    } catch (const exec_exception&) {
        xc.report_exception();
        return hvalue(JS_UNDEFINED);
    }
}

} // namespace qjs
