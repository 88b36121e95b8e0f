// The view's services that every styled page runs: media conditions
// re-evaluated after a change of media variables (a sheet of 50 @media
// rules, none of which changes its answer, so every one is evaluated), and
// the font of a style, cached in the style or made anew through the
// platform's fonts (DejaVu).
#include <benchmark/benchmark.h>
#include <string>
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "quiet_view.h"
#include "xgl/application.h"

namespace {

constexpr int conditions = 50;

std::u16string media_sheet() {
    std::u16string s;
    for (int i = 0; i < conditions; ++i) {
        std::string n = std::to_string(i);
        std::u16string u(n.begin(), n.end());
        switch (i % 3) {
        case 0: s += u"@media screen and (width > " + u + u"00) { .a" + u + u" { color: red } }\n"; break;
        case 1: s += u"@media print or tablet" + u + u" { .b" + u + u" { color: blue } }\n"; break;
        default: s += u"@media desktop and platform == \"Linux\" { .c" + u + u" { width: 1px } }\n"; break;
        }
    }
    return s;
}

void media_conditions_after_a_change(benchmark::State& state) {
    xgl::app_factory();
    tool::handle<html_bench::quiet_view> v(new html_bench::quiet_view());
    v->init_media_vars();
    v->get_media_vars()[tool::string("width")] = tool::value(640);
    tool::handle<html::document> d(new html::document(tool::string("bench:media.htm")));
    d->pview(v.get());
    v->root_doc = d;
    std::u16string sheet = media_sheet();
    if (!d->reset_styles(tool::wchars(sheet.data(), sheet.size()), tool::string())) state.SkipWithError("sheet");
    for (auto _ : state) v->update_media_vars(false);
    // Items are conditions: the time per item is the time per condition.
    state.SetItemsProcessed(int64_t(state.iterations()) * conditions);
    v->root_doc = nullptr;
}
BENCHMARK(media_conditions_after_a_change);

struct font_fixture {
    tool::handle<html_bench::quiet_view> v;
    tool::handle<html::style> s;
    font_fixture() {
        xgl::app_factory();
        v = new html_bench::quiet_view();
        s = html::style::create();
        s->font_family = tool::ustring(u"DejaVu Sans, sans-serif");
        s->font_size = html::size_v(12000, html::size_v::PT);
        s->font_weight = 700;
    }
};

void get_font_cached(benchmark::State& state) {
    font_fixture f;
    f.v->get_font(f.s.get());
    for (auto _ : state) benchmark::DoNotOptimize(f.v->get_font(f.s.get()));
}
BENCHMARK(get_font_cached);

// A style without its font: the family is resolved and the font made (the
// platform's own font pool may still serve the face).
void get_font_uncached(benchmark::State& state) {
    font_fixture f;
    for (auto _ : state) {
        f.s->font = nullptr;
        benchmark::DoNotOptimize(f.v->get_font(f.s.get()));
    }
}
BENCHMARK(get_font_uncached);

struct names {
    names() { html::init_symbols(true); }
} init_names;

} // namespace

BENCHMARK_MAIN();
