#pragma once
// A packed application: the shell's executable followed by an archive of the
// application's resources and a trailer,
//
//   [executable: E bytes][archive: L bytes][u32 L][u32 0xAFED]   little-endian
//
// read once at start-up from the running executable and opened (through the
// host table) as the application archive, whose items documents and scripts
// reach as "this://app/<item>". assembleExe writes such files.
#include <cstdint>
#include <vector>

#include "sdk/ostrel.h"
#include "tool/mm_file.h"
#include "tool/string.h"

namespace shell {

// The last four bytes of a packed file: ED AF 00 00.
inline constexpr uint32_t packed_marker = 0xAFED;

struct byte_span {
    const unsigned char* data = nullptr;
    uint64_t length = 0;
};

struct packed_parts {
    byte_span executable; // the whole file when it is not packed
    byte_span archive;    // {null, 0} when it is not packed
};

// A file is packed when it has at least 8 bytes, ends with ED AF 00 00 and its
// length word L fits before the trailer (L <= N - 8); nothing outside the
// bytes given is read.
packed_parts split_packed(const unsigned char* data, uint64_t n);

// The running executable (or any file) mapped and split.
class packed_executable {
public:
    bool read(const char16_t* path); // false when the file cannot be mapped
    tool::mm_file file;
    packed_parts parts;
};

// The archive appended to the running executable, copied on first use; empty
// when it is not packed.
const std::vector<unsigned char>& archive_copy();

// Closes the application archive held, then opens one over the bytes, which
// must outlive it; answers whether one is held.
bool open_app_archive(const unsigned char* data, size_t length);
// The bytes of an item of the application archive; a leading "//" of the name
// is dropped. {null, 0} without an archive or such an item.
byte_span app_archive_item(tool::wchars name);
// The item named by a "this://app/<item>" URL (the prefix is case-sensitive);
// {null, 0} for other URLs or a missing or empty item.
byte_span app_url_item(tool::wchars url);

// The loader of window-less scripts: a "this://app/" URL to its item.
BOOL primordial_loader(const OSTREL_CHAR* url, const BYTE** data, UINT* length);

// Writes the executable followed by the archive and the trailer to `output`,
// which gets the executable's mode bits. Answers 1 written, -1 the archive or
// the executable cannot be read (or the archive has 4 GiB or more), -2 the
// output cannot be created (or is one of the inputs), -3 a write was short.
int assembleExe(const tool::ustring& executable, const tool::ustring& archive, const tool::ustring& output);
// Does nothing.
int patch_exe(const tool::ustring& path, const void* options);

} // namespace shell
