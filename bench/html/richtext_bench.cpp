// The rich text editor on a view that shapes text: Enter pressed in the
// middle paragraph of a document of 1,000, 4,000 and 16,000 paragraphs (about
// 100 KB, 400 KB and 1.6 MB of text), or a letter typed there, then the idle
// pass that restyles and lays out what changed. The time must follow the
// paragraph, not the document.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "html/behaviors/richtext.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "osx/text_services.h"
#include "section_page.h"
#include "xgl/application.h"

namespace {

using html_bench::page_view;

constexpr int KEY_ENTER = 257;

struct editor_page {
    tool::handle<page_view> v;
    explicit editor_page(int paragraphs) {
        html::init_symbols(true);
        xgl::app_factory();
        osx::install_text_services();
        v = new page_view();
        const std::string words = "The quick brown fox jumps over the lazy dog while the editor keeps its undo history. ";
        std::string m = "<style>body { margin: 0 } p { margin: 0 }</style><body><div id=e>";
        for (int i = 0; i < paragraphs; ++i) m += "<p id=p" + std::to_string(i) + ">" + words + "</p>";
        m += "</div></body>";
        v->load_html(tool::bytes((const unsigned char*)m.data(), m.size()), tool::string("file:///bench/e.htm"));
        v->on_size({html_bench::page_width, html_bench::page_height});
        v->commit_update(false);
        e = v->doc()->find_by_id(tool::wchars(u"e"), true, false);
        ed = new html::behavior::richtext_ctl();
        if (!e || !e->attach_behavior(*v, ed)) {
            std::fprintf(stderr, "richtext_bench: no editor\n");
            std::abort();
        }
        v->commit_update(false);
        v->set_focus(e, 0, false);
        const std::u16string mid = u"p" + std::u16string(std::to_string(paragraphs / 2).begin(),
                                                         std::to_string(paragraphs / 2).end());
        html::element* p = v->doc()->find_by_id(tool::wchars(mid.c_str()), true, false);
        html::node* t = p ? p->first_node() : nullptr;
        if (!t || !t->is_text()) {
            std::fprintf(stderr, "richtext_bench: no middle paragraph\n");
            std::abort();
        }
        ed->select(*v, html::bookmark(t, 40, false), html::bookmark());
        v->commit_update(false);
    }
    ~editor_page() {
        e->detach_behavior(*v, ed);
        v->stop();
    }
    html::element* e = nullptr;
    html::behavior::richtext_ctl* ed = nullptr;
};

// Enter then the idle pass, as a window runs them: each press splits the
// paragraph the caret is in. The first edits mark the content modified,
// which restyles the whole document once: they are made before the timing.
void BM_enter_in_rich_text(benchmark::State& state) {
    editor_page page(int(state.range(0)));
    for (int press = 0; press < 2; ++press) {
        if (!page.v->on_key(0, KEY_ENTER, 0, 0)) state.SkipWithError("Enter was not handled");
        page.v->commit_update(false);
        for (int i = 0; i < 8 && page.v->on_idle();) ++i;
    }
    for (auto _ : state) {
        if (!page.v->on_key(0, KEY_ENTER, 0, 0)) {
            state.SkipWithError("Enter was not handled");
            break;
        }
        page.v->commit_update(false);
    }
    state.counters["paragraphs"] = double(state.range(0));
}
// A fixed count of presses, so that whole runs compare.
BENCHMARK(BM_enter_in_rich_text)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(20)->Unit(benchmark::kMillisecond);

// A letter typed in the middle paragraph, then the idle pass.
void BM_type_in_rich_text(benchmark::State& state) {
    editor_page page(int(state.range(0)));
    for (int press = 0; press < 2; ++press) {
        page.v->on_key(2, 'a', 0, 0);
        page.v->commit_update(false);
        for (int i = 0; i < 8 && page.v->on_idle();) ++i;
    }
    for (auto _ : state) {
        if (!page.v->on_key(2, 'a', 0, 0)) {
            state.SkipWithError("the letter was not handled");
            break;
        }
        page.v->commit_update(false);
    }
    state.counters["paragraphs"] = double(state.range(0));
}
BENCHMARK(BM_type_in_rich_text)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
