// Selector matching against a whole document, and the token stream's
// throughput over a large style sheet.
#include <benchmark/benchmark.h>
#include <string>
#include "html/css/css_istream.h"
#include "html/css/style_def.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"

namespace {

// About `size` bytes of typical style rules.
std::string generate_sheet(size_t size) {
    // The size is tested before a block is added, so the text passes the requested size by less
    // than one block. The number in each block keeps its selectors, image name and custom property
    // distinct.
    std::string s;
    for (int i = 0; s.size() < size; ++i) {
        std::string n = std::to_string(i);
        s += "/* block " + n + " */\n"
             "div.card-" + n + " > span, #item" + n + ":hover a[href^='/x'] {\n"
             "  color: #a0b0c0; margin: 1.5em 2px 0 calc(10px + 2%);\n"
             "  background: url(images/bg" + n + ".png) no-repeat;\n"
             "  --accent-" + n + ": rgb(10, 20, 30) !important;\n"
             "  transition: opacity 250ms ease-in;\n}\n";
    }
    return s;
}

// Reads a sheet as the style parser does: selectors, then declarations.
size_t read_sheet(html::css_istream& in) {
    // Counts selector and value tokens. Braces, property names, colons and semicolons are left
    // out, so the result serves to keep the reading alive rather than as a full token count.
    size_t tokens = 0;
    for (;;) {
        uint32_t t;
        while ((t = in.s_token(true, false)) != '{' && t != html::css_istream::T_END) ++tokens;
        if (t == html::css_istream::T_END) return tokens;
        // One turn reads one declaration. The closing brace may come where a name is expected,
        // after a last semicolon, or directly after a value, so both places test for it.
        for (;;) {
            t = in.b_token();
            if (t == '}' || t == html::css_istream::T_END) break;
            in.b_token(); // ':'
            while ((t = in.a_token()) != ';' && t != '}' && t != html::css_istream::T_END) ++tokens;
            // A brace goes back to reading selectors. The end of the text does too, and the
            // selector loop then has to meet T_END again to return.
            if (t != ';') break;
        }
    }
}

void css_token_stream(benchmark::State& state) {
    std::string sheet = generate_sheet(size_t(state.range(0)));
    // Widening the text is done once, outside the timing. Reading consumes a stream, so each
    // iteration makes a new one over the same characters.
    tool::ustring text(tool::chars(sheet.data(), sheet.size()));
    for (auto _ : state) {
        html::css_istream in(text.chars(), tool::string("bench.css"), 1);
        benchmark::DoNotOptimize(read_sheet(in));
    }
    // Counts the narrow text; it is all ASCII, so this equals the number of characters read.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()));
}
BENCHMARK(css_token_stream)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// 10,000 elements: sections of cards with ids, classes and attributes.
std::string generate_elements() {
    // n counts elements and also numbers the cards. A section adds 1 and each card 3 (div, span,
    // a), so a full section is 25 and 400 sections give exactly 10,000, with html and body on top.
    // The first section's cards are card1, card4 and so on to card22.
    std::string d = "<html><body>";
    int n = 0;
    for (int s = 0; n < 10000; ++s) {
        d += "<section class='group g" + std::to_string(s % 7) + "'>";
        n += 1;
        for (int c = 0; c < 8 && n < 10000; ++c) {
            std::string i = std::to_string(n);
            d += "<div id=card" + i + " class='card c" + std::to_string(c) + "' data-kind=k" + std::to_string(c % 3) +
                 "><span class=title>t</span><a href='/items/" + i + "'>x</a></div>";
            n += 3;
        }
        d += "</section>";
    }
    return d + "</body></html>";
}

// 500 rules of every kind: type, class, id, attribute, descendant, child, sibling.
tool::array<tool::handle<html::style_def>> generate_rules() {
    static char marker;
    html::style_bag* bag = reinterpret_cast<html::style_bag*>(&marker);
    std::string text;
    // Several moduli exceed what the document holds, so part of the rules match nothing: classes
    // stop at c7, groups at g6 and kinds at k2. Likewise i = 275 asks for card10175, past the last
    // one, card9997.
    for (int i = 0; i < 500; ++i) {
        std::string n = std::to_string(i);
        switch (i % 7) {
        case 0: text += i % 2 ? "span" : "article"; break;
        case 1: text += ".c" + std::to_string(i % 11); break;
        case 2: text += "#card" + std::to_string(i * 37); break;
        case 3: text += "[data-kind=k" + std::to_string(i % 4) + "]"; break;
        case 4: text += ".g" + std::to_string(i % 9) + " .title"; break;
        case 5: text += "div.card > a[href^='/items/" + std::to_string(i % 10) + "']"; break;
        case 6: text += ".c" + std::to_string(i % 8) + " + div.card"; break;
        }
        // Commas join the selectors into a single list, so one parse_list call yields them all;
        // the brace ends it.
        text += i + 1 < 500 ? ", " : " {";
    }
    tool::ustring u(tool::chars(text.data(), text.size()));
    html::css_istream in(u.chars(), tool::string(), 1);
    tool::array<tool::handle<html::style_def>> rules;
    // A selector lost in parsing would quietly make the benchmark lighter, so the count must be
    // exact.
    if (!html::style_def::parse_list(bag, in, rules) || rules.size() != 500) abort();
    return rules;
}

void match_500_rules(benchmark::State& state) {
    html::init_symbols(true);
    std::string markup = generate_elements();
    tool::handle<html::document> doc =
        html::load_html(nullptr, tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size()),
                        tool::string("bench.htm"));
    // Collected once to keep the tree walk out of the timing. These are plain pointers, so doc
    // must outlive the loop.
    tool::array<html::element*> elements;
    for (html::element* e = doc->first_element(); e; e = html::next_element_in_tree(e, doc)) elements.push(e);
    tool::array<tool::handle<html::style_def>> rules = generate_rules();
    size_t matched = 0;
    for (auto _ : state) {
        for (html::element* e : elements)
            for (const auto& r : rules) matched += r->match(e, nullptr);
    }
    benchmark::DoNotOptimize(matched);
    state.counters["elements"] = double(elements.size());
    // The sum grows over all iterations, so it is divided back to one pass.
    state.counters["matches_per_pass"] = double(matched) / double(state.iterations());
    // An item is an element, so the time per item covers its 500 match calls.
    state.SetItemsProcessed(int64_t(state.iterations()) * elements.size());
}
BENCHMARK(match_500_rules)->Unit(benchmark::kMillisecond);

} // namespace
