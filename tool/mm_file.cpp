/*
 * Maps a file whole and keeps descriptor, address and length together until close() releases them.
 */
#include "tool/mm_file.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include "tool/os_services.h"

namespace tool {

unsigned char* mm_file::open(const char16_t* path, bool writable) {
    read_only = !writable;
    fd = wopen(path, writable ? O_RDWR : O_RDONLY, 0666);
    if (fd < 0) return nullptr;
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    void* p = end > 0 ? ::mmap(nullptr, size_t(end), PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, fd, 0)
                      : MAP_FAILED;
    if (p == MAP_FAILED) {
        // An empty file has no failed call to report, hence EINVAL; errno is saved because close()
        // may overwrite it.
        int e = end == 0 ? EINVAL : errno;
        close();
        errno = e;
        return nullptr;
    }
    data = static_cast<unsigned char*>(p);
    length = uint64_t(end);
    return data;
}

void mm_file::close() {
    if (data) ::munmap(data, size_t(length));
    if (fd >= 0) ::close(fd);
    // Back to the closed state, so a second call, such as the destructor's, releases nothing
    // twice.
    data = nullptr;
    length = 0;
    fd = -1;
}

} // namespace tool
