// Import resolution and module loading, the runtime's two module hooks. A
// module's name is its URL or the name of a built-in module ("@sys").
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "tool/url.h"
#include "tool/value.h"
#include "tool/xjson.h"

namespace qjs {

namespace {

char* dup(JSContext* ctx, tool::chars s) { return js_strndup(ctx, s.start ? s.start : "", s.length); }

struct alias {
    const char* name;
    const char* module;
};
const alias aliases[] = {
    {"path", "@path"}, {"node:path", "@path"},       {"process", "@process"},
    {"node:process", "@process"}, {"url", "@url"}, {"node:url", "@url"},
};

// A bare name's package under the document's "modules/" folder: the module
// its package file names as "main", else its index.js; empty when the
// package file is missing or empty.
tool::string package_module(context& c, tool::chars name) {
    html::document* d = c.pdoc();
    if (!d) return {};
    tool::url doc_url(d->url.chars());
    tool::string folder("modules/");
    folder += name;
    folder += '/';
    tool::string package_name = folder;
    package_name += "package.json";
    tool::url package_url(package_name.chars());
    package_url.absolute(doc_url);
    tool::array<unsigned char> bytes = c.load_data(package_url.compose());
    drop_exception(c.ctx); // a package file the view cannot serve is only missing
    if (bytes.is_empty()) return {};
    tool::ustring text(tool::chars(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.size())));
    tool::wchars rest = text.chars();
    // Bad JSON is a package without "main".
    tool::value package = tool::xjson::parse(rest, false, [](tool::wchars) {});
    tool::value main = package.get_item("main");
    tool::string path = folder;
    if (main.is_string()) path += tool::string(main.get_chars());
    else path += "index.js";
    tool::url module_url(path.chars());
    tool::string ext = module_url.ext();
    if (!(ext == "js") && !(ext == "mjs")) module_url.path += ".js";
    module_url.absolute(doc_url);
    return module_url.compose();
}

} // namespace

char* module_url_resolver(JSContext* ctx, const char* base, const char* name, void*) {
    tool::chars n(name ? name : "");
    if (n.starts_with(tool::chars("@"))) return dup(ctx, n);
    for (const alias& a : aliases)
        if (n == tool::chars(a.name)) return dup(ctx, tool::chars(a.module));
    // A name asked for by no script of a known address (a native caller,
    // as in `[name].map(ostrel.import)`) is the document's own: it resolves
    // against the document's address and loads with its trust.
    tool::string from(base ? base : "");
    if (tool::url(from.chars()).protocol.is_empty())
        if (context* c = context::inst(ctx); c && c->pdoc()) from = tool::string(c->pdoc()->url.chars());
    if (n.index_of('.') < 0 && n.index_of('/') < 0) {
        tool::string resolved;
        if (xcontext(ctx).resolve_module_url(from.c_str(), name, resolved)) return dup(ctx, resolved.chars());
        if (context* c = context::inst(ctx)) {
            resolved = package_module(*c, n);
            if (!resolved.is_empty()) return dup(ctx, resolved.chars());
        }
    } else if (!n.starts_with(tool::chars("."))) {
        // A path inside a modules folder stays inside it.
        int at = from.index_of(tool::chars("/modules/"));
        if (at >= 0) from = tool::string(from.chars().sub(0, size_t(at) + 9));
    }
    tool::url u(n);
    if (u.protocol == "res" || u.protocol == "data") return dup(ctx, n);
    u.absolute(tool::url(from.chars()));
    if (u.ext().is_empty()) u.path += ".js";
    return dup(ctx, u.compose().chars());
}

namespace {

// The loader fails with the pending exception; the context remembers it.
JSModuleDef* failed(JSContext* ctx, context* c, bool reported) {
    if (c) {
        hvalue error(JS_GetException(ctx));
        c->loader_error = error;
        c->loader_error_reported = reported;
        JS_Throw(ctx, error.copy());
    }
    return nullptr;
}

} // namespace

JSModuleDef* module_loader(JSContext* ctx, const char* name, void*) {
    tool::chars n(name ? name : "");
    context* c = context::inst(ctx);
    if (n.starts_with(tool::chars("@"))) {
        JS_ThrowReferenceError(ctx, "Unknown built-in module '%s'", name);
        return failed(ctx, c, false);
    }
    tool::array<unsigned char> data;
    if (c) data = c->load_data(tool::string(n));
    if (data.is_empty()) {
        JS_ThrowReferenceError(ctx, "Unknown module '%s'", name);
        return failed(ctx, c, false);
    }
    // Compiling loads the module's own imports: their failures come back
    // here as the loader's last error and are not the module's to report.
    JSValue m = JS_Eval2(ctx, reinterpret_cast<const char*>(data.head()), size_t(data.size()), name,
                         JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY, 1);
    if (JS_IsException(m)) {
        hvalue error(JS_GetException(ctx));
        bool nested = c && JS_StrictEq(ctx, error.get(), c->loader_error.get());
        bool reported = nested ? c->loader_error_reported : true;
        if (!nested) xcontext(ctx).report_exception(error.get());
        JS_Throw(ctx, error.copy());
        return failed(ctx, c, reported);
    }
    auto* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(m));
    JS_FreeValue(ctx, m);
    return def;
}

} // namespace qjs
