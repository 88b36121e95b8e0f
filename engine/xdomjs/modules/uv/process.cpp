// "spawn" of "@sys" and the Process class: a child started through libuv,
// its exit awaited through "wait", its standard streams as Pipe objects.
#include <cstdio>
#include <cstring>
#include <iterator>
#include "engine/xdomjs/runtime/class_table.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"
#include "tool/async/process.h"

namespace {

// Starts a child process for a script and reports how it ended. The spawn function turns its
// arguments into libuv options held in a spawn_setup, starts the child, and only then ties the
// process record to the script object. From there the loop drives the rest: exit_cb stores the
// outcome in the record and settles the promise if a wait is pending, while a later wait answers
// from the stored values. The record owns the three stdio values, which the finalizer releases and
// the mark hook reports.
JSClassID Process_class_id;

// The record behind a Process object. libuv finds it through process.data, the script object
// through its opaque pointer. The head member comes first, so its address, which the shared handle
// helpers receive, is also that of the whole record.
struct process_object {
    handle_record head;
    uv_process_t process;
    // Owned references, in descriptor order: a Pipe object where the script asked for "pipe",
    // undefined otherwise.
    JSValue stdio[3];
    // Once set, exit_status and term_signal are valid; before that new_status must not be used.
    bool exited;
    int64_t exit_status;
    int term_signal;
    promise_record wait;
};

// JS_GetOpaque2 throws a TypeError for a value of another class, so callers just return the
// exception marker on null.
process_object* process_of(JSContext* ctx, JSValueConst v) {
    return static_cast<process_object*>(JS_GetOpaque2(ctx, v, Process_class_id));
}

uv_handle_t* handle_of(process_object* p) { return reinterpret_cast<uv_handle_t*>(&p->process); }

// Runs when the last reference goes, possibly with the child still running. An object whose spawn
// failed has no opaque pointer yet and leaves at the null test.
void process_finalizer(JSRuntime* rt, JSValue obj) {
    auto* p = static_cast<process_object*>(JS_GetOpaque(obj, Process_class_id));
    if (!p) return;
    TJS_FreePromiseRT(rt, &p->wait);
    for (JSValue& v : p->stdio) JS_FreeValueRT(rt, v);
    // The child runs on unobserved; once the handle is closed the loop no
    // longer waits for it, so another waiter keeps it from staying a zombie.
    if (!p->exited && !uv_is_closing(handle_of(p)) && p->process.pid > 0) tool::reap_later(p->process.pid);
    // Stays the last step, since the handle and its record are given up here and the lines above
    // still read them.
    tjs_handle_finalized(&p->head, handle_of(p));
}

// Reports to the cycle collector the same references the finalizer frees. One left out would keep
// a cycle through it, such as a promise callback that captures the Process object, from being
// collected.
void process_mark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark) {
    auto* p = static_cast<process_object*>(JS_GetOpaque(obj, Process_class_id));
    if (!p) return;
    TJS_MarkPromise(rt, &p->wait, mark);
    for (JSValue& v : p->stdio) JS_MarkValue(rt, v, mark);
}

// Builds a fresh object without a prototype on each call, giving each value under two names. A
// child that exits with 3 yields exit_status and exitCode 3, and term_signal and terminationSignal
// 0.
JSValue new_status(JSContext* ctx, process_object* p) {
    JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(obj)) return obj;
    auto status = int32_t(p->exit_status);
    JS_DefinePropertyValueStr(ctx, obj, "exit_status", JS_NewInt32(ctx, status), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, obj, "term_signal", JS_NewInt32(ctx, p->term_signal), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, obj, "exitCode", JS_NewInt32(ctx, status), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, obj, "terminationSignal", JS_NewInt32(ctx, p->term_signal), JS_PROP_C_W_E);
    return obj;
}

// Called by the loop once the child has ended. With no wait pending, the outcome just stays in the
// record for process_wait to find later.
void exit_cb(uv_process_t* handle, int64_t exit_status, int term_signal) {
    auto* p = static_cast<process_object*>(handle->data);
    JSContext* ctx = p->head.ctx;
    // The outcome is stored before the promise is settled, because new_status reads it from the
    // record.
    p->exited = true;
    p->exit_status = exit_status;
    p->term_signal = term_signal;
    if (TJS_IsPromisePending(ctx, &p->wait)) {
        JSValue status = new_status(ctx, p);
        bool failed = JS_IsException(status);
        // If the status object can't be made, the wait is rejected with that exception instead of
        // staying pending for good.
        if (failed) status = JS_GetException(ctx);
        TJS_SettlePromise(ctx, &p->wait, failed, 1, &status);
    }
    tjs_close_handle(handle_of(p));
    // Drops the hold that process_wait took, which may have been what kept the object alive, so
    // the record is not used after this.
    tjs_let_go(&p->head);
}

JSValue process_kill(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    process_object* p = process_of(ctx, self);
    if (!p) return JS_EXCEPTION;
    // Sent when the argument is absent or undefined; other values are converted to a number, and a
    // failing conversion sends nothing.
    int32_t sig = 15;
    if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &sig, argv[0])) return JS_EXCEPTION;
    int rc = uv_process_kill(&p->process, sig);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

JSValue process_wait(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    process_object* p = process_of(ctx, self);
    if (!p) return JS_EXCEPTION;
    // Tested before head.closed, since exit_cb also closes the handle: in the other order a wait
    // after the exit would lose the status. Each call here makes a new promise, already resolved.
    if (p->exited) {
        JSValue status = new_status(ctx, p);
        if (JS_IsException(status)) return status;
        return TJS_NewResolvedPromise(ctx, 1, &status);
    }
    if (p->head.closed) return JS_UNDEFINED;
    // Every wait before the exit gets the one pending promise: none is lost.
    if (TJS_IsPromisePending(ctx, &p->wait)) return JS_DupValue(ctx, p->wait.p);
    JSValue promise = TJS_InitPromise(ctx, &p->wait);
    // Kept alive until the exit, so that `await spawn(...).wait()` ends.
    if (!JS_IsException(promise)) tjs_hold(&p->head, self);
    return promise;
}

JSValue process_pid(JSContext* ctx, JSValueConst self) {
    process_object* p = process_of(ctx, self);
    return p ? JS_NewInt32(ctx, uv_process_get_pid(&p->process)) : JS_EXCEPTION;
}

// The index comes from the magic number in the member table: 0 for stdin, 1 for stdout, 2 for
// stderr. Without a pipe the getter gives undefined.
JSValue process_stdio(JSContext* ctx, JSValueConst self, int which) {
    process_object* p = process_of(ctx, self);
    return p ? JS_DupValue(ctx, p->stdio[which]) : JS_EXCEPTION;
}

const JSCFunctionListEntry process_members[] = {
    JS_CFUNC_DEF("kill", 1, process_kill),
    JS_CFUNC_DEF("wait", 0, process_wait),
    JS_CGETSET_DEF("pid", process_pid, nullptr),
    JS_CGETSET_MAGIC_DEF("stdin", process_stdio, nullptr, 0),
    JS_CGETSET_MAGIC_DEF("stdout", process_stdio, nullptr, 1),
    JS_CGETSET_MAGIC_DEF("stderr", process_stdio, nullptr, 2),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Process", JS_PROP_CONFIGURABLE),
};

// What "spawn" builds before it starts the child; every copy is released
// by the destructor, whatever happened.
struct spawn_setup {
    JSContext* ctx;
    // Null-terminated, as libuv expects. The count covers only the slots filled so far, so the
    // destructor can run after a failure at any point.
    char** args = nullptr;
    uint32_t arg_count = 0;
    // Stays null when no env object is given, and the child then inherits the host's environment.
    // An empty object gives an empty list instead, hence an empty environment.
    char** env = nullptr;
    uint32_t env_count = 0;
    const char* cwd = nullptr;
    uv_process_options_t options{};
    uv_stdio_container_t stdio[3]{};
    // These references belong to the setup until spawn moves them into the process record.
    JSValue pipes[3] = {JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED};

    explicit spawn_setup(JSContext* c) : ctx(c) {}
    ~spawn_setup() {
        for (uint32_t i = 0; i < arg_count; ++i) js_free(ctx, args[i]);
        js_free(ctx, args);
        for (uint32_t i = 0; i < env_count; ++i) js_free(ctx, env[i]);
        js_free(ctx, env);
        if (cwd) JS_FreeCString(ctx, cwd);
        for (JSValue& v : pipes) JS_FreeValue(ctx, v);
    }

    // A copy of the value as a string, or null with an exception pending.
    char* copy_string(JSValueConst v) {
        const char* s = JS_ToCString(ctx, v);
        if (!s) return nullptr;
        char* copy = js_strdup(ctx, s);
        JS_FreeCString(ctx, s);
        return copy;
    }

    // Accepts a single string, the program alone, or an array whose first item is the program.
    // Returns 0, or -1 with an exception pending.
    int read_args(JSValueConst v) {
        uint64_t count = 1;
        bool is_array = JS_IsArray(ctx, v) > 0;
        if (!is_array && !JS_IsString(v)) {
            JS_ThrowTypeError(ctx, "only string and array are allowed");
            return -1;
        }
        if (is_array) {
            JSValue length = JS_GetPropertyStr(ctx, v, "length");
            int failed = JS_ToIndex(ctx, &count, length);
            JS_FreeValue(ctx, length);
            if (failed) return -1;
            if (count == 0) {
                JS_ThrowTypeError(ctx, "no program");
                return -1;
            }
            // Bounds the count before it sizes the allocation and before the loop compares it with
            // a 32-bit index.
            if (count > 0xffff) {
                JS_ThrowRangeError(ctx, "too many arguments");
                return -1;
            }
        }
        // The extra zeroed slot is the terminator: ["ls", "-l"] takes three slots, with args[2]
        // left null.
        args = static_cast<char**>(js_mallocz(ctx, sizeof(char*) * (count + 1)));
        if (!args) return -1;
        if (!is_array) {
            args[0] = copy_string(v);
            arg_count = args[0] ? 1 : 0;
            return args[0] ? 0 : -1;
        }
        for (uint32_t i = 0; i < count; ++i) {
            JSValue item = JS_GetPropertyUint32(ctx, v, i);
            if (JS_IsException(item)) return -1;
            args[i] = copy_string(item);
            JS_FreeValue(ctx, item);
            if (!args[i]) return -1;
            // Raised only after the copy exists, so the destructor frees exactly the finished
            // strings.
            arg_count = i + 1;
        }
        return 0;
    }

    // The object's own enumerable string-keyed properties as NAME=value.
    int read_env(JSValueConst obj) {
        JSPropertyEnum* props = nullptr;
        uint32_t count = 0;
        if (JS_GetOwnPropertyNames(ctx, &props, &count, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY)) return -1;
        int rc = 0;
        env = static_cast<char**>(js_mallocz(ctx, sizeof(char*) * (count + 1)));
        // Stops at the first failure, so the filled entries have no gaps and env_count can tell
        // the destructor how many to free. A failed list allocation skips the loop and is turned
        // into -1 after it.
        for (uint32_t i = 0; env && i < count && rc == 0; ++i) {
            const char* name = JS_AtomToCString(ctx, props[i].atom);
            JSValue value = JS_GetProperty(ctx, obj, props[i].atom);
            const char* text = name && !JS_IsException(value) ? JS_ToCString(ctx, value) : nullptr;
            JS_FreeValue(ctx, value);
            if (text) {
                // Two extra bytes, for the equals sign and the terminating zero: "A" and "1" need
                // 1 + 1 + 2 = 4 bytes for "A=1".
                size_t size = std::strlen(name) + std::strlen(text) + 2;
                env[i] = static_cast<char*>(js_malloc(ctx, size));
                if (env[i]) {
                    std::snprintf(env[i], size, "%s=%s", name, text);
                    env_count = i + 1;
                }
            }
            if (!text || !env[i]) rc = -1;
            if (name) JS_FreeCString(ctx, name);
            if (text) JS_FreeCString(ctx, text);
        }
        if (!env) rc = -1;
        js_free_prop_enum(ctx, props, count);
        return rc;
    }

    // A property whose read may fail the call; undefined when absent.
    int get(JSValueConst obj, const char* name, JSValue& out) {
        out = JS_GetPropertyStr(ctx, obj, name);
        return JS_IsException(out) ? -1 : 0;
    }

    // A property whose failing read counts as absent.
    JSValue get_lenient(JSValueConst obj, const char* name) {
        JSValue v = JS_GetPropertyStr(ctx, obj, name);
        if (!JS_IsException(v)) return v;
        JS_FreeValue(ctx, JS_GetException(ctx));
        return JS_UNDEFINED;
    }

    // Copies the options object into the setup, leaving absent ones at their defaults. Reads of
    // env and the stdio modes are forgiving; a failing read of cwd, uid or gid ends the call.
    // Passing null therefore throws at cwd, after its env read was ignored.
    int read_options(JSValueConst obj) {
        JSValue v = get_lenient(obj, "env");
        int rc = JS_IsObject(v) ? read_env(v) : 0;
        JS_FreeValue(ctx, v);
        if (rc) return -1;
        if (get(obj, "cwd", v)) return -1;
        if (!JS_IsUndefined(v)) {
            cwd = JS_ToCString(ctx, v);
            if (!cwd) rc = -1;
        }
        JS_FreeValue(ctx, v);
        if (rc) return -1;
        const std::pair<const char*, unsigned> ids[] = {{"uid", UV_PROCESS_SETUID}, {"gid", UV_PROCESS_SETGID}};
        for (auto [name, flag] : ids) {
            if (get(obj, name, v)) return -1;
            int32_t id = 0;
            if (!JS_IsUndefined(v)) {
                rc = JS_ToInt32(ctx, &id, v);
                // libuv applies an id only when its flag is set, so uid 0 given explicitly differs
                // from no uid at all.
                options.flags |= flag;
                (flag == UV_PROCESS_SETUID ? options.uid : options.gid) = id;
            }
            JS_FreeValue(ctx, v);
            if (rc) return -1;
        }
        const char* names[] = {"stdin", "stdout", "stderr"};
        for (int i = 0; i < 3; ++i) {
            v = get_lenient(obj, names[i]);
            const char* mode = JS_IsString(v) ? JS_ToCString(ctx, v) : nullptr;
            JS_FreeValue(ctx, v);
            // A value that is not a string keeps the inherited descriptor that spawn filled in, as
            // does a string other than "pipe" or "ignore".
            if (!mode) continue;
            if (std::strcmp(mode, "pipe") == 0) {
                pipes[i] = tjs_new_pipe(ctx);
                if (JS_IsException(pipes[i])) {
                    // The exception marker is replaced, so that the destructor has an ordinary
                    // value to release.
                    pipes[i] = JS_UNDEFINED;
                    rc = -1;
                } else {
                    // The direction is seen from the child: it reads its stdin and writes its
                    // stdout and stderr.
                    stdio[i].flags =
                        uv_stdio_flags(UV_CREATE_PIPE | (i == 0 ? UV_READABLE_PIPE : UV_WRITABLE_PIPE));
                    stdio[i].data.stream = tjs_pipe_get_stream(ctx, pipes[i]);
                }
            } else if (std::strcmp(mode, "ignore") == 0) {
                stdio[i].flags = UV_IGNORE;
            }
            JS_FreeCString(ctx, mode);
            if (rc) return -1;
        }
        return 0;
    }
};

JSValue spawn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    spawn_setup setup(ctx);
    // By default the child shares the host's descriptors 0, 1 and 2. This comes before
    // read_options, which overwrites only the entries the script names.
    for (int i = 0; i < 3; ++i) {
        setup.stdio[i].flags = UV_INHERIT_FD;
        setup.stdio[i].data.fd = i;
    }
    if (setup.read_args(argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
    if (argc > 1 && !JS_IsUndefined(argv[1]) && setup.read_options(argv[1])) return JS_EXCEPTION;

    JSValue obj = JS_NewObjectClass(ctx, int(Process_class_id));
    if (JS_IsException(obj)) return obj;
    auto* p = static_cast<process_object*>(tjs_new_handle_record(ctx, sizeof(process_object)));
    if (!p) {
        JS_FreeValue(ctx, obj);
        return JS_EXCEPTION;
    }
    // Given valid values before anything can go wrong, as zeroed memory is not the undefined
    // value.
    for (JSValue& v : p->stdio) v = JS_UNDEFINED;
    TJS_ClearPromise(ctx, &p->wait);

    uv_process_options_t& o = setup.options;
    o.exit_cb = exit_cb;
    o.file = setup.args[0];
    o.args = setup.args;
    o.env = setup.env;
    o.cwd = setup.cwd;
    o.flags |= UV_PROCESS_WINDOWS_HIDE;
    o.stdio_count = 3;
    o.stdio = setup.stdio;
    // Descriptors the host opened stay out of the child.
    uv_disable_stdio_inheritance();
    int rc = uv_spawn(tjs_get_loop(), &p->process, &o);
    // Set in time although the child already runs: exit_cb is called from the loop, never from
    // within uv_spawn.
    p->process.data = p;
    if (rc != 0) {
        // The library linked the handle into its loop already: the record
        // goes with the close.
        p->head.finalized = 1;
        tjs_close_handle(handle_of(p));
        JS_FreeValue(ctx, obj);
        return tjs_throw_errno(ctx, rc);
    }
    // Moves the pipe references to the record. Clearing the setup's copies keeps its destructor
    // from releasing them a second time.
    for (int i = 0; i < 3; ++i) {
        p->stdio[i] = setup.pipes[i];
        setup.pipes[i] = JS_UNDEFINED;
    }
    // Only now does the object own the record. On the failure paths above it has none, so its
    // finalizer does nothing.
    JS_SetOpaque(obj, p);
    return obj;
}

} // namespace

// Declares the name when the module is created; tjs_mod_process_init supplies its value later
// under the same name.
int tjs_mod_process_export(JSContext* ctx, JSModuleDef* m) { return JS_AddModuleExport(ctx, m, "spawn"); }

int tjs_mod_process_init(JSContext* ctx, JSModuleDef* m) {
    qjs::register_class(ctx, {.name = "Process", .id = &Process_class_id, .finalizer = process_finalizer,
                              .members = qjs::member_table(process_members, std::size(process_members)),
                              .statics = {}, .base = 0, .constructor = nullptr, .global_flags = -1,
                              .mark = process_mark});
    JSValue fn = JS_NewCFunction(ctx, spawn, "spawn", 2);
    if (JS_IsException(fn)) return -1;
    // Goes through tjs_set_export rather than straight to the engine, because that is where the
    // function is swapped for a refusing one when the context lacks the feature.
    return tjs_set_export(ctx, m, "spawn", fn);
}
