// A page from bytes to pixels through the view at 1280 × 800: a generated
// page of 2,000 styled elements is loaded (parsed, its style sheet read,
// styles and layout kinds resolved), measured to the client size and
// painted into a bitmap; then a colour change goes through the update
// queue to pixels.
#include <benchmark/benchmark.h>
#include <string>
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/css/properties.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "osx/text_services.h"
#include "section_page.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace {

using html_bench::page_view;
constexpr int W = html_bench::page_width, H = html_bench::page_height;

// 250 sections: 2,000 elements.
const std::string& page() {
    static const std::string text = html_bench::section_page(250);
    return text;
}

tool::bytes page_bytes() { return tool::bytes((const unsigned char*)page().data(), page().size()); }

// The name tables are filled first, as the application does at start.
void init_names() {
    static bool done = (html::init_symbols(true), true);
    (void)done;
}

tool::handle<page_view> make_view() {
    init_names();
    xgl::app_factory();
    osx::install_text_services();
    return new page_view();
}

void load_page(page_view& v) { v.load_html(page_bytes(), tool::string("file:///bench/page.htm")); }

// A view showing the page at W x H, painted once.
tool::handle<page_view> painted_page() {
    tool::handle<page_view> v = make_view();
    load_page(*v);
    v->on_size({W, H});
    v->paint_all();
    return v;
}

void BM_page_load(benchmark::State& state) {
    tool::handle<page_view> v = make_view();
    for (auto _ : state) load_page(*v);
    v->stop();
}

void BM_page_measure(benchmark::State& state) {
    tool::handle<page_view> v = make_view();
    for (auto _ : state) {
        state.PauseTiming();
        load_page(*v);
        state.ResumeTiming();
        v->on_size({W, H});
        state.PauseTiming();
        v->on_size({0, 0});
        state.ResumeTiming();
    }
    v->stop();
}

void BM_page_paint(benchmark::State& state) {
    tool::handle<page_view> v = painted_page();
    for (auto _ : state) v->paint_all();
    v->stop();
}

// The first box of the page.
html::element* first_box(page_view& v) {
    html::element* box = nullptr;
    std::function<void(html::element*)> find = [&](html::element* e) {
        for (auto& n : e->children) {
            if (box || !n->is_element()) continue;
            auto* c = static_cast<html::element*>(n.get());
            if (c->tag_id() == html::tag::DIV && c->atts.get(html::ATTR_CLASS) == tool::wchars(u"box")) box = c;
            else find(c);
        }
    };
    find(v.doc());
    return box;
}

// A box's class toggles (its colour changes), the queue is flushed by the
// paint entry and the page painted again.
void BM_colour_change_to_pixels(benchmark::State& state) {
    tool::handle<page_view> v = painted_page();
    html::element* box = first_box(*v);
    bool hot = false;
    for (auto _ : state) {
        hot = !hot;
        box->set_attr(html::ATTR_CLASS, tool::wchars(hot ? u"box hot" : u"box"), v);
        v->paint_all();
    }
    v->stop();
}

// One of the same box's own style properties toggles between two values.
void toggle_box_style(benchmark::State& state, const char* property, const char16_t* one, const char16_t* other) {
    tool::handle<page_view> v = painted_page();
    html::element* box = first_box(*v);
    unsigned id = html::cssa::lookup(property);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        box->set_style_attribute(id, tool::wchars(flip ? one : other));
        v->paint_all();
    }
    v->stop();
}

// Its colour: a repaint only.
void BM_style_colour_to_pixels(benchmark::State& state) {
    toggle_box_style(state, "background-color", u"red", u"blue");
}

// Its height: its parents lay out their content again and the sections
// after it move.
void BM_height_change_to_pixels(benchmark::State& state) { toggle_box_style(state, "height", u"14px", u"10px"); }

// A panel at the top of the page holds a box whose height toggles: with
// argument 1 the panel clips its content at a fixed size, so only the panel
// is laid out again; with 0 it grows, and the page is laid out again below it.
void BM_panel_change_to_pixels(benchmark::State& state) {
    tool::handle<page_view> v = make_view();
    std::string markup = page();
    const char* panel = state.range(0) ? "overflow: hidden; width: 300px; height: 40px" : "width: 300px";
    markup.replace(markup.find("<body>"), 6,
                   std::string("<body><div style='display: block; ") + panel +
                       "'><div id=pbox style='display: block; height: 10px'></div></div>");
    v->load_html(tool::bytes((const unsigned char*)markup.data(), markup.size()), tool::string("file:///bench/p.htm"));
    v->on_size({W, H});
    v->paint_all();
    html::element* box = v->doc()->find_by_id(u"pbox", true, false);
    unsigned height = html::cssa::lookup("height");
    bool tall = false;
    for (auto _ : state) {
        tall = !tall;
        box->set_style_attribute(height, tool::wchars(tall ? u"14px" : u"10px"));
        v->paint_all();
    }
    v->stop();
}

// A list of 1,000 items in a wrap, 1280 × 800 frames: repainted from its
// cached content layer (argument 1) or drawn directly (0).
void BM_layered_list_repaint(benchmark::State& state) {
    tool::handle<page_view> v = make_view();
    std::string markup = std::string("<html><head><style>body { margin: 0; font-size: 11px; }"
                                     "#list { flow: horizontal-wrap; layer: ") +
                         (state.range(0) ? "force" : "auto") +
                         "; } #list > div { width: 30px; height: 18px; margin: 2px; background-color: #cde; }"
                         "</style></head><body><div id=list>";
    for (int i = 0; i < 1000; ++i) markup += "<div>" + std::to_string(i) + "</div>";
    markup += "</div></body></html>";
    v->load_html(tool::bytes((const unsigned char*)markup.data(), markup.size()), tool::string("file:///bench/l.htm"));
    v->on_size({W, H});
    v->paint_all();
    html::element* list = v->doc()->find_by_id(u"list", true, false);
    gool::image* layer = list->layout->surface.image();
    for (auto _ : state) v->paint_all();
    // 1 when every frame came from the first frame's layer.
    state.counters["kept"] = layer && list->layout->surface.image() == layer ? 1 : 0;
    v->stop();
}

// 10,000 elements with ids; a lookup that the cache answers, and one for
// an id no element bears (a walk over the whole document each time).
tool::handle<html::document> ten_thousand_ids() {
    init_names();
    std::string markup;
    for (int i = 0; i < 10000; ++i) markup += "<p id=e" + std::to_string(i) + ">x</p>";
    return html::load_html(nullptr, tool::bytes((const unsigned char*)markup.data(), markup.size()),
                           tool::string("file:///bench/ids.htm"));
}

void BM_id_lookup_hit(benchmark::State& state) {
    tool::handle<html::document> d = ten_thousand_ids();
    d->get_element_by_id(u"e9999");
    for (auto _ : state) benchmark::DoNotOptimize(d->get_element_by_id(u"e9999"));
}

void BM_id_lookup_miss(benchmark::State& state) {
    tool::handle<html::document> d = ten_thousand_ids();
    for (auto _ : state) benchmark::DoNotOptimize(d->get_element_by_id(u"none"));
}

// The layout set-up of a document of 10,000 top-level nodes (text runs
// and paragraphs in turn), per node.
void BM_document_setup_layout(benchmark::State& state) {
    tool::handle<page_view> v = make_view();
    std::string markup = "<html>";
    for (int i = 0; i < 5000; ++i) markup += "text <p>x</p>";
    markup += "</html>";
    v->load_html(tool::bytes((const unsigned char*)markup.data(), markup.size()), tool::string("file:///bench/s.htm"));
    html::document* d = v->doc();
    for (auto _ : state) {
        d->drop_layout(v);
        d->check_layout(*v);
    }
    state.SetItemsProcessed(state.iterations() * d->children.size());
    v->stop();
}

} // namespace

BENCHMARK(BM_id_lookup_hit);
BENCHMARK(BM_id_lookup_miss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_document_setup_layout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_page_load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_measure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_paint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_colour_change_to_pixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_style_colour_to_pixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_height_change_to_pixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_panel_change_to_pixels)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_layered_list_repaint)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
