/*
 * Shows a character terminal model as rows of text in an element and gives scripts access to it.
 * Written bytes go to the model, whose callbacks do not touch the document but post at most one
 * pending row update and one pending caret update to the view. The row update copies the cells
 * into one child element per row and turns their attributes into character marks; the caret is
 * painted over the text from the last posted position. Script calls by name and through the
 * passport end in the same api methods.
 */
#include "html/behaviors/terminal.h"
#include <algorithm>
#include <exception>
#include <new>
#include "sdk/eom_passport.h"
#include "gool/font.h"
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/behaviors/buttons.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/dom/bookmark.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/css/char_mark.h"
#include "html/layout/text_marks.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/text.h"
#include "tool/utf8.h"
#include "tool/weak.h"

namespace html::behavior {

OSTREL_CTL_FACTORY(terminal_ctl, terminal_ctl_factory, "terminal");
tool::handle<terminal_ctl_factory> _terminal_ctl_factory;

namespace {

// What the alternate character set shows: arrows, blocks, line drawing and
// symbols, in the order of the bytes that select them.
constexpr uint32_t ACS_TABLE[31] = {0x2192, 0x2190, 0x2191, 0x2193, 0x25A0, 0x25C6, 0x2592, 0x00B0,
                                    0x00B1, 0x2592, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,
                                    0x2500, 0x2500, 0x2500, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,
                                    0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x2022};

// The model's colour numbers start at 1, so colour n is entry n - 1 here and in the background
// table.
constexpr const char* COLOUR_NAMES[8] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
constexpr const char* BACKGROUND_NAMES[8] = {"background-black", "background-red",     "background-green",
                                             "background-yellow", "background-blue",   "background-magenta",
                                             "background-cyan",   "background-white"};

constexpr unsigned TIMER_ID = 0;
constexpr uint32_t BLINK_MS = 500;

// A space with any attribute, such as a coloured background, counts as written and keeps its row
// in the document.
bool blank_cell(const tmt_cell& c) { return c.code_point == 0x20 && !(c.attributes & TMT_ATTRIBUTE_BITS); }

bool blank_row(const tmt_row* r, size_t columns) {
    for (size_t i = 0; i < columns; ++i)
        if (!blank_cell(r->cells[i])) return false;
    return true;
}

// Code points that UTF-16 cannot carry, and lone surrogates that the decoder
// lets through, show as the replacement character.
uint32_t shown_code_point(uint32_t cp) { return cp > 0x10FFFE || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp; }

void push_utf16(tool::array<char16_t>& out, uint32_t cp) {
    cp = shown_code_point(cp);
    if (cp < 0x10000) {
        out.push(char16_t(cp));
        return;
    }
    // U+1F600 becomes 0xF600 here, which gives the pair 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push(char16_t(0xD800 + (cp >> 10)));
    out.push(char16_t(0xDC00 + (cp & 0x3FF)));
}

// Must agree with push_utf16: mark_line and caret_rect add up these units to turn cell columns
// into text positions.
size_t utf16_units(uint32_t cp) { return shown_code_point(cp) > 0xFFFF ? 2 : 1; }

// Works on the raw code point, without the replacement push_utf16 makes. U+20AC gives E2 82 AC; a
// value above 0x1FFFFF adds nothing.
void push_utf8(tool::array<char>& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push(char(cp));
    } else if (cp < 0x800) {
        out.push(char(0xC0 | (cp >> 6)));
        out.push(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push(char(0xE0 | (cp >> 12)));
        out.push(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push(char(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x1FFFFF) {
        out.push(char(0xF0 | (cp >> 18)));
        out.push(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push(char(0x80 | (cp & 0x3F)));
    }
}

// The mark names of an attribute word, in the order the style sheet expects.
int mark_names(uint32_t a, const char* names[12]) {
    int n = 0;
    if (a & TMT_BLINK) names[n++] = "blink";
    if (a & TMT_BOLD) names[n++] = "bold";
    if (a & TMT_DIM) names[n++] = "dim";
    if (a & TMT_INVISIBLE) names[n++] = "invisible";
    if (a & TMT_UNDERLINE) names[n++] = "underline";
    if (a & TMT_STRIKETHROUGH) names[n++] = "strikethrough";
    const unsigned fg = (a >> TMT_FG_SHIFT) & TMT_COLOUR_MASK, bg = (a >> TMT_BG_SHIFT) & TMT_COLOUR_MASK;
    // Zero and numbers above 8 have no name and leave the colour to the style sheet.
    const bool fg_known = fg >= 1 && fg <= 8, bg_known = bg >= 1 && bg <= 8;
    if (!(a & TMT_INVERSE)) {
        if (bg_known) names[n++] = BACKGROUND_NAMES[bg - 1];
        if (fg_known) names[n++] = COLOUR_NAMES[fg - 1];
    } else {
        // Inverse swaps the two colours and has to name both, since an unset colour has nothing to
        // swap. Red text on an unset background gives "inverse", "black" and "background-red".
        // With the six flags before it this makes nine names at most, within the caller's twelve.
        names[n++] = "inverse";
        names[n++] = bg_known ? COLOUR_NAMES[bg - 1] : "black";
        names[n++] = fg_known ? BACKGROUND_NAMES[fg - 1] : "background-white";
    }
    return n;
}

// An absent argument and one that is not a number both give UNDEFINED, which lets api_read choose
// its own default.
int number_argument(const tool::value* argv, size_t argc, size_t i) {
    if (i >= argc) return terminal_ctl::UNDEFINED;
    const tool::value& v = argv[i];
    switch (v.type()) {
    case tool::value::T_INT: case tool::value::T_FLOAT: return v.get_int();
    case tool::value::T_BIG_INT: return int(v.get_int64());
    default: return terminal_ctl::UNDEFINED;
    }
}

} // namespace

// --- life

terminal_ctl::~terminal_ctl() { tmt_close(terminal); }

const char* terminal_ctl::behavior_name() const { return factory_name(_terminal_ctl_factory, "terminal"); }

int terminal_ctl::int_attribute(const element* el, const char* name) {
    tool::ustring text;
    int out = 0;
    // An absent, empty or unparsable attribute counts as not given, which differs from an explicit
    // 0.
    if (!el->atts.get(gool::name::symbol(name), text) || !text.length()) return UNDEFINED;
    return tool::parse_int(text.c_str(), out) ? out : UNDEFINED;
}

bool terminal_ctl::attach(view& v, element* e) {
    el = e;
    rows = int_attribute(e, "rows");
    columns = int_attribute(e, "columns");
    // note: a row count over the cap is kept capped, so the auto height and
    // the model agree.
    if (rows != UNDEFINED) rows = std::min(rows, MAX_SIZE);
    if (columns != UNDEFINED) columns = std::min(columns, MAX_SIZE);
    // The defaults go to the model only. The fields stay UNDEFINED, and that is how the sizing
    // methods later know that no count was asked for.
    const int r = rows == UNDEFINED ? 24 : rows, c = columns == UNDEFINED ? 80 : columns;
    terminal = tmt_open(size_t(std::max(r, 0)), size_t(std::max(c, 0)), &terminal_callback, this, ACS_TABLE);
    return true;
}

void terminal_ctl::detach(view& v, element* e) {
    if (caret != UNDEFINED) v.stop_timer(e, TIMER_ID, TIMER_INTERNAL);
    caret = UNDEFINED;
    tmt_close(terminal);
    // The destructor closes the same pointer, so it must not keep the old value. Functions still
    // waiting in the view's queue also test it, together with el, and then do nothing.
    terminal = nullptr;
    el = nullptr;
}

// --- model callbacks

void terminal_ctl::terminal_callback(int kind, tmt_terminal*, const void*, void* user) {
    auto* self = static_cast<terminal_ctl*>(user);
    switch (kind) {
    case tmt_event_moved: self->rq_caret_pos_change(); break;
    case tmt_event_update: self->rq_update(); break;
    case tmt_event_bell: self->on_bell(); break;
    default: break; // answers go nowhere; the cursor is always drawn
    }
}

// Runs f later on the view. The weak handle lets the view go away before that, while the strong
// one keeps this object alive until the function has run or been discarded. False means that there
// is no view and nothing was queued.
template <typename F> bool terminal_ctl::post(F f) {
    view* pv = el ? el->pview() : nullptr;
    if (!pv) return false;
    tool::weak_handle<view> wv(pv);
    tool::handle<terminal_ctl> self(this);
    pv->post_function(
        [wv, self, f] {
            tool::handle<view> v = wv.get();
            if (v && self->terminal && self->el) f(*self, *v);
        },
        tool::async::waiting::no);
    return true;
}

void terminal_ctl::rq_caret_pos_change() {
    // A burst of cursor moves ends in one caret_update, which reads the position current at that
    // time. The flag takes the result of post, so a failed attempt does not block the next one.
    if (caret_update_pending || !el || !terminal) return;
    caret_update_pending = post([](terminal_ctl& self, view& v) { self.caret_update(v); });
}

void terminal_ctl::rq_update() {
    if (row_update_pending || !el || !terminal) return;
    // Works like the caret request: however many updates the model signals before the view gets to
    // it, the rows are rebuilt once.
    row_update_pending = post([](terminal_ctl& self, view& v) { self.row_update(v); });
}

void terminal_ctl::on_bell() {
    view* v = el ? el->pview() : nullptr;
    if (!v) return;
    event_behavior e(el, el, CUSTOM, 0);
    e.name = tool::ustring(u"bell");
    v->post_behavior_event(e, false);
}

void terminal_ctl::caret_update(view& v) {
    // Cleared before the work, so that a move signalled from here on posts a new update.
    caret_update_pending = false;
    // Has to be taken before caret_row and caret_column change, because caret_rect computes from
    // them; otherwise the old caret would stay on screen.
    const recti old_caret = caret == UNDEFINED ? recti() : caret_rect(v);
    const tmt_position* c = tmt_cursor(terminal);
    caret_row = int(c->row);
    caret_column = int(c->column);
    if (const int n = el->n_children(); n > 0) {
        // The document may hold fewer rows than the screen, since blank rows at the bottom are not
        // created; the last existing row then stands in for the caret's.
        element* row = el->child(n < 2 ? 0 : std::min(caret_row, n - 1));
        if (row) v.ensure_visible(row, false, SCROLL_MANNER(0));
    }
    if (caret != UNDEFINED) {
        v.refresh(el, old_caret);
        v.refresh(el, caret_rect(v));
    }
    post_event(v, el, el, STATE_CHANGE_EVENT, 0, false);
}

void terminal_ctl::row_update(view& v) {
    row_update_pending = false;
    update_rows(v);
    // Only after update_rows, which reads the dirty flags to decide which rows to mark again.
    tmt_clean(terminal);
    post_event(v, el, el, CHANGE_EVENT, 0, false);
}

// --- the document rows

void terminal_ctl::update_rows(view& v) {
    const tmt_grid* g = tmt_screen(terminal);
    // Counts the rows through the last one with content. With text in rows 0 to 2 of 24, last
    // becomes 3 and end 4, so one blank row follows the text.
    size_t last = g->rows;
    while (last > 0 && blank_row(g->lines[last - 1], g->columns)) --last;
    // The rows through the one after the last written, never past the screen.
    const size_t end = std::min(last + 1, g->rows);
    view::mutator_scope scope(v, el);
    tool::handle<element> hold(el);
    tool::array<char16_t> line;
    // Read once, before rows are appended. New rows go to the end in order, so child r is always
    // screen row r.
    const int children = el->n_children();
    for (size_t r = 0; r < g->rows; ++r) {
        const tmt_row* row = g->lines[r];
        element* existing = int(r) < children ? el->child(int(r)) : nullptr;
        // Below the written range only rows the document already shows and
        // the model changed: a cleared or scrolled screen leaves no stale line.
        if (r >= end && !(existing && row->dirty)) {
            // Without a child at this index there is none further down either, so the walk can
            // stop; a clean row is merely skipped.
            if (!existing) break;
            continue;
        }
        line.clear();
        for (size_t i = 0; i < g->columns; ++i) push_utf16(line, row->cells[i].code_point);
        node* first = existing ? existing->first_node() : nullptr;
        if (existing && first && first->is_text()) {
            auto* t = static_cast<text*>(first);
            // The text is set for clean rows as well; only the marks depend on the dirty flag.
            t->set_text(line.items(), &v);
            if (row->dirty) mark_line(v, t, row);
            continue;
        }
        tool::handle<text> t(new text(line.items()));
        if (existing) {
            // A row whose text node went (a script emptied it) gets a new one.
            existing->insert(0, t.get(), &v);
        } else {
            // The text goes in while the new element is still outside the tree, so the view sees a
            // single insertion. A new row is marked whether dirty or not, as its text has no marks
            // yet.
            tool::handle<element> e(new element(tag::TEXT));
            e->append(t.get(), nullptr);
            el->append(e.get(), &v);
        }
        mark_line(v, t.get(), row);
    }
    // Rows left over from a taller screen show nothing.
    for (int r = int(g->rows); r < el->n_children(); ++r) {
        element* e = el->child(r);
        node* first = e ? e->first_node() : nullptr;
        if (first && first->is_text() && static_cast<text*>(first)->length())
            static_cast<text*>(first)->set_text(tool::wchars(), &v);
    }
}

// Every character of the row gets the mark word of its cell's attributes,
// replacing what it had; the row is restyled only when a word changed.
// note: words are written per character here, not through the range walk
// of apply_marks, which costs a tree comparison per character.
void terminal_ctl::mark_line(view& v, text* t, const tmt_row* row) {
    const tmt_grid* g = tmt_screen(terminal);
    const int length = t->length();
    bool changed = false;
    // pos counts UTF-16 units while i counts cells. They part at the first character beyond
    // U+FFFF, which takes one cell but two units.
    int pos = 0;
    for (size_t i = 0; i < g->columns && pos < length;) {
        const uint32_t a = row->cells[i].attributes & TMT_ATTRIBUTE_BITS;
        char_mark_t word = 0;
        if (a) {
            const char* names[12];
            tool::chars classes[12];
            const int n = mark_names(a, names);
            for (int k = 0; k < n; ++k) classes[k] = tool::chars(names[k]);
            word = apply_span_class(0, tool::slice<tool::chars>(classes, size_t(n)));
        }
        const int start = pos;
        // Joins neighbouring cells with equal attributes, so the class names are resolved once per
        // run and not once per cell.
        for (; i < g->columns && (row->cells[i].attributes & TMT_ATTRIBUTE_BITS) == a; ++i)
            pos += int(utf16_units(row->cells[i].code_point));
        // The text node may be shorter than the cells suggest; marks must not go past its end.
        pos = std::min(pos, length);
        // A node that never had marks needs none for plain text.
        if (!word && t->marks.is_empty()) continue;
        // The pooled word of the first character serves the whole run.
        changed |= set_mark(&v, bookmark(t, start, false), word);
        // Can be read only after set_mark has stored the word at start.
        char_mark_t* pooled = t->mark_at(start);
        // The |= evaluates its right side each time. A short-circuiting || would stop writing
        // marks after the first change.
        for (int k = start + 1; k < pos; ++k) changed |= t->marks_at(&v, k, pooled);
    }
    if (!changed) return;
    if (element* container = t->parent.ptr()) {
        container->drop_content_layout(&v);
        container->enqueue_style_change(&v, CHANGE_REDRAW);
    }
}

// --- caret

gool::geom::rect_t<int> terminal_ctl::caret_rect(view& v) {
    element* row = el ? el->child(caret_row == UNDEFINED ? 0 : caret_row) : nullptr;
    node* first = row ? row->first_node() : nullptr;
    // Without a text node or a model the rectangle is empty, and draw_foreground then paints
    // nothing.
    if (!first || !terminal) return {};
    int pos = 0;
    if (caret_column != UNDEFINED) {
        const tmt_row* r = tmt_line(terminal, caret_row == UNDEFINED ? 0 : caret_row);
        const int n = r ? std::min(caret_column, int(tmt_screen(terminal)->columns)) : 0;
        // Turns the column into a text position: in a row that begins with U+1F600, a and b,
        // column 3 is position 2 + 1 + 1 = 4.
        for (int i = 0; i < n; ++i) pos += int(utf16_units(r->cells[i].code_point));
    }
    gool::geom::rect_t<int> rc = bookmark(first, pos, false).get_caret_rect(v);
    if (rc.is_empty()) return rc;
    const pointi at = el->view_pos(v);
    // From view coordinates to the element's own, which refresh is given and to which
    // draw_foreground adds its origin.
    return rc.offset(pointi(-at.x, -at.y));
}

// Decides the answer given when focus arrives. The mere presence of "noime" is enough to refuse,
// whatever its value.
bool terminal_ctl::accepts_text_input() {
    return caret_row != UNDEFINED && el && (el->state & element::STATE_FOCUS) && !is_readonly(el) &&
           !el->atts.exists(gool::name::symbol("noime"));
}

void terminal_ctl::show_caret(view& v, bool shown) {
    if (!el) return;
    if (!shown) {
        // caret holds UNDEFINED when hidden, 1 for black and 2 for white. caret_rect does not
        // depend on it, so the refresh at the end still covers the place to be erased.
        caret = UNDEFINED;
        v.stop_timer(el, TIMER_ID, TIMER_INTERNAL);
    } else if (caret_row == UNDEFINED || !(el->state & element::STATE_FOCUS) || is_readonly(el)) {
        // Without focus, when read-only or before the first caret position is known, the caret
        // stands still in black and no timer is started.
        caret = 1;
    } else {
        caret = 2;
        v.start_timer(el, BLINK_MS, TIMER_ID, TIMER_INTERNAL);
    }
    v.refresh(el, caret_rect(v));
}

bool terminal_ctl::on_timer(view& v, element* e, uint64_t id, unsigned kind) {
    if (id != TIMER_ID || kind != TIMER_INTERNAL) return false;
    // The conditions are tested again at every tick, since focus or the read-only state may have
    // changed after the timer was started. Blinking swaps the two colours; the caret itself stays
    // visible.
    const bool live = caret_row != UNDEFINED && (e->state & element::STATE_FOCUS) && !is_readonly(e);
    caret = live ? (caret == 2 ? 1 : 2) : UNDEFINED;
    v.refresh(e, caret_rect(v));
    return live;
}

bool terminal_ctl::draw_foreground(view& v, element* e, gool::graphics* g, gool::geom::point_t<int> origin) {
    if (caret == UNDEFINED || !g) return false;
    gool::geom::rect_t<int> rc = caret_rect(v);
    if (rc.is_empty()) return false;
    g->fill(caret == 2 ? gool::make_argb(255, 255, 255, 255) : gool::make_argb(255, 0, 0, 0), rc.offset(origin));
    return false;
}

bool terminal_ctl::on(view& v, element* e, event_focus& f) {
    if (f.is_sinking()) return false;
    switch (f.event_code()) {
    case 0: case 3: show_caret(v, false); return false;
    case 1: case 2:
        // The answer is computed before the caret is shown and depends only on the state of the
        // element.
        f.handler_answer = accepts_text_input() ? 1 : 0;
        show_caret(v, true);
        return false;
    case 4:
        if (!f.target || !f.target->belongs_to(e, true)) return false;
        // Focus aimed at a descendant, such as one of the row elements, is redirected to the
        // terminal itself.
        if (f.target != e) f.target = e;
        return true;
    default: return false;
    }
}

// --- sizes

int terminal_ctl::whole_ch_width(view& v) const {
    gool::font* f = el ? v.get_font(el->style.get()) : nullptr;
    // Rounds to whole pixels, 7.5 to 8. Without a font the result is 0, which on_size_changed must
    // rule out before it divides.
    return f ? int(f->ch_width() + 0.5f) : 0;
}

bool terminal_ctl::get_auto_width(view& v, element* e, int& out) {
    if (columns == UNDEFINED) return false;
    // 80 columns of 8 pixels give 640. A negative count from a script's resize is taken as 0.
    out = std::max(columns, 0) * whole_ch_width(v);
    return true;
}

// Answers even when no row count is known, then with height 0; the width is left to others in that
// case.
bool terminal_ctl::get_auto_height(view& v, element* e, int& out) {
    out = 0;
    gool::font* f = rows == UNDEFINED ? nullptr : v.get_font(e->style.get());
    if (f) out = std::max(rows, 0) * (f->ascent + f->descent);
    return true;
}

void terminal_ctl::on_size_changed(view& v, element* e) {
    // Only a terminal without a column count follows the element's width; an attribute or a
    // script's resize fixes it.
    if (columns != UNDEFINED || !terminal) return;
    const int ch = whole_ch_width(v);
    if (ch <= 0) return;
    // At 8 pixels a character, a width of 805 gives 100 columns, while 200 would give 25 and is
    // raised to 40.
    const int fit = std::clamp(std::abs(e->client_rect(v).width()) / ch, 40, MAX_SIZE);
    if (size_t(fit) == tmt_screen(terminal)->columns) return;
    // A screen that follows the element's width keeps a long history of rows.
    tmt_resize(terminal, size_t(rows == UNDEFINED ? 512 : std::max(rows, 0)), size_t(fit));
}

// --- script interface

bool terminal_ctl::api_write(const tool::value& text) {
    if (text.is_string()) {
        // The answer tells whether the type was accepted, so a string counts as written even with
        // no model to take it.
        if (!terminal) return true;
        const tool::string bytes = tool::utf8(text.get_chars());
        // Length 0 would mean "up to NUL" to the model: nothing to write.
        if (bytes.length()) tmt_write(terminal, bytes.c_str(), size_t(bytes.length()));
        return true;
    }
    if (text.type() == tool::value::T_BYTES) {
        const tool::bytes b = text.get_bytes();
        // Bytes go to the model as they are, with no conversion; an empty block is skipped for the
        // same reason as an empty string.
        if (terminal && b.length) tmt_write(terminal, reinterpret_cast<const char*>(b.start), b.length);
        return true;
    }
    return false;
}

tool::value terminal_ctl::api_read(const tool::value* argv, size_t argc) {
    if (!terminal) return {};
    const tmt_position* cur = tmt_cursor(terminal);
    int row = number_argument(argv, argc, 0), column = number_argument(argv, argc, 1);
    const int length = number_argument(argv, argc, 2);
    // A missing row or column means the cursor's.
    if (row == UNDEFINED) row = int(cur->row);
    if (column == UNDEFINED) column = int(cur->column);
    const tmt_row* r = tmt_line(terminal, row);
    const size_t columns_now = tmt_screen(terminal)->columns;
    // The sign is tested before the cast, which would turn a negative column into a huge one. A
    // position outside the screen yields an empty value, not an error.
    if (!r || column < 0 || size_t(column) >= columns_now) return {};
    tool::array<char> out;
    for (size_t i = size_t(column); i < columns_now && r->cells[i].code_point; ++i) push_utf8(out, r->cells[i].code_point);
    size_t n = out.size();
    // The length counts UTF-8 bytes, not cells: a character such as U+00E9 uses up two. A negative
    // length gives an empty text.
    if (length != UNDEFINED) n = std::min(size_t(std::max(length, 0)), n);
    return tool::value::symbol(tool::chars(out.begin(), n));
}

void terminal_ctl::resize_model(int r, int c) {
    if (terminal) (void)tmt_resize(terminal, size_t(std::max(r, 0)), size_t(std::max(c, 0)));
}

bool terminal_ctl::api_resize(int r, int c) {
    // The fields take the capped counts, so the automatic size follows a script's resize. Negative
    // counts are stored as given and raised to 0 where they are used.
    rows = std::min(r, MAX_SIZE);
    columns = std::min(c, MAX_SIZE);
    resize_model(rows, columns);
    return true;
}

bool terminal_ctl::api_clear() {
    if (terminal) tmt_reset(terminal);
    return true;
}

bool terminal_ctl::api_move_caret(int row, int column) {
    if (terminal) tmt_move_cursor(terminal, row, column);
    return true;
}

tool::value terminal_ctl::api_property(int which) {
    if (!terminal) return {};
    const tmt_grid* g = tmt_screen(terminal);
    const tmt_position* c = tmt_cursor(terminal);
    // The order is tied to the numbers given to get_property in the passport's table; changing one
    // without the other would swap the properties.
    const size_t v[4] = {g->rows, g->columns, c->row, c->column};
    return tool::value(int(v[which & 3]));
}

bool terminal_ctl::on_x_method_call(view& v, element* e, tool::chars name, const tool::value* argv, size_t argc,
                                    tool::value& retval) {
    // A missing number becomes 0 here, whereas read gets the raw arguments and falls back to the
    // cursor.
    auto arg_int = [&](size_t i) { return i < argc ? argv[i].get_int(0) : 0; };
    if (name == tool::chars("write")) retval = tool::value(api_write(argc ? argv[0] : tool::value()));
    else if (name == tool::chars("read")) retval = api_read(argv, argc);
    else if (name == tool::chars("resize")) retval = tool::value(api_resize(arg_int(0), arg_int(1)));
    else if (name == tool::chars("clear")) retval = tool::value(api_clear());
    else if (name == tool::chars("moveCaret")) retval = tool::value(api_move_caret(arg_int(0), arg_int(1)));
    else return false;
    return true;
}

namespace {

// The cast is unchecked, so the asset must be one of a terminal_ctl.
terminal_ctl* terminal_of(eom_asset_t* a) { return static_cast<terminal_ctl*>(ctl::from_asset(a)); }


template <int WHICH> bool get_property(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return terminal_of(a)->api_property(WHICH); });
}

int int_at(UINT argc, VALUE* argv, UINT i) { return i < argc ? passport_value(argv + i).get_int(0) : 0; }

bool m_write(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return tool::value(terminal_of(a)->api_write(argc ? passport_value(argv) : tool::value())); });
}
bool m_read(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    // Passes the argument array on in place, which relies on VALUE and tool::value having the same
    // layout.
    return passport_call(out, [&] { return terminal_of(a)->api_read(reinterpret_cast<const tool::value*>(argv), argc); });
}
bool m_resize(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return tool::value(terminal_of(a)->api_resize(int_at(argc, argv, 0), int_at(argc, argv, 1))); });
}
bool m_clear(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return tool::value(terminal_of(a)->api_clear()); });
}
bool m_move_caret(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return tool::value(terminal_of(a)->api_move_caret(int_at(argc, argv, 0), int_at(argc, argv, 1)));
    });
}

} // namespace

eom_passport_t* terminal_ctl::asset_get_passport() {
    // The tables and the passport are static: all terminals share them, and they must outlive
    // every call that uses the returned pointer.
    static const passport_property props[] = {
        {"rows", &get_property<0>, nullptr},
        {"columns", &get_property<1>, nullptr},
        {"caretRow", &get_property<2>, nullptr},
        {"caretColumn", &get_property<3>, nullptr},
    };
    static const passport_method methods[] = {
        {"write", 1, &m_write}, {"read", 3, &m_read},   {"resize", 2, &m_resize},
        {"clear", 0, &m_clear}, {"moveCaret", 2, &m_move_caret},
    };
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("terminal", props, methods);
}

void init_terminal() {
    _terminal_ctl_factory = new terminal_ctl_factory();
    ctl_factory::add(_terminal_ctl_factory.get());
}

} // namespace html::behavior
