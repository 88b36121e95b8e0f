// The built-in module "@ostrel": document queries and subscriptions, device
// pixels, unique ids, text encodings and Unicode scans, compression, digests
// and Base64, native libraries, bytecode compilation, synchronous import,
// extended-JSON parsing, the module URL resolver hook and the versions.
// Functions that need a document throw TypeError "no document" in a
// context without one (the window-less context).
#include <unicode/uchar.h>
#include <cmath>
#include <mutex>
#include <vector>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/modules/asset.h"
#include "engine/xdomjs/modules/native_module.h"
#include "engine/xdomjs/modules/ostrel_module.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "tool/checksums.h"
#include "tool/codecs.h"
#include "tool/date_time.h"
#include "tool/encodings.h"
#include "tool/stream.h"
#include "tool/text.h"
#include "tool/utf8.h"
#include "tool/version.h"
#include "tool/wildcard.h"
#include "tool/xjson.h"

namespace qjs {

namespace {


// Turns script calls into engine and toolkit operations: arguments are unwrapped and results
// wrapped inside guarded, through which an om::type_error thrown by a helper such as
// require_document or encoding_arg reaches the script as an exception. Document functions take
// document and view from an xcontext made for the call. The exports are declared when the module
// is created and given values when it is initialised; both steps pick their list through
// entries_for and must agree. last_stamp is process-wide and changes only under the mutex of
// uuid_guard.
tool::string message(const char* fmt, const tool::string& url) {
    tool::string text;
    text.format(fmt, url.c_str());
    return text;
}

// Asks for a view as well as a document, so callers may dereference c.pview() afterwards, as
// js_devicePixels and js_compileFile do. It throws a C++ exception and therefore has to be called
// inside guarded.
html::document* require_document(xcontext& c) {
    html::document* d = c.pdoc();
    if (!d || !c.pview()) throw om::type_error("no document");
    return d;
}

// The message begins with the rejected value's own text: for the number 5 it reads "5 is not an
// event handler". Like require_document it throws, so it belongs inside guarded.
void require_handler(JSContext* ctx, JSValueConst h) {
    if (is_event_handler(ctx, h)) return;
    tool::string text(to_wstring(ctx, h));
    text += " is not an event handler";
    throw om::type_error(text.c_str());
}

// The ArrayBuffer gets its own copy, so callers may pass the items of a local array that goes away
// on return.
JSValue buffer(JSContext* ctx, tool::bytes data) {
    // With a null start a non-null pointer is passed instead, since copying from a null pointer is
    // undefined even for zero bytes.
    return JS_NewArrayBufferCopy(ctx, data.start ? data.start : reinterpret_cast<const unsigned char*>(""),
                                 data.length);
}

tool::string text8(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return conv<tool::string>::unwrap(ctx, arg(argc, argv, i));
}

JSValue js_find_first(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::document* d = require_document(c);
        tool::ustring selector = to_wstring(ctx, arg(argc, argv, 0));
        html::element* el = html::find_first(c.pview(), d, selector.chars(), false, false);
        // No match is a plain null for the script, not an exception.
        return el ? wrap_element(ctx, el) : JS_NULL;
    });
}

JSValue js_find_all(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::document* d = require_document(c);
        tool::ustring selector = to_wstring(ctx, arg(argc, argv, 0));
        // The search is finished before the first wrapper is made, so creating script objects
        // cannot interfere with the walk through the document.
        tool::array<tool::handle<html::element>> found;
        html::find_all(c.pview(), found, d, selector.chars(), false);
        JSValue list = JS_NewArray(ctx);
        // The engine has already set the pending exception; returning the marker passes it on.
        if (JS_IsException(list)) return list;
        for (int i = 0; i < found.size(); ++i)
            JS_DefinePropertyValueUint32(ctx, list, uint32_t(i), wrap_element(ctx, found[i]), JS_PROP_C_W_E);
        return list;
    });
}

// (names, [selector], handler): with two arguments no selector.
JSValue subscribe_entry(JSContext* ctx, int argc, JSValueConst* argv, int first, bool once_only) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        // Counts the arguments from the names on. on("click", ".item", fn) has first 0 and rest 3,
        // so the handler is argument 2 and the selector argument 1; on("click", fn) has rest 2, so
        // the handler is argument 1 and the selector stays empty.
        int rest = argc - first;
        JSValueConst handler = arg(argc, argv, first + (rest >= 3 ? 2 : 1));
        // Checked before the document is asked for and before anything is subscribed, so a bad
        // handler leaves no partial subscription behind.
        require_handler(ctx, handler);
        html::document* d = require_document(c);
        tool::ustring names = to_wstring(ctx, arg(argc, argv, first));
        tool::ustring selector = rest >= 3 ? to_wstring(ctx, argv[first + 1]) : tool::ustring();
        hvalue h(ctx, handler);
        if (once_only) once(c, d, names.chars(), selector.chars(), h);
        else on(c, d, names.chars(), selector.chars(), h);
        // The document is the result, which lets a script chain further calls on it.
        return wrap_document(ctx, d);
    });
}

JSValue js_on(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return subscribe_entry(ctx, argc, argv, 0, false);
}

JSValue js_once(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    JSValueConst first = arg(argc, argv, 0);
    // Null or undefined skips the check. Any other first argument must unwrap as an element, and a
    // failure goes back to the script before anything is subscribed.
    if (!JS_IsNull(first) && !JS_IsUndefined(first)) {
        JSValue checked = guarded(ctx, [&] {
            (void)conv<html::element*>::unwrap(ctx, first);
            return JS_UNDEFINED;
        });
        if (JS_IsException(checked)) return checked;
    }
    // The names start at index 1 here: once(null, "click", fn) leaves a rest of 2, so the handler
    // is argument 2 and there is no selector.
    return subscribe_entry(ctx, argc, argv, 1, true);
}

JSValue js_off(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::document* d = require_document(c);
        off(c, d, hvalue(ctx, arg(argc, argv, 0)));
        return wrap_document(ctx, d);
    });
}

JSValue js_onGlobalEvent(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::document* d = require_document(c);
        tool::ustring names = to_wstring(ctx, arg(argc, argv, 0));
        on_global(c, d, names.chars(), hvalue(ctx, arg(argc, argv, 1)));
        return wrap_document(ctx, d);
    });
}

JSValue js_offGlobalEvent(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::document* d = require_document(c);
        // The last argument tells a call without arguments apart from one that passes a value,
        // even when that value is undefined.
        off_global(c, d, hvalue(ctx, arg(argc, argv, 0)), argc > 0);
        return wrap_document(ctx, d);
    });
}

JSValue js_devicePixels(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::document* d = require_document(c);
        html::view* v = c.pview();
        // Only the exact text "height" selects the vertical axis; a missing or different second
        // argument means the horizontal one.
        bool vertical = argc > 1 && conv<tool::string>::unwrap(ctx, argv[1]) == tool::chars("height");
        return JS_NewInt32(ctx, device_pixels(*v, d, arg(argc, argv, 0), vertical, ctx));
    });
}

// A static local is built on first use, and the language makes that construction thread-safe, so
// the mutex is ready whichever thread asks first.
std::recursive_mutex& uuid_guard() {
    static std::recursive_mutex m;
    return m;
}
// The last stamp handed out in this process, shared by every runtime and thread. Read and write it
// only with uuid_guard held, as next_uuid_stamp does.
uint64_t last_stamp = 0;

JSValue js_uuid(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::string id = tool::unique_id();
        // JS_ToBool answers -1 for a failure; comparing with 0 treats that like false, and the
        // plain id is returned.
        if (!(argc > 0 && JS_ToBool(ctx, argv[0]) > 0)) return conv<tool::string>::wrap(ctx, id.chars());
        uint64_t stamp = next_uuid_stamp(uint64_t(tool::date_time::now(true).ticks));
        tool::string text;
        // The high half comes first and both halves are padded to 8 digits, so ids sort as text in
        // the order of their stamps. A stamp of 0x100000002 gives "0000000100000002." and then the
        // unique id.
        text.format("%08X%08X.%s", unsigned(stamp >> 32), unsigned(stamp), id.c_str());
        return conv<tool::string>::wrap(ctx, text.chars());
    });
}

JSValue js_loadLibrary(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        // tearoff gives the reference up to the caller, which the engine expects of a function's
        // result; otherwise the holder would release it on leaving.
        return load_native_library(c, text8(ctx, argc, argv, 0)).tearoff();
    });
}

// The text codecs speak UTF-8 only: any other name is unknown.
tool::string encoding_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    tool::string name = argc > 1 && !JS_IsUndefined(argv[1]) ? conv<tool::string>::unwrap(ctx, argv[1])
                                                              : tool::string("utf-8");
    // Only the copy is put in lower case for the comparison: "UTF-8" and "Utf8" are both accepted,
    // while the caller gets the name back as the script spelled it.
    tool::string lower = name;
    for (char& ch : lower.target()) ch = char(tolower((unsigned char)ch));
    if (!(lower == tool::chars("utf-8")) && !(lower == tool::chars("utf8"))) throw om::type_error("unknown encoding");
    return name;
}

JSValue js_encode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::ustring text = to_wstring(ctx, arg(argc, argv, 0));
        tool::array<unsigned char> out;
        if (!tool::encode_bytes(text.chars(), out, encoding_arg(ctx, argc, argv).chars()))
            throw om::type_error("unknown encoding");
        return buffer(ctx, out.items());
    });
}

JSValue js_decode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // The encoding is settled before the view of the input bytes is taken, so no other
        // argument is converted between taking that view and reading it. An unknown name also
        // fails before the input is looked at.
        const tool::string encoding = encoding_arg(ctx, argc, argv);
        const tool::bytes in = bytes_in_place(ctx, arg(argc, argv, 0));
        // Well-formed text without a byte-order mark reads alike everywhere:
        // the engine makes its string from the bytes where they lie, in one
        // block, instead of through a UTF-16 copy and a UTF-8 one (a file of
        // megabytes took a tenth of a second there).
        const bool bom = in.length >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF;
        // This path produces the same text as the general one below, which still handles a
        // byte-order mark, malformed input and a null answer from JS_PrepareStringLen.
        if (!bom && tool::u8::well_formed(in))
            if (JSPreparedString* text = JS_PrepareStringLen(&allocation_functions(),
                                                             reinterpret_cast<const char*>(in.start), in.length))
                return JS_NewPreparedString(ctx, text);
        tool::ustring out;
        if (!tool::decode_bytes(in, out, encoding.chars())) throw om::type_error("unknown encoding");
        return conv<tool::ustring>::wrap(ctx, out);
    });
}

JSValue js_unicode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::string property = text8(ctx, argc, argv, 0);
        tool::ustring text = to_wstring(ctx, arg(argc, argv, 1));
        // Without a third argument the scan starts at the first code point. Start counts code
        // points, not UTF-16 units.
        int start = argc > 2 ? conv<int>::unwrap(ctx, argv[2]) : 0;
        return JS_NewInt32(ctx, unicode_scan(property.chars(), text.chars(), start));
    });
}

tool::string method_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    // A method that is not a string is ignored rather than converted. The empty name then selects
    // the LZF frame, in js_compress and js_decompress alike.
    return argc > 1 && JS_IsString(argv[1]) ? conv<tool::string>::unwrap(ctx, argv[1]) : tool::string();
}

JSValue js_compress(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::array<unsigned char> in = conv<tool::array<unsigned char>>::unwrap(ctx, arg(argc, argv, 0));
        tool::array<unsigned char> out;
        if (!compress_bytes(in.items(), method_arg(ctx, argc, argv).chars(), out)) throw om::type_error("cannot compress");
        return buffer(ctx, out.items());
    });
}

JSValue js_decompress(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::array<unsigned char> in = conv<tool::array<unsigned char>>::unwrap(ctx, arg(argc, argv, 0));
        tool::array<unsigned char> out;
        // Separates the two reasons for a false answer, so that the script learns whether its data
        // is damaged or merely expands beyond the limit.
        bool too_large = false;
        if (!decompress_bytes(in.items(), method_arg(ctx, argc, argv).chars(), out, decompress_limit, &too_large)) {
            if (!too_large) throw om::type_error("damaged compressed data");
            throw om::type_error((tool::string("decompressed data ") + decompress_limit_text).c_str());
        }
        return buffer(ctx, out.items());
    });
}

JSValue js_md5(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::array<unsigned char> in = conv<tool::array<unsigned char>>::unwrap(ctx, arg(argc, argv, 0));
        return conv<tool::string>::wrap(ctx, tool::md5(in.items()).to_string().chars());
    });
}

JSValue js_crc32(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::array<unsigned char> in = conv<tool::array<unsigned char>>::unwrap(ctx, arg(argc, argv, 0));
        // The checksum is handed over as a signed 32-bit number: 0xFFFFFFFF arrives in the script
        // as -1. A script that wants the unsigned value applies ">>> 0".
        return JS_NewInt32(ctx, int32_t(tool::crc32(in.items())));
    });
}

JSValue js_toBase64(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::array<unsigned char> in = conv<tool::array<unsigned char>>::unwrap(ctx, arg(argc, argv, 0));
        tool::array<char> out;
        // The stream writes into out, so out has to be declared first and outlive it.
        tool::mem_stream_o<char> stream(out);
        tool::base64_encode(in.items(), stream);
        return conv<tool::string>::wrap(ctx, out.items());
    });
}

JSValue js_fromBase64(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::string text = text8(ctx, argc, argv, 0);
        tool::array<unsigned char> out;
        tool::mem_stream_o<unsigned char> stream(out);
        tool::base64_decode(text.chars(), stream);
        return buffer(ctx, out.items());
    });
}

JSValue js_compileFile(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // The fetch below is synchronous, so whether this context may wait for a load is settled
        // before any other work.
        require_waiting_load(ctx, "compileFile");
        xcontext c(ctx);
        html::document* d = require_document(c);
        tool::string url = text8(ctx, argc, argv, 0);
        tool::handle<html::request> rq(new html::request(url.chars(), html::RT_DATA_SCRIPT));
        // The request is tied to the document and its origin before it is sent; neither step would
        // have an effect on a fetch already done.
        rq->element = d;
        // The bytecode holds the source's text: read as a fetch reads.
        html::keep_to_origin_of(rq, d);
        if (!c.pview()->fetch_request_data(rq, true) || !rq->succeeded)
            throw om::type_error(message("could not load '%s'", url).c_str());
        // JS_Eval needs a zero byte after the source, which the raw response data does not
        // promise; the string's c_str() supplies it.
        tool::string source(tool::chars(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.size())));
        // An argument other than undefined decides, and null counts as false. Without one, a name
        // matching "*.mjs" is a module at once, and for other names the source itself is examined.
        bool module = argc > 1 && !JS_IsUndefined(argv[1])
                          ? JS_ToBool(ctx, argv[1]) > 0
                          : (tool::wildcard_match(url.chars(), "*.mjs") > 0 ||
                             JS_DetectModule(source.c_str(), size_t(source.length())));
        // Compile-only makes JS_Eval return the function or module object without running it,
        // which is what JS_WriteObject needs below.
        int flags = (module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_COMPILE_ONLY;
        hvalue code(JS_Eval(ctx, source.c_str(), size_t(source.length()), url.c_str(), flags));
        // A syntax error is already pending with its position, so it goes to the script unchanged.
        if (JS_IsException(code.raw())) return JS_EXCEPTION;
        size_t size = 0;
        uint8_t* bytes = JS_WriteObject(ctx, &size, code.get(), JS_WRITE_OBJ_BYTECODE);
        if (!bytes) {
            // The engine's own exception is cleared first, so that the message naming the URL is
            // the one the script sees.
            drop_exception(ctx);
            throw om::type_error(message("could not serialize '%s'", url).c_str());
        }
        JSValue out = JS_NewArrayBufferCopy(ctx, bytes, size);
        // JS_WriteObject allocates its buffer with the context's allocator, so it must go back
        // through js_free; the ArrayBuffer holds a copy by then.
        js_free(ctx, bytes);
        return out;
    });
}

JSValue js_import(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    // Declared outside the lambda because the import itself runs after guarded has returned; only
    // the permission check and the argument conversion can throw C++ exceptions there.
    tool::string url;
    JSValue r = guarded(ctx, [&] {
        require_waiting_load(ctx, "import");
        url = text8(ctx, argc, argv, 0);
        return JS_UNDEFINED;
    });
    if (JS_IsException(r)) return r;
    JSValue ns = JS_ImportModuleSync(ctx, url.c_str());
    // A null answer is turned into the exception marker, so the script never receives null as a
    // module namespace.
    return JS_IsNull(ns) ? JS_EXCEPTION : ns;
}

JSValue js_parseValue(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::ustring text = to_wstring(ctx, arg(argc, argv, 0));
        tool::wchars rest = text.chars();
        // The callback discards whatever text the parser passes to it. The parser also takes rest
        // by reference, so it gets a named variable, not a temporary.
        tool::value v = tool::xjson::parse(rest, false, [](tool::wchars) {});
        return xcontext(ctx).wrap(v);
    });
}

// The resolver serves every document of the runtime: only a script that may
// hold every document's objects sets it, and it resolves nothing for a
// document with features its setter lacked.
JSValue js_setModuleUrlResolver(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    // This runs outside guarded, so the refusal is raised directly through the engine instead of
    // being thrown.
    if (!may_hold_every_node(ctx)) return JS_ThrowTypeError(ctx, "%s", refusal_runtime);
    hruntime* rt = hruntime::get(JS_GetRuntime(ctx));
    if (rt) {
        // The resolver and the features of its setter are replaced together; updating one alone
        // would pair a resolver with another script's features.
        rt->module_resolver = hvalue(ctx, arg(argc, argv, 0));
        rt->module_resolver_features = features_of(ctx);
    }
    return JS_TRUE;
}

tool::slice<JSCFunctionListEntry> ostrel_entries() {
    // Static storage keeps the slices made from this table valid for the life of the program.
    static const JSCFunctionListEntry entries[] = {
        method("$", 1, js_find_first),
        method("$$", 1, js_find_all),
        method("on", 3, js_on),
        method("off", 1, js_off),
        method("once", 4, js_once),
        method("onGlobalEvent", 2, js_onGlobalEvent),
        method("offGlobalEvent", 1, js_offGlobalEvent),
        method("devicePixels", 2, js_devicePixels),
        method("uuid", 1, js_uuid),
        method("loadLibrary", 1, js_loadLibrary),
        method("encode", 2, js_encode),
        method("decode", 2, js_decode),
        method("unicode", 3, js_unicode),
        method("compress", 2, js_compress),
        method("decompress", 2, js_decompress),
        method("md5", 1, js_md5),
        method("crc32", 1, js_crc32),
        method("toBase64", 1, js_toBase64),
        method("fromBase64", 1, js_fromBase64),
        method("compileFile", 2, js_compileFile),
        method("import", 1, js_import),
        method("parseValue", 1, js_parseValue),
        method("setModuleUrlResolver", 1, js_setModuleUrlResolver),
        JS_PROP_STRING_DEF("VERSION", OSTREL_VERSION_STRING, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
        JS_PROP_STRING_DEF("REVISION", OSTREL_REVISION_STRING, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
        JS_PROP_STRING_DEF("QUICKJS_VERSION", "2025-04-26", JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
    };
    // 23 functions and 3 strings. Adding or removing an export breaks the build until this number
    // is changed too.
    static_assert(std::size(entries) == 26);
    return tool::slice<JSCFunctionListEntry>(entries, std::size(entries));
}

// A document not of this machine gets the exports the list holds
// (powers.h): no native libraries, no module resolver.
tool::slice<JSCFunctionListEntry> web_entries() {
    // Filtered once, on first use, and not changed afterwards, so the pointer in the returned
    // slices stays valid. Entries that are not functions, here the version strings, are kept
    // without asking listed_power.
    static const std::vector<JSCFunctionListEntry> kept = [] {
        std::vector<JSCFunctionListEntry> out;
        for (const JSCFunctionListEntry& e : ostrel_entries())
            if (e.def_type != JS_DEF_CFUNC || listed_power(tool::chars("@ostrel"), tool::chars(e.name))) out.push_back(e);
        return out;
    }();
    return tool::slice<JSCFunctionListEntry>(kept.data(), kept.size());
}

// Serves both init_ostrel_module and init_ostrel_exports. The engine refuses a value for an export
// that was not declared, so the two must see the same list for the same context.
tool::slice<JSCFunctionListEntry> entries_for(JSContext* ctx) {
    context* c = context::inst(ctx);
    return c && c->web ? web_entries() : ostrel_entries();
}

// The engine calls this when the module is initialised, after init_ostrel_module has declared the
// names; a negative result reports failure.
int init_ostrel_exports(JSContext* ctx, JSModuleDef* m) {
    tool::slice<JSCFunctionListEntry> def = entries_for(ctx);
    return JS_SetModuleExportList(ctx, m, def.start, int(def.length));
}

} // namespace

tool::slice<JSCFunctionListEntry> Ostrel_def() { return ostrel_entries(); }

void init_ostrel_module(context& cx) {
    new_native_module(cx.ctx, "@ostrel", init_ostrel_exports, entries_for(cx.ctx), {});
}

// Calls with 100, 100, 90 and 105 return 100, 101, 102 and 105: a repeated or earlier clock
// reading moves on from the last stamp, so no two calls share one.
uint64_t next_uuid_stamp(uint64_t now) {
    std::lock_guard<std::recursive_mutex> lock(uuid_guard());
    last_stamp = now > last_stamp ? now : last_stamp + 1;
    return last_stamp;
}

int unicode_scan(tool::chars property, tool::wchars text, int start) {
    bool negated = property.starts_with(tool::chars("not-"));
    // Drops the 4 characters of "not-", leaving the bare property name for the comparison below.
    if (negated) property.prune(4);
    // Kind 0 stands for an unknown name, which no code point has. Negated, every code point
    // qualifies, so "not-" with such a name returns 0 as long as text remains after the start.
    int kind = property == tool::chars("rtl") ? 1 : property == tool::chars("ltr") ? 2 : 0;
    // Code points from the start: a start outside the text is clamped.
    size_t at = 0;
    int skipped = 0;
    if (start < 0) start = 0;
    while (at < text.length && skipped < start) {
        at += (text[at] >= 0xD800 && text[at] < 0xDC00 && at + 1 < text.length) ? 2 : 1;
        ++skipped;
    }
    // The offset counts code points from the start, not from the beginning of the text: "ltr" in
    // "1 a" from 1 skips "1", passes the space at offset 0 and returns 1 for "a".
    for (int offset = 0; at < text.length; ++offset) {
        UChar32 cp = text[at];
        size_t step = 1;
        if (cp >= 0xD800 && cp < 0xDC00 && at + 1 < text.length && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) {
            // Joins a surrogate pair into one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. An unpaired surrogate is looked up as it stands.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            step = 2;
        }
        UCharDirection dir = u_charDirection(cp);
        bool has = kind == 1 ? (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC)
                   : kind == 2 ? dir == U_LEFT_TO_RIGHT
                               : false;
        // Without "not-" this stops at the first code point that has the property, with it at the
        // first that lacks it.
        if (has != negated) return offset;
        at += step;
    }
    return -1;
}

int device_pixels(html::view& v, html::document* d, JSValueConst value, bool vertical, JSContext* ctx) {
    if (JS_IsNumber(value)) {
        double dips = 0;
        JS_ToFloat64(ctx, &dips, value);
        gool::sizei ppi = v.pixels_per_inch();
        // Dips are counted at 96 to the inch: 10 dips at 144 pixels per inch give 15. The cast
        // drops the fraction towards zero, so 1.5 dips at 96 give 1.
        return int(float(dips) * float(vertical ? ppi.y : ppi.x) / 96.0f);
    }
    tool::ustring text = to_wstring(ctx, value);
    html::size_v length;
    // Text that does not convert and text that converts to an undefined length are refused alike.
    if (!html::size_v::from_value(tool::value::parse_number_units(text), length) || !length.is_defined())
        throw om::type_error("not a length");
    html::pixels px(v, d, length, gool::sizei(0, 0));
    return int(vertical ? px.height_f() : px.width_f());
}

} // namespace qjs
