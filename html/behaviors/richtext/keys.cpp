// The rich text editor's keys and characters, its focus handling and the
// caret steps that editing operations take inside the editing root.
#include "html/behaviors/richtext.h"
#include "html/css/style.h"
#include "html/dom/caret.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"

namespace html::behavior {

namespace {

// Codes that on_key_down compares with event_key::key_code(). The keypad digits are consecutive,
// so CONTROL_KEYS can write them as sums: KEY_KP_0 + 5 is 325, the code just below KEY_KP_6.
enum : uint32_t {
    KEY_KP_0 = 320,
    KEY_KP_6 = 326,
    KEY_KP_7 = 327,
    KEY_KP_9 = 329,
    KEY_KP_DECIMAL = 330,
    KEY_KP_DIVIDE = 331,
    KEY_KP_MULTIPLY = 332,
    KEY_KP_SUBTRACT = 333,
    KEY_KP_ADD = 334,
    KEY_LEFT_SHIFT = 340,
    KEY_RIGHT_SHIFT = 344,
};
enum : int { FOCUS_IN = 1, FOCUS_GOT = 2, FOCUS_REQUEST = 4 };

struct key_binding {
    uint32_t key;
    const char16_t* command;
};

// The editor's own Ctrl bindings; whatever else is held does not matter.
const key_binding CONTROL_KEYS[] = {
    {'B', u"format:toggle-span:b|strong"},
    {'D', u"format:toggle-span:code"},
    {'E', u"format:toggle-span:del|s|strike"},
    {'I', u"format:toggle-span:i|em"},
    {'U', u"format:toggle-span:u"},
    {KEY_KP_0, u"format:morph-block:p"},
    {KEY_KP_0 + 1, u"format:morph-block:h1"},
    {KEY_KP_0 + 2, u"format:morph-block:h2"},
    {KEY_KP_0 + 3, u"format:morph-block:h3"},
    {KEY_KP_0 + 4, u"format:morph-block:h4"},
    {KEY_KP_0 + 5, u"format:morph-block:h5"},
    {KEY_KP_6, u"format:morph-block:h6"},
    {KEY_KP_7, u"format:morph-block:div"},
    {KEY_KP_9, u"format:toggle-pre"},
    {KEY_KP_DECIMAL, u"format:toggle-list:ol"},
    {KEY_KP_DIVIDE, u"format:toggle-list:dl"},
    {KEY_KP_MULTIPLY, u"format:toggle-list:ul"},
    {KEY_KP_SUBTRACT, u"format:unindent"},
    {KEY_KP_ADD, u"format:indent"},
};

// A linear search that returns null for an unbound key, so on_key_down goes on to its switch.
// KEY_KP_0 + 8, for example, has no entry and ends up in the base handler.
const char16_t* control_command(uint32_t key) {
    for (const key_binding& b : CONTROL_KEYS)
        if (b.key == key) return b.command;
    return nullptr;
}

// The element sibling after (before) the node in its parent.
element* element_sibling(node* n, bool next) {
    // Text and comment nodes between the elements are stepped over. The result is null for a null
    // node, a node without a parent, or when no element lies on that side.
    element* p = n ? n->parent_element() : nullptr;
    if (!p) return nullptr;
    const int step = next ? 1 : -1;
    for (int i = n->node_index() + step; i >= 0 && i < p->children.size(); i += step)
        if (p->children[i]->is_element()) return static_cast<element*>(p->children[i].get());
    return nullptr;
}

// A bookmark can outlive the node it points to, so the node must still be connected and under the
// root before the walk reads it or steps from it.
bool usable(const bookmark& b, element* root) {
    if (!b.node || b.pos == UNDEFINED_INT || !b.node->is_connected()) return false;
    return element_of(b.node.get()) && b.node->belongs_to(root, true);
}

} // namespace

// --- keys

bool richtext_ctl::on_key_down(view& v, element* el, event_key& e) {
    if (!self) return false;
    if (!(self->state & element::STATE_FOCUS)) return htmlarea_ctl::on_key_down(v, el, e);
    const uint32_t key = e.key_code(), mods = e.key_modifiers();
    const bool control = mods & ALT_CONTROL, shift = mods & ALT_SHIFT;
    // Commands may change the document, so the editor element is kept alive until the handler
    // returns.
    tool::handle<element> hold(self);
    auto run = [&](tool::wchars name) { return exec_command(v, self, self, name, tool::value()); };
    // The table is tried before the switch and its result is final: a bound command that fails
    // returns false and does not reach the base handler.
    if (control)
        if (const char16_t* name = control_command(key)) return run(tool::wchars(name));
    switch (key) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        // Not editable: unhandled, and not offered to the area's bindings either.
        if (!is_editable(self)) return false;
        // Shift is tested first, so Ctrl+Shift+Enter inserts a soft break, not a block break.
        return run(shift     ? tool::wchars(u"edit:insert-soft-break")
                   : control ? tool::wchars(u"edit:insert-block-break")
                             : tool::wchars(u"edit:insert-break"));
    case KEY_TAB:
        // An editable editor types a tab rather than letting Tab move the focus.
        if (!is_editable(self)) return false;
        clear_comp_chars(v);
        return insert_text(v, tool::wchars(u"\t"), bookmark());
    case KEY_LEFT_SHIFT:
    case KEY_RIGHT_SHIFT: {
        const html::style* st = self->get_style(v);
        // Without Ctrl or a defined direction the Shift key goes to the base handler like any
        // other key.
        if (!control || !st || !st->direction.is_defined()) break;
        self->set_attr(ATTR_DIR, key == KEY_LEFT_SHIFT ? tool::wchars(u"ltr") : tool::wchars(u"rtl"), &v);
        return true;
    }
    default: break;
    }
    return htmlarea_ctl::on_key_down(v, el, e);
}

bool richtext_ctl::on_char(view& v, element* el, event_key& e) {
    if (!self || !is_editable(self)) return false;
    clear_comp_chars(v);
    const uint32_t c = e.key_code();
    // Control characters insert nothing here; Enter and Tab are served by on_key_down. The upper
    // bound keeps the surrogate arithmetic below within two units.
    if (c < 32 || c == 127 || c > 0x10FFFF) return false;
    char16_t units[2];
    size_t n = 1;
    if (c > 0xFFFF) {
        // U+1F600 less 0x10000 is 0xF600: its top bits 0x3D give 0xD83D, its low ten bits 0x200
        // give 0xDE00.
        units[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
        units[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = char16_t(c);
    }
    return insert_text(v, tool::wchars(units, n), bookmark());
}

void richtext_ctl::on_dir_change(view& v, element* el) {
    if (!self) return;
    // The layout is dropped before the update so that it is rebuilt for the new direction; the
    // caret is selected again only after that.
    self->drop_layout_tree(&v, true);
    v.update_element(self);
    if (caret.valid()) select(v, bookmark(caret), bookmark());
}

bool richtext_ctl::on(view& v, element* el, event_focus& e) {
    if (!self || e.is_sinking()) return false;
    switch (e.event_code()) {
    case FOCUS_IN:
    case FOCUS_GOT:
        show_caret(v, true);
        // The answer tells whether an input method may be used; the event still goes on to the
        // base handler.
        e.handler_answer = ime_allowed(self) ? 1 : 0;
        break;
    case FOCUS_REQUEST: {
        // Anchor and caret are set to the same first position, giving a collapsed selection. If no
        // position is found both stay as they were.
        if (!caret.valid()) {
            bookmark first;
            if (advance(v, first, ADVANCE_FIRST, pointi())) anchor = caret = first;
        }
        // Controls inside the content are part of the document being edited:
        // the editor keeps the focus for them.
        element* t = e.target.get();
        // No target, the editor itself and elements outside it all count as type 0, which fails
        // the range test and leaves the request to the base handler.
        const int type = t && t != self && t->belongs_to(self, false) ? t->ctl_type(v) : 0;
        if (type >= 2 && type <= 25 && type != 4) {
            e.target = self;
            return true;
        }
        break;
    }
    default: break;
    }
    return htmlarea_ctl::on(v, el, e);
}

// --- caret steps

bool richtext_ctl::advance(view& v, bookmark& b, ADVANCE_DIR dir, pointi p) {
    element* root = editing_root();
    // The position counts only when the answer is true: a step that lands outside the editing root
    // is reported as a failure.
    return root && root->advance(v, b, dir, p) && b.valid() && b.node->belongs_to(root, true);
}

// Walks a copy of b one caret step at a time until accept agrees, and writes b only on success, so
// a failed walk leaves the caller's position intact.
bool richtext_ctl::advance_bookmark(view& v, bookmark& b, bool forward,
                                    const std::function<bool(const bookmark&)>& accept) {
    tool::handle<element> hold(self);
    element* root = editing_root();
    if (!self || !root) return false;
    // Caret positions depend on the layout, so pending changes are committed before the first
    // step.
    if (!self->is_layout_valid()) v.commit_update(false);
    bookmark cursor = b;
    step_cycle seen(cursor);
    while (usable(cursor, root)) {
        const bookmark before = cursor;
        cursor.advance_caret_pos(v, forward ? ADVANCE_RIGHT : ADVANCE_LEFT);
        // Leaving the root, coming back to the start or entering a cycle ends the walk; without
        // this a run of refused positions could loop forever.
        if (!usable(cursor, root) || cursor == b || seen.repeats(cursor)) return false;
        // Positions that are no caret stops, or that show the caret where it already is, are
        // passed over, so one key press gives a visible move.
        if (cursor.node->is_caret_pos(v, cursor) && !same_caret_position(cursor, b)) {
            if (accept(cursor)) {
                b = cursor;
                return true;
            }
        } else if (cursor == before) {
            return false;
        }
    }
    return false;
}

namespace {

// Whether the caret may stop at the candidate: it does not stop a second time
// at the edge of a block when the block on that side is a text block.
bool stop_at(view& v, element* root, const bookmark& c, bool forward) {
    if (!c.node->belongs_to(root, false)) return false;
    // Only the edge in the direction of travel is in question: the end going forward, the start
    // going backward.
    if (!(forward ? c.at_end_pos() : c.at_start_pos())) return true;
    element* el = element_of(c.node.get());
    if (!el->is_block_element(v)) return true;
    element* side = element_sibling(c.node.get(), forward);
    if (side) return !side->is_text_block();
    // With no sibling element on that side, the end of a text node in its paragraph is still a
    // stop, while the end of the paragraph element itself is refused as the second stop at the
    // same edge.
    return !(c.node->is_element() && static_cast<element*>(c.node.get())->is_text_block());
}

} // namespace

// The root is captured once for the whole walk; stop_at is not called when it is null, because
// advance_bookmark returns first.
bool richtext_ctl::advance_forward(view& v, bookmark& b) {
    element* root = editing_root();
    return advance_bookmark(v, b, true, [&](const bookmark& c) { return stop_at(v, root, c, true); });
}

bool richtext_ctl::advance_backward(view& v, bookmark& b) {
    element* root = editing_root();
    return advance_bookmark(v, b, false, [&](const bookmark& c) { return stop_at(v, root, c, false); });
}

} // namespace html::behavior
