#include "osx/os_services.h"
#include <cerrno>
#include <fcntl.h>
#include "tool/utf8.h"

int wopen(const char16_t* path, int flags, int mode) {
    tool::wchars name(path);
    if (name.is_empty()) return errno = ENOENT, -1;
    unsigned char buf[2048];
    if (tool::u8::encoded_length(name) >= sizeof buf) return errno = ENAMETOOLONG, -1;
    tool::u8::encode(name, buf);
    buf[tool::u8::encoded_length(name)] = 0;
    return ::open(reinterpret_cast<const char*>(buf), flags | O_CLOEXEC, mode);
}
