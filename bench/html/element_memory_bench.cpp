// What an element costs in memory once loaded and laid out, for the common
// kinds of page: plain blocks, table cells, floats that carry the same inline
// style, and floats whose inline styles all differ. Each page is loaded into
// a 1280 × 800 view (parsed, styles resolved), then measured; after each step
// the program prints the heap bytes held, in all and per element (the
// allocator's own count: arrays and strings included).
//   element_memory_bench [COUNT] [KIND]   (default 100000 of each kind;
//                                          KIND: div, cell, float, float-distinct)
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "bench/process_status.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "osx/text_services.h"
#include "section_page.h"
#include "xgl/application.h"

namespace {

using html_bench::page_view;
constexpr int W = html_bench::page_width, H = html_bench::page_height;

long long heap_bytes() {
    struct mallinfo2 mi = mallinfo2();
    return (long long)(mi.uordblks + mi.hblkhd);
}

long long count_elements(html::element* e) {
    long long n = 1;
    for (auto& c : e->children)
        if (c->is_element()) n += count_elements(static_cast<html::element*>(c.get()));
    return n;
}

// `count` elements of the kind, counted as the page's parts: a cell is one
// element (its row's share aside), a float with its paragraph two.
std::string page_of(const char* kind, int count) {
    std::string s = "<html><head><style>body { margin: 0; font-size: 11px; }</style></head><body>";
    s.reserve(size_t(count) * 48);
    if (!std::strcmp(kind, "div")) {
        for (int i = 0; i < count; ++i) s += "<div>item</div>";
    } else if (!std::strcmp(kind, "cell")) {
        s += "<table>";
        for (int i = 0; i < count; i += 10) {
            s += "<tr>";
            for (int c = 0; c < 10; ++c) s += "<td>" + std::to_string(c) + "</td>";
            s += "</tr>";
        }
        s += "</table>";
    } else {
        bool distinct = !std::strcmp(kind, "float-distinct");
        for (int i = 0; i < count / 2; ++i) {
            s += "<div style=\"float: left; width: ";
            s += distinct ? std::to_string(40 + i % 1000) : std::string("60");
            s += "px; margin: 2px\"><p>text</p></div>";
        }
    }
    return s + "</body></html>";
}

void run(const char* kind, int count) {
    std::string text = page_of(kind, count);
    long long before = heap_bytes();
    auto start = std::chrono::steady_clock::now();
    tool::handle<page_view> v = new page_view();
    v->load_html(tool::bytes((const unsigned char*)text.data(), text.size()), tool::string("file:///bench/m.htm"));
    long long elements = count_elements(v->doc());
    auto report = [&](const char* step) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        long long held = heap_bytes() - before;
        std::printf("%-15s %-7s %8lld elements %8.1f ms  %8.1f MiB held  %6.0f B/element  RSS %7.1f MiB\n", kind,
                    step, elements, ms, double(held) / 1048576.0, double(held) / double(elements),
                    bench::status_kib("VmRSS:") / 1024.0);
    };
    report("load");
    v->on_size({W, H});
    report("layout");
    v->stop();
}

} // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    html::init_symbols(true);
    xgl::app_factory();
    osx::install_text_services();
    {
        // The first view fills the shared caches (fonts, stock styles).
        tool::handle<page_view> warm = new page_view();
        std::string small = page_of("float", 20) + page_of("cell", 20);
        warm->load_html(tool::bytes((const unsigned char*)small.data(), small.size()), tool::string("file:///warm.htm"));
        warm->on_size({W, H});
        warm->stop();
    }
    const char* kinds[] = {"div", "cell", "float", "float-distinct"};
    for (const char* k : kinds)
        if (argc <= 2 || !std::strcmp(argv[2], k)) run(k, count);
    std::fflush(stdout);
    std::_Exit(0);
}
