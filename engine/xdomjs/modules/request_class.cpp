// Request and Response: one html::request seen from the asking side (URL,
// method, headers, cache mark; progress, fulfill, reject, abort) and from the
// completed side (status, final URL, headers, data read as bytes, JSON or
// text). Both wrap the same counted request; nothing is copied.
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <iterator>
#include <string>
#include "engine/xdomjs/modules/request.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/script_loading.h"
#include "html/dom/document.h"
#include "html/view/pump.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "tool/async/dispatch.h"
#include "tool/environment.h"
#include "tool/mime.h"
#include "tool/mm_file.h"
#include "tool/utf8.h"

namespace qjs {

JSClassID Request_class_id;
JSClassID Response_class_id;

namespace {

using html::request;

// Runs an entry's body: a getter or conversion that threw leaves its
// exception pending, which the call then raises unchanged.
template <typename F> JSValue entry(JSContext* ctx, F&& body) noexcept {
    return guarded(ctx, [&]() -> JSValue {
        try {
            return body();
        } catch (const exec_exception&) {
            return JS_EXCEPTION;
        }
    });
}

// A value's text; a throwing conversion throws exec_exception.
tool::string text_of(JSContext* ctx, JSValueConst v) {
    size_t n = 0;
    const char* s = JS_ToCStringLen(ctx, &n, v);
    if (!s) throw exec_exception();
    tool::string r{tool::chars(s, n)};
    JS_FreeCString(ctx, s);
    return r;
}

tool::ustring wtext_of(JSContext* ctx, JSValueConst v) {
    hvalue s(JS_ToString(ctx, v));
    if (JS_IsException(s.raw())) throw exec_exception();
    return to_wstring(ctx, s.get());
}

hvalue get_prop(JSContext* ctx, JSValueConst obj, const char* name) {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    if (JS_IsException(v.raw())) throw exec_exception();
    return v;
}

// Own enumerable properties, string- and symbol-keyed, in the engine's order;
// each value read once.
struct named_value {
    tool::string name;
    hvalue value;
};
tool::array<named_value> own_properties(JSContext* ctx, JSValueConst obj) {
    JSPropertyEnum* names = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &names, &count, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
        throw exec_exception();
    tool::array<named_value> out;
    bool failed = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!failed) {
            hvalue v(JS_GetProperty(ctx, obj, names[i].atom));
            if (JS_IsException(v.raw())) failed = true;
            else out.push(named_value{atom_text(ctx, names[i].atom), std::move(v)});
        }
        JS_FreeAtom(ctx, names[i].atom);
    }
    js_free(ctx, names);
    if (failed) throw exec_exception();
    return out;
}

// ASCII letters in upper or lower case; other bytes as they are.
tool::string ascii_case(const tool::string& s, bool upper) {
    std::string t(s.c_str(), size_t(s.length()));
    for (char& ch : t) {
        if (upper && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        if (!upper && ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    }
    return tool::string(tool::chars(t.data(), t.size()));
}

// A header name or value with CR, LF or NUL would split or end the header
// block it is written into.
bool header_safe(tool::chars s) {
    for (char ch : s)
        if (ch == '\r' || ch == '\n' || ch == '\0') return false;
    return true;
}

// The bytes of an ArrayBuffer or of exactly the range a typed array views.
bool buffer_bytes(JSContext* ctx, JSValueConst v, tool::array<unsigned char>& out) {
    JSClassID id = JS_GetClassID(v, nullptr);
    if (id != array_buffer_class_id && id != shared_array_buffer_class_id) {
        size_t offset = 0, length = 0, per_item = 0;
        hvalue buffer(JS_GetTypedArrayBuffer(ctx, v, &offset, &length, &per_item));
        if (JS_IsException(buffer.raw())) {
            drop_exception(ctx);
            return false;
        }
    }
    out = conv<tool::array<unsigned char>>::unwrap(ctx, v);
    return true;
}

void add_file_part(xcontext& c, html::pump::multipart_composer& mp, const tool::string& name, JSValueConst file) {
    tool::ustring path = c.file_path(file);
    tool::string path8 = tool::utf8(path.chars());
    tool::ustring drive, folder, base, ext;
    tool::split_path(path.c_str(), drive, folder, base, ext);
    tool::string file_name = tool::utf8(base.chars());
    if (!ext.is_empty()) file_name = file_name + "." + tool::utf8(ext.chars());
    tool::mm_file f;
    tool::bytes data;
    if (f.open(path.c_str())) {
        data = tool::bytes(f.data, f.length);
    } else {
        // Mapping refuses an empty file; it still makes an (empty) part.
        struct stat st {};
        if (path.is_empty() || stat(path8.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
            throw om::type_error(tool::string().format("cannot read file '%s'", path8.c_str()).c_str());
    }
    tool::string mime = tool::guess_mime_type(path8.chars(), data);
    mp.add(name.chars(), data, file_name.chars(), mime.chars());
}

} // namespace

void process_request_body(xcontext& c, request* rq, const hvalue& body) {
    JSContext* ctx = c.ctx;
    JSValueConst v = body.get();
    if (JS_IsUndefined(v)) return;
    if (JS_IsString(v)) {
        tool::string s = text_of(ctx, v);
        rq->data.push(tool::bytes(reinterpret_cast<const unsigned char*>(s.c_str()), size_t(s.length())));
        return;
    }
    if (!JS_IsObject(v)) throw om::type_error("unsupported request body type");
    tool::array<unsigned char> bytes;
    if (buffer_bytes(ctx, v, bytes)) {
        rq->data.push(bytes.items());
        return;
    }
    tool::array<named_value> props = own_properties(ctx, v);
    bool multipart = false;
    for (const named_value& p : props)
        if (c.is_file(p.value.get())) multipart = true;
    if (!multipart) {
        for (const named_value& p : props)
            if (!JS_IsUndefined(p.value.get()))
                rq->parameters.push(html::request_param{tool::ustring(p.name.chars()), wtext_of(ctx, p.value.get())});
        return;
    }
    html::pump::multipart_composer mp(rq);
    for (const named_value& p : props) {
        if (JS_IsUndefined(p.value.get())) continue;
        if (c.is_file(p.value.get())) add_file_part(c, mp, p.name, p.value.get());
        else mp.add(p.name.chars(), wtext_of(ctx, p.value.get()).chars());
    }
}

tool::handle<request> request_ctor(JSContext* ctx, JSValueConst self, JSValueConst input, JSValueConst options) {
    tool::handle<request> rq;
    if (JS_IsString(input)) {
        tool::string text = text_of(ctx, input);
        html::document* d = document_of(ctx);
        tool::string url = absolute_url(d ? d->url.chars() : tool::chars(), text.chars());
        rq = new request(url.chars(), html::RT_DATA_RAW);
    } else if (request* r = request_of(input)) {
        rq = r;
    } else {
        throw om::type_error("wrong input");
    }
    if (JS_IsObject(options)) {
        hvalue method = get_prop(ctx, options, "method");
        rq->method = JS_IsUndefined(method.get()) ? tool::string("GET") : ascii_case(text_of(ctx, method.get()), true);

        hvalue headers = get_prop(ctx, options, "headers");
        html::header_list list;
        if (JS_IsObject(headers.get())) {
            for (const named_value& p : own_properties(ctx, headers.get())) {
                tool::string value = text_of(ctx, p.value.get());
                if (!header_safe(p.name.chars()) || !header_safe(value.chars())) throw om::type_error("invalid header");
                list[p.name] = value;
            }
        } else if (!JS_IsUndefined(headers.get()) && !JS_IsNull(headers.get())) {
            throw om::type_error("not an object");
        }
        rq->request_headers = std::move(list);

        hvalue mode = get_prop(ctx, options, "mode");
        if (!JS_IsUndefined(mode.get())) text_of(ctx, mode.get());

        hvalue credentials = get_prop(ctx, options, "credentials");
        if (!JS_IsUndefined(credentials.get())) rq->with_credentials = text_of(ctx, credentials.get()) == "include";

        hvalue cache = get_prop(ctx, options, "cache");
        if (!JS_IsUndefined(cache.get())) {
            tool::string word = text_of(ctx, cache.get());
            if (word == "reload" || word == "no-cache") rq->no_cache = 1;
        }

        xcontext c(ctx);
        process_request_body(c, rq, get_prop(ctx, options, "body"));
    }
    if (JS_IsObject(self) && request_of(self) != rq.get()) {
        if (request* old = request_of(self)) old->release();
        rq->add_ref();
        JS_SetOpaque(self, rq.get());
    }
    return rq;
}

html::request* request_of(JSValueConst v) { return static_cast<request*>(JS_GetOpaque(v, Request_class_id)); }

namespace {

JSValue wrap(JSContext* ctx, request* rq, JSClassID id) {
    if (!rq) return JS_NULL;
    if (!id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return JS_UNDEFINED;
    JSValue obj = JS_NewObjectClass(ctx, int(id));
    if (JS_IsException(obj)) return obj;
    rq->add_ref();
    JS_SetOpaque(obj, rq);
    return obj;
}

void finalize_request(JSRuntime*, JSValue obj) {
    if (auto* rq = static_cast<request*>(JS_GetOpaque(obj, Request_class_id))) rq->release();
}
void finalize_response(JSRuntime*, JSValue obj) {
    if (auto* rq = static_cast<request*>(JS_GetOpaque(obj, Response_class_id))) rq->release();
}

request& this_request(JSValueConst self) {
    request* rq = request_of(self);
    if (!rq) throw om::type_error("Request was deleted");
    return *rq;
}
request& this_response(JSValueConst self) {
    auto* rq = static_cast<request*>(JS_GetOpaque(self, Response_class_id));
    if (!rq) throw om::type_error("Response was deleted");
    return *rq;
}

JSValue chars_value(JSContext* ctx, tool::chars s) { return JS_NewStringLen(ctx, s.start, s.length); }

JSValue headers_object(JSContext* ctx, const html::header_list& h) {
    hvalue obj(JS_NewObject(ctx));
    if (JS_IsException(obj.raw())) return JS_EXCEPTION;
    for (int i = 0; i < h.size(); ++i)
        if (JS_SetPropertyStr(ctx, obj.get(), h.key(i).c_str(), chars_value(ctx, h.value(i).chars())) < 0) return JS_EXCEPTION;
    return obj.tearoff();
}

// --- Request ------------------------------------------------------------------

JSValue construct_request(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    hvalue obj(new_empty_object(ctx, new_target, Request_class_id));
    if (JS_IsException(obj.raw())) return JS_EXCEPTION;
    JSValue r = entry(ctx, [&] {
        request_ctor(ctx, obj.get(), argc > 0 ? argv[0] : JS_UNINITIALIZED, argc > 1 ? argv[1] : JS_UNDEFINED);
        return JS_UNDEFINED;
    });
    if (JS_IsException(r)) return r;
    return obj.tearoff();
}

JSValue rq_tag(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] {
        tool::string s = tool::string("Request(") + this_request(self).url + ")";
        return chars_value(ctx, s.chars());
    });
}

JSValue rq_get_cache(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return JS_NewBool(ctx, this_request(self).no_cache != 1); });
}
JSValue rq_set_cache(JSContext* ctx, JSValueConst self, JSValueConst v) {
    return entry(ctx, [&] {
        request& rq = this_request(self);
        rq.no_cache = JS_ToBool(ctx, v) ? 0 : 1;
        return JS_UNDEFINED;
    });
}

const char* kind_word(int type, bool destination) {
    static const char* const context_words[] = {"html", "image", "style", "cursor", "script", "data", "font", "audio"};
    static const char* const destination_words[] = {"document", "image", "style",  "cursor",
                                                     "script",   "data",  "font",   "audio"};
    if (type < 0 || type > 7) return destination ? "" : "unknown";
    return destination ? destination_words[type] : context_words[type];
}
JSValue rq_context(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return JS_NewString(ctx, kind_word(this_request(self).data_type, false)); });
}
JSValue rq_destination(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return JS_NewString(ctx, kind_word(this_request(self).data_type, true)); });
}
JSValue rq_headers(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return headers_object(ctx, this_request(self).request_headers); });
}
JSValue rq_method(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return text(ctx, this_request(self).method.chars()); });
}
JSValue rq_url(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return text(ctx, this_request(self).url.chars()); });
}

JSValue rq_abort(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return entry(ctx, [&] {
        request& rq = this_request(self);
        tool::handle<request> hold(&rq);
        rq.cancel();
        return new_request_object(ctx, &rq);
    });
}

// Callbacks accumulate; the loader calls the newest first. The function is
// held through a proxy, so the context's teardown lets go of it even when a
// request outlives the context.
JSValue rq_progress(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return entry(ctx, [&] {
        request& rq = this_request(self);
        if (argc < 1 || !JS_IsFunction(ctx, argv[0])) return JS_FALSE;
        tool::handle<object_proxy> fn(new object_proxy(ctx, argv[0]));
        rq.set_progress_callback([fn](request* of, unsigned received, unsigned total) {
            // Not even the size of a response the page may not read.
            if (!fn->is_live() || !html::origin_shares(of)) return false;
            JSContext* c = fn->context_of();
            // Held for the call: a callback that closes its window lets the
            // proxy go of the function while it runs.
            hvalue f(hvalue::dup(fn->script_value()));
            hvalue args[2] = {hvalue(JS_NewInt64(c, received)), hvalue(JS_NewInt64(c, total))};
            JSValueConst argv2[2] = {args[0].get(), args[1].get()};
            hvalue r(JS_Call(c, f.get(), JS_UNDEFINED, 2, argv2));
            xcontext xc(c);
            if (JS_IsException(r.raw())) xc.report_exception();
            xc.check_pending_job_status();
            return false; // the walk goes on to the older callbacks
        });
        return JS_TRUE;
    });
}

JSValue rq_fulfill(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return entry(ctx, [&] {
        request& rq = this_request(self);
        tool::handle<request> hold(&rq);
        tool::array<unsigned char> bytes;
        if (argc > 0 && JS_IsString(argv[0])) {
            tool::string s = text_of(ctx, argv[0]);
            bytes.push(tool::bytes(reinterpret_cast<const unsigned char*>(s.c_str()), size_t(s.length())));
        } else if (argc > 0 && JS_IsObject(argv[0])) {
            buffer_bytes(ctx, argv[0], bytes);
        }
        tool::string mime = argc > 1 && !JS_IsUndefined(argv[1]) ? text_of(ctx, argv[1]) : tool::string();
        int status = argc > 2 && !JS_IsUndefined(argv[2]) ? conv<int>::unwrap(ctx, argv[2]) : -1;
        rq.data.take(bytes);
        rq.prepared_text = nullptr;
        rq.mime_type = mime;
        rq.done_with_success(status == -1 ? 200u : unsigned(status));
        return new_request_object(ctx, &rq);
    });
}

JSValue rq_reject(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return entry(ctx, [&] {
        request& rq = this_request(self);
        tool::handle<request> hold(&rq);
        int status = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<int>::unwrap(ctx, argv[0]) : -1;
        rq.done_with_failure(status == -1 ? 403u : unsigned(status));
        return new_request_object(ctx, &rq);
    });
}

member_table Request_def() {
    static const JSCFunctionListEntry entries[] = {
        property("[Symbol.toStringTag]", rq_tag),
        property("cache", rq_get_cache, rq_set_cache),
        property("context", rq_context),
        property("destination", rq_destination),
        property("headers", rq_headers),
        property("method", rq_method),
        property("url", rq_url),
        method("abort", 0, rq_abort),
        method("progress", 1, rq_progress),
        method("fulfill", 3, rq_fulfill),
        method("reject", 1, rq_reject),
    };
    return member_table(entries, std::size(entries));
}

// --- A body's text, prepared ahead ------------------------------------------

// Guessed from the path alone: a query or fragment ("a.json?v=1.2") says
// nothing about the type.
tool::string guessed_type(const request& rq) {
    tool::string u = rq.effective_url();
    tool::chars path = u.chars();
    for (size_t i = 0; i < path.length; ++i)
        if (path[i] == '?' || path[i] == '#') {
            path = path.sub(0, i);
            break;
        }
    return tool::guess_mime_type(path, rq.data.items());
}

// The converter of the response's charset; null when its body reads as
// UTF-8: no charset, "utf-8", or a name the converter does not know.
UConverter* charset_converter(const request& rq) {
    tool::string enc = ascii_case(rq.encoding, false);
    if (enc.is_empty() || enc == "utf-8" || enc == "utf8") return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cv = ucnv_open(enc.c_str(), &err);
    if (U_SUCCESS(err)) return cv;
    if (cv) ucnv_close(cv);
    return nullptr;
}

// A type that says the body is text. Another large body (an image, an
// archive) gets no text ahead, which would double what it holds.
bool textual(const request& rq) {
    tool::string type = ascii_case(rq.mime_type.is_empty() ? guessed_type(rq) : rq.mime_type, false);
    tool::chars t = type.chars();
    if (t.is_empty() || t.sub(0, 5) == tool::chars("text/")) return true;
    for (const char* word : {"json", "xml", "javascript", "ecmascript"})
        if (t.index_of(tool::chars(word)) >= 0) return true;
    return false;
}

// A body's text decoded on a worker, with the block of bytes it was decoded
// from: it serves while the request holds that very block (which this
// holds too, so that no other block takes its place).
struct prepared_text : tool::resource {
    tool::array<unsigned char> bytes;
    JSPreparedString* text = nullptr;

    ~prepared_text() override { JS_FreePreparedString(text); }
    bool serves(const request& rq) const {
        return text && rq.data.head() == bytes.head() && rq.data.size() == bytes.size();
    }
};

} // namespace

bool prepare_text(html::request* rq, std::function<void()> then) {
    constexpr int large = 1 << 20;
    if (rq->data.size() < large || !textual(*rq)) return false;
    if (UConverter* cv = charset_converter(*rq)) {
        ucnv_close(cv);
        return false;
    }
    tool::handle<prepared_text> job(new prepared_text());
    job->bytes.share(rq->data);
    tool::handle<request> hold(rq);
    auto work = [job] {
        job->text = JS_PrepareStringLen(&allocation_functions(), reinterpret_cast<const char*>(job->bytes.head()),
                                        size_t(job->bytes.size()));
    };
    auto done = [job, hold, then = std::move(then)] {
        if (job->serves(*hold)) hold->prepared_text = job.get();
        then();
    };
    return tool::async::dispatch::local()->queue_work(std::move(work), std::move(done));
}

namespace {

// --- Response -----------------------------------------------------------------

// Responses come from fetch and from the arrival notification only; a
// script that tries to make one learns so, not a bare null.
JSValue construct_response(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return JS_ThrowTypeError(ctx, "Response cannot be constructed: fetch() makes responses");
}

tool::string final_url(const request& rq) { return rq.content_url.is_empty() ? rq.url : rq.content_url; }

JSValue rs_tag(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] {
        tool::string s = tool::string("Response(") + final_url(this_response(self)) + ")";
        return chars_value(ctx, s.chars());
    });
}
JSValue rs_request(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return new_request_object(ctx, &this_response(self)); });
}
JSValue rs_headers(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return headers_object(ctx, this_response(self).response_headers); });
}
JSValue rs_url(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return text(ctx, final_url(this_response(self)).chars()); });
}
JSValue rs_ok(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return JS_NewBool(ctx, this_response(self).succeeded); });
}
JSValue rs_aborted(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] {
        request& rq = this_response(self);
        return JS_NewBool(ctx, !rq.succeeded && rq.status == 0);
    });
}
JSValue rs_redirected(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] {
        request& rq = this_response(self);
        return JS_NewBool(ctx, !rq.content_url.is_empty() && rq.content_url != rq.url);
    });
}
JSValue rs_status(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] { return JS_NewInt64(ctx, int32_t(this_response(self).status)); });
}

JSValue rs_mime_type(JSContext* ctx, JSValueConst self) {
    return entry(ctx, [&] {
        request& rq = this_response(self);
        if (rq.mime_type.is_empty()) rq.mime_type = guessed_type(rq);
        return text(ctx, rq.mime_type.chars());
    });
}

// A copy of the body: the script's writes into it never reach the response.
JSValue rs_array_buffer(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return entry(ctx, [&] {
        request& rq = this_response(self);
        // A body read as bytes is seldom read as text too: its text ahead
        // would only double what the response holds.
        rq.prepared_text = nullptr;
        return JS_NewArrayBufferCopy(ctx, rq.data.head(), size_t(rq.data.size()));
    });
}
JSValue rs_null(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return entry(ctx, [&] {
        this_response(self);
        return JS_NULL;
    });
}

JSValue rs_json(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return entry(ctx, [&] {
        request& rq = this_response(self);
        // A body read as JSON is seldom read as text too: its text ahead
        // goes before the parse makes the objects.
        rq.prepared_text = nullptr;
        // The parser reads up to a terminator, which the data does not carry.
        int n = rq.data.size();
        rq.data.push(0);
        rq.data.size(n);
        tool::string source = final_url(rq);
        return JS_ParseJSON(ctx, reinterpret_cast<const char*>(rq.data.head()), size_t(n), source.c_str());
    });
}

// By the response's charset; UTF-8 for none, for "utf-8" and for a name the
// converter does not know. A large body's text prepared on a worker is taken
// as it is, once: a later call decodes again.
JSValue rs_text(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return entry(ctx, [&]() -> JSValue {
        request& rq = this_response(self);
        if (auto* ready = static_cast<prepared_text*>(rq.prepared_text.get()); ready && ready->serves(rq)) {
            JSPreparedString* t = std::exchange(ready->text, nullptr);
            rq.prepared_text = nullptr;
            return JS_NewPreparedString(ctx, t);
        }
        const char* bytes = reinterpret_cast<const char*>(rq.data.head());
        int32_t n = rq.data.size();
        if (UConverter* cv = n > 0 ? charset_converter(rq) : nullptr) {
            tool::array<char16_t> out;
            out.size(2 * n + 1);
            UErrorCode err = U_ZERO_ERROR;
            int32_t len = ucnv_toUChars(cv, reinterpret_cast<UChar*>(out.head()), out.size(), bytes, n, &err);
            ucnv_close(cv);
            if (U_SUCCESS(err)) return conv<tool::ustring>::wrap(ctx, tool::wchars(out.head(), size_t(len)));
        }
        return JS_NewStringLen(ctx, bytes ? bytes : "", size_t(n));
    });
}

member_table Response_def() {
    static const JSCFunctionListEntry entries[] = {
        property("[Symbol.toStringTag]", rs_tag),
        property("request", rs_request),
        property("headers", rs_headers),
        property("url", rs_url),
        property("ok", rs_ok),
        property("aborted", rs_aborted),
        property("redirected", rs_redirected),
        property("status", rs_status),
        property("mimeType", rs_mime_type),
        method("arrayBuffer", 0, rs_array_buffer),
        method("blob", 0, rs_null),
        method("formData", 0, rs_null),
        method("json", 0, rs_json),
        method("text", 0, rs_text),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

JSValue new_request_object(JSContext* ctx, html::request* rq) { return wrap(ctx, rq, Request_class_id); }
JSValue new_response_object(JSContext* ctx, html::request* rq) { return wrap(ctx, rq, Response_class_id); }

void init_Request_class(context& cx) {
    class_def def{"Request", &Request_class_id, finalize_request, Request_def(), member_table(), 0,
                  construct_request, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE};
    register_class(cx.ctx, def);
}

void init_Response_class(context& cx) {
    class_def def{"Response", &Response_class_id, finalize_response, Response_def(), member_table(), 0,
                  construct_response, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE};
    register_class(cx.ctx, def);
}

} // namespace qjs
