/*
 * Reads the archive behind the running executable, answers lookups of its items and writes new
 * files of the same layout. archive_copy fetches the bytes once; open_app_archive opens an archive
 * over bytes it is given and keeps the handle in app_archive, the state the lookups share. A
 * script's request runs from primordial_loader through app_url_item to app_archive_item, and comes
 * back empty until an archive is open. assembleExe touches none of this state.
 */
#include "shell/packed.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "sdk/ostrel_window.h"
#include "tool/environment.h"
#include "tool/wildcard.h"

namespace shell {

namespace {

constexpr size_t app_prefix_length = 11;

void put_u32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

ostrel::archive_handle app_archive = nullptr;

} // namespace

bool packed_executable::read(const char16_t* path) {
    if (!file.open(path)) return false;
    // The parts point into the mapped bytes, so they are good only while `file` stays open.
    parts = split_packed(file.data, file.length);
    return true;
}

const std::vector<unsigned char>& archive_copy() {
    // `self` ends with the lambda, so the bytes are copied out of its mapping. A failed read gives
    // an empty vector, which is kept and not retried.
    static const std::vector<unsigned char> copy = [] {
        std::vector<unsigned char> bytes;
        packed_executable self;
        tool::ustring path = tool::get_self_path();
        if (self.read(path.c_str()) && self.parts.archive.length)
            bytes.assign(self.parts.archive.data, self.parts.archive.data + self.parts.archive.length);
        return bytes;
    }();
    return copy;
}

bool open_app_archive(const unsigned char* data, size_t length) {
    const OSTREL_API& api = ostrel::api();
    if (app_archive) ostrel::slot<ostrel::close_archive_fn>(api.OstrelCloseArchive_api)(app_archive);
    // Cleared before the length test, so that rejected bytes do not leave the closed handle
    // behind.
    app_archive = nullptr;
    if (data && length && length <= UINT32_MAX)
        app_archive = ostrel::slot<ostrel::open_archive_fn>(api.OstrelOpenArchive_api)(data, UINT(length));
    return app_archive != nullptr;
}

byte_span app_archive_item(tool::wchars name) {
    if (!app_archive) return {};
    if (tool::wildcard_match(name, u"//*") == 0) name = name.sub(2);
    tool::ustring zname(name); // the table takes a NUL-terminated name
    const BYTE* data = nullptr;
    UINT length = 0;
    BOOL found = ostrel::slot<ostrel::archive_item_fn>(ostrel::api().OstrelGetArchiveItem_api)(
        app_archive, zname.c_str(), &data, &length);
    if (!found || !data) return {};
    return {data, length};
}

byte_span app_url_item(tool::wchars url) {
    if (tool::wildcard_match(url, u"this://app/*") != 0) return {};
    byte_span item = app_archive_item(url.sub(app_prefix_length));
    if (!item.length) return {};
    return item;
}

BOOL primordial_loader(const OSTREL_CHAR* url, const BYTE** data, UINT* length) {
    if (!url) return 0;
    byte_span item = app_url_item(tool::wchars(url));
    if (!item.length) return 0;
    if (data) *data = item.data;
    if (length) *length = UINT(item.length);
    return 1;
}

int assembleExe(const tool::ustring& executable, const tool::ustring& archive, const tool::ustring& output) {
    tool::mm_file arc, exe;
    if (!arc.open(archive.c_str()) || !exe.open(executable.c_str())) return -1;
    if (arc.length > UINT32_MAX) return -1; // the length word cannot describe it
    struct stat exe_st{}, arc_st{}, out_st{};
    if (fstat(exe.fd, &exe_st) != 0 || fstat(arc.fd, &arc_st) != 0) return -1;
    tool::string out_path(output);
    // Truncating one of the mapped inputs would lose it and fault the copy.
    if (stat(out_path.c_str(), &out_st) == 0) {
        // Device and inode identify a file, so a link or another spelling of the path is caught
        // too.
        for (const struct stat* in : {&exe_st, &arc_st})
            if (in->st_dev == out_st.st_dev && in->st_ino == out_st.st_ino) return -2;
    }
    FILE* f = out_path.length() ? std::fopen(out_path.c_str(), "w+b") : nullptr;
    if (!f) return -2;
    unsigned char trailer[8];
    put_u32(trailer, uint32_t(arc.length));
    put_u32(trailer + 4, packed_marker);
    // The trailer goes last, and only after both full writes. With E = 1000 and L = 200 the file
    // has 1208 bytes, and split_packed finds the archive at 1208 - 8 - 200 = 1000.
    bool ok = std::fwrite(exe.data, 1, exe.length, f) == exe.length &&
              std::fwrite(arc.data, 1, arc.length, f) == arc.length &&
              std::fwrite(trailer, 1, 8, f) == 8;
    // The written file runs as the executable did.
    fchmod(fileno(f), exe_st.st_mode & 07777);
    // Buffered bytes may be written only here, so a failing close counts as a short write.
    if (std::fclose(f) != 0) ok = false;
    return ok ? 1 : -3;
}

int patch_exe(const tool::ustring& path, const void* options) { return 0; }

} // namespace shell
