// Loading script source into a document's context: script elements, classic
// scripts and modules by URL, module bytes for the loader, and running source.
// A document of this machine waits for its fetches on the view's thread; one
// of lower trust has its script elements' sources (and the modules they
// import) fetched ahead while the loop turns. Each URL loads once per context.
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

bool identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           (unsigned char)c >= 0x80;
}

// The names a module's source asks the loader for: the string after
// `import` (also in `import("x")`) and after `from` in an import or export
// declaration. Comments, strings and templates are skipped. A name this
// misses (behind a regular expression holding a quote) is only not fetched
// ahead: its import fails as one the loader may not wait for.
tool::array<tool::string> imported_names(tool::chars s) {
    tool::array<tool::string> out;
    enum { NONE, AFTER_IMPORT, IN_DECLARATION, AFTER_FROM } state = NONE;
    const size_t n = s.length;
    size_t i = 0;
    char previous = 0; // the last character that was no space
    while (i < n) {
        const char c = s[i];
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) ++i;
            i += 2;
        } else if (c == '"' || c == '\'' || c == '`') {
            const size_t start = ++i;
            while (i < n && s[i] != c && (c == '`' || s[i] != '\n')) i += s[i] == '\\' ? 2 : 1;
            if (i > n) i = n;
            if (c != '`' && (state == AFTER_IMPORT || state == AFTER_FROM)) out.push(tool::string(s.sub(start, i)));
            if (state != IN_DECLARATION) state = NONE;
            ++i;
            previous = c;
        } else if (identifier_char(c)) {
            const size_t start = i;
            while (i < n && identifier_char(s[i])) ++i;
            const tool::chars word = s.sub(start, i);
            if (previous != '.' && word == tool::chars("import")) state = AFTER_IMPORT;
            else if (previous != '.' && word == tool::chars("export")) state = IN_DECLARATION;
            else if (previous != '.' && word == tool::chars("from") && (state == IN_DECLARATION || state == AFTER_IMPORT))
                state = AFTER_FROM;
            else if (state == AFTER_IMPORT) state = IN_DECLARATION;
            else if (state == AFTER_FROM) state = NONE;
            previous = 'a';
        } else {
            ++i;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            // "import(" keeps waiting for its string; "{", "}", "," and "*"
            // belong to a declaration; anything else ends it.
            if (state == AFTER_IMPORT && c != '(') state = (c == '{' || c == '*') ? IN_DECLARATION : NONE;
            else if (state == IN_DECLARATION && (c == ';' || c == '(' || c == '=')) state = NONE;
            else if (state == AFTER_FROM) state = NONE;
            previous = c;
        }
    }
    return out;
}

// Fetches ahead, without waiting, what the module loader of a document of
// lower trust will ask for: the modules a source imports, and theirs, into
// the context's module_sources. `then` runs once none is on its way (at
// once when none was needed).
class module_prefetch : public tool::resource {
public:
    // A page needs tens; the bound keeps a generated import graph from
    // flooding the server and the memory.
    static constexpr int most_modules = 256;

    module_prefetch(html::document* d, std::function<void()> then) : doc(d), then(std::move(then)) {}

    void start(context& c, const tool::string& base, tool::chars source) {
        ++on_the_way;
        need(c, base, source);
        one_done();
    }

private:
    void need(context& c, const tool::string& base, tool::chars source) {
        tool::handle<html::view> v = c.view_handle();
        html::document* d = doc.ptr();
        if (!v || !d || !c.ctx) return;
        for (const tool::string& name : imported_names(source)) {
            char* resolved = module_url_resolver(c.ctx, base.c_str(), name.c_str(), nullptr);
            if (!resolved) {
                drop_exception(c.ctx);
                continue;
            }
            tool::string url(resolved);
            js_free(c.ctx, resolved);
            // Built-in modules and data: URLs need no fetch; the loader
            // refuses the rest as ever.
            if (!html::is_network_url(url.chars())) continue;
            bool created = false;
            c.module_sources.get_ref(url, created);
            if (!created || ++asked > most_modules) continue;
            ++on_the_way;
            tool::handle<html::request> rq = script_request(url, d);
            html::keep_to_origin_of(rq, d);
            tool::handle<module_prefetch> self(this);
            rq->set_callback([self, url](html::request* r) {
                self->arrived(url, r);
                return true;
            });
            v->request_data(rq);
        }
    }
    void arrived(const tool::string& url, html::request* r) {
        html::document* d = doc.ptr();
        context* c = d ? context::inst(d) : nullptr;
        if (c && c->ctx && r->succeeded && !r->data.is_empty()) {
            tool::array<unsigned char>& slot = c->module_sources(url);
            slot = r->data;
            need(*c, url, tool::chars(reinterpret_cast<const char*>(slot.head()), size_t(slot.size())));
        }
        one_done();
    }
    void one_done() {
        if (--on_the_way > 0 || !then) return;
        std::function<void()> f = std::move(then);
        then = nullptr;
        f();
    }

    tool::weak_handle<html::document> doc;
    std::function<void()> then;
    int on_the_way = 0;
    int asked = 0;
};

// Runs the source once the modules it imports are here (a classic script's
// import() of a literal name too), then calls `resume`: the loader of a
// document of lower trust waits for nothing.
void run_when_imported(context& c, html::document* d, const tool::string& source, const tool::string& url,
                       bool module, int line, std::function<void()> resume) {
    tool::weak_handle<html::document> weak_doc(d);
    auto run = [weak_doc, source, url, module, line, resume] {
        // Nothing runs in a document its view lets go of (its requests fail
        // as it goes), nor goes on to the next script.
        tool::handle<html::document> doc(weak_doc.ptr());
        html::view* v = doc ? doc->pview() : nullptr;
        context* now = doc ? context::inst(doc.get()) : nullptr;
        if (!v || v->unloading || v->stopped == 1 || !now || !now->ctx) return;
        xview::run(doc, source.chars(), url.chars(), module, line);
        resume();
    };
    tool::handle<module_prefetch> prefetch(new module_prefetch(d, std::move(run)));
    prefetch->start(c, url, source.chars());
}

// The absolute URL of an external script element's source; empty for an
// inline one.
tool::string source_url(html::element* el, html::document* d) {
    tool::string src(el->atts.get(html::ATTR_SRC).chars());
    if (src.is_empty()) return src;
    html::document* owner = el->doc();
    return absolute_url((owner ? owner : d)->url.chars(), src.chars());
}

bool is_module(const html::element* el) { return el->atts.get(html::ATTR_TYPE) == u"module"; }

bool media_matches(html::view& v, const html::element* el) {
    tool::ustring media = el->atts.get(html::ATTR_MEDIA);
    return media.is_empty() || v.match_media_type(media.chars());
}

} // namespace

void context::load_script_element(tool::handle<html::element> el) { (void)start_script_element(std::move(el), nullptr); }

void context::fetch_script_sources(const tool::array<tool::handle<html::element>>& list, std::function<void()> arrived) {
    tool::handle<html::view> v = view_handle();
    tool::handle<html::document> d(pdoc());
    if (!v || !d) return;
    for (const tool::handle<html::element>& el : list) {
        const tool::string url = source_url(el, d);
        if (url.is_empty() || !media_matches(*v, el)) continue;
        bool created = false;
        tool::handle<script_def>& entry = scripts.get_ref(url, created);
        if (!created) continue;
        tool::handle<script_def> def(new script_def());
        entry = def;
        tool::handle<html::request> rq = script_request(url, d);
        // A module's source is read as a fetch reads: another origin's
        // only when that server shares it. A classic script of another
        // origin runs, as on the web, with its errors told without text.
        if (is_module(el)) html::keep_to_origin_of(rq, d);
        def->rq = rq;
        def->ahead = true;
        rq->set_callback([arrived](html::request*) {
            arrived();
            return true;
        });
        v->request_data(rq);
    }
}

bool context::script_source_here(html::element* el) {
    html::document* d = pdoc();
    const tool::string url = d && el ? source_url(el, d) : tool::string();
    if (url.is_empty()) return true;
    const tool::handle<script_def>* def = scripts.get(url);
    return !def || !*def || !(*def)->ahead || !(*def)->rq || (*def)->rq->is_done();
}

bool context::start_script_element(tool::handle<html::element> el, std::function<void()> resume) {
    if (!el) return true;
    el->flags |= SCRIPT_PROCESSED;
    const bool module = is_module(el);
    tool::handle<html::view> v = view_handle();
    tool::handle<html::document> d(pdoc());
    if (!d || !v || !media_matches(*v, el)) return true;
    const tool::string url = source_url(el, d);
    if (!url.is_empty()) {
        bool created = false;
        tool::handle<script_def>& entry = scripts.get_ref(url, created);
        // The run may load further scripts: the table may move meanwhile.
        tool::handle<script_def> def = entry;
        if (created) {
            def = new script_def();
            entry = def;
            def->rq = script_request(url, d.get());
            if (module) html::keep_to_origin_of(def->rq, d.get());
        } else if (!def || !def->ahead) {
            return true; // loaded before
        }
        tool::handle<html::request> rq = def->rq;
        def->rq = nullptr;
        def->ahead = false;
        if (!resume) {
            if (rq && fetch(*this, rq)) xview::run(d, source_of(*rq), url.chars(), module, 1);
            return true;
        }
        // Fetched ahead, and here: the walk asks only then, maybe before
        // its dispatch, so the origin rule goes first.
        if (!rq || !rq->is_done()) return true;
        html::origin_rule(rq);
        if (!rq->succeeded) return true;
        zero_terminate(rq->data);
        run_when_imported(*this, d.get(), tool::string(source_of(*rq)), url, module, 1, resume);
        return false;
    }
    tool::ustring text = el->get_text(*v);
    if (text.is_empty() || only_white_space(text.chars())) return true;
    int line = el->line_no();
    if (line == INT32_MIN || line == INT32_MIN + 1) line = 1; // never set
    const tool::string source(text.chars());
    if (!resume) {
        xview::run(d, source.chars(), d->url.chars(), module, line);
        return true;
    }
    run_when_imported(*this, d.get(), source, d->url, module, line, resume);
    return false;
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
    // What a document of lower trust imports was fetched ahead.
    if (tool::array<unsigned char>* ahead = module_sources.get(url); ahead && !ahead->is_empty()) {
        out = *ahead;
        zero_terminate(out);
        return out;
    }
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
