// The rich text editor's steps: running an edit as one undoable action, the
// undo stack, and the modified state that scripts hear about.
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

// Stands for a save point that no step can be any more: the step saved was
// dropped, or the content was marked modified. No top ever equals it, even
// a new step allocated where the dropped one lived.
const char no_step_marker = 0;
const action* const NO_STEP = reinterpret_cast<const action*>(&no_step_marker);

uint32_t input_reason(const action& a) {
    if (a.kind != -1) return uint32_t(a.kind);
    const tool::wchars c = a.caption.chars();
    if (c == tool::wchars(u"insert text") || c == tool::wchars(u"insert plaintext")) return richtext_ctl::INPUT_TEXT;
    if (c == tool::wchars(u"delete character")) return richtext_ctl::INPUT_DELETE_CHAR;
    if (c == tool::wchars(u"delete range")) return richtext_ctl::INPUT_DELETE_RANGE;
    return richtext_ctl::INPUT_OTHER;
}

void post(view& v, element* el, int code, uint32_t reason) {
    if (!el) return;
    event_behavior e(el, el, code, reason);
    v.post_behavior_event(e, false);
}

} // namespace

bool richtext_ctl::exec_action(view& v, tool::wchars caption, const step& s) {
    if (open_action) return s(open_action.get());
    tool::handle<range_action> a(new range_action(this, caption));
    bool changed = false;
    try {
        changed = s(a.get());
    } catch (const tool::error&) {
        changed = false;
    }
    if (!changed) {
        // A step that gave up after changing something must not leave half an edit behind.
        if (a->chain) a->undo(v, this);
        return false;
    }
    push(v, a.get());
    v.commit_update(false);
    return true;
}

tool::handle<action> richtext_ctl::begin_action(tool::wchars caption, bool ranged) {
    if (open_action) return open_action;
    if (ranged) return tool::handle<action>(new range_action(this, caption));
    return tool::handle<action>(new action(this, caption));
}

void richtext_ctl::finish_action(view& v, action* a) {
    if (!a || a == open_action.get()) return;
    push(v, a);
    v.commit_update(false);
}

bool richtext_ctl::insert_html(view& v, tool::bytes html, const bookmark& pos, clipboard::html_item* item) {
    tool::handle<clipboard::html_item> hold(item);
    return exec_action(v, tool::wchars(u"insert html"),
                       [&](action* a) { return do_insert_html(v, a, html, pos, item); });
}

// --- the stack

void richtext_ctl::push(view& v, action* a) {
    if (!a || !a->chain) return;
    tool::handle<action> hold(a);
    const bool was_clean = top() == save_point;
    drop_tail();
    undo_stack.push(tool::handle<action>(a));
    undo_position = undo_stack.size();
    a->close(this);
    if (was_clean) modified_state_changed(v, true);
    post(v, self, INPUT_EVENT, input_reason(*a));
}

int richtext_ctl::drop_tail() {
    while (undo_position >= 0 && undo_stack.size() > undo_position) {
        tool::handle<action> last = undo_stack.last();
        undo_stack.size(undo_stack.size() - 1);
        if (last.get() == save_point) save_point = NO_STEP;
        last = nullptr;
    }
    return undo_position;
}

void richtext_ctl::pop() {
    if (undo_position <= 0) return;
    --undo_position;
    drop_tail();
}

action* richtext_ctl::top() const {
    if (undo_position <= 0 || undo_position > undo_stack.size()) return nullptr;
    return undo_stack[undo_position - 1].get();
}

namespace {

// The newest change of the step that typing or deleting may extend.
atomic_action* extendable(const richtext_ctl& ed) {
    action* t = ed.top();
    if (!t || ed.can_redo() || t == ed.save_point) return nullptr;
    return t->chain.get();
}

} // namespace

insert_text_step* richtext_ctl::top_insert_text() const {
    atomic_action* s = extendable(*this);
    return s && s->is_insert_text() ? static_cast<insert_text_step*>(s) : nullptr;
}

remove_char_backward* richtext_ctl::top_remove_char_backward() const {
    atomic_action* s = extendable(*this);
    return s && s->is_remove_char_backward() ? static_cast<remove_char_backward*>(s) : nullptr;
}

remove_char_forward* richtext_ctl::top_remove_char_forward() const {
    atomic_action* s = extendable(*this);
    return s && s->is_remove_char_forward() ? static_cast<remove_char_forward*>(s) : nullptr;
}

bool richtext_ctl::undo(view& v) {
    clear_comp_chars(v);
    const bool was_modified = is_modified();
    tool::handle<action> t(top());
    if (!t) return false;
    --undo_position;
    try {
        t->undo(v, this);
    } catch (const tool::error&) {
        // The position is already lowered: a step that cannot be undone is skipped.
    }
    undone_or_redone(v, was_modified);
    return true;
}

bool richtext_ctl::redo(view& v) {
    clear_comp_chars(v);
    if (!can_redo()) return false;
    const bool was_modified = is_modified();
    tool::handle<action> t = undo_stack[undo_position];
    ++undo_position;
    try {
        t->redo(v, this);
    } catch (const tool::error&) {
    }
    undone_or_redone(v, was_modified);
    return true;
}

void richtext_ctl::post_input(view& v, uint32_t reason) { post(v, self, INPUT_EVENT, reason); }

void richtext_ctl::undone_or_redone(view& v, bool was_modified) {
    if (is_modified() != was_modified) modified_state_changed(v, !was_modified);
    post(v, self, INPUT_EVENT, INPUT_UNDO_REDO);
}

// --- modified state

void richtext_ctl::set_save_point(view& v, bool modified) {
    const bool was_modified = is_modified();
    // Marked modified, the content stays so until a later save, whatever the stack does.
    save_point = modified ? NO_STEP : top();
    if (is_modified() != was_modified) modified_state_changed(v, is_modified());
}

void richtext_ctl::modified_state_changed(view& v, bool modified) {
    if (!self) return;
    // The element's own style is worked out again; what it holds follows only
    // when that style changed: the first key into a large text would
    // otherwise restyle and lay out every line again.
    tool::handle<style> before(self->style.get());
    self->clear_style();
    if (styles_are_different(before.get(), self->get_style(v))) self->drop_style(&v);
    post(v, self, CONTENT_MODIFICATION_EVENT, modified ? 1 : 0);
}

} // namespace html::behavior
