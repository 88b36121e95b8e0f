// What a long page costs in memory from bytes to its first frame at
// 1280 × 800: the page (SECTIONS sections of eight elements, about 200 bytes
// of markup each) is loaded, measured to the client size and painted once.
// After each step it prints its time, the heap bytes held, the bytes and
// allocations it asked for, in all and per element, and the process's RSS;
// the first paint should cost in proportion to the window, not the
// document. Every malloc counts (the heap figures read 0 in a sanitizer
// build, whose allocator stands in for malloc).
//   first_paint_bench [SECTIONS]    (default 25000: about 5 MB of markup)
//   first_paint_bench FILE.htm       (any page instead of the generated one)
//   first_paint_bench siblings N     (a body of N sibling paragraphs)
#include <malloc.h>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <new>
#include <string>
#include "bench/process_status.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "osx/text_services.h"
#include "section_page.h"
#include "xgl/application.h"

#if defined(__SANITIZE_ADDRESS__)
#define FIRST_PAINT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIRST_PAINT_SANITIZED 1
#endif
#endif

namespace {

std::atomic<long long> live_bytes{0}, allocated_bytes{0}, allocations{0};

} // namespace

#ifndef FIRST_PAINT_SANITIZED
// Every heap block is counted, not only those of operator new: the
// library's arrays and strings, and the text and graphics libraries, take
// theirs from malloc. glibc's own entry points do the work.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

void* counted(void* p) {
    if (p) {
        long long size = (long long)malloc_usable_size(p);
        live_bytes += size;
        allocated_bytes += size;
        ++allocations;
    }
    return p;
}

void uncounted(void* p) {
    if (p) live_bytes -= (long long)malloc_usable_size(p);
}

} // namespace

extern "C" {
void* malloc(size_t n) { return counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t m) { return counted(__libc_calloc(n, m)); }
void* realloc(void* p, size_t n) {
    uncounted(p);
    return counted(__libc_realloc(p, n));
}
void* memalign(size_t a, size_t n) { return counted(__libc_memalign(a, n)); }
void* aligned_alloc(size_t a, size_t n) { return counted(__libc_memalign(a, n)); }
int posix_memalign(void** out, size_t a, size_t n) {
    void* p = counted(__libc_memalign(a, n));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    uncounted(p);
    __libc_free(p);
}
}
#endif

namespace {

using html_bench::page_view;
using html_bench::section_page;
constexpr int W = html_bench::page_width, H = html_bench::page_height;


long long count_elements(html::element* e) {
    long long n = 1;
    for (auto& c : e->children)
        if (c->is_element()) n += count_elements(static_cast<html::element*>(c.get()));
    return n;
}

using clock = std::chrono::steady_clock;

struct step {
    long long bytes = live_bytes, asked = allocated_bytes, count = allocations;
    clock::time_point start = clock::now();
    void report(const char* what, long long elements) {
        long long b = live_bytes - bytes, a = allocated_bytes - asked, c = allocations - count;
        double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        auto per = [&](long long x) { return elements ? double(x) / double(elements) : 0.0; };
        std::printf("%-12s %7.1f ms  +%7.1f MiB held (%5.0f B/element)  %7.1f MiB allocated (%5.0f B/element, "
                    "%5.2f allocations)  RSS %7.1f MiB\n",
                    what, ms, double(b) / 1048576.0, per(b), double(a) / 1048576.0, per(a), per(c),
                    bench::status_kib("VmRSS:") / 1024.0);
        bytes = live_bytes;
        asked = allocated_bytes;
        count = allocations;
        start = clock::now();
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* arg = argc > 1 ? argv[1] : "25000";
    int sections = std::atoi(arg);
    std::string text;
    if (std::strcmp(arg, "siblings") == 0 && argc > 2) {
        // A body of N sibling paragraphs: restyling and laying them out
        // must cost in proportion to N.
        text = "<html><body>";
        for (int i = std::atoi(argv[2]); i > 0; --i) text += "<p>a</p>";
        text += "</body></html>";
    } else if (sections > 0) {
        text = section_page(sections);
    } else {
        std::ifstream in(arg, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "first_paint_bench: cannot read %s\n", arg);
            return 2;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    html::init_symbols(true);
    xgl::app_factory();
    osx::install_text_services();
    tool::handle<page_view> v = new page_view();
    {
        // The first view fills the shared caches (fonts, stock styles).
        tool::handle<page_view> warm = new page_view();
        std::string small = section_page(10);
        warm->load_html(tool::bytes((const unsigned char*)small.data(), small.size()), tool::string("file:///warm.htm"));
        warm->on_size({W, H});
        warm->paint_all();
        warm->stop();
    }
    step s;
    v->load_html(tool::bytes((const unsigned char*)text.data(), text.size()), tool::string("file:///bench/long.htm"));
    long long elements = count_elements(v->doc());
    if (sections > 0) std::printf("%d sections, ", sections);
    std::printf("%.1f MB of markup, %lld elements\n", double(text.size()) / 1e6, elements);
    s.report("load", elements);
    v->on_size({W, H});
    s.report("layout", elements);
    v->paint_all();
    s.report("first paint", elements);
    v->paint_all();
    s.report("second paint", elements);
    std::printf("peak RSS %.1f MiB\n", bench::status_kib("VmHWM:") / 1024.0);
    std::fflush(stdout);
    std::_Exit(0);
}
