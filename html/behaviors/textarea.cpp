#include "html/behaviors/textarea.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/behaviors/buttons.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/behaviors/spelling.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/layout_class.h"
#include "html/layout/text/text_block.h"
#include "html/layout/text_marks.h"
#include "html/paint/element_paint.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/scroll_ctx.h"
#include "html/view/clipboard.h"
#include "html/view/view.h"

namespace html::behavior {

OSTREL_CTL_FACTORY(textarea_ctl, textarea_ctl_factory, "textarea");
tool::handle<textarea_ctl_factory> _textarea_ctl_factory;

namespace {

// Engine key codes of the shifts.
enum : uint32_t {
    KEY_LEFT_SHIFT = 340,
    KEY_RIGHT_SHIFT = 344,
};

constexpr unsigned MAIN_BUTTON = 1;

unsigned caption_tag() {
    static const unsigned t = tag::symbol(tool::chars("caption"), true);
    return t;
}

// The editable caption of a compound control takes its owner's settings.
const element* settings_element(const element* el) {
    if (el && el->tag == caption_tag() && el->parent_element()) return el->parent_element();
    return el;
}

bool width_by_content(const size_v& s) { return s.is_keyword(tool::value::MIN_CONTENT) || s.is_keyword(tool::value::MAX_CONTENT); }

int font_pixels(view& v, element* el, const html::style& st) { return int(pixels(v, el, st.font_size, {}).height_f()); }

} // namespace

bool textarea_ctl::boolean_setting(const tool::ustring& text, bool present) {
    if (!present) return false;
    const tool::wchars t = text.chars();
    return !(t == tool::wchars(u"no") || t == tool::wchars(u"off") || t == tool::wchars(u"false"));
}

// --- life

textarea_ctl::textarea_ctl() {
    subscription = HANDLE_MOUSE | HANDLE_KEY | HANDLE_FOCUS | HANDLE_TIMER | HANDLE_SIZE | HANDLE_BEHAVIOR_EVENT |
                   HANDLE_METHOD_CALL | HANDLE_COMMAND | HANDLE_EXCHANGE;
}

textarea_ctl::~textarea_ctl() { clear_undo(); }

const char* textarea_ctl::behavior_name() const { return factory_name(_textarea_ctl_factory, "textarea"); }

bool textarea_ctl::attach(view& v, element* el) {
    if (!attach_text_block(v, el, "behavior:textarea requires white-space:pre or pre-wrap\n", true)) return false;
    check_empty(v, el);
    rq_spell_check(v);
    return true;
}

bool textarea_ctl::attach_text_block(view& v, element* el, const char* message, bool setup) {
    const html::style* st = el->get_style(v);
    if (!st || !st->white_space.is_defined() || st->white_space.raw() < 2) {
        v.debug_printf(0, 2, message);
        return false;
    }
    self = el;
    edit_buffer(v, el);
    el->check_layout(v);
    if (setup && el->layout_kind() != LAYOUT_TEXT_BLOCK) text_block::setup_on(v, *el, el->children.items());
    if (el->layout_kind() != LAYOUT_TEXT_BLOCK) {
        self = nullptr;
        return false;
    }
    return true;
}

void textarea_ctl::detach(view& v, element* el) {
    if (self) {
        v.stop_timer(self, BLINK_TIMER, TIMER_INTERNAL);
        v.stop_timer(self, SPELL_TIMER, TIMER_INTERNAL);
    }
    self = nullptr;
    caret = bookmark();
    anchor = bookmark();
    cached_type = UNDEFINED_TYPE;
    reserved = UNDEFINED_TYPE;
    check_all();
    clear_undo();
}

// --- content

text* textarea_ctl::text_node() const {
    if (!self) return nullptr;
    for (const tool::handle<node>& n : self->children)
        if (n->is_text()) return static_cast<text*>(n.get());
    return nullptr;
}

tool::wchars textarea_ctl::chars() const {
    text* t = text_node();
    return t ? t->chars() : tool::wchars();
}

tool::array<char16_t>* textarea_ctl::edit_buffer(view& v, element* el) {
    if (!el) return nullptr;
    const auto& kids = el->children;
    if (!(kids.size() == 2 && kids[0]->is_text() && kids[1]->is_text())) {
        tool::array<char16_t> all;
        el->emit_text(all, false);
        tool::handle<element> hold(el);
        el->remove_nodes(0, el->children.size(), &v);
        el->append(tool::handle<node>(new text(all.items())), &v);
        el->append(tool::handle<node>(new text(tool::wchars(u"\n"))), &v);
        el->drop_style(&v);
        el->drop_layout(&v);
        el->check_layout(v);
    }
    return &static_cast<text*>(el->children[0].get())->characters;
}

tool::ustring textarea_ctl::get_filter_attr() const {
    return get_attr(settings_element(self), "filter");
}

int textarea_ctl::get_maxlength() const {
    return get_attr(settings_element(self), "maxlength", DEFAULT_MAXLENGTH);
}

bool textarea_ctl::ime_allowed(element* el) {
    if (!el || is_readonly(el)) return false;
    static const unsigned noime = gool::name::symbol("noime");
    element* parent = el->parent_element();
    const bool caption_parent = parent && parent->tag == caption_tag();
    tool::ustring text;
    if (caption_parent && parent->atts.get(noime, text)) return !boolean_setting(text, true);
    if (el->atts.get(noime, text)) return !boolean_setting(text, true);
    text = get_attr(el, "noime");
    // A style variable counts when it gives a value.
    return !(text.length() && boolean_setting(text, true));
}

bool textarea_ctl::has_caret_focus(view& v, element* el) {
    if (!el || !is_editable(el)) return false;
    if (el->state & element::STATE_OWNS_FOCUS) return true;
    element* p = el->parent_element();
    return (el->state & element::STATE_CURRENT) && p && (p->state & element::STATE_OWNS_FOCUS);
}

bool textarea_ctl::focusable(const element* el) const {
    return el && !el->atts.exists(gool::name::symbol("disabled"));
}

bool textarea_ctl::wants_keyboard(element* el, tool::string* out) {
    if (is_readonly(el)) return false;
    if (out) *out = tool::string("text|textMultiLine");
    return true;
}

bool textarea_ctl::is_empty(view& v, element* el, bool& out) {
    out = chars().length == 0;
    return true;
}

bool textarea_ctl::get_text(view& v, element& el, tool::ustring& out) {
    out = tool::ustring(chars());
    return true;
}

bool textarea_ctl::get_value(view& v, element* el, tool::value& out) {
    out = tool::value(tool::ustring(chars()));
    return true;
}

bool textarea_ctl::set_value(view& v, element* el, const tool::value& val) {
    const tool::ustring s = val.is_undefined() || val.is_null() ? tool::ustring() : val.get();
    return set_text(v, *el, s.chars());
}

bool textarea_ctl::set_text(view& v, element& el, tool::wchars s) {
    if (&el != self) return false;
    if (chars() == s) return true;
    tool::array<char16_t> t(s);
    check_chars(t);
    clear_comp_chars(v);
    const int max = get_maxlength();
    if (max > 0 && t.size() > max) t.size(max);
    clear_undo();
    tool::array<char16_t>* buf = edit_buffer(v, self);
    *buf = t.items();
    update(v, self);
    rq_spell_check(v);
    const bookmark start = text_pos(0);
    caret = anchor = start;
    cached_type = UNDEFINED_TYPE;
    self->set_scroll_pos(v, {0, 0}, SCROLL_IMMEDIATE, false);
    return true;
}

void textarea_ctl::update(view& v, element* el) {
    const edit_range e = edited;
    edited = {};
    note_unchecked(e);
    update(v, el, e);
}

void textarea_ctl::update(view& v, element* el, const edit_range& edited) {
    const html::style* st = el->get_style(v);
    const bool sized_by_content =
        st && (width_by_content(st->width) || width_by_content(st->min_width) || width_by_content(st->max_width) ||
               st->height.is_undefined() || st->height.is_auto() || width_by_content(st->height) ||
               width_by_content(st->min_height) || width_by_content(st->max_height));
    if (sized_by_content) {
        el->drop_layout(&v);
        el->check_layout(v);
        check_empty(v, el);
        el->enqueue_style_change(&v, CHANGE_DIMENSION);
    } else {
        v.refresh(el, recti());
        // An edit of the text lays out again only the lines it touched.
        text* t = text_node();
        const bool in_place = edited.at >= 0 && t && el == self &&
                              text_block::note_edit(v, *el, *t, uint32_t(to_shown(edited.at)),
                                                    uint32_t(to_shown(edited.at + edited.removed) - to_shown(edited.at)),
                                                    uint32_t(to_shown(edited.at + edited.inserted) - to_shown(edited.at)));
        if (!in_place) el->drop_content_layout(&v);
        el->check_layout(v);
        check_empty(v, el);
        element* p = el->parent_element();
        const bool owner_focus = (el->tag == caption_tag() || el->tag_id() == tag::TEXT) && p &&
                                 (p->state & element::STATE_FOCUS);
        if ((el->state & element::STATE_FOCUS) || owner_focus) el->commit_measure(v);
    }
    el->check_layout(v);
}

void textarea_ctl::check_empty(view& v, element* el) {
    const bool now = chars().length == 0;
    if (now == empty) return;
    empty = now;
    el->enqueue_style_change(&v, CHANGE_REDRAW);
}

// --- filter and limit

void textarea_ctl::beep() {
    std::fputc(7, stdout);
    std::fflush(stdout);
}

bool textarea_ctl::in_filter(const tool::ustring& f, uint32_t c) { return filter_table.accepts(f, c); }

bool textarea_ctl::check_char(uint32_t c, bool beep_on_refusal) {
    if (c == 13) return is_multiline();
    const bool ok = c >= 32 && in_filter(get_filter_attr(), c);
    if (!ok && beep_on_refusal) beep();
    return ok;
}

bool textarea_ctl::check_chars(tool::array<char16_t>& t) {
    const tool::ustring filter = get_filter_attr();
    const bool filtered = filter.length() > 0;
    const bool multi = is_multiline();
    int out = 0;
    for (int i = 0, n = t.size(); i < n; ++i) {
        const char16_t c = t[i];
        bool keep;
        if (c == 13 || c == 10) keep = multi;
        else if (filtered) keep = c > 31 && in_filter(filter, c);
        else keep = c > 31 || c == 9;
        if (keep) t[out++] = c;
    }
    t.size(out);
    return out > 0;
}

bool textarea_ctl::limit(tool::array<char16_t>& t, int kept) const {
    const int max = get_maxlength();
    if (max <= 0) return false;
    const int room = std::max(0, max - kept);
    if (t.size() <= room) return false;
    t.size(room);
    return true;
}

// --- positions

bookmark textarea_ctl::text_pos(int offset) const {
    text* t = text_node();
    if (!t) return bookmark();
    const int shown = to_shown(std::clamp(offset, 0, int(chars().length)));
    bookmark b(t, std::clamp(shown, 0, t->length()), false);
    t->normalize(b);
    return b;
}

bookmark textarea_ctl::in_text(const bookmark& b) const {
    text* t = text_node();
    if (!t || !b.node || b.node.get() == t) return b;
    // A place on the element itself stands before or after its text. Kept
    // there, the caret would hold the element from the element's own
    // behavior, and neither would ever be freed.
    if (b.node.get() == self) return b.pos <= 0 && !b.after ? text_pos(0) : text_pos(int(chars().length));
    if (!b.node->is_text() || b.node->parent.ptr() != self) return b;
    return text_pos(t->length());
}

int textarea_ctl::selection_start() const {
    if (!caret.valid()) return 0;
    return std::min(offset_of(caret), anchor.valid() ? offset_of(anchor) : offset_of(caret));
}

int textarea_ctl::selection_end() const {
    if (!caret.valid()) return 0;
    return std::max(offset_of(caret), anchor.valid() ? offset_of(anchor) : offset_of(caret));
}

bookmark textarea_ctl::before_line_break(const bookmark& b) const {
    text* t = text_node();
    if (!t || b.node.get() != t || !b.after) return b;
    const int k = pos_value(b.pos);
    // After the last line break stands the empty last line: a place of its own.
    if (k < 0 || k >= t->length() - 1 || t->characters[k] != u'\n') return b;
    return bookmark(t, k, false);
}

bookmark textarea_ctl::find_text_pos(view& v, pointi view_point) {
    if (!self) return bookmark();
    return before_line_break(in_text(self->kind->find_text_pos(v, *self, view_point - self->view_pos(v), FIND_INPUT)));
}

bool textarea_ctl::in_misspelled_word() const {
    if (!caret.valid()) return false;
    bookmark a = caret, b = caret;
    tool::ustring word;
    return get_marks_span(a, b, word, tool::chars("misspell"));
}

bool textarea_ctl::has_selection_point(view& v, pointi view_point) {
    if (is_collapsed() || !caret.valid()) return false;
    const bookmark b = in_text(find_text_pos(v, view_point));
    if (!b.valid()) return false;
    const int o = offset_of(b);
    return o >= selection_start() && o < selection_end();
}

// --- editing

bool textarea_ctl::insert_chars_at(view& v, bookmark& at, tool::wchars s, bool record) {
    if (!s.length) return true;
    text* t = text_node();
    tool::array<char16_t>* buf = edit_buffer(v, self);
    if (!t || !buf) return false;
    const int n = buf->size(), count = int(s.length);
    const int o = std::clamp(offset_of(at), 0, n);
    if (record) record_insert(at, o, s, v.get_ticks());
    buf->size((long long)n + count);
    char16_t* p = buf->begin();
    std::copy_backward(p + o, p + n, p + n + count);
    std::copy(s.start, s.start + count, p + o);
    // The marks, one per character once any was set, move with the text:
    // in one step, as a long marked text would move them once per character.
    if (const int m = t->marks.size(); m > o) {
        t->marks.size((long long)m + count);
        char_mark_t** q = t->marks.head();
        std::copy_backward(q + o, q + m, q + m + count);
        std::fill(q + o, q + o + count, nullptr);
    }
    edited = {o, 0, count};
    update(v, self);
    at = bookmark(t, to_shown(o + count) - 1, true);
    if (record) {
        if (e_state* h = head()) h->end = at;
    }
    return true;
}

bookmark textarea_ctl::remove_chars_at(view& v, bookmark from, bookmark to, bool record) {
    from = bookmark::denormalized_copy(in_text(from));
    to = bookmark::denormalized_copy(in_text(to));
    if (to < from) bookmark::swap(from, to);
    if (from.node != to.node) return to;
    text* t = text_node();
    if (!t || from.node.get() != t) return to;
    const int n = int(chars().length);
    const int a = std::clamp(offset_of(from), 0, n), b = std::clamp(offset_of(to), 0, n);
    if (a >= b) return to;
    tool::array<char16_t>* buf = edit_buffer(v, self);
    char16_t* p = buf->begin();
    if (record) record_remove(text_pos(a), text_pos(b), tool::wchars(p + a, size_t(b - a)), v.get_ticks());
    std::copy(p + b, p + n, p + a);
    buf->size(n - (b - a));
    if (const int m = t->marks.size(); m > a) {
        const int e = std::min(b, m);
        char_mark_t** q = t->marks.head();
        std::copy(q + e, q + m, q + a);
        t->marks.size(m - (e - a));
    }
    edited = {a, b - a, 0};
    update(v, self);
    rq_spell_check(v);
    return text_pos(a);
}

bool textarea_ctl::insert_char(view& v, uint32_t c) {
    if (!self || is_readonly(self)) return false;
    undo_group group(*this);
    clear_comp_chars(v);
    delete_char(v, 0);
    const int max = get_maxlength();
    if (max > 0 && int(chars().length) >= max) {
        beep();
        return true;
    }
    if (!caret.valid()) {
        beep();
        return true;
    }
    tool::array<char16_t> s;
    if (c > 0xFFFF) {
        s.push(char16_t(0xD800 + ((c - 0x10000) >> 10)));
        s.push(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        s.push(char16_t(c));
    }
    notify_changing(v, BY_TYPING, s);
    bookmark at = in_text(caret);
    for (int i = 0; i < s.size(); ++i)
        if (!can_insert_char(s[i], offset_of(at) + i)) {
            beep();
            return false;
        }
    if (!insert_chars_at(v, at, s.items(), true)) {
        beep();
        return false;
    }
    caret = anchor = at;
    cached_type = UNDEFINED_TYPE;
    notify_changed(v, BY_TYPING);
    update_caret(v);
    return true;
}

bool textarea_ctl::insert_range(view& v, tool::wchars s, bookmark at, bool replace) {
    if (!self || !s.length || is_readonly(self)) return false;
    if (!caret.valid() && !at.valid()) move_caret(v, ADVANCE_LAST, false);
    if (!caret.valid() && !at.valid()) return false;
    clear_comp_chars(v);
    undo_group group(*this);
    if (replace) {
        if (at.valid() && offset_of(at) > selection_start()) {
            const int shifted = std::max(selection_start(), offset_of(at) - (selection_end() - selection_start()));
            at = text_pos(shifted);
        }
        delete_char(v, 0);
    }
    tool::array<char16_t> t(s);
    if (!check_chars(t)) return true;
    if (limit(t, int(chars().length))) beep();
    if (t.is_empty()) return true;
    notify_changing(v, BY_TYPING, t);
    bookmark where = in_text(at.valid() ? at : caret);
    if (!insert_chars_at(v, where, t.items(), true)) {
        beep();
        return false;
    }
    move_caret_to(v, where, false);
    notify_changed(v, BY_TYPING);
    return true;
}

bool textarea_ctl::delete_char(view& v, int dir) {
    if (!self || is_readonly(self)) return false;
    unsigned reason;
    if (is_collapsed()) {
        if (dir == 0) return false;
        const bookmark old = caret;
        if (!move_caret(v, dir < 0 ? ADVANCE_LEFT : ADVANCE_RIGHT, false) || !caret.valid()) {
            caret = anchor = old;
            cached_type = UNDEFINED_TYPE;
            return false;
        }
        notify_changing(v, BY_DELETE_CHAR);
        caret = anchor = remove_chars_between(v, caret, old);
        reason = BY_DELETE_CHAR;
    } else {
        notify_changing(v, BY_DELETE_SELECTION);
        caret = anchor = remove_chars_between(v, caret, anchor);
        reason = BY_DELETE_SELECTION;
    }
    cached_type = UNDEFINED_TYPE;
    notify_changed(v, reason);
    v.refresh(self, recti());
    self->commit_measure(v);
    update_caret(v);
    return true;
}

// --- notifications

bool textarea_ctl::notify_changing(view& v, unsigned reason) {
    if (!self) return false;
    event_behavior e(self, self, CHANGING_EVENT, reason);
    return v.send_behavior_event(e);
}

bool textarea_ctl::notify_changing(view& v, unsigned reason, tool::array<char16_t>& t) {
    if (!self) return false;
    event_behavior e(self, self, CHANGING_EVENT, reason);
    e.data = tool::value(tool::ustring(t.items()));
    const bool handled = v.send_behavior_event(e);
    if (handled && e.data.is_string()) t = e.data.get_chars();
    return handled;
}

void textarea_ctl::notify_changed(view& v, unsigned reason) {
    if (!self) return;
    if (reason != BY_UNDO) {
        if (e_state* h = head()) h->end = caret;
    }
    check_empty(v, self);
    post_event(v, self, self, INPUT_EVENT, reason);
}

// --- caret

bool textarea_ctl::move_caret_to(view& v, bookmark at, bool keep_anchor) {
    if (!self) return false;
    v.refresh(self, recti());
    if (at.valid()) {
        if (!at.is_inside(self)) return false;
        at = in_text(at);
        at.node->normalize(at);
    }
    caret = at;
    if (!keep_anchor || !anchor.valid()) anchor = at;
    cached_type = UNDEFINED_TYPE;
    update_caret(v);
    return true;
}

bool textarea_ctl::move_caret_to(view& v, pointi view_point, bool keep_anchor) {
    return move_caret_to(v, find_text_pos(v, view_point), keep_anchor);
}

bool textarea_ctl::move_caret(view& v, ADVANCE_DIR dir, bool keep_anchor) {
    if (!self) return false;
    bookmark b = caret.valid() ? caret : text_pos(0);
    if (dir == ADVANCE_UP || dir == ADVANCE_DOWN) {
        const pointi column = caret_point;
        pointi p = self->view_pos(v) + caret_point - self->scroll_pos();
        // Before a line break the caret is measured on the break's glyph,
        // whose box may reach into the next line: the vertical probe starts
        // from the trailing edge of the character before instead.
        text* t = text_node();
        const int k = pos_value(b.pos);
        if (t && b.node.get() == t && !b.after && k > 0 && k < t->length() && t->characters[k] == u'\n' &&
            t->characters[k - 1] != u'\n') {
            b = bookmark(t, k - 1, true);
            const recti r = b.get_caret_rect(v);
            if (!r.is_empty()) p.y = (r.s.y + r.e.y) / 2 - self->scroll_pos().y;
        }
        const int from = offset_of(caret.valid() ? caret : b);
        const recti line = b.get_caret_rect(v);
        bookmark to = b;
        if (!self->advance(v, to, dir, p)) return false;
        to = before_line_break(in_text(to));
        // A probe past the end of a short line hits after its break, which
        // reads as the line below: probe again one line further.
        if (offset_of(to) == from && !line.is_empty()) {
            to = b;
            p.y += dir == ADVANCE_DOWN ? line.height() : -line.height();
            if (!self->advance(v, to, dir, p)) return false;
            to = before_line_break(in_text(to));
            if (offset_of(to) == from) return false;
        }
        move_caret_to(v, to, keep_anchor);
        caret_point.x = column.x;
        return true;
    }
    self->advance(v, b, dir, pointi());
    if (dir == ADVANCE_END) b = before_line_break(in_text(b));
    return move_caret_to(v, b, keep_anchor);
}

bool textarea_ctl::select(view& v, const bookmark& anchor_at, const bookmark& caret_at) {
    if (!move_caret_to(v, anchor_at, false)) return false;
    if (!caret_at.valid() || caret_at == anchor_at) return true;
    return move_caret_to(v, caret_at, true);
}

bool textarea_ctl::select(view& v, int start, int end) {
    if (!self) return false;
    if (start < 0 || end < 0) {
        self->set_scroll_pos(v, {0, 0}, SCROLL_IMMEDIATE, false);
        caret = anchor = bookmark();
        cached_type = UNDEFINED_TYPE;
        v.refresh(self, recti());
        return true;
    }
    return select(v, text_pos(start), text_pos(end));
}

// The whole text: a longer one than any fixed bound would keep its tail
// through Select All followed by typing.
bool textarea_ctl::select_all(view& v) { return select(v, 0, int(chars().length)); }

void textarea_ctl::update_caret(view& v) {
    if (!self || !self->is_visible(v)) return;
    scroll_to_view(v);
    show_caret(v, true);
    recti r;
    if (get_caret_place(v, self, r)) {
        const pointi at = self->view_pos(v);
        caret_point = {(r.s.x + r.e.x) / 2 - at.x, (r.s.y + r.e.y) / 2 - at.y};
    }
}

void textarea_ctl::show_caret(view& v, bool on) {
    if (!self) return;
    if (on && has_caret_focus(v, self)) {
        reserved = 2;
        v.start_timer(self, BLINK_MS, BLINK_TIMER, TIMER_INTERNAL);
    } else if (on) {
        reserved = 1;
    } else {
        reserved = 0;
        v.stop_timer(self, BLINK_TIMER, TIMER_INTERNAL);
    }
    v.refresh(self, recti());
}

void textarea_ctl::refresh_caret(view& v) {
    if (self) v.refresh(self, recti());
}

// The caret's box alone: a blink changes nothing else, and a long text
// would otherwise be painted again twice a second.
void textarea_ctl::refresh_caret_box(view& v) {
    recti r;
    if (!get_caret_place(v, self, r)) {
        v.refresh(self, recti());
        return;
    }
    const pointi at = self->view_pos(v);
    v.refresh(self, recti(r.s.x - at.x - 2, r.s.y - at.y - 1, r.e.x - at.x + 2, r.e.y - at.y + 1));
}

bool textarea_ctl::get_caret_place(view& v, element* el, recti& r) {
    if (!caret.valid()) return false;
    r = caret.get_caret_rect(v);
    return !r.is_empty();
}

void textarea_ctl::scroll_to_view(view& v) {
    recti r;
    if (!get_caret_place(v, self, r)) return;
    const pointi at = self->view_pos(v);
    r = r.offset(pointi(-at.x, -at.y));
    const recti client = self->client_rect(v);
    const pointi old = self->scroll_pos();
    pointi p = old;
    if (r.s.x < client.s.x) p.x += r.s.x - client.s.x - 1;
    else if (r.e.x > client.e.x) p.x += r.e.x - client.e.x + 1;
    if (r.s.y < client.s.y) p.y += r.s.y - client.s.y - 1;
    else if (r.e.y > client.e.y) p.y += r.e.y - client.e.y + 1;
    const gool::geom::size_t<int> content = self->content_dim();
    const int cw = client.width(), ch = client.height();
    p.x = content.x <= cw ? 0 : std::clamp(p.x, 0, content.x + r.width() - cw + 1);
    p.y = content.y <= ch ? 0 : std::clamp(p.y, 0, content.y - ch + 1);
    if (p == old) return;
    self->set_scroll_pos(v, p, SCROLL_IMMEDIATE, false);
    v.refresh(self, recti());
}

bool textarea_ctl::on_timer(view& v, element* el, uint64_t id, unsigned kind) {
    if (kind != TIMER_INTERNAL || !self) return false;
    if (id == SPELL_TIMER) {
        spell_check(v);
        return false;
    }
    if (id != BLINK_TIMER) return false;
    if (has_caret_focus(v, self) && is_collapsed()) {
        reserved = caret_state() == 2 ? 1 : 2;
        refresh_caret_box(v);
        return true;
    }
    reserved = 0;
    v.refresh(self, recti());
    return false;
}

// --- input

bool textarea_ctl::on(view& v, element* el, event_key& e) {
    if (e.is_sinking() || !self) return false;
    if (!(e.target && e.target->belongs_to(el, true)) && !(el->state & element::STATE_CURRENT)) return false;
    const uint32_t alts = e.key_modifiers();
    const bool shift = alts & ALT_SHIFT, control = alts & ALT_CONTROL;
    switch (e.event_code()) {
    case KEY_UP: return true;
    case KEY_DOWN: break;
    case KEY_CHAR: {
        const uint32_t c = e.key_code();
        if (c == 127) return true;
        if (is_readonly(el) || is_disabled(el)) return false;
        if ((alts & ~0x20u) == ALT_OPTION) return false;
        if (c < 32) return false;
        // A word may have ended, or a misspelled one changed.
        if (!(c < 128 && std::isalnum(int(c))) || in_misspelled_word()) rq_spell_check(v);
        if (!check_char(c, true)) return true;
        return insert_char(v, c);
    }
    case KEY_COMPOSITION_START:
    case KEY_COMPOSITION_END: on_composition(v, el, e); return true;
    default: return false;
    }
    if (alts & ALT_OPTION) return false;
    bool ok;
    switch (e.key_code()) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        if (!is_editable(el) || !check_char(13, true)) return false;
        return insert_range(v, tool::wchars(u"\n"), bookmark(), true);
    case KEY_RIGHT:
        if (control) ok = move_caret(v, ADVANCE_WORD_RIGHT, shift);
        else if (!shift && !is_collapsed()) ok = move_caret_to(v, text_pos(selection_end()), false);
        else ok = move_caret(v, ADVANCE_RIGHT, shift);
        break;
    case KEY_LEFT:
        if (control) ok = move_caret(v, ADVANCE_WORD_LEFT, shift);
        else if (!shift && !is_collapsed()) ok = move_caret_to(v, text_pos(selection_start()), false);
        else ok = move_caret(v, ADVANCE_LEFT, shift);
        break;
    case KEY_DOWN_ARROW: ok = move_caret(v, ADVANCE_DOWN, shift); break;
    case KEY_UP_ARROW: ok = move_caret(v, ADVANCE_UP, shift); break;
    case KEY_HOME: ok = move_caret(v, control ? ADVANCE_FIRST : ADVANCE_HOME, shift); break;
    case KEY_END: ok = move_caret(v, control ? ADVANCE_LAST : ADVANCE_END, shift); break;
    case KEY_LEFT_SHIFT:
    case KEY_RIGHT_SHIFT: {
        const html::style* st = el->get_style(v);
        if (!control || !st || !st->direction.is_defined()) return false;
        el->set_attr(gool::name::symbol("dir"), e.key_code() == KEY_LEFT_SHIFT ? tool::wchars(u"ltr") : tool::wchars(u"rtl"),
                     &v);
        return true;
    }
    default: return false;
    }
    return ok || is_standalone();
}

namespace {

// The pointer is over the area itself, not over a popup it shows (its
// context menu): the popup's events pass through the area on their way out.
bool over_own_content(const element* target, const element* el) {
    for (const element* p = target; p; p = p->parent.ptr()) {
        if (p == el) return true;
        if (p->state & element::STATE_POPUP) return false;
    }
    return false;
}

} // namespace

bool textarea_ctl::on(view& v, element* el, event_mouse& e) {
    if (e.is_sinking() || !self) return false;
    if (e.target && !over_own_content(e.target.get(), el)) return false;
    const bool main = e.get_button() == MAIN_BUTTON;
    const pointi p = e.pos_view();
    switch (e.event_code()) {
    case MOUSE_LEAVE: el->state &= ~element::STATE_PRESSED; return false;
    case MOUSE_MOVE:
        if (!(e.button_state() & 1)) return false;
        if (drag_state != 1) move_caret_to(v, p, true);
        return true;
    case MOUSE_DOWN:
        if (!main) {
            if (!has_selection_point(v, p)) move_caret_to(v, p, false);
            return false;
        }
        v.refresh(self, recti());
        v.set_focus(el, 1, false);
        v.set_capture(el);
        drag_state = has_selection_point(v, p) ? 1 : 0;
        if (drag_state == 0) move_caret_to(v, p, (e.key_modifiers() & ALT_SHIFT) != 0);
        return true;
    case MOUSE_UP: {
        element* pressed = v.pressed_element.ptr();
        if (!main || !pressed || !pressed->belongs_to(el, true)) return false;
        v.refresh(self, recti());
        v.release_capture(el);
        if (drag_state == 1) move_caret_to(v, p, false);
        const uint64_t both = element::STATE_PRESSED | element::STATE_HOVER;
        const bool pressed_and_hovered = (el->state & both) == both;
        el->state &= ~element::STATE_PRESSED;
        if (!pressed_and_hovered) drag_state = 255;
        return pressed_and_hovered;
    }
    case MOUSE_DCLICK:
        if (!main) return false;
        v.refresh(self, recti());
        v.set_focus(el, 1, false);
        if (e.key_modifiers() & ALT_CONTROL) {
            move_caret(v, ADVANCE_HOME, false);
            move_caret(v, ADVANCE_END, true);
        } else {
            move_caret(v, ADVANCE_WORD_LEFT, false);
            move_caret(v, ADVANCE_WORD_RIGHT, true);
        }
        return true;
    case MOUSE_DRAG_REQUEST:
        if (drag_state == 1) perform_drag(v, el, e);
        return false;
    case MOUSE_TCLICK:
        if (!main) return false;
        v.refresh(self, recti());
        v.set_focus(el, 1, false);
        move_caret(v, ADVANCE_HOME, false);
        move_caret(v, ADVANCE_END, true);
        return true;
    default: return false;
    }
}

bool textarea_ctl::on(view& v, element* el, event_focus& e) {
    if (e.is_sinking() || e.target.get() != el || !self) return false;
    switch (e.event_code()) {
    case 2:
        el->check_layout(v);
        if ((e.cause != 2 && e.cause != 3) || is_multiline()) {
            if (!caret.valid()) move_caret(v, ADVANCE_FIRST, false);
            show_caret(v, true);
        } else {
            move_caret(v, ADVANCE_FIRST, false);
            move_caret(v, ADVANCE_LAST, true);
        }
        e.handler_answer = ime_allowed(el) ? 1 : 0;
        v.refresh(el, recti());
        return false;
    case 3:
        reserved = 0;
        v.stop_timer(el, BLINK_TIMER, TIMER_INTERNAL);
        v.refresh(el, recti());
        return false;
    default: return false;
    }
}

void textarea_ctl::on_dir_change(view& v, element* el) {
    if (!self) return;
    el->drop_style(&v);
    update(v, el);
    move_caret_to(v, caret, false);
}

// --- sizes

bool textarea_ctl::get_auto_width(view& v, element* el, int& out) {
    const int cols = get_attr(el, "cols", 0);
    const html::style* st = el->get_style(v);
    out = cols && st ? cols * font_pixels(v, el, *st) * 3 / 4 : 300;
    return true;
}

bool textarea_ctl::get_auto_height(view& v, element* el, int& out) {
    const int rows = get_attr(el, "rows", 0);
    const html::style* st = el->get_style(v);
    if (!rows || !st) {
        out = 150;
        return true;
    }
    const bool fixed = st->line_height.is_defined() && !st->line_height.is_auto(); // auto: "normal"
    const int line = fixed ? int(pixels(v, el, st->line_height, {}).height_f()) : font_pixels(v, el, *st);
    out = line * rows * 4 / 3;
    return true;
}

// --- painting

bool textarea_ctl::draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
    if (!has_caret_focus(v, el) && is_collapsed()) return false;
    tool::handle<selection_ctx> before = v.current_selection;
    v.current_selection = this;
    draw_element_content_default(v, *el, g, origin);
    v.current_selection = before;
    return true;
}

void textarea_ctl::draw_caret(view& v, gool::graphics* g, const caret_metrics& m) {
    if (!g || (caret_state() != 2 && !target.valid())) return;
    g->fill(selection_caret_color(v), m.caret_v_bar());
}

gool::argb textarea_ctl::selection_text_color(view& v) {
    const html::style* st = self ? self->get_style(v) : nullptr;
    return st ? st->text_selection_color.to_argb() : 0xFF000000;
}

gool::argb textarea_ctl::selection_back_color(view& v) {
    const html::style* st = self ? self->get_style(v) : nullptr;
    return st ? st->text_selection_background_color.to_argb() : 0xFF000000;
}

gool::argb textarea_ctl::selection_fore_color(view& v) {
    return (selection_back_color(v) & 0x00FFFFFFu) | 0x7F000000u;
}

gool::argb textarea_ctl::selection_caret_color(view& v) {
    const html::style* st = self ? self->get_style(v) : nullptr;
    if (st && !st->text_selection_caret_color.is_undefined()) return st->text_selection_caret_color.to_argb();
    const gool::argb back = st && !st->background_color.is_undefined() ? st->background_color.to_argb() : 0xFFFFFFFFu;
    if ((back >> 24) == 0) return 0xFF000000u;
    const unsigned r = (back >> 16) & 0xFF, gr = (back >> 8) & 0xFF, b = back & 0xFF;
    const unsigned l = 77 * r + 151 * gr + 28 * b;
    if (l / 256 >= 64 && l / 256 <= 196) return l < 0x8000 ? 0xFFFFFFFFu : 0xFF000000u;
    return 0xFF000000u | (255 - r) << 16 | (255 - gr) << 8 | (255 - b);
}

bool textarea_ctl::allow_text_selection_on(element* block) {
    if (!block) return true;
    element* b = block;
    while (!(b->flags & element::MARKER_BLOCK) && b != self && b->parent_element()) b = b->parent_element();
    return !(b->flags & element::MARKER_BLOCK);
}

// --- undo

bool textarea_ctl::history_ctx::select(view& v, const bookmark& caret, const bookmark& anchor) {
    return c.select(v, anchor.valid() ? anchor : caret, caret);
}

void textarea_ctl::e_state::undo(view& v, editing_ctx* ctx) { static_cast<history_ctx*>(ctx)->c.restore_state(v, this); }

void textarea_ctl::e_state::redo(view& v, editing_ctx* ctx) { static_cast<history_ctx*>(ctx)->c.replay_state(v, this); }

namespace {

// Its steps place the caret themselves (an undone removal comes back
// selected), so the action keeps no caret of its own.
class chars_action final : public action {
public:
    chars_action() : action(nullptr, {}) {}
    void undo(view& v, editing_ctx* ctx) override { undo_steps(v, ctx); }
    void redo(view& v, editing_ctx* ctx) override { redo_steps(v, ctx); }
};

} // namespace

void textarea_ctl::clear_undo() {
    // Each action lets go of its own steps flatly: the history holds no chain.
    history.clear();
    undo_position = 0;
    grouped = nullptr;
}

textarea_ctl::e_state* textarea_ctl::head() const {
    if (undo_position <= 0) return nullptr;
    return static_cast<e_state*>(history[undo_position - 1]->chain.get());
}

void textarea_ctl::push_step(e_state* s) {
    if (grouped) {
        grouped->link(s);
        return;
    }
    history.size(undo_position);
    tool::handle<action> a(new chars_action());
    a->link(s);
    history.push(a);
    undo_position = history.size();
    if (group_depth) grouped = a.get();
}

bool textarea_ctl::can_continue(E_OP op, const bookmark& at, uint32_t now) const {
    const e_state* h = head();
    if (!h || h->op != op || undo_position < history.size()) return false;
    if (now - h->ticks > UNDO_PAUSE_MS) return false;
    if (op != OP_INSERT) return true;
    // "one\ntwo" typed is undone "two" first, then "one\n".
    const tool::array<char16_t>& run = h->chars;
    if (run.size() && run.last() == u'\n') return false;
    return h->end.valid() && offset_of(h->end) == offset_of(at);
}

void textarea_ctl::record_insert(const bookmark& at, int offset, tool::wchars text, uint32_t now) {
    if (can_continue(OP_INSERT, at, now)) {
        e_state* h = head();
        h->chars.push(text);
        h->ticks = now;
        return;
    }
    tool::handle<e_state> s(new e_state());
    s->op = OP_INSERT;
    s->chars = text;
    s->start = text_pos(offset);
    s->ticks = now;
    push_step(s);
}

void textarea_ctl::record_remove(const bookmark& from, const bookmark& to, tool::wchars text, uint32_t now) {
    e_state* h = head();
    if (h && can_continue(OP_REMOVE, from, now)) {
        // Forward deletion continues at the same place, backward deletion ends where the last began.
        if (h->end.valid() && offset_of(h->end) == offset_of(from)) {
            h->chars.push(text);
            h->end = to;
            h->ticks = now;
            return;
        }
        if (offset_of(h->start) == offset_of(to)) {
            tool::array<char16_t> joined(text);
            joined.push(h->chars.items());
            h->chars = std::move(joined);
            h->start = from;
            h->ticks = now;
            return;
        }
    }
    tool::handle<e_state> s(new e_state());
    s->op = OP_REMOVE;
    s->chars = text;
    s->start = from;
    s->ticks = now;
    push_step(s);
}

bool textarea_ctl::restore_state(view& v, e_state* step) {
    if (!step) return false;
    if (step->op == OP_INSERT) {
        const int a = offset_of(step->start);
        remove_chars_at(v, text_pos(a), text_pos(a + step->chars.size()), false);
        notify_changed(v, BY_UNDO);
        return move_caret_to(v, text_pos(a), false);
    }
    if (step->op == OP_REMOVE) {
        const bookmark at = text_pos(offset_of(step->end.valid() ? step->end : step->start));
        move_caret_to(v, at, false);
        bookmark where = at;
        if (!insert_chars_at(v, where, step->chars.items(), false)) return false;
        notify_changed(v, BY_UNDO);
        return move_caret_to(v, where, true);
    }
    return false;
}

bool textarea_ctl::replay_state(view& v, e_state* step) {
    if (!step) return false;
    const int a = offset_of(step->start);
    if (step->op == OP_INSERT) {
        bookmark where = text_pos(a);
        if (!insert_chars_at(v, where, step->chars.items(), false)) return false;
        notify_changed(v, BY_UNDO);
        return move_caret_to(v, where, false);
    }
    if (step->op == OP_REMOVE) {
        remove_chars_at(v, text_pos(a), text_pos(a + step->chars.size()), false);
        notify_changed(v, BY_UNDO);
        return move_caret_to(v, text_pos(a), false);
    }
    return false;
}

bool textarea_ctl::undo(view& v) {
    if (!self || !can_undo(v)) return false;
    clear_comp_chars(v);
    grouped = nullptr;
    tool::handle<action> a = history[--undo_position];
    a->undo(v, &replay_ctx);
    update_caret(v);
    return true;
}

bool textarea_ctl::redo(view& v) {
    if (!self || !can_redo(v)) return false;
    clear_comp_chars(v);
    grouped = nullptr;
    tool::handle<action> a = history[undo_position++];
    a->redo(v, &replay_ctx);
    update_caret(v);
    return true;
}

// --- clipboard

bool textarea_ctl::can_copy(view& v) { return allows_copy() && caret.valid() && !is_collapsed(); }

bool textarea_ctl::can_cut(view& v) { return self && !is_readonly(self) && can_copy(v); }

bool textarea_ctl::can_paste(view& v) { return self && is_editable(self); }

bool textarea_ctl::copy(view& v) {
    // A password's characters never leave it: asking sounds the beep.
    if (!allows_copy()) {
        beep();
        return false;
    }
    if (!can_copy(v)) return false;
    return clipboard::set_text(selection_text().chars());
}

bool textarea_ctl::cut(view& v) {
    if (!allows_copy()) return copy(v);
    if (!self || is_readonly(self) || !can_cut(v) || !copy(v)) return false;
    delete_char(v, 0);
    return true;
}

bool textarea_ctl::paste(view& v) {
    tool::ustring text;
    if (!can_paste(v) || !clipboard::get(text) || !text.length()) return false;
    return paste(v, text.chars());
}

bool textarea_ctl::paste(view& v, tool::wchars text) {
    if (!can_paste(v) || !insert_range(v, text, bookmark(), true)) return false;
    rq_spell_check(v);
    return true;
}

// --- commands

bool textarea_ctl::on(view& v, element* el, event_command& e) {
    const int kind = e.event_code();
    if (!self || e.is_sinking() || (kind != 0 && kind != 1)) return false;
    const tool::wchars name = e.name.chars();
    auto is = [&](const char16_t* n) { return name == tool::wchars(n); };
    auto state = [&](bool enabled) {
        e.set_data(tool::value(enabled ? 0 : 2));
        return true;
    };
    const bool run = kind == 1;
    // Moves the caret a word keeping the anchor, then deletes what that selected.
    auto delete_word = [&](ADVANCE_DIR dir) {
        if (!run) return true;
        if (!move_caret(v, dir, true) || !is_editable(el)) return false;
        return delete_char(v, 0);
    };
    if (is(u"edit:cut")) return run ? cut(v) : state(can_cut(v));
    if (is(u"edit:copy")) return run ? copy(v) : state(can_copy(v));
    if (is(u"edit:paste")) {
        if (!run) return state(can_paste(v) && (clipboard::available_formats() & clipboard::cf_text));
        const tool::value d = e.get_data();
        if (d.is_string()) return paste(v, d.get_chars());
        return paste(v);
    }
    if (is(u"edit:selectall")) return run ? select_all(v) : state(chars().length > 0);
    if (is(REPLACE_WORD_COMMAND)) return run ? replace_with(v, e.source()) : state(can_paste(v));
    if (is(u"edit:undo")) return run ? undo(v) : state(is_editable(el) && can_undo(v));
    if (is(u"edit:redo")) return run ? redo(v) : state(is_editable(el) && can_redo(v));
    if (is(u"edit:delete-word-prev")) return delete_word(ADVANCE_WORD_LEFT);
    if (is(u"edit:delete-word-next")) return delete_word(ADVANCE_WORD_RIGHT);
    if (is(u"edit:delete-prev")) return !run || (is_editable(el) && delete_char(v, -1));
    if (is(u"edit:delete-next")) return !run || (is_editable(el) && delete_char(v, +1));
    return false;
}

// --- registration

void init_edits() {
    _textarea_ctl_factory = new textarea_ctl_factory();
    ctl_factory::add(_textarea_ctl_factory.get());
    init_edit_ctl();
}

} // namespace html::behavior
