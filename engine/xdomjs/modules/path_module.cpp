// "@path" (also "node:path"): string operations on "/"-separated paths.
// None of them looks at the file system.
#include <iterator>
#include "engine/xdomjs/modules/native_module.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "tool/dot_segments.h"
#include "tool/environment.h"
#include "tool/url.h"

namespace qjs {

namespace {

JSValue text(JSContext* ctx, tool::chars s) { return conv<tool::string>::wrap(ctx, s); }

void backslashes_to_slashes(tool::string& s) {
    if (s.index_of('\\') < 0) return;
    for (char& c : s.target())
        if (c == '\\') c = '/';
}

// Where the name after the last "/" begins.
size_t name_start(tool::chars path) { return size_t(path.last_index_of('/') + 1); }

// ".gz" of "a.tar.gz"; nothing for a name without a dot, one starting with
// its only dot (".profile") or ending with it ("file.").
tool::chars extension_of(tool::chars name) {
    int dot = name.last_index_of('.');
    if (dot <= 0 || size_t(dot) + 1 == name.length) return tool::chars();
    return name.sub(size_t(dot));
}

JSValue basename(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    backslashes_to_slashes(path);
    tool::chars base = path.chars().sub(name_start(path.chars()));
    if (argc > 1 && JS_IsString(argv[1])) {
        tool::string ext;
        if (!text_arg(ctx, argc, argv, 1, ext)) return JS_EXCEPTION;
        if (ext.length() <= base.length && base.sub(base.length - ext.length()) == ext.chars())
            base = base.sub(0, base.length - ext.length());
    }
    return text(ctx, base);
}

// "/a/b" of "/a/b/c" and of "/a/b/c/"; a name without any "/" is its own
// folder ("c.txt"), and "/c.txt" has the empty one.
JSValue dirname(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    backslashes_to_slashes(path);
    tool::chars p = path.chars();
    if (p.length && p.last() == '/') p = p.sub(0, p.length - 1);
    int slash = p.last_index_of('/');
    return text(ctx, slash < 0 ? p : p.sub(0, size_t(slash)));
}

// Of the last name only: "a.b/c" has none, "/home/.profile" none either.
JSValue extname(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    backslashes_to_slashes(path);
    return text(ctx, extension_of(path.chars().sub(name_start(path.chars()))));
}

JSValue is_absolute(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::ustring path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    return JS_NewBool(ctx, !tool::path_is_relative(path.chars()));
}

JSValue resolved(JSContext* ctx, tool::chars path) {
    tool::array<char> r = tool::resolve_dot_segments(path);
    return text(ctx, r.items());
}

JSValue normalize(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    return resolved(ctx, path.chars());
}

// One "/" between parts unless one is there already; an empty part adds
// nothing, so join("", "b") stays relative ("b").
JSValue join(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string out, part;
    for (int i = 0; i < argc; ++i) {
        if (!text_arg(ctx, argc, argv, i, part)) return JS_EXCEPTION;
        if (part.is_empty()) continue;
        if (!out.is_empty() && out.chars().last() != '/' && part[0] != '/') out += '/';
        out += part;
    }
    return resolved(ctx, out.chars());
}

// The property as text; an absent or undefined one is empty.
bool text_property(JSContext* ctx, JSValueConst obj, const char* name, tool::string& out) {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    if (JS_IsException(v.raw())) return false;
    JSValueConst a = v.get();
    return text_arg(ctx, 1, &a, 0, out);
}

// {dir, root, base, name, ext} back to a path: the folder (else the root),
// one "/" unless it ends with one, then the base or name and extension.
// An object without folder and root gives a relative path.
JSValue format(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 1 || !JS_IsObject(argv[0])) return om::type_error("path object expected").raise(ctx);
    tool::string dir, root, base, name, ext;
    JSValueConst o = argv[0];
    if (!text_property(ctx, o, "dir", dir) || !text_property(ctx, o, "root", root) ||
        !text_property(ctx, o, "base", base) || !text_property(ctx, o, "name", name) ||
        !text_property(ctx, o, "ext", ext))
        return JS_EXCEPTION;
    tool::string out = dir.is_empty() ? root : dir;
    if (!out.is_empty() && out.chars().last() != '/') out += '/';
    if (!base.is_empty()) {
        out += base;
    } else {
        out += name;
        if (!ext.is_empty() && ext[0] != '.') out += '.';
        out += ext;
    }
    return text(ctx, out.chars());
}

// {root, dir, base, ext, name}: "/home/u/f.txt" gives "/", "/home/u/",
// "f.txt", ".txt", "f"; "f.txt" the same without root and folder.
JSValue parse(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string path;
    if (!text_arg(ctx, argc, argv, 0, path)) return JS_EXCEPTION;
    tool::chars p = path.chars();
    int sep = p.last_index_of('/');
    if (sep < 0) sep = p.last_index_of('\\');
    tool::chars dir = p.sub(0, size_t(sep + 1)), base = p.sub(size_t(sep + 1));
    tool::chars ext = extension_of(base);
    tool::chars name = base.sub(0, base.length - ext.length);
    const struct {
        const char* key;
        tool::chars value;
    } parts[] = {
        {"root", tool::chars(p.length && p[0] == '/' ? "/" : "")},
        {"dir", dir},
        {"base", base},
        {"ext", ext},
        {"name", name},
    };
    hvalue obj(JS_NewObject(ctx));
    if (JS_IsException(obj.raw())) return JS_EXCEPTION;
    for (const auto& part : parts)
        if (JS_SetPropertyStr(ctx, obj.get(), part.key, text(ctx, part.value)) < 0) return JS_EXCEPTION;
    return obj.tearoff();
}

// `to` as seen from the folder holding `from`'s last segment.
JSValue relative(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string from, to;
    if (!text_arg(ctx, argc, argv, 0, from) || !text_arg(ctx, argc, argv, 1, to)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return text(ctx, tool::relpath(to, from, tool::letter_case::exact).chars()); });
}

tool::slice<JSCFunctionListEntry> path_def() {
    static const JSCFunctionListEntry entries[] = {
        constant("delimeter", ":"), // sic: the name scripts use
        constant("sep", "/"),
        method("basename", 2, basename),
        method("dirname", 1, dirname),
        method("extname", 1, extname),
        method("format", 1, format),
        method("isAbsolute", 1, is_absolute),
        method("join", 1, join),
        method("normalize", 1, normalize),
        method("parse", 1, parse),
        method("relative", 2, relative),
    };
    return tool::slice<JSCFunctionListEntry>(entries, std::size(entries));
}

// Each name, and "default": an object holding all of them.
int init_path_exports(JSContext* ctx, JSModuleDef* m) {
    tool::slice<JSCFunctionListEntry> def = path_def();
    if (JS_SetModuleExportList(ctx, m, def.start, int(def.length)) < 0) return -1;
    JSValue all = JS_NewObject(ctx);
    if (JS_IsException(all)) return -1;
    JS_SetPropertyFunctionList(ctx, all, def.start, int(def.length));
    return JS_SetModuleExport(ctx, m, "default", all);
}

} // namespace

void init_path_module(context& cx) { new_native_module(cx.ctx, "@path", init_path_exports, path_def(), {"default"}); }

} // namespace qjs
