#include "tool/zip.h"
#include <cstring>
#include <ctime>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include "tool/debug.h"

namespace tool {

namespace {

// Larger entries are refused rather than held in memory, and so is an
// archive whose entries together would expand beyond the total (a zip bomb of
// many large entries). The sizes are those the archive declares, which the
// reader never exceeds.
constexpr unsigned long max_entry_size = 1ul << 30;
constexpr unsigned long long max_total_size = 2ull << 30;
// Room taken ahead for an entry; larger ones grow as their bytes arrive.
constexpr unsigned long max_reserve = 16ul << 20;

// The new position for a seek, or -1: origin 0 from the start, 1 from the
// position, 2 from the end; the offset counts as signed for origins 1 and 2.
long seek_target(long position, size_t size, unsigned long offset, int origin) {
    if (position < 0 || size_t(position) > size) return -1;
    long base = origin == 0 ? 0 : origin == 1 ? position : origin == 2 ? long(size) : -1;
    if (base < 0) return -1;
    long target = origin == 0 ? long(offset) : base + long(offset);
    return target < 0 ? -1 : target;
}

unsigned long read_from(const array<unsigned char>& data, long& position, void* buf, unsigned long size) {
    if (position < 0 || position >= data.size()) return 0;
    unsigned long n = (unsigned long)(data.size() - position);
    if (n > size) n = size;
    std::memcpy(buf, data.head() + position, n);
    position += long(n);
    return n;
}

array<unsigned char>& bytes_of(rzip* r) { return r->holder->data; }
array<unsigned char>& bytes_of(wzip* w) { return w->data; }

// The functions both memory files share; S is the stream's state.
template <typename S> struct memory_file {
    // With a null opaque pointer the "file name" minizip passes on is the state.
    static void* open(void* opaque, const char* filename, int) {
        return opaque ? opaque : const_cast<char*>(filename);
    }
    static unsigned long read(void*, void* stream, void* buf, unsigned long size) {
        if (!stream) return 0;
        S* s = static_cast<S*>(stream);
        return read_from(bytes_of(s), s->position, buf, size);
    }
    static long tell(void*, void* stream) { return stream ? static_cast<S*>(stream)->position : -1; }
    static long seek(void*, void* stream, unsigned long offset, int origin) {
        if (!stream) return -1;
        S* s = static_cast<S*>(stream);
        long t = seek_target(s->position, size_t(bytes_of(s).size()), offset, origin);
        if (t < 0) return -1;
        s->position = t;
        return 0;
    }
    static int close(void*, void*) { return 0; }
    static int error(void*, void* stream) { return stream ? 0 : -1; }

    static void fill(zlib_filefunc_def_s* def, write_file_func write) {
        def->zopen_file = open;
        def->zread_file = read;
        def->zwrite_file = write;
        def->ztell_file = tell;
        def->zseek_file = seek;
        def->zclose_file = close;
        def->zerror_file = error;
        def->opaque = nullptr;
    }
};

// The reading file only ever appends.
unsigned long append(void*, void* stream, const void* buf, unsigned long size) {
    if (!stream) return 0;
    bytes_of(static_cast<rzip*>(stream)).push(static_cast<const unsigned char*>(buf), size);
    return size;
}

} // namespace

void fill_filefunc(zlib_filefunc_def_s* def) { memory_file<rzip>::fill(def, append); }

unsigned long wzip::write_file_func(void*, void* stream, const void* buf, unsigned long size) {
    if (!stream || size == 0) return 0;
    auto* w = static_cast<wzip*>(stream);
    size_t end = size_t(w->position) + size;
    if (end > size_t(w->data.size())) w->data.size((long long)end); // new bytes start as zero
    std::memcpy(w->data.head() + w->position, buf, size);
    w->position = long(end);
    return size;
}

void wzip::fill_filefunc(zlib_filefunc_def_s* def) { memory_file<wzip>::fill(def, write_file_func); }

bool cabinet::is_zip_data(bytes data) {
    static const unsigned char signature[] = {0x50, 0x4B, 0x03, 0x04};
    return data.length > 10 && data.starts_with(bytes(signature, 4));
}

// Reads the current entry whole; false when the read, the CRC check or the
// password fails, and then `data` must not be served.
static bool read_entry(unzFile uf, const unz_file_info& info, const char* password, array<unsigned char>& data) {
    if (info.uncompressed_size > max_entry_size) return false;
    // minizip decrypts whenever it is given a password: only entries marked
    // encrypted get it, so the plain entries of the archive still read.
    bool encrypted = (info.flag & 1) != 0;
    int rc = encrypted && password && *password ? unzOpenCurrentFilePassword(uf, password) : unzOpenCurrentFile(uf);
    if (rc != UNZ_OK) {
        unzCloseCurrentFile(uf);
        return false;
    }
    data.reserve(info.uncompressed_size < max_reserve ? info.uncompressed_size : max_reserve);
    unsigned char buf[8192];
    int n;
    while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0) data.push(buf, size_t(n));
    int closed = unzCloseCurrentFile(uf);
    return n == 0 && closed == UNZ_OK;
}

unsigned cabinet::unzip(array<unsigned char>& archive, const string& prefix, const char* password) {
    rzip state;
    state.holder = new item;
    state.holder->data.take(archive);
    state.target = this;
    zlib_filefunc_def def;
    tool::fill_filefunc(&def);
    def.opaque = &state;
    unzFile uf = unzOpen2("", &def);
    if (!uf) return unsigned(items.size());
    unsigned long long total = 0;

    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info info;
        char name[2048];
        if (unzGetCurrentFileInfo(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        if (info.size_filename >= sizeof name) continue; // a name that does not fit is not cut short
        chars entry(name, info.size_filename);
        string path = prefix + entry;
        if (items.exists(path)) continue;
        handle<item> it(new item);
        it->path = path;
        it->attributes = unsigned(info.external_fa);
        it->is_dir = entry.length && (entry.last() == '/' || entry.last() == '\\');
        if (!it->is_dir) {
            total += info.uncompressed_size;
            if (total > max_total_size) {
                debug_printf(0, 1, "zip: the entries expand beyond %llu bytes in all; \"%s\" and those after it are not read\n",
                             max_total_size, path.c_str());
                break;
            }
            if (!read_entry(uf, info, password, it->data)) break;
        }
        items(path) = it;
    }
    unzClose(uf);
    return unsigned(items.size());
}

array<unsigned char> cabinet::zip(const source& next, const char*) {
    wzip w;
    zlib_filefunc_def def;
    wzip::fill_filefunc(&def);
    def.opaque = &w;
    zipFile zf = zipOpen2("", APPEND_STATUS_CREATE, nullptr, &def);
    if (!zf) return array<unsigned char>();

    zip_fileinfo info{};
    time_t now = time(nullptr);
    tm t;
    gmtime_r(&now, &t);
    info.tmz_date.tm_sec = uInt(t.tm_sec);
    info.tmz_date.tm_min = uInt(t.tm_min);
    info.tmz_date.tm_hour = uInt(t.tm_hour);
    info.tmz_date.tm_mday = uInt(t.tm_mday);
    info.tmz_date.tm_mon = uInt(t.tm_mon);
    info.tmz_date.tm_year = uInt(t.tm_year);

    for (;;) {
        string name;
        array<unsigned char> data;
        unsigned attributes = 0;
        if (!next(name, data, attributes)) break;
        info.external_fa = attributes;
        if (zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) != ZIP_OK)
            break;
        bool written = zipWriteInFileInZip(zf, data.head(), unsigned(data.size())) == ZIP_OK;
        zipCloseFileInZip(zf);
        if (!written) break;
    }
    zipClose(zf, nullptr);
    return w.data;
}

} // namespace tool
