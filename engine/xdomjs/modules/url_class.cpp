// URL: a parsed URL for scripts (tool::url does the parsing, resolution and
// composition; this file decides which parts scripts see and which
// separators they carry), and the "@url" module around it.
#include <cerrno>
#include <cstring>
#include <iterator>
#include "engine/xdomjs/modules/native_module.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "tool/mime.h"
#include "tool/resource.h"
#include "tool/url.h"

namespace qjs {

JSClassID URL_class_id;

namespace {

// What a URL object's opaque pointer holds: one counted reference.
class xurl : public tool::resource, public tool::url {
public:
    xurl() = default;
    explicit xurl(const tool::url& u) : tool::url(u) {}
    tool::chars class_name() const override { return tool::chars("URL"); }
};

void finalize_url(JSRuntime*, JSValue obj) {
    if (auto* u = static_cast<xurl*>(JS_GetOpaque(obj, URL_class_id))) u->release();
}

// A new URL object of the class prototype holding the native URL.
JSValue wrap_url(JSContext* ctx, xurl* u) {
    JSValue obj = JS_NewObjectClass(ctx, int(URL_class_id));
    if (JS_IsException(obj)) return obj;
    u->add_ref();
    JS_SetOpaque(obj, u);
    return obj;
}

// `this` of a member: a URL object's own URL, or a string parsed on the spot
// (so getters read strings; what a setter does to one is lost).
class this_url {
public:
    this_url(JSContext* ctx, JSValueConst self) {
        if (auto* u = static_cast<xurl*>(JS_GetOpaque(self, URL_class_id))) {
            p = u;
        } else if (JS_IsString(self)) {
            tool::string text = conv<tool::string>::unwrap(ctx, self);
            temp.parse(text.chars());
            p = &temp;
        } else {
            throw om::type_error("URL was deleted");
        }
    }
    tool::url* operator->() const { return p; }
    tool::url& operator*() const { return *p; }

private:
    tool::url temp;
    tool::url* p = nullptr;
};

JSValue text(JSContext* ctx, tool::chars s) { return conv<tool::string>::wrap(ctx, s); }

// "#" + anchor and the like: the marker only in front of a part that exists.
JSValue marked(JSContext* ctx, char marker, const tool::string& part) {
    if (part.is_empty()) return JS_NewStringLen(ctx, "", 0);
    tool::string s;
    s += marker;
    s += part;
    return text(ctx, s.chars());
}

JSValue composed(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->compose(false, false).chars()); });
}

JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) { return composed(ctx, self); }

JSValue get_host(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        this_url u(ctx, self);
        if (!u->default_port || u->port == u->default_port) return text(ctx, u->hostname.chars());
        tool::string s = u->hostname;
        s += ':';
        s += tool::string().format("%d", u->port);
        return text(ctx, s.chars());
    });
}

JSValue get_hostname(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->hostname.chars()); });
}

// The text the URL was made from; setters leave it as it is.
JSValue get_href(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->src.chars()); });
}

JSValue get_origin(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->compose_host().chars()); });
}

JSValue get_hash(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return marked(ctx, '#', this_url(ctx, self)->anchor); });
}

JSValue get_password(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->password.chars()); });
}

JSValue get_pathname(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        this_url u(ctx, self);
        if (u->path.is_empty() || u->path[0] == '/') return text(ctx, u->path.chars());
        return marked(ctx, '/', u->path);
    });
}

JSValue get_filename(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->name_ext().chars()); });
}

JSValue get_dir(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->dir().chars()); });
}

JSValue get_extension(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return text(ctx, this_url(ctx, self)->ext().chars()); });
}

JSValue get_port(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, this_url(ctx, self)->port); });
}

JSValue get_protocol(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        this_url u(ctx, self);
        if (u->protocol.is_empty()) return JS_NewStringLen(ctx, "", 0);
        tool::string s = u->protocol;
        s += ':';
        return text(ctx, s.chars());
    });
}

JSValue get_search(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return marked(ctx, '?', this_url(ctx, self)->params); });
}

// The setters: the value as text, one marker dropped ("#top" and "top" set
// the same anchor), the rest stored.
template <tool::string tool::url::*Part>
JSValue set_part(JSContext* ctx, JSValueConst self, JSValueConst value, char marker, bool marker_at_end) {
    return guarded(ctx, [&] {
        this_url u(ctx, self);
        tool::string s = conv<tool::string>::unwrap(ctx, value);
        tool::chars t = s.chars();
        if (t.length && !marker_at_end && t[0] == marker) t.prune(1);
        else if (t.length && marker_at_end && t.last() == marker) t = t.sub(0, t.length - 1);
        (*u).*Part = t;
        return JS_UNDEFINED;
    });
}

JSValue set_hash(JSContext* ctx, JSValueConst self, JSValueConst v) {
    return set_part<&tool::url::anchor>(ctx, self, v, '#', false);
}

JSValue set_protocol(JSContext* ctx, JSValueConst self, JSValueConst v) {
    return set_part<&tool::url::protocol>(ctx, self, v, ':', true);
}

JSValue set_search(JSContext* ctx, JSValueConst self, JSValueConst v) {
    return set_part<&tool::url::params>(ctx, self, v, '?', false);
}

// "x/y" and "/x/y" both read back as "/x/y". note: the path keeps its "/"
// here, so that a host-less URL does not compose its first segment into the
// host's place, and dir() still sees the root.
JSValue set_pathname(JSContext* ctx, JSValueConst self, JSValueConst v) {
    return guarded(ctx, [&] {
        this_url u(ctx, self);
        tool::string s = conv<tool::string>::unwrap(ctx, v);
        if (s.is_empty()) u->path.clear();
        else if (s[0] == '/') u->path = s;
        else u->path = tool::string("/") + s;
        return JS_UNDEFINED;
    });
}

JSValue guess_mime_type(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::string ext = this_url(ctx, self)->ext();
        return text(ctx, ext.is_empty() ? tool::chars() : tool::mime_for_ext(ext.chars()));
    });
}

JSValue from_path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::ustring path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return text(ctx, tool::url::path_to_file_url(path.chars()).chars()); });
}

JSValue to_path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string u;
    if (!text_arg(ctx, argc, argv, 0, u)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return conv<tool::ustring>::wrap(ctx, tool::url::file_url_to_path(u.chars()).chars()); });
}

JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    tool::string text, base;
    if (!text_arg(ctx, argc, argv, 0, text) || !text_arg(ctx, argc, argv, 1, base)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        if (!base.is_empty()) text = tool::abspath(base, text);
        tool::handle<xurl> u(new xurl());
        u->parse(text.chars()); // text that does not parse still makes a URL, with empty parts
        JSValue obj = new_empty_object(ctx, new_target, URL_class_id);
        if (JS_IsException(obj)) return obj;
        JS_SetOpaque(obj, u.detach()); // the object takes the handle's reference
        return obj;
    });
}

member_table URL_def() {
    static const JSCFunctionListEntry entries[] = {
        property("[Symbol.toStringTag]", composed),
        method("toString", 0, to_string),
        property("host", get_host),
        property("hostname", get_hostname),
        property("href", get_href),
        property("origin", get_origin),
        property("hash", get_hash, set_hash),
        property("password", get_password),
        property("pathname", get_pathname, set_pathname),
        property("filename", get_filename),
        property("dir", get_dir),
        property("extension", get_extension),
        property("port", get_port),
        property("protocol", get_protocol, set_protocol),
        property("search", get_search, set_search),
        method("guessMimeType", 0, guess_mime_type),
    };
    return member_table(entries, std::size(entries));
}

member_table URL_static_def() {
    static const JSCFunctionListEntry entries[] = {
        method("fromPath", 1, from_path),
        method("toPath", 1, to_path),
    };
    return member_table(entries, std::size(entries));
}

// --- "@url" ------------------------------------------------------------------

// parse(text, a, b): the flags are read and do nothing.
JSValue url_parse(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string text;
    if (!text_arg(ctx, argc, argv, 0, text)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        tool::handle<xurl> u(new xurl());
        u->parse(text.chars());
        return wrap_url(ctx, u);
    });
}

// A string, or the text a URL object was made from (not its current parts).
JSValue file_url_to_path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::string text;
        if (argc > 0 && JS_IsString(argv[0])) text = conv<tool::string>::unwrap(ctx, argv[0]);
        else if (auto* u = argc > 0 ? static_cast<xurl*>(JS_GetOpaque(argv[0], URL_class_id)) : nullptr) text = u->src;
        else throw om::type_error("URL was deleted");
        return conv<tool::ustring>::wrap(ctx, tool::url::file_url_to_path(text.chars()).chars());
    });
}

JSValue path_to_file_url(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::ustring path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        tool::handle<xurl> u(new xurl());
        u->parse(tool::url::path_to_file_url(path.chars()).chars());
        return wrap_url(ctx, u);
    });
}

tool::slice<JSCFunctionListEntry> url_def() {
    static const JSCFunctionListEntry entries[] = {
        method("parse", 3, url_parse),
        method("fileURLToPath", 1, file_url_to_path),
        method("pathToFileURL", 1, path_to_file_url),
    };
    return tool::slice<JSCFunctionListEntry>(entries, std::size(entries));
}

// Runs when a script first imports the module: URL is the context's global
// constructor as it is then.
int init_url_exports(JSContext* ctx, JSModuleDef* m) {
    hvalue global(JS_GetGlobalObject(ctx));
    JSValue url = JS_GetPropertyStr(ctx, global.get(), "URL");
    if (JS_IsException(url) || JS_SetModuleExport(ctx, m, "URL", url) < 0) return -1;
    tool::slice<JSCFunctionListEntry> def = url_def();
    return JS_SetModuleExportList(ctx, m, def.start, int(def.length));
}

} // namespace

JSValue new_url(JSContext* ctx, const tool::url& u) {
    if (!URL_class_id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), URL_class_id)) return JS_UNDEFINED;
    tool::handle<xurl> x(new xurl(u));
    return wrap_url(ctx, x);
}

void init_URL_class(context& cx) {
    class_def def{"URL",          &URL_class_id, finalize_url, URL_def(), URL_static_def(), 0,
                  construct, JS_PROP_CONFIGURABLE};
    register_class(cx.ctx, def);
}

void init_url_module(context& cx) { new_native_module(cx.ctx, "@url", init_url_exports, url_def(), {"URL"}); }

} // namespace qjs

int JS_getFilePath(JSContext* ctx, JSValueConst v, char* buf) {
    constexpr size_t room = 2048;
    if (!JS_IsString(v)) return -1;
    size_t len = 0;
    const char* text = JS_ToCStringLen(ctx, &len, v);
    if (!text) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return -1;
    }
    tool::chars t(text, len);
    tool::string converted;
    // Only URLs change; plain paths are copied as they are.
    if (t.starts_with(tool::chars("file://")) || t.starts_with(tool::chars("home://"))) {
        converted = tool::string(tool::url::file_url_to_path(tool::ustring(t).chars()));
        t = converted.chars();
    }
    int rc = 0;
    if (t.length >= room) {
        // Cut short it would name another file: refused instead.
        rc = -ENAMETOOLONG; // libuv's UV_ENAMETOOLONG
        if (buf) buf[0] = 0;
    } else if (buf) {
        std::memcpy(buf, t.start, t.length);
        buf[t.length] = 0;
    }
    JS_FreeCString(ctx, text);
    return rc;
}
