#include "tool/zip.h"
#include <cstring>
#include <ctime>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>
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

namespace {

// The traditional zip encryption, a stream cipher keyed by the password
// through CRC-32 steps. The system's zip library is built without it, so
// encrypted entries are read raw and decrypted here.
class zip_cipher {
public:
    explicit zip_cipher(const char* password) {
        for (const char* p = password; *p; ++p) update((unsigned char)*p);
    }
    unsigned char decrypt(unsigned char c) {
        const unsigned t = (k2 & 0xFFFF) | 2;
        c ^= (unsigned char)((t * (t ^ 1)) >> 8);
        update(c);
        return c;
    }

private:
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    static uint32_t crc_step(uint32_t crc, unsigned char b) { return uint32_t(get_crc_table()[(crc ^ b) & 0xFF]) ^ (crc >> 8); }
    void update(unsigned char c) {
        k0 = crc_step(k0, c);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = crc_step(k2, (unsigned char)(k1 >> 24));
    }
};

// Inflates raw deflate data into `out`, never past `limit` bytes; false on
// damaged data or when the data would grow past the limit.
bool inflate_raw(bytes in, unsigned long limit, array<unsigned char>& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.start);
    z.avail_in = uInt(in.length);
    unsigned char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t n = sizeof buf - z.avail_out;
        if ((rc != Z_OK && rc != Z_STREAM_END) || out.size() + n > limit) {
            rc = Z_DATA_ERROR;
            break;
        }
        out.push(buf, n);
        if (rc == Z_OK && n == 0 && z.avail_in == 0) rc = Z_DATA_ERROR; // the data ends early
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Reads an encrypted entry raw, decrypts and inflates it; false when the
// password does not match (the header's check byte), the data is damaged or
// the CRC differs.
bool read_encrypted(unzFile uf, const unz_file_info& info, const char* password, array<unsigned char>& data) {
    int method = 0, level = 0;
    constexpr unsigned long header = 12;
    if (info.compressed_size < header || info.compressed_size - header > max_entry_size ||
        unzOpenCurrentFile2(uf, &method, &level, 1) != UNZ_OK) {
        unzCloseCurrentFile(uf);
        return false;
    }
    array<unsigned char> raw;
    raw.reserve(info.compressed_size < max_reserve ? info.compressed_size : max_reserve);
    unsigned char buf[8192];
    int n;
    while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0) raw.push(buf, size_t(n));
    if (unzCloseCurrentFile(uf) != UNZ_OK || n != 0 || (unsigned long)raw.size() != info.compressed_size) return false;
    zip_cipher cipher(password);
    for (unsigned char& c : raw) c = cipher.decrypt(c);
    // With a data descriptor (flag 8) the check byte is the time's high byte.
    const unsigned char check = (info.flag & 8) ? (unsigned char)(info.dosDate >> 8) : (unsigned char)(info.crc >> 24);
    if (raw[header - 1] != check) return false;
    const bytes payload(raw.head() + header, size_t(raw.size()) - header);
    if (method == 0) data.push(payload.start, payload.length);
    else if (method != Z_DEFLATED || !inflate_raw(payload, info.uncompressed_size, data)) return false;
    return (unsigned long)data.size() == info.uncompressed_size &&
           crc32(0, data.head(), uInt(data.size())) == info.crc;
}

} // namespace

// Reads the current entry whole; false when the read, the CRC check or the
// password fails, and then `data` must not be served.
static bool read_entry(unzFile uf, const unz_file_info& info, const char* password, array<unsigned char>& data) {
    // Only entries marked encrypted take the password, so the plain entries
    // of the archive still read.
    bool encrypted = (info.flag & 1) != 0;
    if (encrypted && password && *password) return read_encrypted(uf, info, password, data);
    int rc = unzOpenCurrentFile(uf);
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

unsigned cabinet::unzip(array<unsigned char>& archive, const string& prefix, const char* password,
                        unsigned long entry_limit) {
    if (entry_limit == 0 || entry_limit > max_entry_size) entry_limit = max_entry_size;
    too_large.clear();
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
            // The declared size bounds what is read: a bomb is refused before
            // anything is allocated for it.
            if (info.uncompressed_size > entry_limit) {
                too_large = path;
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
