// Spell checking of text blocks: the visible text of each text node is
// handed to the platform checker as one string, and the words it reports
// are marked "misspell" (style sheets show the marks, editors read them back
// to offer corrections).
#include <algorithm>
#include "html/css/char_mark.h"
#include "html/dom/bookmark.h"
#include "html/dom/element.h"
#include "html/layout/text/text_block.h"
#include "html/layout/text_marks.h"
#include "tool/spell_checker.h"

namespace html {

namespace {

const tool::chars misspell_class[] = {"misspell"};
const tool::slice<tool::chars> misspell(misspell_class, 1);

bool takes_part(view& v, const bookmark& p) {
    if (!p.valid() || !p.node->is_text()) return false;
    element* e = p.node->parent_element();
    return e && e->is_visible(v, nullptr);
}

// Checks the characters of n from a up to b (to its end when b is elsewhere).
void check_run(view& v, tool::spell_checker& checker, node* n, const bookmark& a, const bookmark& b) {
    tool::wchars chars = n->chars();
    int len = int(chars.length);
    int f = std::clamp(a.caret_index(), 0, len);
    int l = b.node.get() == n ? std::clamp(b.caret_index(), 0, len) : len;
    tool::wchars text = f < l ? chars.sub(size_t(f), size_t(l)) : tool::wchars();
    tool::handle<node> hold(n);
    checker.check(text, [&](int, int s, int k, tool::wchars) {
        if (k <= 0) return;
        apply_marks(v, bookmark(n, f + s, false), bookmark(n, f + s + k - 1, true), misspell);
    });
}

} // namespace

bool perform_spell_check(view& v, tool::spell_checker& checker, const bookmark& start, const bookmark& end) {
    clear_marks(v, start, end, misspell);
    tool::handle<node> run;
    bookmark run_start;
    for_each_position(start, end, [&](const bookmark& p) {
        if (!takes_part(v, p) || p.node == run) return true;
        // A run whose node left its element meanwhile is passed over.
        if (run && run->parent_element()) check_run(v, checker, run.get(), run_start, run->end_pos());
        run = p.node;
        run_start = p;
        return true;
    });
    if (run && run->is_connected() && run->parent_element())
        check_run(v, checker, run.get(), run_start, end < start ? start : end);
    return true;
}

int check_paragraphs(view& v, tool::spell_checker& checker, node& n, int from, int to, int& changed_from,
                     int& changed_to) {
    changed_from = changed_to = 0;
    const tool::wchars chars = n.chars();
    const int len = int(chars.length);
    auto line_end = [](char16_t c) { return c == u'\n' || c == u'\r'; };
    from = std::clamp(from, 0, len);
    to = to < 0 ? len : std::clamp(to, from, len);
    while (from > 0 && !line_end(chars[size_t(from - 1)])) --from;
    while (to < len && !line_end(chars[size_t(to)])) ++to;
    // The next paragraph starts after the line end.
    const int next = to < len ? to + 1 : to;
    if (from >= to) return next;
    // The words reported, in order: [start, end) pairs.
    tool::array<int> words;
    checker.check(chars.sub(size_t(from), size_t(to)), [&](int, int s, int k, tool::wchars) {
        if (k <= 0) return;
        words.push(from + s);
        words.push(from + s + k);
    });
    tool::handle<node> hold(&n);
    int lo = to, hi = from, w = 0;
    for (int i = from; i < to; ++i) {
        while (w < words.size() && words[w + 1] <= i) w += 2;
        const bool wanted = w < words.size() && words[w] <= i;
        const char_mark_t* m = n.mark_at(i);
        // Text without marks has no per-character words to clear.
        if (!m && !wanted) continue;
        const char_mark_t was = m ? *m : 0;
        const char_mark_t now = wanted ? apply_span_class(was, misspell) : remove_span_class(was, misspell);
        if (now == was) continue;
        set_mark(&v, bookmark(&n, i, false), now);
        lo = std::min(lo, i);
        hi = i + 1;
    }
    if (lo < hi) {
        changed_from = lo;
        changed_to = hi;
    }
    return next;
}

void text_block::check_spelling(view& v, element& el, tool::spell_checker& checker) {
    element_list kids;
    el.ui_content_children(kids);
    for (const tool::handle<element>& k : kids) html::check_spelling(v, *k, checker);
    layout_data* f = get_layout_data(v, el);
    if (f->spelling_checked) return;
    f->spelling_checked = true;
    perform_spell_check(v, checker, el.start_pos(), el.end_pos());
}

void check_spelling(view& v, element& el, tool::spell_checker& checker) {
    if (el.is_text_block()) return text_block::check_spelling(v, el, checker);
    tool::array<tool::handle<element>> kids;
    el.ui_content_children(kids);
    for (const tool::handle<element>& k : kids) check_spelling(v, *k, checker);
}

} // namespace html
