#pragma once
// tool::cabinet: a zip archive read wholly into memory, a table of items keyed
// by path; cabinet::zip writes an archive into memory. Archives never touch a
// file: minizip runs over in-memory I/O function tables.
#include <functional>
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/string.h"

struct zlib_filefunc_def_s;

namespace tool {

class cabinet : public resource {
public:
    class item : public resource {
    public:
        bool is_dir = false;
        unsigned attributes = 0; // external file attributes as stored
        string path;             // the unzip prefix followed by the entry name
        array<unsigned char> data;
    };

    explicit cabinet(unsigned bucket_count = 32) : items(bucket_count) {}

    // True for more than 10 bytes that begin with a zip local file header.
    static bool is_zip_data(bytes data);

    // Adds the archive's entries under `prefix` + name; the first entry of a
    // path wins, also over items of an earlier unzip. An entry that is damaged
    // (read error, CRC mismatch, wrong password) or larger than `entry_limit`
    // (0: 1 GiB) is not added and ends the walk, the too large one named in
    // `too_large`; so does the entry that takes the unzipped total beyond
    // 2 GiB, with an error on the debug output. Takes the archive over
    // (`archive` is left empty); answers the number of items the cabinet then
    // holds.
    unsigned unzip(array<unsigned char>& archive, const string& prefix, const char* password = nullptr,
                   unsigned long entry_limit = 0);

    // Fills name, data and attributes of the next entry; false when there are
    // no more.
    using source = std::function<bool(string& name, array<unsigned char>& data, unsigned& attributes)>;
    // The archive of the source's entries, all dated now (UTC). Stops at an
    // entry that cannot be written; what was written is still closed properly.
    static array<unsigned char> zip(const source& next, const char* unused = nullptr);

    hash_table<string, handle<item>> items;
    string too_large; // the path of the entry the last unzip left out for its size; empty when none
};

// The reading memory file: minizip reads the archive in `holder->data`.
struct rzip {
    handle<cabinet::item> holder;
    long position = 0;
    cabinet* target = nullptr;
};
// Fills the table with the reading memory file's functions and a null opaque
// pointer; the stream opened is then the rzip passed as the file name.
void fill_filefunc(zlib_filefunc_def_s* def);

// The writing memory file: minizip writes the archive into `data`.
class wzip {
public:
    long position = 0;
    array<unsigned char> data;

    // As tool::fill_filefunc, for writing into a wzip passed as the file name.
    static void fill_filefunc(zlib_filefunc_def_s* def);

    // Writes at the position, overwriting and extending (with zero bytes first
    // when the position lies beyond the end).
    static unsigned long write_file_func(void* opaque, void* stream, const void* buf, unsigned long size);
};

} // namespace tool
