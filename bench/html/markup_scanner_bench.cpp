// Throughput of the markup input stream and scanner over a large generated
// document: every token of every byte, as a document load reads them.
#include <benchmark/benchmark.h>
#include <string>
#include "html/dom/markup_istream.h"
#include "html/dom/markup_scanner.h"
#include "html/dom/tag.h"
#include "generated_markup.h"

namespace {
// Scans the whole document once per iteration with a new stream and scanner, so each pass starts
// at the first byte. The symbol tables are filled before the loop because every start tag is
// looked up by name to learn its parsing model. Elements of the CDATA model leave the plain token
// loop: their attributes are read first, then their content is taken as raw text.
void scan_document(benchmark::State& state) {
    html::init_symbols(true);
    std::string doc = bench::generate_document(size_t(state.range(0)));
    tool::bytes data(reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
    size_t tokens = 0;
    for (auto _ : state) {
        html::istream in(tool::string("bench.htm"), data);
        tool::markup::scanner<char16_t> s(in);
        for (;;) {
            tool::markup::token_type t = s.get_token();
            if (t == tool::markup::TT_EOF) break;
            ++tokens;
            // For such a tag, the inner loop reads on to the end of its head, or to the end of
            // input if the head is cut short.
            if (t == tool::markup::TT_TAG_START && html::tag::parsing_model(html::tag::symbol(s.get_tag_name(), true)) ==
                                                      html::tag::PMODEL_CDATA) {
                while ((t = s.get_token()) != tool::markup::TT_TAG_HEAD_END && t != tool::markup::TT_EOF) ++tokens;
                // The terminator comes from the current tag name, so a style element gives
                // "</style>".
                std::u16string end = u"</" + std::u16string(s.get_tag_name().begin(), s.get_tag_name().end()) + u">";
                s.scan_raw_text(tool::wchars(end.data(), end.size()));
            }
            benchmark::DoNotOptimize(s.get_value());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    // The count runs over all iterations, so dividing by them gives the tokens of one pass.
    state.counters["tokens"] = benchmark::Counter(double(tokens) / double(state.iterations()));
}
BENCHMARK(scan_document)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void decode_only(benchmark::State& state) {
    std::string doc = bench::generate_document(size_t(state.range(0)));
    tool::bytes data(reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
    for (auto _ : state) {
        html::istream in(tool::string("bench.htm"), data);
        unsigned sum = 0;
        // A zero character ends the pass; summing the others keeps the reads from being optimised
        // away.
        for (char16_t c; (c = in.get_char()) != 0;) sum += c;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
// The same 4 MiB argument as scan_document, so the difference between the two times approximates
// the scanner's own share.
BENCHMARK(decode_only)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
