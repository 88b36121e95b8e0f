// Text blocks: 1 MB (UTF-16) of generated paragraphs made text blocks and
// laid out at 800 px (shaping included), a second width pass at the same
// width (answered from the cache), and a relayout at 600 px; then spell
// checking 100 KB of text with Hunspell's en_US dictionary.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text/text_block.h"
#include "osx/text_analysis.h"
#include "shaping_view.h"
#include "tool/spell_checker.h"
#include "xgl/application.h"

namespace {

using block_view = html_bench::shaping_view;

// The least length of a paragraph in UTF-16 units. Words are added whole, so a paragraph can end a
// few units later.
constexpr size_t paragraph_length = 1024;

// `bytes` of UTF-16 text in paragraphs under one root; a few words misspelled.
struct document {
    tool::handle<html::element> root = new html::element(html::tag::DIV);
    std::vector<tool::handle<html::element>> paras;
    size_t chars = 0;

    explicit document(size_t bytes) {
        root->style = html::style::create();
        root->style->display = 3;
        const char16_t* words[] = {u"layout ", u"paragraph ", u"teh ", u"quick ", u"brown ", u"fox ",
                                   u"jumps ", u"over ", u"recieve ", u"lazy ", u"dogs, ", u"and "};
        // The limit is halved because a UTF-16 unit takes two bytes. w runs on from one paragraph
        // to the next, so they don't all hold the same text: the first ends after "brown " at
        // 1,027 units and the second begins with "fox ".
        for (size_t w = 0; chars < bytes / 2;) {
            std::u16string s;
            while (s.size() < paragraph_length) s += words[w++ % 12];
            tool::handle<html::element> p = new html::element(html::tag::P);
            p->style = html::style::create();
            p->style->display = 3;
            p->append(new html::text(tool::wchars(s.data(), s.size())), nullptr);
            root->append(p, nullptr);
            paras.push_back(p);
            chars += s.size();
        }
    }
    void lay_out(block_view& v, int width) {
        for (auto& p : paras) {
            // Width goes first, since the height depends on the lines broken at that width.
            p->layout_width(v, width);
            p->layout_height(v, 0);
        }
    }
};

void text_block_first_layout(benchmark::State& state) {
    block_view v;
    document d(1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        // Takes the previous pass's text blocks away while the clock is stopped, so the timed part
        // sets up each paragraph from nothing and then lays it out.
        for (auto& p : d.paras) p->layout = html::layout_data::null_data();
        state.ResumeTiming();
        for (auto& p : d.paras) html::text_block::setup_on(v, *p, p->children.items());
        d.lay_out(v, 800);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.chars * 2));
}
BENCHMARK(text_block_first_layout)->Unit(benchmark::kMillisecond);

void text_block_same_width(benchmark::State& state) {
    block_view v;
    document d(1 << 20);
    for (auto& p : d.paras) html::text_block::setup_on(v, *p, p->children.items());
    // This untimed layout fills the cache that the timed passes read at the same width.
    d.lay_out(v, 800);
    for (auto _ : state) d.lay_out(v, 800);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.chars * 2));
}
BENCHMARK(text_block_same_width)->Unit(benchmark::kMillisecond);

void text_block_relayout(benchmark::State& state) {
    block_view v;
    document d(1 << 20);
    for (auto& p : d.paras) html::text_block::setup_on(v, *p, p->children.items());
    d.lay_out(v, 800);
    // Starts at the width just laid out, so the first timed pass goes to 600 and later ones
    // alternate. A repeated width would measure the cache.
    int width = 800;
    for (auto _ : state) {
        width = width == 800 ? 600 : 800; // every pass a new width
        d.lay_out(v, width);
    }
    // chars counts UTF-16 units, hence the factor of two.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.chars * 2));
}
BENCHMARK(text_block_relayout)->Unit(benchmark::kMillisecond);

void spell_check_100k(benchmark::State& state) {
    block_view v;
    // 100 << 10 is 102,400 bytes, or 51,200 units of text.
    document d(100 << 10);
    tool::handle<tool::spell_checker> checker = tool::spell_checker_factory::create_factory()->create(u"en-US");
    // Without a checker there is nothing to measure, so the benchmark is reported as skipped with
    // an error rather than as a figure.
    if (!checker) {
        state.SkipWithError("no en_US dictionary");
        return;
    }
    for (auto& p : d.paras) html::text_block::setup_on(v, *p, p->children.items());
    for (auto _ : state) {
        // Drops the layout before each check, so every pass starts from the same state and not
        // from what the last one left. The cost of dropping it is part of the timing.
        for (auto& p : d.paras) html::text_block::drop_layout(*p);
        html::check_spelling(v, *d.root, *checker);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.chars * 2));
}
BENCHMARK(spell_check_100k)->Unit(benchmark::kMillisecond);

} // namespace
