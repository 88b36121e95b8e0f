// "@env": the machine and the user (language, names, the system), paths
// under the application's home folder and the user's standard folders,
// environment variables, opening documents, starting programs and the start
// arguments.
#include <iterator>
#include "engine/xdomjs/modules/native_module.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "gool/application.h"
#include "html/dom/trust.h"
#include "tool/dot_segments.h"
#include "tool/environment.h"
#include "tool/url.h"
// After the engine headers: its terminal headers define VMIN and friends.
#include <uv.h>

namespace qjs {

namespace {

JSValue wtext(JSContext* ctx, tool::wchars s) { return conv<tool::ustring>::wrap(ctx, s); }

JSValue language(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::ustring lang, country;
        tool::environment::used_lang_country(lang, country);
        return wtext(ctx, lang.chars());
    });
}

JSValue country(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::ustring lang, country;
        tool::environment::used_lang_country(lang, country);
        return wtext(ctx, country.chars());
    });
}

// Who uses the machine, what it is called, where the application and the
// user's folders lie and how the application was started tell about the
// machine: documents without system access get none of it.
JSValue user_name(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return wtext(ctx, tool::environment::user_name().chars()); });
}

JSValue machine_name(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return wtext(ctx, tool::environment::machine_name(false).chars()); });
}

JSValue domain_name(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return wtext(ctx, tool::environment::machine_name(true).chars()); });
}

// A web page or a mail address opens in the user's own programs from any
// document; a file or a program only from documents with system access.
bool web_target(tool::wchars t) {
    for (const char16_t* scheme : {u"http://", u"https://", u"mailto:"})
        if (t.starts_with(tool::wchars(scheme))) return true;
    return false;
}

JSValue launch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::ustring target;
    if (!text_arg(ctx, argc, argv, 0, target)) return JS_EXCEPTION;
    if (target.is_empty()) return JS_FALSE;
    if (!web_target(target.chars()) && refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return JS_NewBool(ctx, tool::launch(target)); });
}

// The program at the first argument's path (not looked up on PATH), given
// every argument as it is: no shell, no quoting, the process's environment.
// 0 when it started, else the system's error number.
JSValue exec(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    if (argc < 1) return om::type_error("no executable name").raise(ctx);
    tool::array<tool::string> args;
    args.size(argc);
    for (int i = 0; i < argc; ++i)
        if (!text_arg(ctx, argc, argv, i, args[i])) return JS_EXCEPTION;
    tool::array<char*> vector;
    for (int i = 0; i < argc; ++i) vector.push(const_cast<char*>(args[i].c_str()));
    vector.push(nullptr);
    return JS_NewInt32(ctx, tool::spawn_program(args[0].c_str(), vector.head()));
}

// Both forms of the relative part: "\" becomes "/", then dot segments go.
tool::ustring resolved(const tool::ustring& path) {
    tool::ustring p = path;
    if (p.index_of(u'\\') >= 0)
        for (char16_t& c : p.target())
            if (c == u'\\') c = u'/';
    tool::array<char16_t> r = tool::resolve_dot_segments(p.chars());
    return tool::ustring(r.items());
}

// The home folder (the executable's, with its final "/") and the relative
// path without one leading separator: home("/d/x") is home("d/x").
tool::ustring home_path(const tool::ustring& relative) {
    tool::ustring path = tool::get_home_dir(tool::ustring());
    tool::wchars rel = relative.chars();
    if (rel.length && (rel[0] == '/' || rel[0] == '\\')) rel.prune(1);
    path += rel;
    return resolved(path);
}

// A standard folder by its exact name ("documents"), without a final "/",
// joined with the relative path when there is one.
tool::ustring standard_path(const tool::string& name, const tool::ustring& relative) {
    int which = tool::parse_standard_dir(name.chars());
    if (!which) {
        tool::string message("#");
        message += name;
        message += " is not a valid name";
        throw om::type_error(message.c_str());
    }
    tool::ustring path = tool::get_standard_dir(which);
    // An unknown folder has no place for a file either: not one at the root.
    if (relative.is_empty() || path.is_empty()) return path;
    // One separator between them, also after the root folder "/".
    bool folder_ends = !path.is_empty() && path.chars().last() == '/';
    bool rel_starts = relative[0] == '/' || relative[0] == '\\';
    if (!folder_ends && !rel_starts) path += u'/';
    path += folder_ends && rel_starts ? relative.chars().sub(1) : relative.chars();
    return resolved(path);
}

JSValue home(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    tool::ustring relative;
    if (!text_arg(ctx, argc, argv, 0, relative)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return wtext(ctx, home_path(relative).chars()); });
}

JSValue home_url(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    tool::ustring relative;
    if (!text_arg(ctx, argc, argv, 0, relative)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        return conv<tool::string>::wrap(ctx, tool::url::path_to_file_url(home_path(relative).chars()).chars());
    });
}

JSValue path(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    tool::string name;
    tool::ustring relative;
    if (!text_arg(ctx, argc, argv, 0, name) || !text_arg(ctx, argc, argv, 1, relative)) return JS_EXCEPTION;
    return guarded(ctx, [&] { return wtext(ctx, standard_path(name, relative).chars()); });
}

JSValue path_url(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    tool::string name;
    tool::ustring relative;
    if (!text_arg(ctx, argc, argv, 0, name) || !text_arg(ctx, argc, argv, 1, relative)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        return conv<tool::string>::wrap(ctx, tool::url::path_to_file_url(standard_path(name, relative).chars()).chars());
    });
}

// variable(name) reads ("" when unset); variable(name, text) sets,
// variable(name, null) removes, and both answer "".
JSValue variable(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string name;
    if (!text_arg(ctx, argc, argv, 0, name)) return JS_EXCEPTION;
    // The environment tells about the machine and its user, and reaches
    // every program started later: reading it is as local as writing it.
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    if (argc > 1 && !JS_IsUndefined(argv[1])) {
        if (JS_IsNull(argv[1])) {
            uv_os_unsetenv(name.c_str());
        } else if (JS_IsString(argv[1])) {
            tool::string value;
            if (!text_arg(ctx, argc, argv, 1, value)) return JS_EXCEPTION;
            uv_os_setenv(name.c_str(), value.c_str());
        } else {
            return om::type_error("string expected").raise(ctx);
        }
        return JS_NewStringLen(ctx, "", 0);
    }
    char small[4096];
    size_t size = sizeof small;
    int rc = uv_os_getenv(name.c_str(), small, &size);
    if (rc == 0) return JS_NewStringLen(ctx, small, size);
    if (rc != UV_ENOBUFS) return JS_NewStringLen(ctx, "", 0);
    tool::array<char> big;
    big.size((long long)size);
    if (uv_os_getenv(name.c_str(), big.head(), &size) != 0) return JS_NewStringLen(ctx, "", 0);
    return JS_NewStringLen(ctx, big.head(), size);
}

JSValue arguments(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        tool::array<tool::ustring> args;
        if (gool::application* app = gool::app()) args = tool::array<tool::ustring>(app->arguments());
        return conv<tool::array<tool::ustring>>::wrap(ctx, args);
    });
}

// Filled once; the system's version text is taken then.
tool::slice<JSCFunctionListEntry> Env_def() {
    static const JSCFunctionListEntry entries[] = {
        method("language", 0, language),
        method("country", 0, country),
        method("userName", 0, user_name),
        method("machineName", 0, machine_name),
        method("domainName", 0, domain_name),
        constant("OS", tool::environment::get_os_version_name()),
        constant("PLATFORM", tool::environment::platform_name()),
        constant("DEVICE", "desktop"),
        method("launch", 1, launch),
        method("exec", 1, exec),
        method("home", 1, home),
        method("homeURL", 1, home_url),
        method("path", 2, path),
        method("pathURL", 2, path_url),
        method("variable", 2, variable),
        method("arguments", 0, arguments),
    };
    return tool::slice<JSCFunctionListEntry>(entries, std::size(entries));
}

int init_env_exports(JSContext* ctx, JSModuleDef* m) {
    tool::slice<JSCFunctionListEntry> def = Env_def();
    return JS_SetModuleExportList(ctx, m, def.start, int(def.length));
}

} // namespace

void init_env_module(context& cx) { new_native_module(cx.ctx, "@env", init_env_exports, Env_def(), {}); }

} // namespace qjs
