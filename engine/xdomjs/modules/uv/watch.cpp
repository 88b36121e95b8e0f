// fs.watch and the WatchFS class: a recursive file-system watch that calls
// a script function. The system's notification watches one folder at a
// time, so a watch keeps one handle per folder under the watched path:
// walked at the start, extended as folders appear, names reported relative
// to the watched path.
#include <dirent.h>
#include <sys/stat.h>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/window/xview.h"
#include "tool/debug.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"

JSValue tjs_fs_watch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
int tjs_watch_init(JSContext* ctx);
void tjs_watch_fs_event_close_cb(uv_handle_t* handle);

namespace {

JSClassID WatchFS_class_id;

// More folders than this under one watch are left unwatched (a debug line says so).
constexpr size_t max_folders = 8192;

struct watch_object;

// One watched folder: its handle and its path relative to the watched one.
struct folder_watch {
    uv_fs_event_t handle;
    watch_object* owner;
    std::string relative;
};

struct watch_object {
    JSContext* ctx;
    JSValue callback = JS_UNDEFINED; // counted
    JSValue obj = JS_UNDEFINED;      // not counted: the this of each call
    std::string root;                // the watched path as given
    std::vector<folder_watch*> folders; // [0] is the watched path itself
    std::set<std::pair<dev_t, ino_t>> seen; // folders watched, against cycles
    size_t open_handles = 0;
    bool warned = false;
    bool closing = false;
};

void tjs_watch_fs_event_cb(uv_fs_event_t* handle, const char* filename, int events, int status);

// Starts one folder's handle; 0 or a libuv error.
int add_folder(watch_object* w, const std::string& relative, unsigned flags) {
    auto* f = new folder_watch{};
    f->owner = w;
    f->relative = relative;
    f->handle.data = f;
    int rc = uv_fs_event_init(tjs_get_loop(), &f->handle);
    if (rc != 0) {
        delete f;
        return rc;
    }
    ++w->open_handles;
    std::string full = relative.empty() ? w->root : w->root + "/" + relative;
    rc = uv_fs_event_start(&f->handle, tjs_watch_fs_event_cb, full.c_str(), flags);
    w->folders.push_back(f);
    return rc;
}

// Watches the folders under `relative` (itself watched already), depth first,
// not following links.
void add_subfolders(watch_object* w, const std::string& relative) {
    std::vector<std::string> pending{relative};
    while (!pending.empty() && !w->closing) {
        std::string rel = std::move(pending.back());
        pending.pop_back();
        std::string full = rel.empty() ? w->root : w->root + "/" + rel;
        DIR* d = ::opendir(full.c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child_rel = rel.empty() ? name : rel + "/" + name;
            struct stat st;
            if (::lstat((w->root + "/" + child_rel).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            if (!w->seen.insert({st.st_dev, st.st_ino}).second) continue;
            if (w->folders.size() >= max_folders) {
                if (!w->warned)
                    tool::debug_printf(3, 1, "watch of \"%s\": more than %zu folders, the rest is not watched\n",
                                       w->root.c_str(), max_folders);
                w->warned = true;
                break;
            }
            if (add_folder(w, child_rel, 0) == 0) pending.push_back(child_rel);
        }
        ::closedir(d);
    }
}

void close_all(watch_object* w) {
    w->closing = true;
    for (folder_watch* f : w->folders)
        if (!uv_is_closing(reinterpret_cast<uv_handle_t*>(&f->handle)))
            uv_close(reinterpret_cast<uv_handle_t*>(&f->handle), tjs_watch_fs_event_close_cb);
}

void release_watch(JSRuntime* rt, watch_object* w) {
    JS_FreeValueRT(rt, w->callback);
    w->callback = JS_UNDEFINED;
    w->obj = JS_UNDEFINED;
    close_all(w);
}

void tjs_watch_fs_event_cb(uv_fs_event_t* handle, const char* filename, int events, int status) {
    auto* f = static_cast<folder_watch*>(handle->data);
    TJS_ASSERT(f != nullptr);
    watch_object* w = f->owner;
    if (w->closing || JS_IsUndefined(w->callback)) return;
    JSContext* ctx = w->ctx;
    std::string name = filename ? filename : "";
    if (!f->relative.empty()) name = name.empty() ? f->relative : f->relative + "/" + name;
    // A folder that appeared is watched from now on, with what it holds.
    if (filename && (events & UV_RENAME)) {
        struct stat st;
        if (::lstat((w->root + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            w->seen.insert({st.st_dev, st.st_ino}).second && w->folders.size() < max_folders &&
            add_folder(w, name, 0) == 0)
            add_subfolders(w, name);
    }
    JSValue args[3] = {JS_NewString(ctx, name.c_str()), JS_NewInt32(ctx, events), JS_NewInt32(ctx, status)};
    JSValue obj = JS_DupValue(ctx, w->obj); // the callback may close and drop it
    JSValue ret = JS_Call(ctx, w->callback, obj, 3, args);
    if (JS_IsException(ret)) {
        JSValue e = JS_GetException(ctx);
        js_ostrel_dump_error(ctx, e);
        JS_FreeValue(ctx, e);
    }
    JS_FreeValue(ctx, ret);
    JS_FreeValue(ctx, obj);
    for (JSValue& a : args) JS_FreeValue(ctx, a);
}

void watch_finalizer(JSRuntime* rt, JSValue obj) {
    auto* w = static_cast<watch_object*>(JS_GetOpaque(obj, WatchFS_class_id));
    if (w) release_watch(rt, w);
}

void watch_mark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark) {
    auto* w = static_cast<watch_object*>(JS_GetOpaque(obj, WatchFS_class_id));
    if (w) JS_MarkValue(rt, w->callback, mark);
}

JSValue watch_close(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    auto* w = static_cast<watch_object*>(JS_GetOpaque2(ctx, self, WatchFS_class_id));
    if (!w) return JS_EXCEPTION;
    JS_SetOpaque(self, nullptr);
    release_watch(JS_GetRuntime(ctx), w);
    return JS_UNDEFINED;
}

JSValue watch_path(JSContext* ctx, JSValueConst self) {
    auto* w = static_cast<watch_object*>(JS_GetOpaque(self, WatchFS_class_id));
    if (!w) return JS_UNDEFINED;
    char buf[1024];
    size_t size = sizeof buf;
    int rc = uv_fs_event_getpath(&w->folders[0]->handle, buf, &size);
    if (rc != 0) return tjs_throw_errno(ctx, rc);
    return JS_NewStringLen(ctx, buf, size);
}

const JSCFunctionListEntry watch_members[] = {
    JS_CFUNC_DEF("close", 0, watch_close),
    JS_CGETSET_DEF("path", watch_path, nullptr),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "WatchFS", JS_PROP_CONFIGURABLE),
};

} // namespace

void tjs_watch_fs_event_close_cb(uv_handle_t* handle) {
    auto* f = static_cast<folder_watch*>(handle->data);
    watch_object* w = f->owner;
    delete f;
    if (--w->open_handles == 0) delete w;
}

int tjs_watch_init(JSContext* ctx) {
    qjs::register_class(ctx, {.name = "WatchFS", .id = &WatchFS_class_id, .finalizer = watch_finalizer,
                              .members = qjs::member_table(watch_members, std::size(watch_members)), .statics = {},
                              .base = 0, .constructor = nullptr, .global_flags = -1, .mark = watch_mark});
    return 0;
}

JSValue tjs_fs_watch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 2) return JS_ThrowTypeError(ctx, "path and callback expected");
    char path[tjs_path_max];
    int prc = tjs_path_arg(ctx, argv[0], path);
    if (prc) return tjs_path_error(ctx, prc, false);
    if (!JS_IsFunction(ctx, argv[1])) return JS_ThrowTypeError(ctx, "no callback function provided");
    auto* w = new watch_object{};
    w->ctx = ctx;
    w->root = path;
    int rc = add_folder(w, std::string(), UV_FS_EVENT_RECURSIVE);
    if (rc != 0) {
        if (w->open_handles == 0) delete w;
        else close_all(w);
        return tjs_throw_errno(ctx, rc);
    }
    JSValue obj = JS_NewObjectClass(ctx, int(WatchFS_class_id));
    if (JS_IsException(obj)) {
        close_all(w);
        return obj;
    }
    struct stat st;
    if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        w->seen.insert({st.st_dev, st.st_ino});
        add_subfolders(w, std::string());
    }
    w->callback = JS_DupValue(ctx, argv[1]);
    w->obj = obj;
    JS_SetOpaque(obj, w);
    return obj;
}
