// The plain text editor: registration, attaching, text loaded as lines and
// read back with their own line break between them, values, emptiness and the caret.
#include "html/behaviors/plaintext.h"
#include <algorithm>
#include <chrono>
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/behaviors/buttons.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/range_emit.h"
#include "html/dom/text.h"
#include "html/dom/waiting_content.h"
#include "html/layout/layout_validation.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/ostreams.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/environment.h"
#include "tool/utf8.h"

namespace html::behavior {

OSTREL_CTL_FACTORY(plaintext_ctl, plaintext_ctl_factory, "plaintext");
tool::handle<plaintext_ctl_factory> _plaintext_ctl_factory;

void init_plaintext() {
    _plaintext_ctl_factory = new plaintext_ctl_factory();
    ctl_factory::add(_plaintext_ctl_factory.get());
}

// Pages are laid out as one flow: nothing to register.
void init_pager() {}

namespace {

bool has_break(tool::wchars s) {
    for (char16_t c : s)
        if (c == u'\n' || c == u'\r') return true;
    return false;
}

// The element's children are lines already: `text` elements, each empty or
// holding one text without line breaks.
bool holds_lines(const element& el) {
    for (const tool::handle<node>& c : el.children) {
        if (!c->is_element()) return false;
        auto* line = static_cast<element*>(c.get());
        if (line->tag_id() != tag::TEXT || line->children.size() > 1) return false;
        if (line->children.size() == 1 && (!line->children[0]->is_text() || has_break(line->children[0]->chars())))
            return false;
    }
    return true;
}

tool::handle<element> new_line(tool::wchars chars) {
    tool::handle<element> line = new element(tag::TEXT);
    line->append_new(tool::handle<node>(new text(chars)));
    return line;
}

// The line's characters when its first child is a text.
const text* first_text(const element* line) {
    const node* first = line->first_node();
    return first && first->is_text() ? static_cast<const text*>(first) : nullptr;
}

void append_line_text(const element* line, tool::array<char16_t>& out) {
    if (const text* t = first_text(line); t && line->children.size() == 1) out.push(t->chars());
    else line->emit_text(out, true);
}

} // namespace

const char* plaintext_ctl::behavior_name() const { return factory_name(_plaintext_ctl_factory, "plaintext"); }

bool plaintext_ctl::attach(view& v, element* el) {
    if (!el) return false;
    el->state = (el->state | element::STATE_CONTENT_EDITABLE) & ~element::STATE_CONTENT_NON_EDITABLE;
    htmlarea_ctl::attach(v, el);
    const tool::ustring value = el->atts.get(ATTR_VALUE, u"");
    if (!value.is_empty()) {
        el->clear(nullptr);
        set_text(v, *el, value, {}, {});
    } else if (is_empty()) {
        el->clear(nullptr);
        tool::handle<element> line = v.get_anonymous_para(tag::TEXT);
        line->flags &= ~element::ANONYMOUS;
        line->state &= ~element::STATE_IMPLIED;
        line->append_new(tool::handle<node>(new text()));
        el->append(line.get(), nullptr);
    } else if (!holds_lines(*el)) {
        // Markup content: its text becomes the lines.
        tool::array<char16_t> all;
        for (const tool::handle<node>& c : el->children) c->emit_text(all, true);
        el->clear(nullptr);
        set_text(v, *el, all.items(), {}, {});
    }
    if (el->is_layout_valid()) v.add_to_update(el, CHANGE_MODEL);
    el->reset_styles(v);
    return true;
}

// --- lines in and out

void plaintext_ctl::take_line_break(tool::wchars chars) {
    break_chars = u"\n";
    break_length = 1;
    for (size_t i = 0; i < chars.length; ++i) {
        if (chars[i] == u'\n') return;
        if (chars[i] == u'\r') {
            const bool pair = i + 1 < chars.length && chars[i + 1] == u'\n';
            break_chars = pair ? u"\r\n" : u"\r";
            break_length = pair ? 2 : 1;
            return;
        }
    }
}

bool plaintext_ctl::set_text(view& v, element& el, tool::wchars chars, tool::t_value<int> anchor_at,
                             tool::t_value<int> caret_at) {
    return set_text(v, el, tool::ustring(chars), anchor_at, caret_at);
}

bool plaintext_ctl::set_text(view& v, element& el, const tool::ustring& chars, tool::t_value<int> anchor_at,
                             tool::t_value<int> caret_at) {
    take_line_break(chars.chars());
    // The script reactor leaves the lines alone.
    el.reconciliation_mode = 1;
    drop_waiting();
    const bool placed = anchor_at.is_defined() && caret_at.is_defined();
    waiting_text = chars;
    const int before = el.children.size();
    // A selection given by offsets may lie anywhere: all lines then.
    if (&el == self && !placed) make_lines(el, nullptr, FIRST_UNITS, FIRST_LINES);
    else make_lines(el, nullptr, SIZE_MAX, SIZE_MAX);
    el.drop_layout(&v);
    if (waiting() && self) {
        note_content_waiting(*self, true);
        v.start_timer(self, FIRST_SLICE_MS, SLICE_TIMER, TIMER_INTERNAL);
    }
    const tool::slice<tool::handle<node>> lines = el.children.items().sub(before);

    bookmark ends[2];
    const tool::t_value<int> offsets[2] = {anchor_at, caret_at};
    if (placed) {
        int start = 0;
        for (const tool::handle<node>& n : lines) {
            auto* t = static_cast<text*>(static_cast<element*>(n.get())->first_node());
            const int len = t->length();
            for (int i = 0; i < 2; ++i) {
                const int at = offsets[i].val() - start;
                if (ends[i].node || at < 0 || at > len) continue;
                // A line's end is its last character with the after flag: the
                // caret stays at the end when the text comes back.
                if (len == 0) ends[i] = bookmark(t, 0, false);
                else if (at >= len) ends[i] = bookmark(t, len - 1, true);
                else ends[i] = bookmark(t, at, false);
            }
            start += len + int(break_length);
        }
    }
    reset_history(v);
    if (!ends[0].node || !ends[1].node) {
        // The start of the first new line: no walk over the (not yet laid
        // out) lines to find the element's first caret position.
        ends[0] = ends[1] = bookmark(static_cast<element*>(lines[0].get())->first_node(), 0, false);
    }
    select(v, ends[1], ends[0]);
    return true;
}

// --- text waiting to be made into lines

void plaintext_ctl::make_lines(element& el, view* v, size_t units, size_t lines) {
    tool::array<tool::handle<node>> made;
    const tool::wchars all = waiting_text.chars();
    tool::wchars rest = all.sub(waiting_at), piece;
    size_t taken = 0;
    while (taken < units && size_t(made.size()) < lines && tool::chopline(rest, piece, waiting_ended, MAX_LINE)) {
        made.push(tool::handle<node>(new_line(piece).get()));
        taken += piece.length + 1;
    }
    waiting_at = all.length - rest.length;
    if (waiting_lines >= 0) waiting_lines -= made.size();
    // The last line made is incomplete while lines wait after it: the
    // styles leave it as it is (with line numbers the last line would take
    // the room below it, and lay out every line again at each slice).
    if (!made.is_empty()) {
        complete_last_made(v);
        last_made = static_cast<element*>(made.last().get());
        if (waiting()) last_made->state |= element::STATE_INCOMPLETE;
    }
    // A text ending with a line break ends with an empty line; so does an
    // empty text.
    if (!waiting()) {
        if (waiting_ended || all.length == 0)
            made.push(tool::handle<node>(new_line(tool::wchars()).get()));
        drop_waiting();
    }
    el.append_nodes(made.items(), v);
}

void plaintext_ctl::complete_last_made(view* v) {
    element* line = last_made.get();
    if (!line || !(line->state & element::STATE_INCOMPLETE)) return;
    if (v && line->parent.ptr() == self) line->state_off(*v, element::STATE_INCOMPLETE);
    else line->state &= ~element::STATE_INCOMPLETE;
}

bool plaintext_ctl::make_waiting_lines() {
    if (!waiting()) return false;
    view* v = self ? self->pview() : nullptr;
    if (v) v->stop_timer(self, SLICE_TIMER, TIMER_INTERNAL);
    make_lines(*self, v, SIZE_MAX, SIZE_MAX);
    return true;
}

void plaintext_ctl::append_waiting_text(tool::array<char16_t>& out) const {
    tool::wchars rest = waiting_text.chars().sub(waiting_at), piece;
    bool ended = waiting_ended;
    while (tool::chopline(rest, piece, ended, MAX_LINE)) {
        out.push(line_break());
        out.push(piece);
    }
    if (ended) out.push(line_break());
}

int plaintext_ctl::waiting_line_count() const {
    if (!waiting()) return 0;
    if (waiting_lines < 0) {
        tool::wchars rest = waiting_text.chars().sub(waiting_at), piece;
        bool ended = waiting_ended;
        int n = 0;
        while (tool::chopline(rest, piece, ended, MAX_LINE)) ++n;
        waiting_lines = n + (ended ? 1 : 0);
    }
    return waiting_lines;
}

void plaintext_ctl::drop_waiting() {
    complete_last_made(self ? self->pview() : nullptr);
    waiting_text = tool::ustring();
    waiting_at = 0;
    waiting_ended = false;
    waiting_lines = -1;
    last_made = nullptr;
    slice_units = 0;
    slow_slices = 0;
    if (self) {
        note_content_waiting(*self, false);
        if (view* v = self->pview()) v->stop_timer(self, SLICE_TIMER, TIMER_INTERNAL);
    }
}

bool plaintext_ctl::on_timer(view& v, element* el, uint64_t id, unsigned kind) {
    if (kind != TIMER_INTERNAL || id != SLICE_TIMER) return richtext_ctl::on_timer(v, el, id, kind);
    if (!self || !waiting()) return false;
    if (!last_made || last_made->parent.ptr() != self) {
        drop_waiting();
        return false;
    }
    // The slice is made and laid out here, and timed: the next one takes
    // as much text as fits its share of time.
    const auto start = std::chrono::steady_clock::now();
    const bool first = !slice_units;
    if (first) slice_units = FIRST_UNITS;
    make_lines(*self, &v, slice_units, SIZE_MAX);
    ensure_valid_layout(v, *self);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Slices as small as they come that still take long spend their time
    // on the lines made before them (a layout that places every line again,
    // styles that follow a line's place): the rest is made at once. Three
    // in a row, so that a busy machine's one late slice does not count.
    slow_slices = ms > 4 * SLICE_MS && slice_units <= FIRST_UNITS / 2 ? slow_slices + 1 : 0;
    if (slow_slices >= 3) {
        // The rest is made and laid out as one last slice.
        make_waiting_lines();
        ensure_valid_layout(v, *self);
        return false;
    }
    const double scale = std::clamp(SLICE_MS / std::max(ms, 0.5), 0.5, 2.0);
    // Not below a first screen's worth: each slice also costs the walks
    // over the lines made before it.
    slice_units = std::clamp(size_t(double(slice_units) * scale), size_t(FIRST_UNITS / 2), size_t(1) << 22);
    // The slices after the first one follow each other after a short pause.
    if (first && waiting()) {
        v.start_timer(self, SLICE_PAUSE_MS, SLICE_TIMER, TIMER_INTERNAL);
        return false;
    }
    return waiting();
}

bool plaintext_ctl::complete_content(view&, element*) { return make_waiting_lines(); }

void plaintext_ctl::detach(view& v, element* el) {
    drop_waiting();
    richtext_ctl::detach(v, el);
}

tool::ustring plaintext_ctl::range_text(view& v, const bookmark& start, const bookmark& end) const {
    // The range's lines joined by the text's own break.
    ostream_w os;
    emit_range_text(v, os, start, end, line_break());
    return tool::ustring(os.out.items());
}

bool plaintext_ctl::get_text(view& v, element& el, tool::ustring& out) {
    if (&el == self) make_waiting_lines();
    return richtext_ctl::get_text(v, el, out);
}

bool plaintext_ctl::set_text(view& v, element& el, tool::wchars chars) {
    if (&el == self) drop_waiting();
    return richtext_ctl::set_text(v, el, chars);
}

bool plaintext_ctl::set_html(view& v, element& el, tool::bytes html) {
    if (&el == self) drop_waiting();
    return richtext_ctl::set_html(v, el, html);
}

void plaintext_ctl::get_text(view& v, element& el, tool::array<char16_t>& out) {
    tool::t_value<int> a, c;
    get_text(v, el, out, a, c);
}

void plaintext_ctl::get_text(view&, element& el, tool::array<char16_t>& out, tool::t_value<int>& anchor_at,
                             tool::t_value<int>& caret_at) {
    lines_text(el, out, anchor_at, caret_at);
}

void plaintext_ctl::lines_text(const element& el, tool::array<char16_t>& out, tool::t_value<int>& anchor_at,
                               tool::t_value<int>& caret_at) const {
    const size_t from = out.size();
    bool any = false;
    auto offset_of = [&](const bookmark& b, const node* n, tool::t_value<int>& where) {
        if (b.node.get() == n) where = int(out.size() - from) + b.caret_index();
    };
    for (const tool::handle<node>& c : el.children) {
        if (!c->is_element()) continue;
        auto* line = static_cast<element*>(c.get());
        if (any) out.push(line_break());
        any = true;
        // A caret on a childless line stands at the line's start.
        const node* holder = line->children.is_empty() ? static_cast<const node*>(line) : first_text(line);
        offset_of(caret, holder, caret_at);
        offset_of(anchor, holder, anchor_at);
        append_line_text(line, out);
    }
    if (&el == self && waiting()) append_waiting_text(out);
}

bool plaintext_ctl::set_value(view& v, element* el, const tool::value& val) {
    if (!el) return false;
    if (el == self) drop_waiting();
    el->clear(nullptr);
    const tool::ustring chars = val.type() >= tool::value::T_BOOL ? val.get(u"") : tool::ustring();
    return set_text(v, *el, chars, {}, {});
}

bool plaintext_ctl::get_value(view& v, element* el, tool::value& out) {
    if (!el) return false;
    tool::array<char16_t> chars;
    get_text(v, *el, chars);
    out = tool::value(tool::ustring(chars.items()));
    return true;
}

bool plaintext_ctl::on_data_arrived(view& v, element* el, request* rq) {
    if (!rq) return false;
    if (self && rq->add_recipient(self)) v.on_request_data_arrived(self, rq);
    const bool open = rq->consumed == -1 || rq->consumed == 0 || rq->consumed == 255;
    if (!self || rq != pending_request.get() || !open) return false;
    tool::handle<request> hold(rq);
    // A failed fetch leaves the lines as they are.
    if (rq->succeeded) {
        tool::bytes data = rq->data.items();
        // A byte-order mark is not part of the first line.
        if (data.length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) data.prune(3);
        const tool::ustring chars(data);
        self->clear(&v);
        set_text(v, *self, chars, {}, {});
    }
    rq->consumed = 1;
    // Taken: no ancestor puts the data in as its own content.
    rq->delivered = 1;
    pending_request = nullptr;
    return true;
}

// --- emptiness

bool plaintext_ctl::is_empty() const {
    if (!self) return true;
    if (waiting()) return false;
    for (const tool::handle<node>& c : self->children) {
        if (c->is_element() ? !static_cast<element*>(c.get())->is_empty() : !c->is_space()) return false;
    }
    return true;
}

bool plaintext_ctl::is_empty(view&, element* el, bool& empty) {
    empty = false;
    if (!el) return true;
    if (el == self && waiting()) return true;
    bool one = false;
    for (const tool::handle<node>& c : el->children) {
        if (!c->is_element()) continue;
        const node* first = static_cast<element*>(c.get())->first_node();
        if (!first) continue;
        if (!first->is_text() || first->chars().length || one) return true;
        one = true;
    }
    empty = true;
    return true;
}

bool plaintext_ctl::check_empty(view& v, bookmark& b) {
    if (!self) return false;
    const bookmark start = self->start_caret_pos(v);
    if (start.valid() && start.node->is_connected() && element_of(start.node) && !self->children.is_empty()) {
        if (!b.valid()) b = self->first_content_caret_pos(v);
        return false;
    }
    tool::handle<element> line = new element(tag::TEXT);
    self->append(line.get(), &v);
    self->check_layout(v);
    line->check_layout(v);
    b = line->start_caret_pos(v);
    return true;
}

// --- the rest of the behavior

element* plaintext_ctl::get_reconciliation_target(element* el) { return el && is_readonly(el) ? el : nullptr; }

bool plaintext_ctl::can_spell_check(view&) { return self && self->atts.get_bool(gool::name::symbol("spellcheck"), false); }

void plaintext_ctl::draw_caret(view& v, gool::graphics* g, const caret_metrics& m) {
    // Lines have no block or row marks: only the bar, while it blinks on.
    if (!g || m.reserved < 0 || m.reserved > 2 || caret_state() != CARET_BLINK_ON) return;
    g->fill(selection_caret_color(v), m.caret_v_bar());
}

bool plaintext_ctl::on_key_down(view& v, element* el, event_key& e) {
    if (self && waiting()) {
        // Ctrl (or Super) with End, Super with Down, Ctrl+A; any key on the
        // last line made, which has lines after it the user cannot see yet.
        const uint32_t key = e.key_code();
        const bool whole = e.key_modifiers() & (ALT_CONTROL | ALT_COMMAND);
        const element* last = self->last_element();
        if ((whole && (key == KEY_END || key == KEY_DOWN_ARROW || key == 'A')) ||
            (last && caret.valid() && caret.node->belongs_to(last, true)))
            make_waiting_lines();
    }
    return richtext_ctl::on_key_down(v, el, e);
}

bool plaintext_ctl::select_all(view& v) {
    make_waiting_lines();
    return richtext_ctl::select_all(v);
}

bool plaintext_ctl::advance_forward(view& v, bookmark& b) { return advance(v, b, ADVANCE_RIGHT, pointi()); }
bool plaintext_ctl::advance_backward(view& v, bookmark& b) { return advance(v, b, ADVANCE_LEFT, pointi()); }

} // namespace html::behavior
