#pragma once
// A whole file mapped into memory (shared, read-only unless opened writable).
#include <cstdint>

namespace tool {

class mm_file {
public:
    mm_file() = default;
    mm_file(const mm_file&) = delete;
    mm_file& operator=(const mm_file&) = delete;
    virtual ~mm_file() { close(); }

    // Maps the file at `path`; answers the first byte, or null (errno set) when
    // the file cannot be opened or mapped: a missing or an empty file gives null.
    // Called once, on a closed object.
    unsigned char* open(const char16_t* path, bool writable = false);
    // Releases the mapping and the descriptor; harmless when closed.
    void close();

    int fd = -1;                   // -1: no file
    unsigned char* data = nullptr; // null: not mapped
    uint64_t length = 0;
    bool read_only = true;
};

} // namespace tool
