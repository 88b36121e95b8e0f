// Spell checking in the text area: a check runs a short while after the last
// edit that may have changed a word's end, marks misspelled words
// "misspell", and a right click on one offers suggestions in the context
// menu.
#include <algorithm>
#include "gool/name.h"
#include "html/behaviors/spelling.h"
#include "html/behaviors/textarea.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text/text_block.h"
#include "html/layout/text_marks.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

namespace {

// A chosen suggestion comes back as its item's command (edit:replace-word),
// which the document runs at the area once: the item's click itself is not
// taken here as well.
enum : int { CONTEXT_MENU_SETUP = 0xF, INPUT_LANG_CHANGE = 0x19 };

unsigned class_attr() {
    static const unsigned n = gool::name::symbol("class");
    return n;
}

unsigned command_attr() {
    static const unsigned n = gool::name::symbol("command");
    return n;
}

bool is_replacement(const node* n) {
    if (!n || !n->is_element()) return false;
    const auto* e = static_cast<const element*>(n);
    return e->tag_id() == tag::LI && e->atts.get(class_attr()).chars() == tool::wchars(u"replacement");
}

} // namespace

bool textarea_ctl::can_spell_check(view& v) {
    if (!self) return false;
    tool::ustring s;
    if (!self->atts.get(gool::name::symbol("spellcheck"), s)) return true;
    const tool::wchars t = s.chars();
    return !(t == tool::wchars(u"no") || t == tool::wchars(u"false") || t == tool::wchars(u"disable"));
}

void textarea_ctl::rq_spell_check(view& v) {
    if (can_spell_check(v)) v.start_timer(self, SPELL_DELAY_MS, SPELL_TIMER, TIMER_INTERNAL);
}

void textarea_ctl::note_unchecked(const edit_range& e) {
    if (e.at < 0) return check_all();
    const int at = to_shown(e.at), removed = to_shown(e.at + e.removed) - at,
              inserted = to_shown(e.at + e.inserted) - at;
    // Places behind the removed characters move by what the edit added;
    // those inside them come to its start.
    auto moved = [&](int p) { return p <= at ? p : p >= at + removed ? p + inserted - removed : at; };
    if (spell_sweep > 0) spell_sweep = moved(spell_sweep);
    if (unchecked_from < 0) {
        unchecked_from = at;
        unchecked_to = at + inserted;
        return;
    }
    unchecked_from = std::min(moved(unchecked_from), at);
    unchecked_to = std::max(moved(unchecked_to), at + inserted);
}

void textarea_ctl::marks_changed(view& v, int from, int to) {
    if (from >= to) return;
    // Shaped again as an edit's lines are, for the runs to split where the
    // marks now change.
    const int a = to_buffer(from), b = to_buffer(to);
    update(v, self, edit_range{a, b - a, b - a});
}

void textarea_ctl::spell_check(view& v) {
    if (!can_spell_check(v)) return;
    if (!checker) checker = spell_checker_for(v.get_input_lang().chars());
    text* t = text_node();
    if (!checker || !t) return;
    // The block's own check runs once per layout, and edits keep the
    // layout: the edited paragraphs are checked here, no word crossing a
    // line break.
    int from = 0, to = 0;
    if (unchecked_from >= 0) {
        check_paragraphs(v, *checker, *t, unchecked_from, unchecked_to, from, to);
        unchecked_from = unchecked_to = -1;
        marks_changed(v, from, to);
    }
    // A long text is checked a slice a turn: the window answers meanwhile.
    if (spell_sweep < 0) return;
    const int end = check_paragraphs(v, *checker, *t, spell_sweep, spell_sweep + SPELL_SLICE, from, to);
    spell_sweep = end < t->length() ? std::max(end, spell_sweep + 1) : -1;
    marks_changed(v, from, to);
    if (spell_sweep >= 0) v.start_timer(self, 1, SPELL_TIMER, TIMER_INTERNAL);
}

bool textarea_ctl::on(view& v, element* el, event_behavior& e) {
    if (!self || e.is_sinking()) return false;
    switch (e.event_code()) {
    case INPUT_LANG_CHANGE:
        if (tool::handle<tool::spell_checker> c = spell_checker_for(v.get_input_lang().chars())) {
            checker = c;
            check_all();
            spell_check(v);
        }
        return false;
    case CONTEXT_MENU_SETUP: {
        tool::value data = e.get_data();
        recti r;
        if (data.is_map() && data.get_item("x").is_undefined() && get_caret_place(v, self, r)) {
            data.set_item("x", tool::value(r.e.x));
            data.set_item("y", tool::value(r.e.y));
            e.set_data(data);
        }
        if (element* menu = e.source()) offer_suggestions(v, menu);
        return false;
    }
    default: return false;
    }
}

bool textarea_ctl::replace_with(view& v, element* item) {
    if (!is_replacement(item) || !can_paste(v)) return false;
    tool::array<char16_t> word;
    item->emit_text(word, false);
    paste(v, word.items());
    return true;
}

void textarea_ctl::offer_suggestions(view& v, element* menu) {
    // The suggestions of an earlier word go first.
    bool had = false;
    while (menu->children.size() && is_replacement(menu->children[0].get())) {
        menu->remove_nodes(0, 1, &v);
        had = true;
    }
    if (had && menu->children.size() && menu->children[0]->is_element() &&
        static_cast<element*>(menu->children[0].get())->tag_id() == tag::HR)
        menu->remove_nodes(0, 1, &v);
    if (!checker || !caret.valid()) return;
    bookmark start = caret, end = caret;
    tool::ustring word;
    if (!get_marks_span(start, end, word, tool::chars("misspell"))) return;
    select(v, offset_of(start), offset_of(end));
    const tool::array<tool::ustring> guesses = checker->guesses(word.chars());
    if (guesses.is_empty()) return;
    int at = 0;
    for (const tool::ustring& g : guesses) {
        tool::handle<element> li(new element(tag::LI));
        li->set_attr(class_attr(), tool::wchars(u"replacement"), &v);
        // The menu runs an item's command at the control it was opened for.
        li->set_attr(command_attr(), tool::wchars(REPLACE_WORD_COMMAND), &v);
        li->append(tool::handle<node>(new text(g.chars())), &v);
        menu->insert(at++, tool::handle<node>(li.get()), &v);
    }
    menu->insert(at, tool::handle<node>(new element(tag::HR)), &v);
}

} // namespace html::behavior
