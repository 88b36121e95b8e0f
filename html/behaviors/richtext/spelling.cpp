// Spelling in the rich text editor: a check runs a short while after the
// last edit and marks misspelled words "misspell"; the context menu opened
// on one offers its corrections, each an item whose command replaces the
// word. Also the editor's other behavior events and
// the media variables of the documents it loads.
#include "gool/name.h"
#include "html/behaviors/richtext.h"
#include "html/behaviors/spelling.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text/text_block.h"
#include "html/layout/text_marks.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

namespace {

enum : int { INPUT = 4, CONTEXT_MENU_SETUP = 15, INPUT_LANG_CHANGE = 25 };

unsigned attr(const char* name) { return gool::name::symbol(name); }

bool is_replacement(const element* e) {
    return e && e->tag_id() == tag::LI && e->atts.get(ATTR_CLASS).chars() == tool::wchars(u"replacement");
}

} // namespace

tool::handle<tool::spell_checker> richtext_ctl::get_spell_checker_factory(tool::wchars language) {
    return spell_checker_for(language);
}

bool richtext_ctl::can_spell_check(view& v) {
    return self && self->atts.get_bool(attr("spellcheck"), true) && !is_readonly(self);
}

bool richtext_ctl::rq_spell_check(view& v) {
    if (can_spell_check(v)) v.start_timer(self, SPELL_MS, SPELL_TIMER, TIMER_INTERNAL);
    return true;
}

bool richtext_ctl::spell_check(view& v) {
    if (!can_spell_check(v)) return false;
    if (!spell_checker) {
        tool::ustring lang;
        if (!self->atts.get(ATTR_LANG, lang) || lang.is_empty()) lang = v.get_input_lang();
        spell_checker = get_spell_checker_factory(lang.chars());
    }
    element* r = editing_root();
    if (!spell_checker || !r) return false;
    // Every text again: a block checks itself only once per layout, and
    // edits keep the layout.
    perform_spell_check(v, *spell_checker, r->start_pos(), r->end_pos());
    return false;
}

bool richtext_ctl::on(view& v, element* el, event_behavior& e) {
    if (!self) return false;
    if (e.is_sinking()) return htmlarea_ctl::on(v, el, e);
    const int code = e.event_code();
    if (code == CONTEXT_MENU_SETUP) {
        if (element* menu = e.source()) {
            tool::value data = e.get_data();
            gool::geom::rect_t<int> r;
            if (data.is_map() && data.get_item("x").is_undefined() && get_caret_place(v, self, r)) {
                // Opened from the keyboard: at the caret.
                r.offset(self->view_pos(v));
                data.set_item("x", tool::value(r.e.x));
                data.set_item("y", tool::value(r.e.y));
                e.set_data(data);
            }
            offer_suggestions(v, menu);
            // The item's "disabled" attribute, not only its state: the
            // menu's restyle reads the state again from the attribute.
            if (element* tables = find_first(&v, menu, tool::wchars(u"li.table-operations"), false, false)) {
                if (is_editable(self) && has_table_cells(v)) tables->remove_attr(ATTR_DISABLED, &v);
                else tables->set_attr(ATTR_DISABLED, tool::wchars(), &v);
            }
        }
    } else if (code == INPUT_LANG_CHANGE) {
        if (tool::handle<tool::spell_checker> c = get_spell_checker_factory(v.get_input_lang().chars())) {
            spell_checker = c;
            spell_check(v);
        }
    } else if ((code & 0xFFF) == INPUT) {
        rq_spell_check(v);
    }
    return htmlarea_ctl::on(v, el, e);
}

bool richtext_ctl::replace_word(view& v, element* item) {
    // Choosing a correction needs only a place to put it, not a clipboard.
    if (!is_replacement(item) || !is_editable(self) || !caret.valid()) return false;
    node* first = item->children.size() ? item->children[0].get() : nullptr;
    const tool::ustring word = first && first->is_text() ? tool::ustring(first->chars()) : tool::ustring();
    insert_chars(v, anchor.valid() ? anchor : caret, caret, word.chars());
    rq_spell_check(v);
    v.set_focus(self, 1, false);
    return true;
}

void richtext_ctl::offer_suggestions(view& v, element* menu) {
    const unsigned has_misspells = attr("has-misspells");
    bookmark start = caret, end = caret;
    tool::ustring word;
    tool::array<tool::ustring> guesses;
    if (spell_checker && caret.valid() && get_marks_span(start, end, word, tool::chars("misspell"))) {
        select(v, end, start);
        guesses = spell_checker->guesses(word.chars());
    }
    // Without corrections for this word the menu shows none (nor an earlier word's).
    element* box = find_first(&v, menu, tool::wchars(u".suggestions"), false, false);
    if (guesses.is_empty()) {
        menu->remove_attr(has_misspells, &v);
        if (box) box->clear(&v);
        return;
    }
    menu->set_attr(has_misspells, tool::wchars(), &v);
    if (!box) {
        tool::handle<element> div(new element(tag::DIV));
        div->set_attr(ATTR_CLASS, tool::wchars(u"suggestions"), &v);
        menu->insert(0, tool::handle<node>(div.get()), &v);
        box = div;
    }
    box->clear(&v);
    for (int i = guesses.size(); i-- > 0;) {
        tool::handle<element> li(new element(tag::LI));
        li->set_attr(ATTR_CLASS, tool::wchars(u"replacement"), &v);
        // The menu runs an item's command at the editor it was opened for.
        li->set_attr(attr("command"), tool::wchars(REPLACE_WORD_COMMAND), &v);
        li->append(tool::handle<node>(new text(guesses[i].chars())), &v);
        box->insert(0, tool::handle<node>(li.get()), &v);
    }
    // Set apart from the editing commands below, as in the fields' menu.
    box->append(tool::handle<node>(new element(tag::HR)), &v);
}

void richtext_ctl::set_media_vars(view& v, element* el, const tool::value& vars, bool reset, bool update) {
    if (reset) media_variables.clear();
    vars.visit([&](const tool::value& key, const tool::value& val) {
        media_variables[tool::string(key.get().chars())] = val;
        return true;
    });
}

} // namespace html::behavior
