#include "tool/heap_pages.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tool {

#if defined(__GLIBC__)
namespace {

std::mutex holds_lock;
int holds = 0;

constexpr size_t huge_page = size_t(2) << 20;
// glibc's own reserve above the top of the heap.
constexpr int ordinary_top_pad = 128 * 1024;

// "always" or "madvise" is chosen in the kernel's setting (brackets mark it).
bool huge_pages_offered() {
    static const bool offered = [] {
        FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (!f) return false;
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        return read && (std::strstr(line, "[always]") || std::strstr(line, "[madvise]"));
    }();
    return offered;
}

size_t cap_for_machine(size_t bytes) {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    size_t cap = size_t(1) << 30;
    if (pages > 0 && page > 0) cap = std::min(cap, size_t(pages) * size_t(page) / 4);
    return std::min(bytes, cap);
}

void grow_and_advise(size_t reserve) {
    mallopt(M_TOP_PAD, int(reserve));
    char* start = static_cast<char*>(sbrk(0));
    // A block the top of the heap cannot hold makes the heap grow by the
    // reserve now; blocks stay under the size that would be mapped apart.
    void* probes[8] = {};
    int n = 0;
    while (n < 8 && static_cast<char*>(sbrk(0)) == start) {
        probes[n] = std::malloc(96 * 1024);
        if (!probes[n]) break;
        ++n;
    }
    for (int i = n - 1; i >= 0; --i) std::free(probes[i]);
    char* end = static_cast<char*>(sbrk(0));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + huge_page - 1) & ~uintptr_t(huge_page - 1);
    if (from < reinterpret_cast<uintptr_t>(end))
        madvise(reinterpret_cast<void*>(from), size_t(reinterpret_cast<uintptr_t>(end) - from), MADV_HUGEPAGE);
}

} // namespace

void hold_large_heap(size_t bytes) {
    std::lock_guard<std::mutex> lock(holds_lock);
    if (holds++ > 0 || !huge_pages_offered()) return;
    grow_and_advise(cap_for_machine(bytes));
}

void release_large_heap() {
    std::lock_guard<std::mutex> lock(holds_lock);
    if (holds == 0 || --holds > 0) return;
    if (huge_pages_offered()) mallopt(M_TOP_PAD, ordinary_top_pad);
}

#else

void hold_large_heap(size_t) {}
void release_large_heap() {}

#endif

} // namespace tool
