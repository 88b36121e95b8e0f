#include "tool/async/fs.h"
#include <dirent.h>
#include <sys/stat.h>
#include "tool/environment.h"
#include "tool/url.h"

namespace tool::filesystem {

bool is_file(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool is_file(const char16_t* path) { return path && is_file(string(wchars(path)).c_str()); }

ustring url_to_path(const ustring& path_or_url) {
    if (path_or_url.length() > 6 && path_or_url.chars().starts_with(wchars(u"file://")))
        return url::file_url_to_path(path_or_url.chars());
    return path_or_url;
}

bool mime_type(const ustring&, string&, bool) { return false; }

namespace {

// 'name.ext' split at its last "."; a name without "." is all name.
void split_name(chars name, chars& base, chars& ext) {
    // "a.tar.gz" gives "a.tar" and "gz"; ".profile" gives an empty base and "profile".
    int dot = name.last_index_of('.');
    base = dot < 0 ? name : name.sub(0, size_t(dot));
    ext = dot < 0 ? chars() : name.sub(size_t(dot) + 1);
}

bool matches(chars text, chars mask) {
    return filename_match(string(text).c_str(), string(mask).c_str()) == 1;
}

} // namespace

int scan(const char16_t* path_with_mask, const scan_fn& fn) {
    if (!path_with_mask || !*path_with_mask) return 0;
    string path(url_to_path(ustring(path_with_mask)));
    int slash = path.last_index_of('/');
    string folder = slash < 0 ? path : string(path.chars().sub(0, size_t(slash) + 1));
    chars mask = slash < 0 ? chars() : path.chars().sub(size_t(slash) + 1);
    chars mask_name, mask_ext;
    bool split_mask = mask.index_of('.') >= 0;
    if (split_mask) split_name(mask, mask_name, mask_ext);

    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    int count = 0;
    while (dirent* e = readdir(dir)) {
        chars name(e->d_name);
        if (mask.length) {
            if (split_mask) {
                chars base, ext;
                split_name(name, base, ext);
                if (!matches(base, mask_name) || !matches(ext, mask_ext)) continue;
            } else if (!matches(name, mask)) {
                continue;
            }
        }
        // SCAN_FILE is 0, so a plain file shows as the absence of the other type bits; a hidden
        // folder gives 2 | 8 = 10.
        unsigned flags = e->d_type == DT_REG ? SCAN_FILE : e->d_type == DT_DIR ? SCAN_FOLDER : SCAN_OTHER;
        if (name[0] == '.') flags |= SCAN_HIDDEN;
        // Counted before the call, so the entry at which fn answers false is included: stopping at
        // the third answers 3.
        ++count;
        if (!fn(ustring(name).chars(), wchars(), flags)) break;
    }
    closedir(dir);
    return count;
}

int scan_dir(const ustring& folder, const std::function<void(const dir_entry&)>& fn, bool with_stat) {
    string path(url_to_path(folder));
    // The stat below joins names by plain concatenation, so "/tmp" needs its slash to give
    // "/tmp/a".
    if (path.is_empty() || path.chars().last() != '/') path += '/';
    async::dispatch* d = async::dispatch::local();
    d->start_timer();
    uv_fs_t req;
    int rc = uv_fs_scandir(d->get_loop(), &req, path.c_str(), 0, nullptr);
    if (rc < 0 || req.result < 0) {
        int err = rc < 0 ? rc : int(req.result);
        uv_fs_req_cleanup(&req);
        return err;
    }
    int count = 0;
    uv_dirent_t ent;
    // ent.name points into memory held by the request, so the name is copied at once and the
    // cleanup waits until after the loop.
    while (uv_fs_scandir_next(&req, &ent) != UV_EOF) {
        dir_entry e;
        e.name = ustring(chars(ent.name));
        e.type = int(ent.type);
        if (with_stat) {
            uv_fs_t st;
            string full = path + chars(ent.name);
            int src = uv_fs_stat(d->get_loop(), &st, full.c_str(), nullptr);
            bool ok = src >= 0 && st.result >= 0;
            if (ok) e.stat = st.statbuf;
            // Cleaned up before the result is tested, so an entry that vanished since the listing
            // releases its request too.
            uv_fs_req_cleanup(&st);
            if (!ok) continue;
        }
        fn(e);
        ++count;
    }
    uv_fs_req_cleanup(&req);
    return count;
}

// The handle is set up at construction and stays with libuv until its close
// callback has run; only then may the monitor go away.
monitor::monitor(async::dispatch* d) : async::entity(d) {
    uv_fs_event_init(loop(), &handle);
    handle.data = this;
}

monitor::~monitor() = default;

int monitor::watch(const ustring& p) {
    if (uv_is_closing(reinterpret_cast<uv_handle_t*>(&handle))) return UV_EINVAL;
    // libuv refuses to start a handle that is already active, so the old watch must stop first.
    if (uv_is_active(reinterpret_cast<uv_handle_t*>(&handle))) uv_fs_event_stop(&handle);
    path = p;
    return uv_fs_event_start(&handle, on_event, string(p).c_str(), 0);
}

void monitor::close() {
    auto* h = reinterpret_cast<uv_handle_t*>(&handle);
    // Closing a handle twice aborts in libuv; the test lets stop, finalize and on_event all come
    // here.
    if (!uv_is_closing(h)) uv_close(h, on_close);
}

bool monitor::is_live() const { return !uv_is_closing(reinterpret_cast<const uv_handle_t*>(&handle)); }

// A fully closed handle still counts as closing for libuv, so the cleared data is what tells a
// finished close from one under way.
bool monitor::is_dead() const { return !is_live() && handle.data == nullptr; }

void monitor::finalize() {
    close(); // also a handle that never watched must be given back to libuv
    async::entity::finalize();
}

void monitor::on_event(uv_fs_event_t* h, const char* filename, int events, int status) {
    auto* m = static_cast<monitor*>(h->data);
    if (!m || uv_is_closing(reinterpret_cast<uv_handle_t*>(h))) return;
    if (status < 0) {
        // Closing first lets the handler see a monitor that is no longer live; on_close runs later
        // from the loop.
        m->close();
        m->on_error(status);
        return;
    }
    m->on_change(filename ? ustring(chars(filename)) : ustring(), (events & UV_CHANGE) != 0,
                 (events & UV_RENAME) != 0);
}

void monitor::on_close(uv_handle_t* h) { h->data = nullptr; }

} // namespace tool::filesystem
