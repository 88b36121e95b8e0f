// The plain text editor's edits: typed and pasted text whose line breaks
// become lines, Enter making a line, and a clipboard that carries plain text
// only. Every change is a recorded editing step, so undo restores the lines.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/plaintext.h"
#include "html/dom/element.h"
#include "html/dom/range_emit.h"
#include "html/dom/text.h"
#include "html/view/clipboard.h"
#include "html/view/ostreams.h"
#include "html/view/view.h"
#include "tool/environment.h"
#include "tool/error.h"
#include "tool/utf16.h"

namespace html::behavior {

namespace {

// One code point: a unit, or a surrogate pair.
bool one_code_point(tool::wchars s) {
    return s.length == 1 ||
           (s.length == 2 && tool::u16::is_high_surrogate(s[0]) && tool::u16::is_low_surrogate(s[1]));
}

bool same_place(const bookmark& a, const bookmark& b) {
    return bookmark::denormalized_copy(a) == bookmark::denormalized_copy(b);
}

// The line (a child of the editor's element) that holds the node.
element* line_of(element* self, node* n) {
    for (element* e = element_of(n); e; e = e->parent_element())
        if (e->parent_element() == self) return e;
    return nullptr;
}

// Positioned where no character of the line comes before it.
bool at_line_start(element* line, const bookmark& pos) {
    if (pos.node.get() == line) return pos.caret_index() == 0;
    return pos.node->is_text() && pos.node.get() == line->first_node() && pos.caret_index() == 0;
}

// A childless copy of the line, put into the editor's element at the index.
tool::handle<element> insert_line(view& v, editing_ctx* ctx, action* a, element* line, int index, bool with_text) {
    tool::handle<element> copy = line->clone_element(false, true);
    if (with_text) copy->append_new(tool::handle<node>(new text()));
    insert_node::exec(v, ctx, a, line->parent_element(), index, copy);
    return copy;
}

} // namespace

bool plaintext_ctl::do_insert_chars(view& v, tool::handle<action> a, bookmark start, bookmark end,
                                    tool::wchars chars) {
    clear_comp_chars(v);
    if (!self || !start.valid() || !end.valid() || !start.is_inside(self) || !end.is_inside(self)) return false;
    tool::wchars rest = chars, piece;
    bool ended = false;
    tool::chopline(rest, piece, ended, MAX_LINE);

    // Typing on where the previous typing step ended continues that step.
    if (start == end && a != open_action && start.node->is_text() && start.node->is_char_pos(v, start) && !ended) {
        if (insert_text_step* typed = top_insert_text()) {
            bookmark moved = start;
            if (typed->append(v, this, top(), moved, chars)) {
                select(v, bookmark(), bookmark());
                v.commit_update(false);
                select(v, moved, bookmark());
                post_input(v, INPUT_TYPING_MERGED);
                return true;
            }
        }
    }

    select(v, bookmark(), bookmark());
    a->kind = one_code_point(chars) ? INPUT_CHAR : INPUT_TEXT;
    bookmark pos = start;
    if (!(start == end)) {
        if (start > end) bookmark::swap(start, end);
        pos = remove_range(v, this, a, start, end, false);
        if (!pos.valid()) throw tool::error("pos");
    }
    for (;;) {
        if (piece.length) insert_text_step::exec(v, this, a, pos, piece);
        if (ended) {
            element* line = line_of(self, pos.node);
            if (!line) throw tool::error("line");
            const int index = child_index(line);
            if (!piece.length && at_line_start(line, pos) && line->first_node()) {
                // A break before the line's text: an empty line goes before it.
                insert_line(v, this, a, line, index, true);
            } else {
                bool split = false;
                bookmark tracked = pos;
                tool::handle<node> second = split_at(v, this, a, pos, self, true, split, tracked);
                if (split && second) {
                    node* first = second->is_element() ? static_cast<element*>(second.get())->first_node() : nullptr;
                    pos = first && first->is_text() ? first->start_pos() : second->start_pos();
                } else {
                    tool::handle<element> next = insert_line(v, this, a, line, index + 1, true);
                    pos = next->first_node()->start_pos();
                }
            }
        }
        if (!tool::chopline(rest, piece, ended, MAX_LINE)) break;
    }
    v.commit_update(true);
    select(v, pos, bookmark());
    return true;
}

bool plaintext_ctl::do_insert_break(view& v, tool::handle<action> a, bookmark start, bookmark end) {
    clear_comp_chars(v);
    if (!self) return false;
    bookmark pos = start;
    if (!(start == end)) {
        if (start > end) bookmark::swap(start, end);
        pos = remove_range(v, this, a, start, end, false);
    }
    if (!pos.valid()) return false;
    pos = break_position(v, self, pos);
    if (!pos.valid()) return false;
    element* line = line_of(self, pos.node);
    if (!line || !line->belongs_to(self, true)) return false;
    const int index = child_index(line);
    if (same_place(pos, line->end_pos()) || same_place(pos, line->end_caret_pos(v))) {
        pos = insert_line(v, this, a, line, index + 1, false)->start_pos();
    } else if (same_place(pos, line->start_pos()) || same_place(pos, line->start_caret_pos(v))) {
        // The caret stays on the line it was on, now the second one.
        insert_line(v, this, a, line, index, false);
    } else {
        bool split = false;
        bookmark tracked = pos;
        tool::handle<element> second = split_element_at(v, this, a, pos, line, true, split, tracked);
        node* first = second ? second->first_node() : nullptr;
        pos = first && first->is_text() ? first->start_pos() : pos;
    }
    v.commit_update(true);
    element* target = line_of(self, pos.node);
    bookmark at = target ? target->start_caret_pos(v) : bookmark();
    if (pos.node && pos.node->is_caret_pos(v, pos)) at = pos;
    if (at.valid()) select(v, at, bookmark());
    return true;
}

// --- the clipboard

bool plaintext_ctl::can_paste(view& v) {
    return self && caret.valid() && is_editable(self) && (clipboard::available_formats() & clipboard::cf_text);
}

bool plaintext_ctl::paste(view& v) {
    tool::ustring chars;
    if (!clipboard::get(chars) || !chars.length()) return false;
    return insert_chars(v, anchor, caret, chars.chars());
}

bool plaintext_ctl::paste(view& v, clipboard::data* data, const bookmark& at) {
    auto* item = data ? static_cast<clipboard::text_item*>(data->find(clipboard::cf_text)) : nullptr;
    if (!item) return false;
    return insert_text(v, item->text.chars(), at);
}

bool plaintext_ctl::copy(view& v) {
    if (!caret.valid() || same_place(anchor, caret)) return false;
    bookmark s, e;
    normalized(s, e);
    // Emptied first: plain text is all the clipboard then holds.
    return clipboard::set_text(range_text(v, s, e).chars());
}

} // namespace html::behavior
