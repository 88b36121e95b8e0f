// The markup and code tokenizers over an element's text, alone. The first
// byte picks the first tokenizer; the rest is UTF-8 text, split into text
// nodes at each byte 1 (every second node inside a child element). Markup
// pushes a code tokenizer after each start tag's head until "</script>",
// code pushes markup after "{" until "}", and an island end pops.
#include <cstdint>
#include <cstdlib>
#include "engine/xdomjs/dom/tokenizer.h"
#include "html/dom/tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    tool::handle<html::element> root(new html::element(html::tag::PRE));
    size_t start = 1;
    int part = 0;
    for (size_t i = 1; i <= size; ++i) {
        if (i < size && data[i] != 1) continue;
        tool::ustring text(tool::bytes(data + start, i - start));
        tool::handle<html::node> t(new html::text(text.chars()));
        if (part++ % 2) {
            tool::handle<html::element> b(new html::element(html::tag::DIV));
            b->append(t, nullptr);
            root->append(tool::handle<html::node>(b.get()), nullptr);
        } else {
            root->append(t, nullptr);
        }
        start = i + 1;
    }
    tool::handle<qjs::element_xtok_stream> stream(new qjs::element_xtok_stream(root.get()));
    tool::handle<qjs::xtokenizer> tok;
    if (data[0] & 1) tok = new qjs::xtokenizer_markup(stream.get(), nullptr);
    else tok = new qjs::xtokenizer_source(stream.get(), nullptr);

    auto push = [&](qjs::xtokenizer* next, const char* terminator) {
        next->saved_island = stream->island;
        stream->island = tool::ustring(terminator);
        tok = next;
    };
    // Each token reads at least one unit, or is an island end that a pop
    // follows: the pass is bounded by the text.
    for (size_t n = 0; n < 4 * size + 64 && !stream->at_end; ++n) {
        qjs::token_kind k = tok->next_token();
        if (k == qjs::token_kind::end) break;
        tool::wchars v = tok->token_value();
        if (v.length && !v.start) std::abort();
        (void)tok->tag_name();
        (void)tok->attr_name();
        const html::bookmark& s = tok->token_range->start;
        if (s.node && (s.pos < 0 || s.pos > static_cast<html::text*>(s.node.get())->length())) std::abort();
        if (k == qjs::token_kind::island_end) {
            if (!tok->parent) std::abort();
            stream->island = tok->saved_island;
            tool::handle<qjs::xtokenizer> parent = tok->parent;
            tok = parent;
        } else if (k == qjs::token_kind::tag_head_end && tok->is_markup_tokenizer() && !tok->parent) {
            push(new qjs::xtokenizer_source(stream.get(), tok.get()), "</script>");
        } else if (k == qjs::token_kind::oper && v.length && v[0] == '{' && !tok->parent) {
            push(new qjs::xtokenizer_markup(stream.get(), tok.get()), "}");
        }
    }
    return 0;
}
