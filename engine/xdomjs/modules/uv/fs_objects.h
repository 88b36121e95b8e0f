#pragma once
// The objects of "fs" (File, Directory, stat objects) and the file-system
// requests that build them, shared by fs_objects.cpp and fs.cpp.
#include "engine/xdomjs/modules/uv/sys.h"

// One asynchronous file-system request: the libuv request, the kept object
// (the File or Directory a method works on; undefined for "fs" functions),
// the promise and, for reads, the buffer. Writes carry their bytes after it.
struct fs_request {
    uv_fs_t req;
    JSContext* ctx;
    JSValue obj;
    promise_record result;
    uint8_t* buf;
};

// A request with `extra` bytes after it, keeping `obj`, with its promise in
// `promise`; null with an exception pending.
fs_request* tjs_new_fs_request(JSContext* ctx, JSValueConst obj, size_t extra, JSValue* promise);
// Completion of every request: settles, releases, frees.
void uv__fs_req_cb(uv_fs_t* req);
// After libuv refused to start: rejects nothing, frees the request and
// throws the error of `code`.
JSValue tjs_fs_start_failed(fs_request* fr, JSValue promise, int code);

// The value of a finished request of these kinds: a File (open, mkstemp), a
// stat object, a Directory (opendir), a string (mkdtemp, realpath).
JSValue tjs_fs_result(JSContext* ctx, uv_fs_t* req);
JSValue tjs_new_file(JSContext* ctx, int fd, const char* path);
JSValue tjs_new_stat(JSContext* ctx, const uv_stat_t* st);
JSValue tjs_new_dirent(JSContext* ctx, const uv_dirent_t* d);

// Registers File and Directory in the runtime and their prototypes in the context.
int tjs_fs_objects_init(JSContext* ctx);
