// The tokenizers that colour code: one pass of the code tokenizer over 1 MB
// of script and of the markup tokenizer over 1 MB of markup, each in one
// text node of a <pre>, as a page's Tokenizer reads them (token ranges
// included). Items are tokens.
#include <benchmark/benchmark.h>
#include <string>
#include "engine/xdomjs/dom/tokenizer.h"
#include "html/dom/tag.h"

namespace {

constexpr size_t source_size = 1 << 20;

constexpr char code_piece[] = "function total(items, rate = 1.5e-2) {\n"
                              "  let sum = 0x1F; // running sum\n"
                              "  for (const it of items) sum += it.price * (1 + rate);\n"
                              "  return `${sum}` + \"px\" + 'done' + 10px;\n"
                              "}\n";
constexpr char markup_piece[] = "<section class=\"card\" id=main>\n"
                                "  <p>Total: <b>&amp; 12</b> items<br/></p>\n"
                                "  <!-- a comment --><input type=text value='x'>\n"
                                "</section>\n";

tool::handle<html::element> pre_of(const char* piece) {
    std::string text;
    while (text.size() < source_size) text += piece;
    text.resize(source_size);
    tool::ustring units(tool::bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    tool::handle<html::element> pre(new html::element(html::tag::PRE));
    pre->append(tool::handle<html::node>(new html::text(units.chars())), nullptr);
    return pre;
}

template <class Tokenizer> void tokenize(benchmark::State& state, const char* piece) {
    tool::handle<html::element> pre = pre_of(piece);
    int64_t tokens = 0;
    for (auto _ : state) {
        tool::handle<qjs::element_xtok_stream> stream(new qjs::element_xtok_stream(pre.get()));
        tool::handle<qjs::xtokenizer> tok(new Tokenizer(stream.get(), nullptr));
        while (tok->next_token() != qjs::token_kind::end) ++tokens;
    }
    state.SetItemsProcessed(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source_size));
}

void code_tokens(benchmark::State& state) { tokenize<qjs::xtokenizer_source>(state, code_piece); }
void markup_tokens(benchmark::State& state) { tokenize<qjs::xtokenizer_markup>(state, markup_piece); }
BENCHMARK(code_tokens)->Unit(benchmark::kMillisecond);
BENCHMARK(markup_tokens)->Unit(benchmark::kMillisecond);

} // namespace
