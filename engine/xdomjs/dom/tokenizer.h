#pragma once
// The engine side of the script Tokenizer (tokenizer_class.cpp): tokenizers
// that colour code shown in a document read the text of an element's text
// nodes, as markup or as script/style source, and report each token's kind
// and its position as a range. A tokenizer pushed on another one runs until
// an island terminator ("</script>") and shares its stream.
#include "engine/xdomjs/dom/range.h"
#include "html/dom/element.h"
#include "html/dom/markup_scanner.h"
#include "html/dom/text.h"
#include "tool/source_scanner.h"

namespace qjs {

// Hands out the UTF-16 units of a sequence of text nodes; each node is
// preceded by one line break. At the island terminator it answers the
// end-of-island unit 0xFFFF, again and again, without consuming anything.
class xtok_stream : public tool::resource, public tool::instream<char16_t> {
public:
    static constexpr char16_t island_end_unit = 0xFFFF;

    xtok_stream() : tool::instream<char16_t>(tool::string()) {}
    char16_t get_char() override;
    // Loads the next node's units into `units`; false when there is none.
    virtual bool fill_next() = 0;

    // Units taken from the current node so far.
    int taken() const { return int(pos); }

    tool::array<char16_t> units;
    size_t pos = 0;
    tool::ustring island; // the terminator; empty: none
    bool at_end = false;
    int prev_length = 0; // units of the node before the current one

private:
    bool loaded = false;
};

// The text of one element's text nodes, in document order.
class element_xtok_stream : public xtok_stream {
public:
    explicit element_xtok_stream(html::element* el) : el(el) {}
    bool fill_next() override;

    tool::handle<html::element> el;
    tool::handle<html::text> node; // the current text node
    tool::handle<html::text> prev_node;
};

// Token kinds, as indexes into the runtime's known atoms; none: the scanner's
// kinds that scripts do not see (undefined), end: the end of the text (null).
enum class token_kind : int {
    none = -2, end = -1,
    error = 71, tag_start = 72, tag_end, tag_head_end, tag_empty_end, tag_attr, text, comment, cdata, pi,
    entity, doc_type, number, number_unit, color, string, oper, opening_paren, closing_paren, island_end,
    unknown,
    name = 17,
};

class xtokenizer : public tool::resource {
public:
    xtokenizer(element_xtok_stream* stream, xtokenizer* parent);

    virtual token_kind next_token() = 0;
    virtual tool::wchars token_value() = 0;
    virtual tool::chars attr_name() { return {}; }
    virtual tool::chars tag_name() { return {}; }
    virtual bool is_markup_tokenizer() const { return false; }
    virtual bool is_code_tokenizer() const { return false; }

    tool::handle<element_xtok_stream> stream;
    tool::handle<xtokenizer> parent;
    tool::handle<range> token_range;
    tool::ustring saved_island; // the stream's terminator when this one was pushed

protected:
    // A scanner's report of a token's start or end, as a bookmark into the
    // stream's current text node.
    void mark(html::bookmark& b, int adjustment, bool end);
};

class xtokenizer_markup : public xtokenizer {
public:
    xtokenizer_markup(element_xtok_stream* stream, xtokenizer* parent);
    token_kind next_token() override;
    tool::wchars token_value() override { return scanner.get_value(); }
    tool::chars attr_name() override { return scanner.get_attr_name(); }
    tool::chars tag_name() override { return scanner.get_tag_name(); }
    bool is_markup_tokenizer() const override { return true; }

private:
    // The markup scanner knows no island end: it reads one as the end of
    // its input, and the tokenizer answers "island-end" for it.
    class island_reader : public tool::instream<char16_t> {
    public:
        explicit island_reader(xtok_stream& in) : tool::instream<char16_t>(tool::string()), in(in) {}
        char16_t get_char() override;
        xtok_stream& in;
        bool at_island = false;
    };
    island_reader reader;
    tool::markup::scanner<char16_t> scanner;
};

class xtokenizer_source : public xtokenizer {
public:
    xtokenizer_source(element_xtok_stream* stream, xtokenizer* parent);
    token_kind next_token() override;
    tool::wchars token_value() override { return scanner.text.items(); }
    bool is_code_tokenizer() const override { return true; }

private:
    tool::source_scanner scanner;
};

// Whether a type names markup for push: exactly "text/html", "text/svg" or
// "text/xml".
bool is_markup(tool::chars type);

} // namespace qjs
