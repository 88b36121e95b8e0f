#pragma once
// Span classes: named marks on runs of text. Each character of a text node
// has a char_mark_t listing up to eight span class ids, one per byte: byte 0
// holds the class added last, the first zero byte ends the list, and a class
// appears at most once. Names live in one process-wide vocabulary, compared
// ignoring case ("SPELL" is "spell"), ids from 1 in order of first use; only
// ids 1 to 254 fit in a mark, later names stand for no class.
// note: the vocabulary is not locked; it is used on the engine thread only.
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/string.h"

namespace tool {
template <typename C> class ternary_tree;
}

namespace html {

// The process-wide vocabulary of span class names.
tool::ternary_tree<char>& span_class_vocabulary();

// The name's id, registering a new name; 0 for ids of 255 or more.
unsigned char span_class_idx(tool::chars name);

// The mark with the class added: unchanged for 0, a class it holds, or a
// full mark; else shifted up one byte with the class in byte 0.
char_mark_t add_span_class_id(char_mark_t m, unsigned char id);
// The mark without the class; the bytes above it move down one place.
char_mark_t remove_span_class_id(char_mark_t m, unsigned char id);
bool mark_has_class_id(char_mark_t m, unsigned char id);
// Number of classes the mark holds, 0 to 8.
int span_class_count(char_mark_t m);

// Each name's class added, in order.
char_mark_t apply_span_class(char_mark_t m, tool::slice<tool::chars> names);
// Each name's class removed; no names clears the mark.
char_mark_t remove_span_class(char_mark_t m, tool::slice<tool::chars> names);
// The empty mark answers false without registering the name.
bool mark_id_contains_class(char_mark_t m, tool::chars name);
// The names of the classes, from byte 0 upward.
tool::array<tool::string> span_class_names(char_mark_t m);

} // namespace html
