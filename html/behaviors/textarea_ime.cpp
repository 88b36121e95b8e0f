// The text area and an input method: composition (uncommitted text shown in
// place of the selection until the result comes) and the platform's
// questions about the text around the caret.
#include <algorithm>
#include "html/behaviors/buttons.h"
#include "html/behaviors/textarea.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/dom/types.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

namespace {

// The lowest 32-bit value marks a composition whose sender gives no caret place; insert_ime_range
// then leaves the caret at the composition's end.
constexpr int32_t UNDEFINED_CARET = int32_t(0x80000000);

} // namespace

// A start event swaps the shown composition for the new text. An end event takes the shown text
// away and enters the result through insert_range like other inserted text.
void textarea_ctl::on_composition(view& v, element* el, event_key& e) {
    if (!self || !is_editable(el) || !ime_allowed(el)) return;
    const tool::wchars text = e.ime_text;
    if (e.event_code() == KEY_COMPOSITION_START) {
        if (text.length) delete_char(v, 0);
        clear_comp_chars(v);
        if (text.length) insert_ime_range(v, text, e.ime_caret);
    } else if (e.event_code() == KEY_COMPOSITION_END) {
        delete_char(v, 0);
        clear_comp_chars(v);
        // The change notice goes out before the result is inserted and the input event is posted
        // after it; both happen even when the result is empty.
        notify_changing(v, BY_IME);
        if (text.length) insert_range(v, text, bookmark(), true);
        post_event(v, self, self, INPUT_EVENT, BY_IME);
    }
    v.refresh(self, recti());
}

bool textarea_ctl::insert_ime_range(view& v, tool::wchars s, int caret_index) {
    if (!self || !s.length || !caret.valid()) return false;
    undo_group group(*this);
    drop_comp_chars(v);
    delete_char(v, 0);
    const bool was_empty = chars().length == 0;
    // Both ends begin at the caret and only the end moves on after the insertion, so the two
    // bookmarks enclose exactly the composed characters for clear_comp_chars to remove later.
    ime_start = ime_end = in_text(caret);
    bookmark end = ime_end;
    if (!insert_chars_at(v, end, s, false)) {
        beep();
        return false;
    }
    ime_end = end;
    if (caret_index == UNDEFINED_CARET) {
        move_caret_to(v, ime_end, false);
    } else {
        // The text held nothing before, so the composition begins at position 0 and its start is
        // looked up again in the text as it is now. With a start at 5 and 3 characters, a caret
        // index of 9 is clamped to 3 and the caret goes to 8.
        if (was_empty) ime_start = text_pos(0);
        move_caret_to(v, text_pos(offset_of(ime_start) + std::clamp(caret_index, 0, int(s.length))), false);
    }
    return true;
}

// Takes the composed characters out of the text, where drop_comp_chars only forgets the range and
// leaves them in. Answers 1 even when there is no composition, 0 when detached or read-only.
int textarea_ctl::clear_comp_chars(view& v) {
    if (!self || is_readonly(self)) return 0;
    if (ime_start.valid() && ime_end.valid()) {
        caret = anchor = remove_chars_at(v, ime_start, ime_end, false);
        ime_start = ime_end = bookmark();
        cached_type = UNDEFINED_TYPE;
        v.refresh(self, recti());
        update_caret(v);
    }
    return 1;
}

// Its answer is always 1, so ime_finish_composition reports true with or without a composition.
int textarea_ctl::drop_comp_chars(view& v) {
    if (ime_start.valid() && ime_end.valid()) {
        ime_start = ime_end = bookmark();
        if (self) {
            v.refresh(self, recti());
            update_caret(v);
        }
    }
    return 1;
}

// --- the platform's questions

tool::ustring textarea_ctl::ime_text_before_caret(view& v, element* el, int count) {
    const tool::wchars all = chars();
    const int end = std::clamp(selection_start(), 0, int(all.length));
    // A selection start of 5 and a count of 3 give characters 2 to 5; a count of 9 gives 0 to 5,
    // and a negative count gives an empty text.
    const int start = std::max(0, end - std::max(0, count));
    return tool::ustring(tool::wchars(all.start + start, size_t(end - start)));
}

tool::ustring textarea_ctl::ime_text_after_caret(view& v, element* el, int count) {
    const tool::wchars all = chars();
    // Counting starts at the selection's end, so selected characters appear in neither this answer
    // nor ime_text_before_caret.
    const int start = std::clamp(selection_end(), 0, int(all.length));
    const int end = std::min(int(all.length), start + std::max(0, count));
    return tool::ustring(tool::wchars(all.start + start, size_t(end - start)));
}

tool::ustring textarea_ctl::ime_get_selected_text(view& v, element* el) { return selection_text(); }

bool textarea_ctl::ime_delete_surrounding_text(view& v, element* el, int before, int after) {
    if (!self || !caret.valid()) return true;
    const int n = int(chars().length);
    const int s = std::clamp(selection_start(), 0, n), e = std::clamp(selection_end(), s, n);
    // Read before the removals, so that the rebuilt selection keeps its caret at the same end.
    const bool caret_first = offset_of(caret) <= offset_of(anchor);
    // Each removal is a step whose end is where the characters were, so undo
    // puts them back in place.
    auto remove = [&](int from, int to) {
        if (from >= to) return;
        remove_chars_at(v, text_pos(from), text_pos(to), true);
        e_state* h = head();
        if (h && h->op == OP_REMOVE) h->end = text_pos(offset_of(h->start));
    };
    // The characters behind go first, which leaves s and e valid for the second removal. With a
    // selection of 4 to 6, two before and three after, 6 to 9 goes, then 2 to 4, and the selection
    // ends at 2 to 4.
    remove(e, std::min(n, e + std::max(0, after)));
    const int gone = std::min(s, std::max(0, before));
    remove(s - gone, s);
    // The selection stays on its characters.
    if (gone) {
        const bookmark a = text_pos(s - gone), b = text_pos(e - gone);
        anchor = caret_first ? b : a;
        caret = caret_first ? a : b;
        cached_type = UNDEFINED_TYPE;
        update_caret(v);
    }
    return true;
}

bool textarea_ctl::ime_set_composing_range(view& v, element* el, int start, int end) {
    if (!self) return true;
    const int n = int(chars().length);
    // The bounds may come in either order: 7 and 3 in a text of 5 characters give 3 to 5.
    const int a = std::clamp(std::min(start, end), 0, n), b = std::clamp(std::max(start, end), 0, n);
    ime_start = text_pos(a);
    ime_end = text_pos(b);
    v.refresh(self, recti());
    update_caret(v);
    return true;
}

bool textarea_ctl::ime_set_selection(view& v, element* el, int start, int end) { return select(v, start, end); }

bool textarea_ctl::ime_finish_composition(view& v, element* el) { return drop_comp_chars(v) != 0; }

} // namespace html::behavior
