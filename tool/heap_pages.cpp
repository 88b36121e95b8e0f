#include "tool/heap_pages.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#if defined(__GLIBC__)
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tool {

#if defined(__GLIBC__)
namespace {

std::mutex holds_lock;
int holds = 0;
std::atomic<bool> held{false};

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

// Marks [from, end) for huge pages from its first 2 MiB boundary on.
void advise_huge(const void* from, const void* end) {
    const uintptr_t a = (reinterpret_cast<uintptr_t>(from) + huge_page - 1) & ~uintptr_t(huge_page - 1);
    const uintptr_t b = reinterpret_cast<uintptr_t>(end);
    if (a < b) madvise(reinterpret_cast<void*>(a), size_t(b - a), MADV_HUGEPAGE);
}

// Where the program links jemalloc in (the shell does), its heap is not
// grown with sbrk but in mappings of its own. Those are not marked: the
// blocks of 4 MiB and more that arrays make while a hold lasts are
// (large_heap_held), and the small objects stay in small pages. Every frame
// touches some of those (elements, styles, layout records); on a virtual
// machine, a huge page touched again after an idle half second costs some
// microseconds, a small one a tenth of one, and a focused editor's idle
// cost then followed the document that was loaded. Its entry point is looked
// up, not linked: a host keeps its own allocator.
bool jemalloc_serves() {
    static const bool serves = dlsym(RTLD_DEFAULT, "mallctl") != nullptr;
    return serves;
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
    advise_huge(start, sbrk(0));
}

} // namespace

void hold_large_heap(size_t bytes) {
    std::lock_guard<std::mutex> lock(holds_lock);
    if (holds++ > 0 || !huge_pages_offered()) return;
    held.store(true, std::memory_order_relaxed);
    if (!jemalloc_serves()) grow_and_advise(cap_for_machine(bytes));
}

void advise_huge_pages(void* p, size_t n) {
    if (n >= 2 * huge_page && huge_pages_offered()) advise_huge(p, static_cast<char*>(p) + n);
}

bool large_heap_held() { return held.load(std::memory_order_relaxed); }

void release_large_heap() {
    std::lock_guard<std::mutex> lock(holds_lock);
    if (holds == 0 || --holds > 0) return;
    if (!huge_pages_offered()) return;
    held.store(false, std::memory_order_relaxed);
    if (!jemalloc_serves()) mallopt(M_TOP_PAD, ordinary_top_pad);
}

#else

void hold_large_heap(size_t) {}
void release_large_heap() {}
void advise_huge_pages(void*, size_t) {}
bool large_heap_held() { return false; }

#endif

} // namespace tool
