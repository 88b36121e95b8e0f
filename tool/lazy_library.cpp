#include "tool/lazy_library.h"
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

namespace tool {

void* lazy_library::function(const char* name) {
    void* h = handle_.load(std::memory_order_acquire);
    if (!h) {
        // Two threads may both open it: the loader counts the opens.
        h = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (h) handle_.store(h, std::memory_order_release);
    }
    void* f = h ? dlsym(h, name) : nullptr;
    if (!f) {
        const char* why = dlerror();
        std::fprintf(stderr, "%s: %s: %s\n", soname_, name, why ? why : "not found");
        std::abort();
    }
    return f;
}

} // namespace tool
