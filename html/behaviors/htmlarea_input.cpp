// The selectable area's input: navigation keys become navigation commands,
// the commands it runs and answers, mouse selection, copy and dragging the
// selection out.
#include <algorithm>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "html/behaviors/buttons.h"
#include "html/behaviors/htmlarea.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"

namespace html::behavior {

namespace {

enum : unsigned { MODE_COPY = 1, MODE_MOVE = 2 };
constexpr unsigned PRIMARY = 1, SECONDARY = 2;
constexpr uint32_t FOCUS_BY_MOUSE = 1;

const tool::wchars FORWARD(u"navigate:forward"), BACKWARD(u"navigate:backward"), UP(u"navigate:up"),
    DOWN(u"navigate:down"), WORD_START(u"navigate:word-start"), WORD_END(u"navigate:word-end"),
    LINE_START(u"navigate:line-start"), LINE_END(u"navigate:line-end"), PARA_START(u"navigate:para-start"),
    PARA_END(u"navigate:para-end"), START(u"navigate:start"), END(u"navigate:end"), COPY(u"edit:copy"),
    SELECT_ALL(u"edit:selectall");

// The command of a navigation key. Control moves by words and paragraphs
// (and to the very start and end with Home and End), Super to the ends of
// lines and of the content; Alt is left to history elements.
const tool::wchars* key_command(uint32_t key, uint32_t alts) {
    const uint32_t mods = alts & ~(ALT_SHIFT | 0x20u);
    if (mods & ALT_OPTION) return nullptr;
    const bool word = mods == ALT_CONTROL, whole = (mods & ALT_COMMAND) != 0;
    switch (key) {
    case KEY_RIGHT: return word ? &WORD_END : whole ? &LINE_END : &FORWARD;
    case KEY_LEFT: return word ? &WORD_START : whole ? &LINE_START : &BACKWARD;
    case KEY_DOWN_ARROW: return word ? &PARA_END : whole ? &END : &DOWN;
    case KEY_UP_ARROW: return word ? &PARA_START : whole ? &START : &UP;
    case KEY_HOME: return word || whole ? &START : &LINE_START;
    case KEY_END: return word || whole ? &END : &LINE_END;
    default: return nullptr;
    }
}

struct nav_step {
    tool::wchars name;
    ADVANCE_DIR first, second; // second: none when equal to first
};

const nav_step NAV_STEPS[] = {
    {FORWARD, ADVANCE_RIGHT, ADVANCE_RIGHT},
    {BACKWARD, ADVANCE_LEFT, ADVANCE_LEFT},
    {UP, ADVANCE_UP, ADVANCE_UP},
    {DOWN, ADVANCE_DOWN, ADVANCE_DOWN},
    {WORD_START, ADVANCE_LEFT, ADVANCE_WORD_LEFT},
    {WORD_END, ADVANCE_RIGHT, ADVANCE_WORD_RIGHT},
    {PARA_START, ADVANCE_LEFT, ADVANCE_BLOCK_START},
    {PARA_END, ADVANCE_RIGHT, ADVANCE_BLOCK_END},
    {LINE_START, ADVANCE_HOME, ADVANCE_HOME},
    {LINE_END, ADVANCE_END, ADVANCE_END},
    {START, ADVANCE_FIRST, ADVANCE_FIRST},
    {END, ADVANCE_LAST, ADVANCE_LAST},
};

const nav_step* find_step(tool::wchars name) {
    for (const nav_step& s : NAV_STEPS)
        if (s.name == name) return &s;
    return nullptr;
}

bool has_pos(const bookmark& b) { return b.node && b.pos != UNDEFINED_INT; }

} // namespace

// --- keys

bool htmlarea_ctl::on(view& v, element* el, event_key& e) {
    if (!self || e.is_sinking() || !e.target || !e.target->belongs_to(self, true)) return false;
    switch (e.event_code()) {
    case KEY_DOWN: return on_key_down(v, el, e);
    case KEY_CHAR: return on_char(v, el, e);
    case KEY_COMPOSITION_START: return on_ime_comp_string(v, el, e);
    case KEY_COMPOSITION_END: return on_ime_result_string(v, el, e);
    default: return false;
    }
}

bool htmlarea_ctl::on_key_down(view& v, element* el, event_key& e) {
    if (!self || !caret.valid()) return false;
    const tool::wchars* name = key_command(e.key_code(), e.key_modifiers());
    if (!name) return false;
    const bool extend = (e.key_modifiers() & ALT_SHIFT) != 0;
    tool::handle<element> holder(element_of(caret.node.get()));
    return exec_command(v, holder.get(), self, *name, tool::value(extend));
}

// --- commands

bool htmlarea_ctl::on(view& v, element* el, event_command& e) {
    const int kind = e.event_code();
    if (!self || e.is_sinking() || (kind != 0 && kind != 1)) return false;
    const tool::wchars name = e.name.chars();
    if (kind == 1) {
        if (name == COPY) return copy(v);
        if (name == SELECT_ALL) return select_all(v);
        if (find_step(name)) return navigate(v, name, e.get_data().get_bool(false));
        return false;
    }
    // A disabled command is handled and declined, so that menus grey it out.
    auto state = [&](bool enabled) {
        if (!enabled) e.cmd |= DECLINED;
        return true;
    };
    if (name == COPY) return state(can_copy(v));
    if (name == SELECT_ALL) return state(!self->is_empty());
    if (caret.valid()) return true;
    bookmark first;
    element* root = content_root();
    return root && root->advance(v, first, ADVANCE_FIRST, pointi());
}

bool htmlarea_ctl::navigate(view& v, tool::wchars name, bool extend) {
    const nav_step* step = find_step(name);
    element* root = content_root();
    if (!step || !root || !caret.valid()) return false;
    if (!extend && !is_collapsed() && (name == BACKWARD || name == FORWARD)) {
        bookmark s, e;
        normalized(s, e);
        return select(v, name == BACKWARD ? s : e, bookmark());
    }
    const bool vertical = step->first == ADVANCE_UP || step->first == ADVANCE_DOWN;
    const pointi column = caret_point;
    const pointi p = vertical ? caret_view_point(v) : pointi();
    bookmark b = caret;
    if (!root->advance(v, b, step->first, p)) return false;
    if (step->second != step->first && !root->advance(v, b, step->second, p)) return false;
    select(v, b, extend ? anchor : bookmark());
    if (vertical) caret_point.x = column.x;
    return true;
}

bool htmlarea_ctl::move_caret(view& v, ADVANCE_DIR dir, bool keep_anchor) {
    element* root = content_root();
    if (!root || !caret.valid()) return false;
    bookmark b = caret;
    if (!root->advance(v, b, dir, pointi())) return false;
    return select(v, b, keep_anchor ? anchor : bookmark());
}

bool htmlarea_ctl::select_all(view& v) {
    if (!self) return true;
    const bookmark first = self->first_content_caret_pos(v), last = self->last_content_caret_pos(v);
    if (first.valid() && last.valid()) select(v, last, first);
    return true;
}

bool htmlarea_ctl::can_copy(view& v) { return caret.valid() && !is_collapsed(); }

bool htmlarea_ctl::copy(view& v) {
    if (get_selection_type(v) < SEL_RANGE) return false;
    return clipboard::set(v, *this);
}

// --- mouse

bookmark htmlarea_ctl::find_pos(view& v, element* el, pointi view_point) {
    if (!el || !el->kind) return bookmark();
    return el->kind->find_text_pos(v, *el, view_point - el->view_pos(v), FIND_INPUT);
}

bool htmlarea_ctl::on(view& v, element* el, event_mouse& e) {
    if (!self || e.is_sinking() || is_on_owning_popup(v, el, e)) return false;
    const unsigned button = e.get_button();
    const bool shift = (e.key_modifiers() & ALT_SHIFT) != 0;
    auto inside = [&](const bookmark& b) { return b.node && b.valid() && b.is_inside(self); };
    switch (e.event_code()) {
    case MOUSE_LEAVE: self->state &= ~element::STATE_PRESSED; return false;
    case MOUSE_MOVE: {
        if (!(e.button_state() & 1) || !(self->state & element::STATE_FOCUS) || press_state == PRESS_INSIDE)
            return false;
        const bookmark at = find_pos(v, self, e.pos_view());
        if (has_pos(at) && at.valid()) select(v, at, anchor);
        return false;
    }
    case MOUSE_DOWN: {
        const bookmark at = find_pos(v, self, e.pos_view());
        if (!inside(at)) return false;
        if (button == PRIMARY) {
            refresh_selection(v);
            v.set_focus(self, FOCUS_BY_MOUSE, false);
            v.set_capture(self);
            press_state = caret.valid() && anchor.valid() && !is_collapsed() && is_on_selection(v, at) ? PRESS_INSIDE
                                                                                                       : PRESS_OUTSIDE;
            if (press_state == PRESS_OUTSIDE) select(v, at, shift ? anchor : bookmark());
            return true;
        }
        if (button == SECONDARY) {
            refresh_selection(v);
            v.set_focus(self, FOCUS_BY_MOUSE, false);
            if (is_on_selection(v, at)) return true;
            // A control or an image under the pointer is taken whole.
            element* holder = element_of(at.node.get());
            if (holder && holder != self && is_kindof_replaced(v, self, holder))
                select(v, holder->start_pos(), holder->end_pos());
            else
                select(v, at, shift ? anchor : bookmark());
            return true;
        }
        return false;
    }
    case MOUSE_UP: {
        if (button != PRIMARY) return false;
        refresh_selection(v);
        v.release_capture(self);
        element* pressed = v.pressed_element.ptr();
        element* under = e.target.get();
        if (pressed && under) {
            if (!pressed->belongs_to(self, true)) return false;
            const bookmark at = find_pos(v, self, e.pos_view());
            if (press_state == PRESS_INSIDE) {
                select(v, has_pos(at) ? at : bookmark(), bookmark());
            } else {
                element* base = element::find_base(pressed, under);
                if (base && base->is_connected() && is_kindof_replaced(v, self, base))
                    select(v, base->start_pos(), base->end_pos());
            }
        }
        get_selection_type(v);
        press_state = PRESS_NONE;
        const uint64_t both = element::STATE_PRESSED | element::STATE_HOVER;
        const bool pressed_and_hovered = (self->state & both) == both;
        self->state &= ~element::STATE_PRESSED;
        return pressed_and_hovered;
    }
    case MOUSE_DCLICK: {
        if (button != PRIMARY) return false;
        const bookmark at = find_pos(v, self, e.pos_view());
        if (!has_pos(at) || !at.valid()) return false;
        element* root = content_root();
        if (!root) return true;
        bookmark start = at, end = at;
        bool ok;
        if (e.key_modifiers() & (ALT_COMMAND | ALT_CONTROL)) {
            // A whole line.
            ok = root->advance(v, start, ADVANCE_HOME, pointi()) && root->advance(v, end, ADVANCE_END, pointi());
        } else {
            ok = root->advance(v, start, ADVANCE_WORD_LEFT, pointi());
            end = start;
            ok = ok && root->advance(v, end, ADVANCE_WORD_RIGHT, pointi());
        }
        if (ok) select(v, start, end);
        return true;
    }
    case MOUSE_TCLICK: {
        if (button != PRIMARY) return false;
        const bookmark at = find_pos(v, self, e.pos_view());
        if (!has_pos(at) || !at.valid()) return false;
        for (element* b = element_of(at.node.get()); b; b = b->parent_element()) {
            if (!b->is_block_element(v)) continue;
            select(v, b->start_caret_pos(v), b->end_caret_pos(v));
            return true;
        }
        return false;
    }
    case MOUSE_DRAG_REQUEST:
        if (press_state == PRESS_INSIDE && cached_type == SEL_RANGE) perform_drag(v, el, e);
        return false;
    default: return false;
    }
}

// --- dragging the selection out

bool htmlarea_ctl::perform_drag(view& v, element* el, event_mouse& e) {
    if (!self || get_selection_type(v) < SEL_RANGE) return false;
    tool::handle<clipboard::data> data(new clipboard::data());
    tool::array<char16_t> text;
    clipboard::text_cf(v, *this, text);
    data->add(new clipboard::text_item(text.items()));
    tool::array<unsigned char> html;
    clipboard::html_cf(v, *this, html);
    if (tool::handle<clipboard::html_item> item = clipboard::html_item::from_cf_html(html.items())) data->add(item.get());
    const recti box = rbox(v, anchor, caret);
    if (box.is_empty()) return false;
    tool::handle<gool::bitmap> image;
    if (gool::bitmap::is_acceptable_size(box.width(), box.height())) image = new gool::bitmap(box.size(), true);
    gool::application* app = gool::app();
    if (tool::handle<gool::graphics> g = image && app ? app->create_bitmap_graphics(&v, image, 0) : nullptr) {
        g->clear(recti(pointi(0, 0), box.size()));
        tool::handle<selection_ctx> before = v.current_selection;
        const uint32_t mode_before = v.paint_mode;
        v.current_selection = this;
        v.paint_mode = 1;
        self->draw_content(v, g, self->view_pos(v) - box.s, false);
        v.paint_mode = mode_before;
        v.current_selection = before;
        g->flush();
    } else {
        image = nullptr;
    }
    unsigned mode = is_editable(self) ? MODE_COPY | MODE_MOVE : MODE_COPY;
    tool::handle<element> hold(self);
    v.cursor_locked = true;
    const bool dropped = v.do_drag(data.get(), mode, self, image.get(), e.pos_view() - box.s);
    v.cursor_locked = false;
    return dropped && mode == MODE_MOVE;
}

} // namespace html::behavior
