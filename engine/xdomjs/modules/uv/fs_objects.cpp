// File and Directory objects of "fs", stat objects, and the completion of
// every file-system request.
#include <unistd.h>
#include <cstring>
#include <iterator>
#include "engine/xdomjs/runtime/class_table.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/fs_objects.h"

namespace {

// Zero until tjs_fs_objects_init has registered the classes. The lookups callable from other
// modules test for that before using File_class_id.
JSClassID File_class_id, Directory_class_id;

// Native side of a File, owned by the script object and freed by its finalizer.
struct file_object {
    JSContext* ctx;
    // -1 once the file has been closed, which tells the finalizer that there is nothing left to
    // close.
    int fd;
    // The path as a script string, owned by this record; undefined after closing.
    JSValue path;
};

struct dir_object {
    JSContext* ctx;
    // Null once closed. libuv frees the handle when closing it, so the pointer must not be kept.
    uv_dir_t* dir;
    // Slot that libuv fills with the next entry. It is part of the record because a pool thread
    // writes it after dir_next has returned.
    uv_dirent_t entry;
    JSValue path;
    // Set by next_result when a read finds no more entries; dir_next then starts no further reads.
    bool done;
    bool busy; // a read or close is under way: the handle is the pool's meanwhile
};

void file_finalizer(JSRuntime* rt, JSValue obj) {
    auto* f = static_cast<file_object*>(JS_GetOpaque(obj, File_class_id));
    // An object whose record could not be allocated is released without one, and its finalizer
    // still runs.
    if (!f) return;
    // Closes a file the script dropped without closing. A request in flight holds a reference to
    // its File, so the descriptor is not closed under a pending read or write.
    if (f->fd != -1) ::close(f->fd);
    JS_FreeValueRT(rt, f->path);
    js_free_rt(rt, f);
}

void dir_finalizer(JSRuntime* rt, JSValue obj) {
    auto* d = static_cast<dir_object*>(JS_GetOpaque(obj, Directory_class_id));
    if (!d) return;
    // A Directory dropped without close() is closed here synchronously, as a finalizer has no
    // promise to settle. No read can be under way, because a pending request keeps the object
    // alive.
    if (d->dir) {
        uv_fs_t req;
        uv_fs_closedir(nullptr, &req, d->dir, nullptr);
        uv_fs_req_cleanup(&req);
    }
    JS_FreeValueRT(rt, d->path);
    js_free_rt(rt, d);
}

// Throws a TypeError and answers null when the value is not a File, so callers just return
// JS_EXCEPTION. dir_of does the same for a Directory.
file_object* file_of(JSContext* ctx, JSValueConst v) {
    return static_cast<file_object*>(JS_GetOpaque2(ctx, v, File_class_id));
}

dir_object* dir_of(JSContext* ctx, JSValueConst v) {
    return static_cast<dir_object*>(JS_GetOpaque2(ctx, v, Directory_class_id));
}

// undefined gives 65536, else a non-negative integer.
int length_arg(JSContext* ctx, int argc, JSValueConst* argv, uint64_t& len) {
    // The default is stored before the test, so an omitted length needs no further work. A
    // negative length makes JS_ToIndex throw.
    len = 65536;
    if (argc < 1 || JS_IsUndefined(argv[0])) return 0;
    return JS_ToIndex(ctx, &len, argv[0]);
}

// undefined gives -1: the descriptor's own position.
int position_arg(JSContext* ctx, int argc, JSValueConst* argv, int64_t& pos) {
    // libuv reads a negative offset as "use and advance the current position"; an explicit offset
    // leaves that position where it is. The conversion takes BigInts as well as numbers.
    pos = -1;
    if (argc < 2 || JS_IsUndefined(argv[1])) return 0;
    return JS_ToInt64Ext(ctx, &pos, argv[1]);
}

// Reads up to len bytes, 65536 by default, and answers a Uint8Array of the bytes that arrived,
// which may be fewer. At the end of the file the array is empty.
JSValue file_read(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int sync) {
    file_object* f = file_of(ctx, self);
    if (!f) return JS_EXCEPTION;
    uint64_t len;
    int64_t pos;
    if (length_arg(ctx, argc, argv, len) || position_arg(ctx, argc, argv, pos)) return JS_EXCEPTION;
    // Keeps the length within a signed 32-bit integer, as the synchronous call returns its byte
    // count in an int.
    if (len > 0x7fffffff) return JS_ThrowRangeError(ctx, "invalid length");
    // One byte is allocated for a length of zero, so that a null pointer can mean nothing but a
    // failed allocation.
    auto* buf = static_cast<uint8_t*>(js_malloc(ctx, len ? len : 1));
    if (!buf) return JS_EXCEPTION;
    uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(buf), unsigned(len));
    if (sync) {
        uv_fs_t req;
        int rc = uv_fs_read(nullptr, &req, f->fd, &b, 1, pos, nullptr);
        uv_fs_req_cleanup(&req);
        if (rc < 0) {
            js_free(ctx, buf);
            return tjs_throw_errno(ctx, rc);
        }
        // The array takes the buffer over, so it is not freed here. Its length is the count read,
        // not the length asked for.
        return TJS_NewUint8Array(ctx, buf, size_t(rc));
    }
    JSValue promise;
    // Passing self makes the request hold the File, so it cannot be collected and closed while the
    // read is running.
    fs_request* fr = tjs_new_fs_request(ctx, self, 0, &promise);
    if (!fr) {
        js_free(ctx, buf);
        return JS_EXCEPTION;
    }
    // From here the request is responsible for the buffer: tjs_fs_start_failed or the callback
    // frees it, or the finished array takes it.
    fr->buf = buf;
    int rc = uv_fs_read(tjs_get_loop(), &fr->req, f->fd, &b, 1, pos, uv__fs_req_cb);
    if (rc != 0) return tjs_fs_start_failed(fr, promise, rc);
    return promise;
}

// Answers the number of bytes written, which can be less than the data's size; a caller that needs
// it all written has to go on with the rest.
JSValue file_write(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int sync) {
    file_object* f = file_of(ctx, self);
    if (!f) return JS_EXCEPTION;
    write_data d;
    int64_t pos;
    // The data is taken before the position is converted, so a failure of either has to release
    // it.
    if (tjs_data_arg(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, d) || position_arg(ctx, argc, argv, pos)) {
        tjs_free_data(ctx, d);
        return JS_EXCEPTION;
    }
    if (sync) {
        // The synchronous form writes straight from the script's memory, since the call is over
        // before the script can run again. The const_cast is there because uv_buf_t has no const
        // form; writing does not change the bytes.
        uv_buf_t b = uv_buf_init(const_cast<char*>(reinterpret_cast<const char*>(d.bytes)), unsigned(d.size));
        uv_fs_t req;
        int rc = uv_fs_write(nullptr, &req, f->fd, &b, 1, pos, nullptr);
        uv_fs_req_cleanup(&req);
        tjs_free_data(ctx, d);
        return rc < 0 ? tjs_throw_errno(ctx, rc) : JS_NewInt32(ctx, rc);
    }
    JSValue promise;
    // Asks for d.size extra bytes behind the record, so the request and its data are one
    // allocation and go together.
    fs_request* fr = tjs_new_fs_request(ctx, self, d.size, &promise);
    if (!fr) {
        tjs_free_data(ctx, d);
        return JS_EXCEPTION;
    }
    // The bytes travel with the request: the script may reuse its buffer at once.
    char* copy = reinterpret_cast<char*>(fr + 1);
    if (d.size) std::memcpy(copy, d.bytes, d.size);
    tjs_free_data(ctx, d);
    uv_buf_t b = uv_buf_init(copy, unsigned(d.size));
    int rc = uv_fs_write(tjs_get_loop(), &fr->req, f->fd, &b, 1, pos, uv__fs_req_cb);
    if (rc != 0) return tjs_fs_start_failed(fr, promise, rc);
    return promise;
}

// Both forms mark the File closed after the system has confirmed it, so a failed close leaves
// descriptor and path in place. The synchronous form does it here, the asynchronous one in
// uv__fs_req_cb.
JSValue file_close(JSContext* ctx, JSValueConst self, int, JSValueConst*, int sync) {
    file_object* f = file_of(ctx, self);
    if (!f) return JS_EXCEPTION;
    if (sync) {
        uv_fs_t req;
        int rc = uv_fs_close(nullptr, &req, f->fd, nullptr);
        uv_fs_req_cleanup(&req);
        if (rc < 0) return tjs_throw_errno(ctx, rc);
        // Without this the finalizer would close the same number again, by then perhaps belonging
        // to another file.
        f->fd = -1;
        JS_FreeValue(ctx, f->path);
        f->path = JS_UNDEFINED;
        return JS_UNDEFINED;
    }
    JSValue promise;
    fs_request* fr = tjs_new_fs_request(ctx, self, 0, &promise);
    if (!fr) return JS_EXCEPTION;
    int rc = uv_fs_close(tjs_get_loop(), &fr->req, f->fd, uv__fs_req_cb);
    if (rc != 0) return tjs_fs_start_failed(fr, promise, rc);
    return promise;
}

// Answers -1 for a closed File.
JSValue file_fileno(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    file_object* f = file_of(ctx, self);
    return f ? JS_NewInt32(ctx, f->fd) : JS_EXCEPTION;
}

// Asynchronous only. The callback turns the request's stat buffer into the same kind of object
// that fs.stat gives.
JSValue file_stat(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    file_object* f = file_of(ctx, self);
    if (!f) return JS_EXCEPTION;
    JSValue promise;
    fs_request* fr = tjs_new_fs_request(ctx, self, 0, &promise);
    if (!fr) return JS_EXCEPTION;
    int rc = uv_fs_fstat(tjs_get_loop(), &fr->req, f->fd, uv__fs_req_cb);
    if (rc != 0) return tjs_fs_start_failed(fr, promise, rc);
    return promise;
}

// Answers undefined once the File has been closed.
JSValue file_path(JSContext* ctx, JSValueConst self) {
    file_object* f = file_of(ctx, self);
    return f ? JS_DupValue(ctx, f->path) : JS_EXCEPTION;
}

JSValue dir_close(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    dir_object* d = dir_of(ctx, self);
    if (!d) return JS_EXCEPTION;
    // Closed already: nothing to close, and the dropped handle is not touched.
    if (!d->dir) {
        JSValue none = JS_UNDEFINED;
        return TJS_NewResolvedPromise(ctx, 1, &none);
    }
    // A read on a pool thread is still using the handle. The error is thrown at once, not
    // delivered through a promise.
    if (d->busy) return tjs_throw_errno(ctx, UV_EBUSY);
    JSValue promise;
    fs_request* fr = tjs_new_fs_request(ctx, self, 0, &promise);
    if (!fr) return JS_EXCEPTION;
    int rc = uv_fs_closedir(tjs_get_loop(), &fr->req, d->dir, uv__fs_req_cb);
    if (rc != 0) return tjs_fs_start_failed(fr, promise, rc);
    // Set after the start has succeeded, so a failed start does not leave the Directory locked.
    // The callback that clears it runs from the loop on this same thread, so it cannot come before
    // this line.
    d->busy = true;
    return promise;
}

JSValue dir_path(JSContext* ctx, JSValueConst self) {
    dir_object* d = dir_of(ctx, self);
    return d ? JS_DupValue(ctx, d->path) : JS_EXCEPTION;
}

// One step of the asynchronous iteration: a promise of { done, value }, made by next_result when
// the read completes.
JSValue dir_next(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    dir_object* d = dir_of(ctx, self);
    if (!d) return JS_EXCEPTION;
    // After the end has been reported, or once the Directory is closed, the answer is plain
    // undefined and no request is made.
    if (d->done || !d->dir) return JS_UNDEFINED;
    // One entry slot and one system handle: a second read at once would race the first.
    if (d->busy) return tjs_throw_errno(ctx, UV_EBUSY);
    JSValue promise;
    fs_request* fr = tjs_new_fs_request(ctx, self, 0, &promise);
    if (!fr) return JS_EXCEPTION;
    // Points the handle at this record's slot and asks for a single entry, matching the one value
    // that a call of next() yields.
    d->dir->dirents = &d->entry;
    d->dir->nentries = 1;
    int rc = uv_fs_readdir(tjs_get_loop(), &fr->req, d->dir, uv__fs_req_cb);
    if (rc != 0) return tjs_fs_start_failed(fr, promise, rc);
    d->busy = true;
    return promise;
}

// A Directory is its own iterator, so "for await" works on it directly. There is one position per
// handle: a second loop goes on where the first stopped.
JSValue dir_iterator(JSContext* ctx, JSValueConst self, int, JSValueConst*) { return JS_DupValue(ctx, self); }

// Magic 0 is the asynchronous form and 1 the synchronous one, under the two names "$name" and
// "nameSync".
const JSCFunctionListEntry file_members[] = {
    JS_CFUNC_MAGIC_DEF("read", 2, file_read, 0),
    JS_CFUNC_MAGIC_DEF("$read", 2, file_read, 1),
    JS_CFUNC_MAGIC_DEF("readSync", 2, file_read, 1),
    JS_CFUNC_MAGIC_DEF("write", 2, file_write, 0),
    JS_CFUNC_MAGIC_DEF("$write", 2, file_write, 1),
    JS_CFUNC_MAGIC_DEF("writeSync", 2, file_write, 1),
    JS_CFUNC_MAGIC_DEF("close", 0, file_close, 0),
    JS_CFUNC_MAGIC_DEF("$close", 0, file_close, 1),
    JS_CFUNC_MAGIC_DEF("closeSync", 0, file_close, 1),
    JS_CFUNC_DEF("fileno", 0, file_fileno),
    JS_CFUNC_DEF("stat", 0, file_stat),
    JS_CGETSET_DEF("path", file_path, nullptr),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "File", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry dir_members[] = {
    JS_CFUNC_DEF("close", 0, dir_close),
    JS_CGETSET_DEF("path", dir_path, nullptr),
    JS_CFUNC_DEF("next", 0, dir_next),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Dir", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("[Symbol.asyncIterator]", 0, dir_iterator),
};

// Does not free fr->buf. By now a finished read has passed it to its array, and the failure paths
// have freed it themselves.
void free_request(JSContext* ctx, fs_request* fr) {
    JS_FreeValue(ctx, fr->obj);
    uv_fs_req_cleanup(&fr->req);
    js_free(ctx, fr);
}

// Wraps an opened handle in a Directory. Once the record is attached to the object, its finalizer
// is responsible for closing the handle.
JSValue new_directory(JSContext* ctx, uv_dir_t* dir, const char* path) {
    JSValue obj = JS_NewObjectClass(ctx, int(Directory_class_id));
    if (JS_IsException(obj)) return obj;
    auto* d = static_cast<dir_object*>(js_mallocz(ctx, sizeof(dir_object)));
    if (!d) {
        JS_FreeValue(ctx, obj);
        return JS_EXCEPTION;
    }
    d->ctx = ctx;
    d->dir = dir;
    d->path = JS_NewString(ctx, path);
    JS_SetOpaque(obj, d);
    return obj;
}

// Builds the iterator result from the number of entries read, which is 1 or, at the end, 0. Errors
// do not come here: the callback rejects the promise for them.
JSValue next_result(JSContext* ctx, dir_object* d, ssize_t count) {
    JSValue r = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(r)) return r;
    bool done = count <= 0;
    if (done) d->done = true;
    JS_DefinePropertyValueStr(ctx, r, "done", JS_NewBool(ctx, done), JS_PROP_C_W_E);
    // Must run before the request is cleaned up, since the entry's name is freed with it. At the
    // end there is no "value" property.
    if (!done) JS_DefinePropertyValueStr(ctx, r, "value", tjs_new_dirent(ctx, &d->entry), JS_PROP_C_W_E);
    return r;
}

} // namespace

// Has to run before the first File or Directory is made, as it gives the class ids their values.
// Neither class has a constructor: objects come from open, mkstemp and readdir.
int tjs_fs_objects_init(JSContext* ctx) {
    qjs::register_class(ctx, {.name = "File", .id = &File_class_id, .finalizer = file_finalizer,
                              .members = qjs::member_table(file_members, std::size(file_members)), .statics = {},
                              .base = 0, .constructor = nullptr, .global_flags = -1});
    qjs::register_class(ctx, {.name = "Directory", .id = &Directory_class_id, .finalizer = dir_finalizer,
                              .members = qjs::member_table(dir_members, std::size(dir_members)), .statics = {},
                              .base = 0, .constructor = nullptr, .global_flags = -1});
    return 0;
}

// A closed File still counts, because it keeps its record.
bool tjs_is_file(JSContext*, JSValueConst v) { return File_class_id && JS_GetOpaque(v, File_class_id); }

// Answers undefined, without throwing, for values that are not Files, and also for a File that has
// been closed.
JSValue tjs_get_file_path(JSContext* ctx, JSValueConst v) {
    auto* f = File_class_id ? static_cast<file_object*>(JS_GetOpaque(v, File_class_id)) : nullptr;
    return f ? JS_DupValue(ctx, f->path) : JS_UNDEFINED;
}

// Answers -1 for a closed File and 0 for a value that is no File. As 0 is a real descriptor too,
// use tjs_is_file to tell the cases apart.
int tjs_get_file(JSContext*, JSValueConst v) {
    auto* f = File_class_id ? static_cast<file_object*>(JS_GetOpaque(v, File_class_id)) : nullptr;
    return f ? f->fd : 0;
}

// On success the File owns fd. On an exception fd is still open and remains the caller's to close,
// as fs_open and uv__fs_req_cb do.
JSValue tjs_new_file(JSContext* ctx, int fd, const char* path) {
    JSValue obj = JS_NewObjectClass(ctx, int(File_class_id));
    if (JS_IsException(obj)) return obj;
    auto* f = static_cast<file_object*>(js_mallocz(ctx, sizeof(file_object)));
    if (!f) {
        JS_FreeValue(ctx, obj);
        return JS_EXCEPTION;
    }
    f->ctx = ctx;
    f->fd = fd;
    f->path = JS_NewString(ctx, path);
    JS_SetOpaque(obj, f);
    return obj;
}

JSValue tjs_new_stat(JSContext* ctx, const uv_stat_t* st) {
    JSValue obj = JS_NewObject(ctx);
    if (JS_IsException(obj)) return obj;
    // 64-bit fields become BigInts, since a number holds integers exactly just up to 2^53. st_mode
    // below stays a plain number, so a script can mask it with the S_IF constants.
    auto big = [&](const char* name, uint64_t v) {
        JS_DefinePropertyValueStr(ctx, obj, name, JS_NewBigInt64(ctx, int64_t(v)), JS_PROP_C_W_E);
    };
    // Seconds with a fraction: tv_sec 10 and tv_nsec 500000000 give 10.5. A double cannot hold
    // full nanoseconds for present-day times.
    auto time = [&](const char* name, const uv_timespec_t& t) {
        JS_DefinePropertyValueStr(ctx, obj, name, JS_NewFloat64(ctx, double(t.tv_sec) + double(t.tv_nsec) * 1e-9),
                                  JS_PROP_C_W_E);
    };
    big("st_dev", st->st_dev);
    JS_DefinePropertyValueStr(ctx, obj, "st_mode", JS_NewUint32(ctx, uint32_t(st->st_mode)), JS_PROP_C_W_E);
    big("st_nlink", st->st_nlink);
    big("st_uid", st->st_uid);
    big("st_gid", st->st_gid);
    big("st_rdev", st->st_rdev);
    big("st_ino", st->st_ino);
    big("st_size", st->st_size);
    big("st_blksize", st->st_blksize);
    big("st_blocks", st->st_blocks);
    big("st_flags", st->st_flags);
    big("st_gen", st->st_gen);
    time("st_atime", st->st_atim);
    time("st_mtime", st->st_mtim);
    time("st_ctime", st->st_ctim);
    time("st_birthtime", st->st_birthtim);
    const char* kind = nullptr;
    // The top four bits of the mode are the file type. A regular file with mode 0100644 is 0x81A4,
    // and masking leaves 0x8000. The matching property is a plain true, not a method; for the
    // other kinds it is absent, so testing it gives undefined. Devices, pipes and sockets get none
    // of the three.
    switch (st->st_mode & 0xF000) {
    case 0x8000: kind = "isFile"; break;
    case 0x4000: kind = "isDirectory"; break;
    case 0xA000: kind = "isSymbolicLink"; break;
    }
    if (kind) JS_DefinePropertyValueStr(ctx, obj, kind, JS_TRUE, JS_PROP_C_W_E);
    return obj;
}

// Copies the name into a script string, so the entry may be reused or freed afterwards. The type
// is one of the UV_DIRENT_ constants exported by "fs". The object has no prototype.
JSValue tjs_new_dirent(JSContext* ctx, const uv_dirent_t* d) {
    JSValue item = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(item)) return item;
    JS_DefinePropertyValueStr(ctx, item, "name", JS_NewString(ctx, d->name), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, item, "type", JS_NewInt32(ctx, d->type), JS_PROP_C_W_E);
    return item;
}

// Shared by the synchronous calls and the callback. The request must have succeeded and must not
// be cleaned up yet, as paths and stat data are read out of it.
JSValue tjs_fs_result(JSContext* ctx, uv_fs_t* req) {
    switch (req->fs_type) {
    case UV_FS_OPEN: return tjs_new_file(ctx, int(req->result), req->path);
    // For mkstemp, as for mkdtemp below, req->path is libuv's copy of the template with the random
    // part filled in, so the script sees the real name.
    case UV_FS_MKSTEMP: return tjs_new_file(ctx, int(req->result), req->path);
    case UV_FS_STAT:
    case UV_FS_LSTAT:
    case UV_FS_FSTAT: return tjs_new_stat(ctx, &req->statbuf);
    case UV_FS_MKDTEMP: return JS_NewString(ctx, req->path);
    // libuv allocated this string and frees it when the request is cleaned up; the script gets a
    // copy.
    case UV_FS_REALPATH: return JS_NewString(ctx, static_cast<const char*>(req->ptr));
    case UV_FS_OPENDIR: return new_directory(ctx, static_cast<uv_dir_t*>(req->ptr), req->path);
    default: return JS_UNDEFINED;
    }
}

// Makes the record of one asynchronous request and its promise. The memory is zeroed, so buf
// starts out null, and the extra bytes lie directly behind the struct. On null an exception is
// pending and promise must not be used.
fs_request* tjs_new_fs_request(JSContext* ctx, JSValueConst obj, size_t extra, JSValue* promise) {
    auto* fr = static_cast<fs_request*>(js_mallocz(ctx, sizeof(fs_request) + extra));
    if (!fr) return nullptr;
    *promise = TJS_InitPromise(ctx, &fr->result);
    if (JS_IsException(*promise)) {
        js_free(ctx, fr);
        return nullptr;
    }
    // The way back from libuv's request to this record in the callback.
    fr->req.data = fr;
    fr->ctx = ctx;
    // Keeps the File or Directory alive until free_request, even if the script drops it meanwhile.
    // Calls on paths pass undefined.
    fr->obj = JS_DupValue(ctx, obj);
    return fr;
}

// Undoes tjs_new_fs_request when libuv refuses the request, and throws. The record, the promise
// and a buffer stored in fr->buf are gone afterwards, so callers return its value at once.
JSValue tjs_fs_start_failed(fs_request* fr, JSValue promise, int code) {
    JSContext* ctx = fr->ctx;
    JS_FreeValue(ctx, promise);
    TJS_FreePromise(ctx, &fr->result);
    if (fr->buf) js_free(ctx, fr->buf);
    free_request(ctx, fr);
    return tjs_throw_errno(ctx, code);
}

// Completion of the asynchronous requests, on the loop thread. It updates the File or Directory,
// turns the result into a script value, settles the promise and frees the record, in that order,
// because the value is built from memory the request owns.
void uv__fs_req_cb(uv_fs_t* req) {
    auto* fr = static_cast<fs_request*>(req->data);
    TJS_ASSERT(fr != nullptr);
    JSContext* ctx = fr->ctx;
    // Done before looking at the result, so that a failed read or close also unlocks the Directory
    // and can be tried again.
    if (req->fs_type == UV_FS_READDIR || req->fs_type == UV_FS_CLOSEDIR)
        if (auto* d = static_cast<dir_object*>(JS_GetOpaque(fr->obj, Directory_class_id))) d->busy = false;
    JSValue arg;
    bool failed = req->result < 0;
    if (failed) {
        arg = tjs_new_error(ctx, int(req->result));
        if (fr->buf) js_free(ctx, fr->buf);
    } else {
        switch (req->fs_type) {
        case UV_FS_CLOSE: {
            auto* f = static_cast<file_object*>(JS_GetOpaque(fr->obj, File_class_id));
            TJS_ASSERT(f != nullptr);
            // The descriptor is closed now; the finalizer must not close its number a second time.
            f->fd = -1;
            JS_FreeValue(ctx, f->path);
            f->path = JS_UNDEFINED;
            arg = JS_UNDEFINED;
            break;
        }
        case UV_FS_CLOSEDIR: {
            auto* d = static_cast<dir_object*>(JS_GetOpaque(fr->obj, Directory_class_id));
            TJS_ASSERT(d != nullptr);
            // libuv has freed the handle. With null here, dir_next, dir_close and the finalizer
            // leave it alone.
            d->dir = nullptr;
            JS_FreeValue(ctx, d->path);
            d->path = JS_UNDEFINED;
            arg = JS_UNDEFINED;
            break;
        }
        // The array takes over the buffer that file_read allocated, with the length that was
        // actually read.
        case UV_FS_READ: arg = TJS_NewUint8Array(ctx, fr->buf, size_t(req->result)); break;
        case UV_FS_WRITE: arg = JS_NewInt64(ctx, req->result); break;
        case UV_FS_READDIR: {
            auto* d = static_cast<dir_object*>(JS_GetOpaque(fr->obj, Directory_class_id));
            TJS_ASSERT(d != nullptr);
            arg = next_result(ctx, d, req->result);
            break;
        }
        case UV_FS_OPEN: case UV_FS_MKSTEMP:
            arg = tjs_fs_result(ctx, req);
            if (JS_IsException(arg)) ::close(int(req->result)); // no File owns it
            break;
        case UV_FS_STAT: case UV_FS_LSTAT: case UV_FS_FSTAT: case UV_FS_MKDTEMP: case UV_FS_REALPATH:
        case UV_FS_OPENDIR:
            arg = tjs_fs_result(ctx, req);
            break;
        case UV_FS_CHMOD: case UV_FS_UNLINK: case UV_FS_RMDIR: case UV_FS_MKDIR: case UV_FS_RENAME:
        case UV_FS_COPYFILE:
            arg = JS_UNDEFINED;
            break;
        // A new kind of request needs a case above, or arg would have no value to settle the
        // promise with.
        default: tjs_assert(TJS_FILE_LINE, "known request type", __func__);
        }
    }
    // Reached when building the result or the error object failed. The pending exception is taken
    // out and becomes the reason, so the promise is rejected and does not stay open.
    if (JS_IsException(arg)) {
        failed = true;
        arg = JS_GetException(ctx);
    }
    TJS_SettlePromise(ctx, &fr->result, failed, 1, &arg);
    free_request(ctx, fr);
}
