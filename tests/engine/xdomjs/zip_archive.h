#pragma once
// Zip archives made in memory for tests: entries deflated by the archive
// writer, those with a password encrypted with the traditional cipher.
#include <minizip/zip.h>
#include <zlib.h>
#include <string>
#include <vector>
#include "tool/zip.h"

namespace xdomjs_test {

struct zip_entry {
    const char* name;
    std::string data;
    const char* password = nullptr;
    unsigned attributes = 0;
};

// The traditional zip cipher, encrypting: an entry made with a password
// must read back through the archive reader's own decryption.
struct zip_encryptor {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    explicit zip_encryptor(const char* password) {
        for (const char* p = password; *p; ++p) update((unsigned char)*p);
    }
    static uint32_t step(uint32_t crc, unsigned char b) { return uint32_t(crc32(crc ^ 0xFFFFFFFFu, &b, 1) ^ 0xFFFFFFFFu); }
    void update(unsigned char c) {
        k0 = step(k0, c);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = step(k2, (unsigned char)(k1 >> 24));
    }
    unsigned char encrypt(unsigned char c) {
        const unsigned t = (k2 & 0xFFFF) | 2;
        const unsigned char out = c ^ (unsigned char)((t * (t ^ 1)) >> 8);
        update(c);
        return out;
    }
};

// The entry's bytes deflated raw, behind the cipher's 12-byte header whose
// last byte is the CRC's high byte.
inline std::string encrypted_payload(const std::string& data, const char* password, unsigned long crc) {
    std::string packed(compressBound(uLong(data.size())) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    std::string plain = "0123456789a";
    plain += char(crc >> 24);
    plain += packed;
    zip_encryptor e(password);
    for (char& c : plain) c = char(e.encrypt((unsigned char)c));
    return plain;
}

// An archive of the entries, in order, written in memory; entries with a
// password are encrypted.
inline std::string make_archive(const std::vector<zip_entry>& entries) {
    tool::wzip w;
    zlib_filefunc_def def;
    tool::wzip::fill_filefunc(&def);
    def.opaque = &w;
    zipFile zf = zipOpen2("", APPEND_STATUS_CREATE, nullptr, &def);
    for (const zip_entry& e : entries) {
        zip_fileinfo info{};
        info.external_fa = e.attributes;
        auto* bytes = reinterpret_cast<const Bytef*>(e.data.data());
        unsigned long crc = crc32(0, bytes, unsigned(e.data.size()));
        if (e.password) {
            const std::string raw = encrypted_payload(e.data, e.password, crc);
            zipOpenNewFileInZip4(zf, e.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1);
            zipWriteInFileInZip(zf, raw.data(), unsigned(raw.size()));
            zipCloseFileInZipRaw(zf, uLong(e.data.size()), crc);
            continue;
        }
        zipOpenNewFileInZip3(zf, e.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                             -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, crc);
        zipWriteInFileInZip(zf, bytes, unsigned(e.data.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    return std::string(w.data.begin(), w.data.end());
}

} // namespace xdomjs_test
