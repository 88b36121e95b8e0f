// Tokenizers over an element's text: the stream of its text nodes, and the
// markup and code tokenizers with their token ranges.
#include "engine/xdomjs/dom/tokenizer.h"
#include "html/dom/iterators.h"

namespace qjs {

// --- streams -----------------------------------------------------------------

char16_t xtok_stream::get_char() {
    if (at_end) return 0;
    if (loaded && pos < size_t(units.size())) {
        size_t left = size_t(units.size()) - pos;
        if (!island.is_empty() && left >= island.length() &&
            tool::wchars(units.head() + pos, island.length()) == island.chars())
            return island_end_unit;
        char16_t c = units.head()[pos++];
        if (c == '\n') ++line;
        // The scanners read 0 as the end and 0xFFFF as the end of an island:
        // text holding either must not end the pass early.
        if (c == 0 || c == island_end_unit) return 0xFFFD;
        return c;
    }
    size_t old = pos;
    prev_length = units.size();
    units.size(0);
    pos = 0;
    if (!fill_next()) {
        // Positions at the end stay at the end of the last node.
        at_end = true;
        pos = old;
        return 0;
    }
    loaded = true;
    ++line;
    return '\n';
}

bool element_xtok_stream::fill_next() {
    html::node* n = node ? node.get() : static_cast<html::node*>(el.get());
    // A current node that left the element ends the pass instead of walking
    // on through someone else's tree.
    if (node && !node->belongs_to(el.get(), false)) n = nullptr;
    while (n && (n = html::node_iterator::step_forward(n, el.get()))) {
        if (!n->is_text() || n->is_comment()) continue;
        html::text* t = static_cast<html::text*>(n);
        units.push(t->characters.items());
        prev_node = node;
        node = t;
        if (t->marks.size()) {
            // Old highlighting goes as the new pass reaches each node.
            t->marks.size(0);
            if (html::element* c = t->text_container(true)) c->drop_layout(nullptr);
        }
        return true;
    }
    return false;
}

// --- tokenizers --------------------------------------------------------------

xtokenizer::xtokenizer(element_xtok_stream* stream, xtokenizer* parent)
    : stream(stream), parent(parent), token_range(new range()) {
    token_range->start.pos = token_range->end.pos = int32_t(0x80000000u);
    if (parent) saved_island = stream->island;
}

void xtokenizer::mark(html::bookmark& b, int adjustment, bool end) {
    int offset = stream->taken() + adjustment;
    html::text* n = stream->node.get();
    // A look-ahead that reached the line break before the next node: the
    // token ended with the node before.
    if (end && offset < 0 && stream->prev_node) {
        n = stream->prev_node.get();
        offset += stream->prev_length + 1;
    }
    // An end stands after the token's last unit, so that marks applied over
    // the range stop with the token.
    if (end && offset > 0) b = html::bookmark(n, offset - 1, true);
    else b = html::bookmark(n, offset < 0 ? 0 : offset, false);
}

xtokenizer_markup::xtokenizer_markup(element_xtok_stream* stream, xtokenizer* parent)
    : xtokenizer(stream, parent), reader(*stream), scanner(reader) {
    scanner.on_token_start = [this](int adj) { mark(token_range->start, adj, false); };
    scanner.on_token_end = [this](int adj) { mark(token_range->end, adj, true); };
}

char16_t xtokenizer_markup::island_reader::get_char() {
    char16_t c = in.get_char();
    if (c != xtok_stream::island_end_unit) return c;
    at_island = true;
    return 0;
}

token_kind xtokenizer_markup::next_token() {
    using namespace tool::markup;
    reader.at_island = false;
    switch (scanner.get_token(false)) {
    case TT_EOF: return reader.at_island ? token_kind::island_end : token_kind::end;
    case TT_ERROR: return token_kind::error;
    case TT_TAG_START: return token_kind::tag_start;
    case TT_TAG_END: return token_kind::tag_end;
    case TT_TAG_HEAD_END: return token_kind::tag_head_end;
    case TT_EMPTY_TAG_END: return token_kind::tag_empty_end;
    case TT_ATTR: return token_kind::tag_attr;
    case TT_TEXT: return token_kind::text;
    case TT_COMMENT: return token_kind::comment;
    case TT_CDATA: return token_kind::cdata;
    case TT_PI: return token_kind::pi;
    case TT_DOCTYPE: return token_kind::doc_type;
    case TT_ENTITY: return token_kind::entity;
    default: return token_kind::none;
    }
}

xtokenizer_source::xtokenizer_source(element_xtok_stream* stream, xtokenizer* parent)
    : xtokenizer(stream, parent), scanner(stream) {
    scanner.names_with_dash = true;
    scanner.on_token_start = [this](int adj) { mark(token_range->start, adj, false); };
    scanner.on_token_end = [this](int adj) { mark(token_range->end, adj, true); };
}

token_kind xtokenizer_source::next_token() {
    using S = tool::source_scanner;
    switch (scanner.get_token()) {
    case S::T_END: return token_kind::end;
    case S::T_NUMBER: return token_kind::number;
    case S::T_NUMBER_UNIT: return token_kind::number_unit;
    case S::T_COLOR: return token_kind::color;
    case S::T_STRING: return token_kind::string;
    case S::T_NAME: return token_kind::name;
    case S::T_COMMENT: return token_kind::comment;
    case S::T_OPERATOR: return token_kind::oper;
    case S::T_LPAREN: return token_kind::opening_paren;
    case S::T_RPAREN: return token_kind::closing_paren;
    case S::T_BROKEN_STRING: return token_kind::error;
    case S::T_SECTION_END: return token_kind::island_end;
    default: return token_kind::unknown;
    }
}

bool is_markup(tool::chars type) { return type == "text/html" || type == "text/svg" || type == "text/xml"; }

} // namespace qjs
