#pragma once
// File-system functions of the utility library: telling files, listing
// folders (through the C library with a name mask, or through libuv with file
// status), and tool::filesystem::monitor, an abstract watcher of file changes
// that lives as an entity on the calling thread's task queue.
#include <functional>
#include <uv.h>
#include "tool/async/dispatch.h"
#include "tool/string.h"

namespace tool::filesystem {

// True for a path that names a regular file (links followed).
bool is_file(const char* path);
bool is_file(const char16_t* path);

// A "file://" URL as a file path; any other text as it is.
ustring url_to_path(const ustring& path_or_url);

// No type detection on this platform: false, `mime` unchanged.
bool mime_type(const ustring& path, string& mime, bool);

// Flags that scan reports for an entry.
enum scan_flags : unsigned {
    SCAN_FILE = 0,
    SCAN_FOLDER = 2,
    SCAN_OTHER = 4,  // link, device, socket, or no type given
    SCAN_HIDDEN = 8, // the name begins with "."
};

// Called with the entry name, an always empty text and the flags; false stops.
using scan_fn = std::function<bool(wchars name, wchars unused, unsigned flags)>;
// Lists the folder of "folder/mask" (a path or a "file://" URL), "." and ".."
// included, passing the entries whose name matches the wildcard mask ("*.htm";
// with a "." the name and extension parts match separately; an empty mask
// takes all). Answers the number of entries passed; 0 for a folder that does
// not open.
int scan(const char16_t* path_with_mask, const scan_fn& fn);

struct dir_entry {
    ustring name;
    ustring unused;
    int type = 0;    // libuv's uv_dirent_type_t
    uv_stat_t stat{}; // filled when status was asked for, else zero
};
// Lists a folder (a path or a "file://" URL) through libuv; with `with_stat`
// every entry's status is read, and entries whose status cannot be read are
// skipped. Answers the number of entries passed, or libuv's negative error.
int scan_dir(const ustring& folder, const std::function<void(const dir_entry&)>& fn, bool with_stat);

// Watches a file or folder; events arrive on the task queue's thread.
class monitor : public async::entity {
public:
    explicit monitor(async::dispatch* d);
    ~monitor() override;

    // Starts watching (an active watch is stopped first); 0 or libuv's negative
    // error code.
    int watch(const ustring& path);
    // Ends the watch and releases the handle; the monitor is dead once libuv
    // has let the handle go.
    void close();

    void stop() override { close(); }
    bool is_live() const override;
    bool is_dead() const override;
    void finalize() override;

    // `name` is the changed entry's name (empty when libuv gives none).
    virtual void on_change(const ustring& name, bool contents_changed, bool name_changed) = 0;
    // An error ends the watch.
    virtual void on_error(int status) = 0;

    ustring path;

private:
    static void on_event(uv_fs_event_t* h, const char* filename, int events, int status);
    static void on_close(uv_handle_t* h);
    uv_fs_event_t handle{};
};

} // namespace tool::filesystem
