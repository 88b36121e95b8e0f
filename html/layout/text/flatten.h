#pragma once
// Inline content flattening: the inline nodes of a text flow's element (text
// nodes, inline spans with their own children, inline blocks) become one
// sequence of visible characters, with the white-space and text-transform
// rules of each element applied. flatten_nodes hands every text node and
// inline block to a sink; the platform shaper passes each text piece through
// one of the two visible-character filters, which append to the flow's text
// and report the pieces that become text runs.
//
// White space is the utility tables' class (U+0009 to U+000D, U+0085, and the
// categories Zs, Zl and Zp), never the C library's locale test.
#include <functional>
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {

// In the white-space class.
bool is_space_char(char16_t c);
// White space that collapses: in the class, at most U+00FF, not U+00A0.
bool is_collapsible_space(char16_t c);
// White space that stays: U+00A0, or in the class and at least U+0100.
bool is_non_collapsible_space(char16_t c);
// A space that glues its neighbours: no line breaks after it, and it is no
// trailing space at a line end (U+00A0, U+2007 figure, U+202F narrow).
inline bool is_no_break_space(char16_t c) { return c == 0xA0 || c == 0x2007 || c == 0x202F; }
// An inline element that flows as text (display inline, not an atomic box,
// not floated, not out of the flow); any other rendered inline element
// stands in a flow as a placeholder.
bool is_inline_span_element(const element& el);

} // namespace html

namespace html::tflow {

// The capitalisation class of a code unit (0 to 15); classes 0, 3, 4, 5 and 6
// separate words.
int char_class(char16_t c);

// A piece of a node: its characters, its per-character marks (pointers, null
// for none; may be shorter than the characters or empty), the node (an
// element for a placeholder, whose one character is U+0000) and where the
// piece starts in the node's text.
using flatten_sink =
    std::function<void(tool::wchars chars, tool::slice<char_mark_t*> marks, node* n, uint32_t offset)>;
// A produced piece: its node, start in the output, count, offset in the
// node's text and mark.
using piece_emitter = std::function<void(node* n, uint32_t start, uint32_t count, uint32_t offset, char_mark_t mark)>;

// Walks the nodes in order: text nodes and inline blocks go to the sink,
// inline spans are walked with their own element's rules.
void flatten_nodes(view& v, element& el, tool::slice<tool::handle<node>> nodes, const flatten_sink& sink);
// A white-space-only text (no U+00A0; empty counts) that is first or follows a `<br>`.
bool is_space_to_skip(const node& text);

// White space collapses: a run of collapsible spaces becomes one U+0020
// (nothing while the output is still empty). A backslash becomes U+00A5 for
// "ja…" and U+20A9 for "ko…" languages.
void visible_chars_collapse_ws(node* n, tool::wchars chars, tool::slice<char_mark_t*> marks, uint32_t offset,
                               tool::array<char16_t>& out, const piece_emitter& emit, tool::wchars lang);
// White space stays; CR LF and a lone CR become LF, and each line end ends a piece.
void visible_chars_break_nl(node* n, tool::wchars chars, tool::slice<char_mark_t*> marks, uint32_t offset,
                            tool::array<char16_t>& out, const piece_emitter& emit, tool::wchars lang);

} // namespace html::tflow
