#pragma once
// Text marks over ranges: named span classes added to, removed from and read
// off the characters between two caret positions. A change queues every text
// block involved to be set up and laid out again with its parents, so that
// the block splits its runs where the marks now change and takes the height
// its marked lines give it; until that update it keeps the lines it shows.
//
// A position stands for the character of its node at its index, whatever
// its "after" flag; positions on elements (or not connected) carry no
// character but still count in the answers.
#include <functional>
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/string.h"

namespace html {

struct bookmark;

// Adds (removes) the named classes on every character between the
// positions; answers the number of positions whose word differed from the
// running result. 0 when either position is invalid.
unsigned apply_marks(view& v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> classes);
unsigned clear_marks(view& v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> classes);
// Every class carried by a character between the positions, once; for a
// collapsed range the word of its one character.
char_mark_t marks_id_of_range(view& v, const bookmark& start, const bookmark& end);
// When start's character carries the class, widens start and end to the
// run of characters of start's text node carrying it, and answers the
// run's text; false (nothing moved) otherwise.
bool get_marks_span(bookmark& start, bookmark& end, tool::ustring& text, tool::chars cls);

// Visits the positions between the two ends in document order (a reversed
// pair visits the same); f answers false to stop.
void for_each_position(const bookmark& a, const bookmark& b, const std::function<bool(const bookmark&)>& f);

// The mark word of the position's character; 0 for none.
char_mark_t mark_of(const bookmark& b);
// Stores a word at the position's character (words are kept in a
// process-wide pool, so nodes share them); true when it changed.
bool set_mark(view* v, const bookmark& b, char_mark_t m);

} // namespace html
