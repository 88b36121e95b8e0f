// What a long page costs in memory from bytes to its first frame at
// 1280 × 800: the page (SECTIONS sections of eight elements, about 200 bytes
// of markup each) is loaded, measured to the client size and painted once.
// After each step it prints the bytes held through operator new and the
// allocations made, in all and per element, and the process's RSS; the
// first paint should cost in proportion to the window, not the document.
//   first_paint_bench [SECTIONS]    (default 25000: about 5 MB of markup)
#include <malloc.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "osx/text_services.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "quiet_view.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace {

std::atomic<long long> live_bytes{0}, allocations{0};

} // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    live_bytes += (long long)malloc_usable_size(p);
    ++allocations;
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (!p) return;
    live_bytes -= (long long)malloc_usable_size(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int W = 1280, H = 800;

struct page_view : html_bench::quiet_view {
    gool::graphics* canvas = nullptr;
    tool::handle<raster::image> img = raster::image::make(W, H);
    gool::graphics* surface() override { return canvas; }
    html::sizei client_dim() override { return {W, H}; }

    void paint_all() {
        raster::surface_canvas c(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&c, false, 0xFFFFFFFF);
        g->begin_paint();
        g->clip_bounds = gool::recti(0, 0, W, H);
        canvas = g.get();
        paint(nullptr, true);
        canvas = nullptr;
        g->end_paint();
        c.flush();
    }
};

std::string page(int sections) {
    std::string s = "<html><head><style>"
                    "body { margin: 8px; font-size: 13px; }"
                    "section { display: block; margin: 4px 0; padding: 4px; border: 1px solid #ccc; }"
                    "h3 { margin: 0; font-size: 15px; color: #234; }"
                    "p { margin: 2px 0; } span.k { color: #a22; } span.v { font-weight: bold; }"
                    "div.row { display: block; height: 12px; } div.box { display: block; width: 30%; height: 10px; }"
                    "section:nth-child(odd) div.box { background-color: #8ac; } div.box.hot { background-color: red; }"
                    "small { color: #777; }"
                    "</style></head><body>";
    for (int i = 0; i < sections; ++i)
        s += "<section><h3>Section " + std::to_string(i) + "</h3><p>Some text <span class=k>key</span> = "
             "<span class=v>value</span> and more words.</p><div class=row><div class=box></div>"
             "</div><small>note</small></section>";
    return s + "</body></html>";
}

long status_kib(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

long long count_elements(html::element* e) {
    long long n = 1;
    for (auto& c : e->children)
        if (c->is_element()) n += count_elements(static_cast<html::element*>(c.get()));
    return n;
}

struct step {
    long long bytes = live_bytes, count = allocations;
    void report(const char* what, long long elements) {
        long long b = live_bytes - bytes, c = allocations - count;
        std::printf("%-14s +%8.1f MiB held (%6.0f B/element)  %9lld allocations (%5.2f/element)  RSS %7.1f MiB\n",
                    what, double(b) / 1048576.0, elements ? double(b) / double(elements) : 0.0, c,
                    elements ? double(c) / double(elements) : 0.0, status_kib("VmRSS:") / 1024.0);
        bytes = live_bytes;
        count = allocations;
    }
};

} // namespace

int main(int argc, char** argv) {
    int sections = argc > 1 ? std::atoi(argv[1]) : 25000;
    html::init_symbols(true);
    xgl::app_factory();
    osx::install_text_services();
    std::string text = page(sections);
    tool::handle<page_view> v = new page_view();
    {
        // The first view fills the shared caches (fonts, stock styles).
        tool::handle<page_view> warm = new page_view();
        std::string small = page(10);
        warm->load_html(tool::bytes((const unsigned char*)small.data(), small.size()), tool::string("file:///warm.htm"));
        warm->on_size({W, H});
        warm->paint_all();
        warm->stop();
    }
    step s;
    v->load_html(tool::bytes((const unsigned char*)text.data(), text.size()), tool::string("file:///bench/long.htm"));
    long long elements = count_elements(v->doc());
    std::printf("%d sections, %.1f MB of markup, %lld elements\n", sections, double(text.size()) / 1e6, elements);
    s.report("load", elements);
    v->on_size({W, H});
    s.report("layout", elements);
    v->paint_all();
    s.report("first paint", elements);
    v->paint_all();
    s.report("second paint", elements);
    std::printf("peak RSS %.1f MiB\n", status_kib("VmHWM:") / 1024.0);
    std::fflush(stdout);
    std::_Exit(0);
}
