// The "fs" object of "@sys": file-system functions, their synchronous twins
// and the "sync" object, whole-file reads, path splitting and matching.
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <libgen.h>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include "engine/xdomjs/runtime/script_classes.h"
#include "tool/environment.h"
#include "tool/heap_pages.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/fs_objects.h"

// The watch function and the WatchFS class (watch.cpp).
JSValue tjs_fs_watch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
int tjs_watch_init(JSContext* ctx);

// Answers 0 with the path in buf, or a nonzero code that tjs_path_error turns into the script's
// error. The caller's buffer must hold tjs_path_max bytes, as path_buf's does.
int tjs_path_arg(JSContext* ctx, JSValueConst v, char* buf) { return JS_getFilePath(ctx, v, buf); }

// Code -1 means the value was no path at all and throws a TypeError at once, even for the
// promise-returning functions. Other codes are error numbers: thrown for a synchronous caller,
// delivered as a rejected promise otherwise.
JSValue tjs_path_error(JSContext* ctx, int code, bool as_promise) {
    if (code == -1) return JS_ThrowTypeError(ctx, "path expected");
    if (!as_promise) return tjs_throw_errno(ctx, code);
    JSValue e = tjs_new_error(ctx, code);
    // With no error object there is nothing to reject with, so the pending exception is passed on
    // and the caller throws instead.
    if (JS_IsException(e)) return e;
    return TJS_NewRejectedPromise(ctx, 1, &e);
}

namespace {

using qjs::arg;

// A path argument: `p` is the converted path, `rc` 0 when it is good.
struct path_buf {
    // Lives on the caller's stack, also for asynchronous calls: libuv copies the path of a request
    // that has a callback, so this buffer may go as soon as the call has been started.
    char p[tjs_path_max];
    int rc;
    path_buf(JSContext* ctx, int argc, JSValueConst* argv, int i) : rc(tjs_path_arg(ctx, arg(argc, argv, i), p)) {}
};

// One synchronous libuv call's request, cleaned up when it goes. Synchronous
// calls run on the calling thread and need no loop: they are given none.
struct sync_req {
    // Holds garbage until a uv_fs_ call has filled it in, and the destructor cleans it up
    // regardless. Declare a sync_req right before its call, after the argument checks that can
    // return early, and build the script value from it before the scope ends.
    uv_fs_t req;
    ~sync_req() { uv_fs_req_cleanup(&req); }
};

// Starts an asynchronous request with `start(req, cb)`; its promise.
template <typename F> JSValue start_async(JSContext* ctx, F&& start) {
    JSValue promise;
    // No object to keep alive and no extra bytes: these calls work on paths, not on an open File
    // or Directory.
    fs_request* fr = tjs_new_fs_request(ctx, JS_UNDEFINED, 0, &promise);
    if (!fr) return JS_EXCEPTION;
    int rc = start(&fr->req, uv__fs_req_cb);
    // A request that could not be started gets no callback, so its record and promise are released
    // here and the error is thrown rather than delivered as a rejection.
    if (rc != 0) return tjs_fs_start_failed(fr, promise, rc);
    return promise;
}

// Open flags from their letters: r, w, a, x, +.
int open_flags(const char* s) {
    // The letters add up in whatever order they come. "r+" gives O_RDWR without creating the file,
    // "w" gives O_WRONLY | O_CREAT | O_TRUNC, "a+" gives O_RDWR | O_APPEND | O_CREAT, and "wx"
    // adds O_EXCL so that an existing file is an error. Unknown letters are skipped, and an empty
    // text means read only.
    bool readable = false, writable = false;
    int flags = 0;
    for (; s && *s; ++s) {
        switch (*s) {
        case 'r': readable = true; break;
        case 'w': writable = true; flags |= O_CREAT | O_TRUNC; break;
        case 'a': writable = true; flags |= O_APPEND | O_CREAT; break;
        case 'x': flags |= O_EXCL; break;
        case '+': readable = writable = true; break;
        }
    }
    // The access mode is chosen last because it is not a set of bits to be collected: O_RDWR is a
    // value of its own, not O_RDONLY | O_WRONLY.
    return flags | (readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY);
}

// Opens a file as open(path, flags, mode). The magic number picks the form: 0 answers a promise of
// a File, 1 the File itself.
JSValue fs_open(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, !sync);
    int flags = O_RDONLY;
    // A missing or undefined flags argument keeps read only; other values are converted to a
    // string and read letter by letter.
    if (!JS_IsUndefined(arg(argc, argv, 1))) {
        const char* text = JS_ToCString(ctx, argv[1]);
        if (!text) return JS_EXCEPTION;
        flags = open_flags(text);
        JS_FreeCString(ctx, text);
    }
    // The system takes the umask off this default: with umask 022 a new file gets 0644. A mode
    // given by the script goes through the ordinary integer conversion, which may run script code
    // and throw.
    int32_t mode = 0666;
    if (!JS_IsUndefined(arg(argc, argv, 2)) && JS_ToInt32(ctx, &mode, argv[2])) return JS_EXCEPTION;
    // The lambda captures locals by reference, which holds because start_async calls it before
    // returning. The same goes for the other start_async calls here.
    if (!sync)
        return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return uv_fs_open(tjs_get_loop(), r, path.p, flags, mode, cb); });
    sync_req s;
    int rc = uv_fs_open(nullptr, &s.req, path.p, flags, mode, nullptr);
    if (rc < 0) return tjs_throw_errno(ctx, rc);
    JSValue file = tjs_fs_result(ctx, &s.req);
    // On success rc is the new descriptor. If no File could be made to own it, it has to be closed
    // here or it would stay open for the life of the process.
    if (JS_IsException(file)) ::close(rc);
    return file;
}

// stat (magic 0) and lstat (1); synchronous forms (2, 3) answer null on failure.
JSValue fs_stat(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
    // Two independent bits: bit 1 asks for the synchronous form, bit 0 for the link itself instead
    // of its target. Magic 3 is therefore a synchronous lstat.
    bool sync = magic & 2, link = magic & 1;
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, !sync);
    // Both libuv functions have the same signature, so the choice is made once and serves both
    // forms.
    auto call = link ? uv_fs_lstat : uv_fs_stat;
    if (!sync) return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return call(tjs_get_loop(), r, path.p, cb); });
    sync_req s;
    // Lets a script test for existence without a try block. A bad path argument has already thrown
    // above, so null stands for a failure of the system call.
    if (call(nullptr, &s.req, path.p, nullptr) < 0) return JS_NULL;
    return tjs_fs_result(ctx, &s.req);
}

// Resolves to the absolute path with links followed, as a string that tjs_fs_result copies out of
// the request.
JSValue fs_realpath(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, true);
    return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return uv_fs_realpath(tjs_get_loop(), r, path.p, cb); });
}

// The calls of one path that answer undefined, or true when synchronous.
enum path_call { UNLINK, RMDIR };

// Shared body of unlink and rmdir, which differ just in the libuv function called. Asynchronous
// success resolves to undefined, while the synchronous form returns true; failures reject or
// throw.
JSValue fs_path_call(JSContext* ctx, int argc, JSValueConst* argv, bool sync, path_call which) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, !sync);
    auto call = which == UNLINK ? uv_fs_unlink : uv_fs_rmdir;
    if (!sync) return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return call(tjs_get_loop(), r, path.p, cb); });
    sync_req s;
    int rc = call(nullptr, &s.req, path.p, nullptr);
    return rc < 0 ? tjs_throw_errno(ctx, rc) : JS_TRUE;
}

JSValue fs_unlink(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
    return fs_path_call(ctx, argc, argv, sync, UNLINK);
}

JSValue fs_rmdir(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
    return fs_path_call(ctx, argc, argv, sync, RMDIR);
}

// The source is converted and checked before the destination is looked at, so with two bad paths
// the error is about the first.
JSValue fs_rename(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
    path_buf from(ctx, argc, argv, 0);
    if (from.rc) return tjs_path_error(ctx, from.rc, !sync);
    path_buf to(ctx, argc, argv, 1);
    if (to.rc) return tjs_path_error(ctx, to.rc, !sync);
    if (!sync)
        return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return uv_fs_rename(tjs_get_loop(), r, from.p, to.p, cb); });
    sync_req s;
    int rc = uv_fs_rename(nullptr, &s.req, from.p, to.p, nullptr);
    return rc < 0 ? tjs_throw_errno(ctx, rc) : JS_TRUE;
}

// mkdtemp (0) and mkstemp (1): the template is used as it is.
JSValue fs_mktemp(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int file) {
    const char* tpl = JS_ToCString(ctx, arg(argc, argv, 0));
    if (!tpl) return JS_EXCEPTION;
    JSValue r = start_async(ctx, [&](uv_fs_t* req, uv_fs_cb cb) {
        return file ? uv_fs_mkstemp(tjs_get_loop(), req, tpl, cb) : uv_fs_mkdtemp(tjs_get_loop(), req, tpl, cb);
    });
    // The template can go as soon as the request has started, since libuv made its own copy and
    // fills in the random part there. The script learns the final name from the result: a path
    // string for mkdtemp, an open File for mkstemp.
    JS_FreeCString(ctx, tpl);
    return r;
}

// The mode has no fallback here, unlike in mkdir: whatever was passed is converted to an integer.
// The synchronous form answers undefined, not true as its neighbours do.
JSValue fs_chmod(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, !sync);
    int32_t mode = 0;
    if (JS_ToInt32(ctx, &mode, arg(argc, argv, 1))) return JS_EXCEPTION;
    if (!sync)
        return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return uv_fs_chmod(tjs_get_loop(), r, path.p, mode, cb); });
    sync_req s;
    int rc = uv_fs_chmod(nullptr, &s.req, path.p, mode, nullptr);
    return rc < 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

// A number converted, anything else the fallback.
int number_or(JSContext* ctx, JSValueConst v, int32_t fallback, int32_t& out) {
    // The fallback is stored first so that out is set even when no conversion takes place. A
    // nonzero return means a pending exception. The string "755" is not a number and so yields the
    // fallback, whereas open and chmod would convert it.
    out = fallback;
    return JS_IsNumber(v) ? JS_ToInt32(ctx, &out, v) : 0;
}

JSValue fs_mkdir(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, !sync);
    int32_t mode;
    // As with open, the umask is taken off the mode: 0777 under umask 022 makes a 0755 directory.
    if (number_or(ctx, arg(argc, argv, 1), 0777, mode)) return JS_EXCEPTION;
    if (!sync)
        return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return uv_fs_mkdir(tjs_get_loop(), r, path.p, mode, cb); });
    sync_req s;
    int rc = uv_fs_mkdir(nullptr, &s.req, path.p, mode, nullptr);
    return rc < 0 ? tjs_throw_errno(ctx, rc) : JS_TRUE;
}

// Flags are the UV_FS_COPYFILE_ constants exported below. The default 0 replaces an existing
// destination; UV_FS_COPYFILE_EXCL makes that an error.
JSValue fs_copyfile(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
    path_buf from(ctx, argc, argv, 0);
    if (from.rc) return tjs_path_error(ctx, from.rc, !sync);
    path_buf to(ctx, argc, argv, 1);
    if (to.rc) return tjs_path_error(ctx, to.rc, !sync);
    int32_t flags;
    if (number_or(ctx, arg(argc, argv, 2), 0, flags)) return JS_EXCEPTION;
    if (!sync)
        return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) {
            return uv_fs_copyfile(tjs_get_loop(), r, from.p, to.p, flags, cb);
        });
    sync_req s;
    int rc = uv_fs_copyfile(nullptr, &s.req, from.p, to.p, flags, nullptr);
    return rc < 0 ? tjs_throw_errno(ctx, rc) : JS_TRUE;
}

// Resolves to a Directory whose entries are then fetched one by one with next(), unlike the
// synchronous form, which returns a complete array.
JSValue fs_readdir(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, true);
    return start_async(ctx, [&](uv_fs_t* r, uv_fs_cb cb) { return uv_fs_opendir(tjs_get_loop(), r, path.p, cb); });
}

// Collects the whole directory into an array of { name, type } objects. After the directory is
// open, control leaves the loop through one exit so that closedir runs on success and failure
// alike.
JSValue fs_readdir_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, false);
    uv_dir_t* dir;
    {
        // The opening request is cleaned up at the end of this block. That does not free the
        // uv_dir_t, which stays valid until closedir.
        sync_req s;
        int rc = uv_fs_opendir(nullptr, &s.req, path.p, nullptr);
        if (rc < 0) return tjs_throw_errno(ctx, rc);
        dir = static_cast<uv_dir_t*>(s.req.ptr);
    }
    JSValue list = JS_NewArray(ctx);
    uv_dirent_t entry;
    // libuv writes up to nentries entries into dirents per read. One slot on the stack is enough,
    // because an entry is turned into a script object before the next read overwrites it.
    dir->dirents = &entry;
    dir->nentries = 1;
    // A failed JS_NewArray skips the loop and still reaches the close below. The index moves on
    // when an entry is stored, so the array has no holes.
    for (uint32_t i = 0; !JS_IsException(list);) {
        sync_req s;
        int rc = uv_fs_readdir(nullptr, &s.req, dir, nullptr);
        // Zero is the end of the directory, a negative value an error. On an error the entries
        // collected so far are dropped and the call throws instead of answering a partial list.
        if (rc <= 0) {
            if (rc < 0) {
                JS_FreeValue(ctx, list);
                list = tjs_throw_errno(ctx, rc);
            }
            break;
        }
        // Has to happen while this round's request is alive: its cleanup frees the entry's name,
        // of which tjs_new_dirent makes a string.
        JSValue item = tjs_new_dirent(ctx, &entry);
        // Setting the property takes over the item even when it fails, so just the list is
        // released below.
        if (JS_IsException(item) || JS_SetPropertyUint32(ctx, list, i++, item) < 0) {
            JS_FreeValue(ctx, list);
            list = JS_EXCEPTION;
        }
    }
    // The result of closing is ignored: the list, or the exception already pending, is what the
    // caller should get.
    sync_req s;
    uv_fs_closedir(nullptr, &s.req, dir, nullptr);
    return list;
}

// --- whole files ----------------------------------------------------------

// Bytes grown with the system allocator.
struct byte_buffer {
    // There is no destructor. Whoever holds the buffer hands the bytes to an ArrayBuffer or
    // releases them with std::free, the counterpart of the realloc below.
    uint8_t* data = nullptr;
    // size counts the bytes read so far, capacity the bytes allocated; size never exceeds
    // capacity, and the gap is where load_file reads next.
    size_t size = 0, capacity = 0;
    bool reserve(size_t n) {
        if (n <= capacity) return true;
        const bool fresh = !data;
        auto* p = static_cast<uint8_t*>(std::realloc(data, n));
        // realloc leaves the old block alone when it fails, so data, size and capacity still
        // describe valid memory that the caller must free.
        if (!p) return false;
        // A large file's pages fault in 2 MiB at a time as it is read.
        if (fresh) tool::advise_huge_pages(p, n);
        data = p;
        capacity = n;
        return true;
    }
};

// Reads the whole file: 0, a libuv error, or -1 when the buffer cannot grow.
int load_file(byte_buffer& out, const char* path) {
    // One request serves the calls in turn, which is why it is cleaned up after each one before
    // being used again. No script engine call is made in this function, so it can run on a pool
    // thread as well as on the script's own.
    uv_fs_t req;
    int fd = uv_fs_open(nullptr, &req, path, O_RDONLY, 0, nullptr);
    uv_fs_req_cleanup(&req);
    if (fd < 0) return fd;
    // The least free room wanted before a read. It also is the size of the first allocation when
    // the file's size is unknown or reported as 0.
    constexpr size_t chunk = 65536;
    // One allocation for the file's current size, with room for the read
    // that sees the end.
    if (uv_fs_fstat(nullptr, &req, fd, nullptr) == 0 && req.statbuf.st_size > 0)
        out.reserve(size_t(req.statbuf.st_size) + chunk);
    // The result of reserving is not looked at: if so much memory cannot be had, the loop below
    // asks for less.
    uv_fs_req_cleanup(&req);
    int result = 0;
    for (;;) {
        // For a 100000 byte file the first allocation is 165536 bytes. One read can take it all
        // and leaves exactly 65536 free, so the read that sees the end needs no growth. Without a
        // known size it starts at 65536; after a read of 4096 bytes only 61440 are free, and the
        // capacity doubles to 131072.
        if (out.capacity - out.size < chunk && !out.reserve(std::max(out.capacity * 2, out.size + chunk))) {
            result = -1;
            break;
        }
        uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(out.data + out.size), unsigned(out.capacity - out.size));
        // Reads at an explicit offset equal to the bytes already held, so a short read is simply
        // continued by the next round.
        int n = uv_fs_read(nullptr, &req, fd, &b, 1, int64_t(out.size), nullptr);
        uv_fs_req_cleanup(&req);
        // Zero is the end of the file and makes the result 0; a negative value is the error code.
        // Bytes read before an error stay in the buffer for the caller to free.
        if (n <= 0) {
            result = n;
            break;
        }
        out.size += size_t(n);
    }
    // The file is closed on every way out of the loop, and the outcome of closing does not replace
    // the result of reading.
    uv_fs_close(nullptr, &req, fd, nullptr);
    uv_fs_req_cleanup(&req);
    return result;
}

// State of one asynchronous readFile. It is made on the loop thread, filled by the pool thread,
// and read again on the loop thread once the work is done, so the two threads do not use it at
// once. After success it lives on as the owner of the ArrayBuffer's bytes.
struct readfile_work {
    uv_work_t req;
    byte_buffer buf;
    JSContext* ctx;
    int result;
    // An own copy, because the path_buf in fs_readfile is gone by the time the pool thread opens
    // the file.
    char* path;
    promise_record result_promise;
};

// Takes the runtime and not a context because an ArrayBuffer's free function is given no more than
// that. The bytes come from realloc and go to std::free; the path and the record come from the
// engine's allocator and go back there.
void free_work(JSRuntime* rt, readfile_work* w) {
    std::free(w->buf.data);
    js_free_rt(rt, w->path);
    js_free_rt(rt, w);
}

// Called by the engine when the ArrayBuffer lets go of its bytes. The byte pointer it is passed is
// ignored: it is either buf.data, freed with the record, or the static placeholder, which must not
// be freed.
void tjs__readfile_free(JSRuntime* rt, void* opaque, void*) { free_work(rt, static_cast<readfile_work*>(opaque)); }

// Runs on a libuv pool thread, where the script engine must not be touched; the outcome is just
// stored for the callback below.
void tjs__readfile_work_cb(uv_work_t* req) {
    auto* w = static_cast<readfile_work*>(req->data);
    w->result = load_file(w->buf, w->path);
}

// Runs on the loop thread, where the engine may be used again. A nonzero status means the work was
// cancelled and load_file did not run, so it is checked before the result.
void tjs__readfile_after_work_cb(uv_work_t* req, int status) {
    auto* w = static_cast<readfile_work*>(req->data);
    TJS_ASSERT(w != nullptr);
    JSContext* ctx = w->ctx;
    if (status == 0 && w->result >= 0) {
        // The ArrayBuffer takes the bytes over; the record goes with them.
        static uint8_t empty;
        uint8_t* bytes = w->buf.data ? w->buf.data : &empty;
        JSValue ab = JS_NewArrayBuffer(ctx, bytes, w->buf.size, tjs__readfile_free, w, false);
        // No buffer took the record over, so it is freed here after the promise has been rejected
        // with the engine's exception.
        if (JS_IsException(ab)) {
            JSValue e = JS_GetException(ctx);
            TJS_RejectPromise(ctx, &w->result_promise, 1, &e);
            free_work(JS_GetRuntime(ctx), w);
            return;
        }
        TJS_ResolvePromise(ctx, &w->result_promise, 1, &ab);
        return;
    }
    JSValue e = tjs_new_error(ctx, status != 0 ? status : w->result);
    // If even the error object cannot be made, the exception raised by that attempt becomes the
    // reason, so the promise is settled in any case.
    if (JS_IsException(e)) e = JS_GetException(ctx);
    TJS_RejectPromise(ctx, &w->result_promise, 1, &e);
    free_work(JS_GetRuntime(ctx), w);
}

JSValue fs_readfile(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, true);
    // Zeroed memory, with no constructor run: the zeros are what makes buf a valid empty buffer
    // and path a null pointer for free_work.
    auto* w = static_cast<readfile_work*>(js_mallocz(ctx, sizeof(readfile_work)));
    if (!w) return JS_EXCEPTION;
    w->ctx = ctx;
    w->result = -1;
    w->req.data = w;
    w->path = js_strdup(ctx, path.p);
    // The promise is set up last, so that a failed path copy leaves nothing but the record to
    // free.
    JSValue promise = w->path ? TJS_InitPromise(ctx, &w->result_promise) : JS_EXCEPTION;
    if (JS_IsException(promise)) {
        free_work(JS_GetRuntime(ctx), w);
        return JS_EXCEPTION;
    }
    // Once queued, the record belongs to the callbacks and must not be touched here. If queueing
    // fails they will not run, so the promise and the record are taken down and the error is
    // thrown.
    int rc = uv_queue_work(tjs_get_loop(), &w->req, tjs__readfile_work_cb, tjs__readfile_after_work_cb);
    if (rc != 0) {
        JS_FreeValue(ctx, promise);
        TJS_FreePromise(ctx, &w->result_promise);
        free_work(JS_GetRuntime(ctx), w);
        return tjs_throw_errno(ctx, rc);
    }
    return promise;
}

JSValue fs_readfile_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, false);
    byte_buffer buf;
    int rc = load_file(buf, path.p);
    // A failed read may have left a partly filled buffer, which is released before the error is
    // thrown.
    if (rc < 0 || !buf.data) {
        std::free(buf.data);
        return rc < 0 ? tjs_throw_errno(ctx, rc) : JS_NewArrayBufferCopy(ctx, nullptr, 0);
    }
    // The ArrayBuffer takes the bytes over: a large file is not copied again.
    auto release = [](JSRuntime*, void*, void* bytes) { std::free(bytes); };
    JSValue r = JS_NewArrayBuffer(ctx, buf.data, buf.size, release, nullptr, false);
    // The release function is not called for an ArrayBuffer that was never made, so the bytes are
    // freed by hand.
    if (JS_IsException(r)) std::free(buf.data);
    return r;
}

// --- paths ------------------------------------------------------------------

JSValue fs_splitpath(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    path_buf path(ctx, argc, argv, 0);
    if (path.rc) return tjs_path_error(ctx, path.rc, false);
    // dirname and basename may write into their argument, so they get a copy each and neither sees
    // the other's changes. The path "/usr/lib/" gives ["/usr", "lib"], and a bare "file" gives
    // [".", "file"].
    char dir_copy[tjs_path_max], name_copy[tjs_path_max];
    std::memcpy(dir_copy, path.p, sizeof dir_copy);
    std::memcpy(name_copy, path.p, sizeof name_copy);
    JSValue pair = JS_NewArray(ctx);
    if (JS_IsException(pair)) return pair;
    JS_SetPropertyUint32(ctx, pair, 0, JS_NewString(ctx, dirname(dir_copy)));
    JS_SetPropertyUint32(ctx, pair, 1, JS_NewString(ctx, basename(name_copy)));
    return pair;
}

// Takes the text first and the pattern second. Both strings are borrowed from the engine and
// returned on each way out, also when converting the pattern throws.
JSValue fs_match(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 2) return JS_ThrowTypeError(ctx, "text and pattern expected");
    const char* text = JS_ToCString(ctx, argv[0]);
    if (!text) return JS_EXCEPTION;
    const char* pattern = JS_ToCString(ctx, argv[1]);
    if (!pattern) {
        JS_FreeCString(ctx, text);
        return JS_EXCEPTION;
    }
    bool matched = filename_match(text, pattern) != 0;
    JS_FreeCString(ctx, pattern);
    JS_FreeCString(ctx, text);
    return JS_NewBool(ctx, matched);
}

// Configurable but neither writable nor enumerable, so an assignment does not change a constant
// and listing the object's keys does not show it.
#define CONST(name, value) JS_PROP_INT32_DEF(name, value, JS_PROP_CONFIGURABLE)

// A plain name is the asynchronous form; "$name" and "nameSync" are two names of the synchronous
// one. They share a C function and differ in the magic number: 1 means synchronous except for stat
// and lstat, which use 2 and 3. A new synchronous entry must follow the numbering of its function.
const JSCFunctionListEntry fs_members[] = {
    CONST("UV_DIRENT_UNKNOWN", UV_DIRENT_UNKNOWN), CONST("UV_DIRENT_FILE", UV_DIRENT_FILE),
    CONST("UV_DIRENT_DIR", UV_DIRENT_DIR), CONST("UV_DIRENT_LINK", UV_DIRENT_LINK),
    CONST("UV_DIRENT_FIFO", UV_DIRENT_FIFO), CONST("UV_DIRENT_SOCKET", UV_DIRENT_SOCKET),
    CONST("UV_DIRENT_CHAR", UV_DIRENT_CHAR), CONST("UV_DIRENT_BLOCK", UV_DIRENT_BLOCK),
    CONST("UV_FS_COPYFILE_EXCL", UV_FS_COPYFILE_EXCL), CONST("UV_FS_COPYFILE_FICLONE", UV_FS_COPYFILE_FICLONE),
    CONST("UV_FS_COPYFILE_FICLONE_FORCE", UV_FS_COPYFILE_FICLONE_FORCE),
    CONST("S_IFMT", S_IFMT), CONST("S_IFIFO", S_IFIFO), CONST("S_IFCHR", S_IFCHR), CONST("S_IFDIR", S_IFDIR),
    CONST("S_IFBLK", S_IFBLK), CONST("S_IFREG", S_IFREG), CONST("S_IFSOCK", S_IFSOCK), CONST("S_IFLNK", S_IFLNK),
    CONST("S_ISGID", S_ISGID), CONST("S_ISUID", S_ISUID),
    JS_CFUNC_MAGIC_DEF("open", 3, fs_open, 0),
    JS_CFUNC_MAGIC_DEF("$open", 3, fs_open, 1),
    JS_CFUNC_MAGIC_DEF("openSync", 3, fs_open, 1),
    JS_CFUNC_MAGIC_DEF("stat", 1, fs_stat, 0),
    JS_CFUNC_MAGIC_DEF("$stat", 1, fs_stat, 2),
    JS_CFUNC_MAGIC_DEF("statSync", 1, fs_stat, 2),
    JS_CFUNC_MAGIC_DEF("lstat", 1, fs_stat, 1),
    JS_CFUNC_MAGIC_DEF("$lstat", 1, fs_stat, 3),
    JS_CFUNC_MAGIC_DEF("lstatSync", 1, fs_stat, 3),
    JS_CFUNC_DEF("realpath", 1, fs_realpath),
    JS_CFUNC_MAGIC_DEF("unlink", 1, fs_unlink, 0),
    JS_CFUNC_MAGIC_DEF("$unlink", 1, fs_unlink, 1),
    JS_CFUNC_MAGIC_DEF("unlinkSync", 1, fs_unlink, 1),
    JS_CFUNC_MAGIC_DEF("rename", 2, fs_rename, 0),
    JS_CFUNC_MAGIC_DEF("mkdtemp", 1, fs_mktemp, 0),
    JS_CFUNC_MAGIC_DEF("mkstemp", 1, fs_mktemp, 1),
    JS_CFUNC_MAGIC_DEF("rmdir", 1, fs_rmdir, 0),
    JS_CFUNC_MAGIC_DEF("$rmdir", 1, fs_rmdir, 1),
    JS_CFUNC_MAGIC_DEF("rmdirSync", 1, fs_rmdir, 1),
    JS_CFUNC_MAGIC_DEF("chmod", 2, fs_chmod, 0),
    JS_CFUNC_MAGIC_DEF("$chmod", 2, fs_chmod, 1),
    JS_CFUNC_MAGIC_DEF("chmodSync", 2, fs_chmod, 1),
    JS_CFUNC_MAGIC_DEF("mkdir", 2, fs_mkdir, 0),
    JS_CFUNC_MAGIC_DEF("$mkdir", 2, fs_mkdir, 1),
    JS_CFUNC_MAGIC_DEF("mkdirSync", 2, fs_mkdir, 1),
    JS_CFUNC_MAGIC_DEF("copyfile", 3, fs_copyfile, 0),
    JS_CFUNC_MAGIC_DEF("copyFile", 3, fs_copyfile, 0),
    JS_CFUNC_MAGIC_DEF("$copyfile", 3, fs_copyfile, 1),
    JS_CFUNC_MAGIC_DEF("copyfileSync", 3, fs_copyfile, 1),
    JS_CFUNC_DEF("readdir", 1, fs_readdir),
    JS_CFUNC_DEF("$readdir", 1, fs_readdir_sync),
    JS_CFUNC_DEF("readdirSync", 1, fs_readdir_sync),
    JS_CFUNC_DEF("readFile", 1, fs_readfile),
    JS_CFUNC_DEF("readfile", 1, fs_readfile),
    JS_CFUNC_DEF("$readFile", 1, fs_readfile_sync),
    JS_CFUNC_DEF("$readfile", 1, fs_readfile_sync),
    JS_CFUNC_DEF("readFileSync", 1, fs_readfile_sync),
    JS_CFUNC_DEF("watch", 1, tjs_fs_watch),
    JS_CFUNC_DEF("splitpath", 1, fs_splitpath),
    JS_CFUNC_DEF("match", 2, fs_match),
};

#undef CONST

// Synchronous forms under their plain names, so a script can swap fs for fs.sync. The synchronous
// rename is reachable just through here. realpath, mkdtemp, mkstemp and watch have no entry.
const JSCFunctionListEntry sync_members[] = {
    JS_CFUNC_MAGIC_DEF("open", 3, fs_open, 1),
    JS_CFUNC_MAGIC_DEF("stat", 1, fs_stat, 2),
    JS_CFUNC_MAGIC_DEF("lstat", 1, fs_stat, 3),
    JS_CFUNC_MAGIC_DEF("rmdir", 1, fs_rmdir, 1),
    JS_CFUNC_MAGIC_DEF("unlink", 1, fs_unlink, 1),
    JS_CFUNC_MAGIC_DEF("chmod", 2, fs_chmod, 1),
    JS_CFUNC_MAGIC_DEF("rename", 2, fs_rename, 1),
    JS_CFUNC_MAGIC_DEF("mkdir", 2, fs_mkdir, 1),
    JS_CFUNC_DEF("readdir", 1, fs_readdir_sync),
    JS_CFUNC_DEF("readfile", 1, fs_readfile_sync),
    JS_CFUNC_DEF("readFile", 1, fs_readfile_sync),
    JS_CFUNC_MAGIC_DEF("copyfile", 3, fs_copyfile, 1),
    JS_CFUNC_MAGIC_DEF("copyFile", 3, fs_copyfile, 1),
};

} // namespace

// Declares the name while the module is being created; the value follows in tjs_mod_fs_init when
// the module is instantiated. QuickJS needs the declaration first.
int tjs_mod_fs_export(JSContext* ctx, JSModuleDef* m) { return JS_AddModuleExport(ctx, m, "fs"); }

int tjs_mod_fs_init(JSContext* ctx, JSModuleDef* m) {
    // The classes come first, since open, readdir and watch create objects of them.
    if (tjs_fs_objects_init(ctx) || tjs_watch_init(ctx)) return -1;
    JSValue fs = JS_NewObject(ctx);
    if (JS_IsException(fs)) return -1;
    JS_SetPropertyFunctionList(ctx, fs, fs_members, int(std::size(fs_members)));
    JSValue sync = JS_NewObject(ctx);
    if (JS_IsException(sync)) {
        JS_FreeValue(ctx, fs);
        return -1;
    }
    JS_SetPropertyFunctionList(ctx, sync, sync_members, int(std::size(sync_members)));
    // The same functions as in "fs".
    JS_SetPropertyStr(ctx, sync, "splitpath", JS_GetPropertyStr(ctx, fs, "splitpath"));
    // The value fetched from fs is handed straight to the setter, which takes over the reference,
    // so there is nothing to free.
    JS_SetPropertyStr(ctx, sync, "match", JS_GetPropertyStr(ctx, fs, "match"));
    // From here on fs owns the sync object.
    JS_SetPropertyStr(ctx, fs, "sync", sync);
    return tjs_set_export(ctx, m, "fs", fs);
}
