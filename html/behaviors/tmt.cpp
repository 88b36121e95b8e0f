// The terminal screen model and its escape-sequence parser.
#include "html/behaviors/tmt.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace html::behavior {

namespace {

// Used to test sizes before they are multiplied, and as the value at which a parsed number stops
// growing.
constexpr size_t SIZE_LIMIT = std::numeric_limits<size_t>::max();
// A space without attributes; erased cells lose their colours as well as their character.
constexpr tmt_cell BLANK{0x20, 0};

// The bytes that select the alternate characters, position for position.
constexpr unsigned char ACS_BYTES[31] = {16,  17,  24,  25,  219, 4,   177, 248, 241, 176, 217,
                                         191, 218, 192, 197, 126, 196, 196, 196, 95,  195, 180,
                                         193, 194, 179, 243, 242, 227, 216, 156, 254};
// Used when tmt_open gets no table. Entries pair with ACS_BYTES by index, so byte 16, the first
// there, shows as '>'. A caller's table needs 31 entries too.
constexpr uint32_t DEFAULT_ACS[31] = {'>', '<', '^', 'v', '#', '+', ':', 'o', '#', '#', '+', '+', '+', '+', '+', '~',
                                      '-', '-', '-', '_', '+', '+', '+', '+', '|', '<', '>', '*', '!', 'f', 'o'};

// Events are dropped when there is no callback. The argument may point to a local buffer, as in
// answer_position, so a receiver must copy what it wants to keep.
void send(tmt_terminal* t, int kind, const void* argument) {
    if (t->callback) t->callback(kind, t, argument, t->user);
}

// Fills from `from` up to but not including `to`. Setting the dirty flags is left to the caller.
void blank(tmt_row* r, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) r->cells[i] = BLANK;
}

// The row resized to `columns` (a new one when `r` is null), the cells past
// `old_columns` blank; null without memory (`r` then stays as it was).
tmt_row* tmt_alloc_row(tmt_terminal* t, tmt_row* r, size_t old_columns, size_t columns) {
    // Keeps the byte count below from wrapping round to a small block.
    if (columns > (SIZE_LIMIT - sizeof(tmt_row)) / sizeof(tmt_cell)) return nullptr;
    if (!r) old_columns = 0;
    void* p = std::realloc(r, sizeof(tmt_row) + columns * sizeof(tmt_cell));
    if (!p) return nullptr;
    r = static_cast<tmt_row*>(p);
    // The header and its cells are one block, so a single free releases both. The block may have
    // moved, so the pointer to the cells is set again each time.
    r->cells = reinterpret_cast<tmt_cell*>(r + 1);
    if (old_columns < columns) blank(r, old_columns, columns);
    r->dirty = true;
    t->dirty = true;
    return r;
}

// Leaves the row count alone: tmt_resize lowers it afterwards, and the null slots make a second
// free harmless.
void tmt_free_rows(tmt_terminal* t, size_t from) {
    for (size_t i = from; i < t->screen.rows; ++i) {
        std::free(t->screen.lines[i]);
        t->screen.lines[i] = nullptr;
    }
}

// Forgets the sequence being read but not the UTF-8 decoder's state, the attributes or the cursor.
void reset_parser(tmt_terminal* t) {
    t->state = TMT_GROUND;
    std::memset(t->parameters, 0, sizeof t->parameters);
    t->parameter_count = 0;
    t->number = 0;
    t->ignored = false;
}

// For changes that move rows: each line from `top` down may now show other content.
void mark_dirty_from(tmt_terminal* t, size_t top) {
    t->dirty = true;
    for (size_t i = top; i < t->screen.rows; ++i) t->screen.lines[i]->dirty = true;
}

} // namespace

// --- The UTF-8 decoder.

void push_utf8_init(push_utf8_state* s) { *s = {0, 0, 0}; }

// True means a code point is in `out`, with 0xFFFE standing for a malformed byte; false means more
// bytes are needed. For E2 82 AC, the first byte gives 0x2000 and length 3, the second adds 0x80,
// and the last adds 0x2C, making 0x20AC.
bool push_utf8_byte(push_utf8_state* s, unsigned char b, uint32_t* out) {
    auto emit = [&](uint32_t cp) {
        *out = cp;
        push_utf8_init(s);
        return true;
    };
    // A length of 0 means that no character is under way; ground relies on this for its short
    // path.
    if (s->length == 0) {
        if (b < 0x80) return emit(b);
        if (b >= 0xC0 && b <= 0xDF) *s = {uint32_t(b & 0x1F) << 6, 2, 2};
        else if (b >= 0xE0 && b <= 0xEF) *s = {uint32_t(b & 0x0F) << 12, 3, 2};
        else if (b >= 0xF0 && b <= 0xF7) *s = {uint32_t(b & 0x07) << 18, 4, 2};
        else return emit(0xFFFE);
        return false;
    }
    if ((b & 0xC0) != 0x80) return emit(0xFFFE);
    const uint32_t bits = b & 0x3F;
    // The position counts from 1 and names the byte now awaited, so reaching the length means that
    // this byte is the last.
    if (s->position == s->length) return emit(s->code_point | bits);
    // Not the last byte: 3 bytes take 6 bits at position 2; 4 bytes take 12, then 6.
    s->code_point |= bits << (6 * (s->length - s->position));
    ++s->position;
    return false;
}

// --- The grid.

tmt_terminal* tmt_open(size_t rows, size_t columns, tmt_callback cb, void* user, const uint32_t* acs) {
    if (!rows || !columns) return nullptr;
    // The zeros make an empty screen with null tables, which tmt_resize grows from as it would
    // from any other size.
    auto* t = static_cast<tmt_terminal*>(std::calloc(1, sizeof(tmt_terminal)));
    if (!t) return nullptr;
    t->callback = cb;
    t->user = user;
    t->acs_table = acs ? acs : DEFAULT_ACS;
    // The callback is already set, so it receives the first events before the caller has the
    // returned pointer. A single row or column is refused by the resize and ends in null.
    if (!tmt_resize(t, rows, columns)) {
        tmt_close(t);
        return nullptr;
    }
    return t;
}

// Copes with a terminal that tmt_open could not finish: the tabs, the table and single rows may
// each be null.
void tmt_close(tmt_terminal* t) {
    if (!t) return;
    std::free(t->tabs);
    if (t->screen.lines) tmt_free_rows(t, 0);
    std::free(t->screen.lines);
    std::free(t);
}

bool tmt_resize(tmt_terminal* t, size_t rows, size_t columns) {
    if (rows < 2 || columns < 2) return false;
    if (rows > SIZE_LIMIT / sizeof(tmt_row*)) return false;
    // Rows are cut from the bottom; the upper ones keep their content.
    if (rows < t->screen.rows) {
        tmt_free_rows(t, rows);
        t->screen.rows = rows; // the table never lists freed rows
    }
    auto* lines = static_cast<tmt_row**>(std::realloc(t->screen.lines, rows * sizeof(tmt_row*)));
    if (!lines) return false;
    t->screen.lines = lines;
    // Rows past the old count start null, so a failure below leaves a table
    // that tmt_close can free (it skips nothing: free(nullptr) is fine).
    for (size_t i = t->screen.rows; i < rows; ++i) lines[i] = nullptr;
    const size_t old_rows = t->screen.rows, old_columns = t->screen.columns;
    // Raised before the rows exist, so that after a failure tmt_close walks every slot, the null
    // ones included.
    t->screen.rows = rows;
    for (size_t i = 0; i < rows; ++i) {
        tmt_row* r = tmt_alloc_row(t, lines[i], i < old_rows ? old_columns : 0, columns);
        if (!r) {
            // Rows of both widths may remain: only closing is safe now, so no
            // row is reachable past the smallest width anyone holds.
            t->screen.columns = std::min(old_columns, columns);
            return false;
        }
        lines[i] = r;
    }
    // Set only when all rows have the new width, because the other functions index cells up to
    // this count.
    t->screen.columns = columns;
    // Tab stops are kept in a row of their own, where '*' marks a stop. Resizing builds them anew
    // and loses those set with ESC H.
    tmt_row* tabs = tmt_alloc_row(t, t->tabs, 0, columns);
    if (!tabs) return false;
    t->tabs = tabs;
    blank(tabs, 0, columns);
    // With 20 columns the stops are 0, 8, 16 and, from the line after the loop, 19.
    for (size_t i = 0; i < columns; i += 8) tabs->cells[i].code_point = '*';
    tabs->cells[columns - 1].code_point = '*';
    // Comes before the notice, so that the callback never sees a cursor outside a shrunken grid.
    tmt_clamp_cursor(t);
    mark_dirty_from(t, 0);
    tmt_notify(t, true, true);
    return true;
}

const tmt_grid* tmt_screen(const tmt_terminal* t) { return &t->screen; }

// Null outside the screen. Scrolling reorders the rows and resizing may move them in memory, so
// the result should not be kept across either.
tmt_row* tmt_line(tmt_terminal* t, int row) {
    return row < 0 || size_t(row) >= t->screen.rows ? nullptr : t->screen.lines[row];
}

const tmt_position* tmt_cursor(const tmt_terminal* t) { return &t->cursor; }

void tmt_move_cursor(tmt_terminal* t, int row, int column) {
    // A negative place turns into a huge number, which the clamp brings to the last row or column.
    const size_t r = size_t(ptrdiff_t(row)), c = size_t(ptrdiff_t(column));
    if (r == t->cursor.row && c == t->cursor.column) return;
    t->cursor = {r, c};
    tmt_clamp_cursor(t);
    tmt_notify(t, true, true);
}

// Nothing else clears these flags. Until it is called after drawing, each tmt_write reports an
// update again.
void tmt_clean(tmt_terminal* t) {
    for (size_t i = 0; i < t->screen.rows; ++i) t->screen.lines[i]->dirty = false;
    t->dirty = false;
}

// Keeps the size and the tab stops. The cursor event carries "t", the same as for switching the
// cursor on.
void tmt_reset(tmt_terminal* t) {
    t->cursor = t->saved_cursor = {0, 0};
    t->acs = false;
    reset_parser(t);
    t->attributes = t->saved_attributes = 0;
    push_utf8_init(&t->decoder);
    tmt_clear_rows(t, 0, t->screen.rows);
    send(t, tmt_event_cursor, "t");
    tmt_notify(t, true, true);
}

// Writes at the cursor and moves on. Wrapping happens at once: in 80 columns, a character put in
// column 79 leaves the cursor at column 0 of the next row.
void tmt_put_char(tmt_terminal* t, uint32_t code_point) {
    tmt_row* r = t->screen.lines[t->cursor.row];
    r->cells[t->cursor.column] = {code_point, t->attributes};
    r->dirty = true;
    t->dirty = true;
    if (t->cursor.column < t->screen.columns - 1) {
        ++t->cursor.column;
        return;
    }
    t->cursor.column = 0;
    if (++t->cursor.row >= t->screen.rows) {
        // The cursor stays on the bottom row and the text moves up under it.
        t->cursor.row = t->screen.rows - 1;
        tmt_scroll_up(t, 0, 1);
    }
}

// The end is capped at the width but the row is not checked, so it must lie on the screen.
void tmt_clear_cells(tmt_terminal* t, size_t row, size_t from, size_t to) {
    tmt_row* r = t->screen.lines[row];
    r->dirty = true;
    t->dirty = true;
    blank(r, from, std::min(to, t->screen.columns));
}

void tmt_clear_rows(tmt_terminal* t, size_t first, size_t count) {
    // Compares the count with the rows left instead of adding, since the sum could overflow. With
    // 24 rows, first 5 and count 24, 19 are left and the end is 24; a first row past the screen
    // clears nothing.
    const size_t end = count > t->screen.rows - std::min(first, t->screen.rows) ? t->screen.rows : first + count;
    for (size_t i = first; i < end; ++i) {
        t->screen.lines[i]->dirty = true;
        blank(t->screen.lines[i], 0, t->screen.columns);
    }
    t->dirty = true;
}

// The bottom row never leaves the screen: n is capped at rows - 1 - top.
void tmt_scroll_up(tmt_terminal* t, size_t top, size_t n) {
    if (top >= t->screen.rows) return;
    n = std::min(n, t->screen.rows - 1 - top);
    if (!n) return;
    tmt_row** lines = t->screen.lines;
    // Only the row pointers move. With five rows, top 1 and n 2, the order 0 1 2 3 4 becomes 0 3 4
    // 1 2, and old rows 1 and 2 are blanked for reuse at the bottom.
    std::rotate(lines + top, lines + top + n, lines + t->screen.rows);
    for (size_t i = t->screen.rows - n; i < t->screen.rows; ++i) blank(lines[i], 0, t->screen.columns);
    mark_dirty_from(t, top);
}

void tmt_scroll_down(tmt_terminal* t, size_t top, size_t n) {
    if (top >= t->screen.rows) return;
    n = std::min(n, t->screen.rows - 1 - top);
    if (!n) return;
    tmt_row** lines = t->screen.lines;
    // With five rows, top 1 and n 1, the order 0 1 2 3 4 becomes 0 4 1 2 3; the old last row is
    // then blanked at the top.
    std::rotate(lines + top, lines + t->screen.rows - n, lines + t->screen.rows);
    for (size_t i = top; i < top + n; ++i) blank(lines[i], 0, t->screen.columns);
    mark_dirty_from(t, top);
}

// Needs at least one row and column, or the subtraction would wrap; tmt_resize accepts no fewer
// than two of each.
void tmt_clamp_cursor(tmt_terminal* t) {
    t->cursor.row = std::min(t->cursor.row, t->screen.rows - 1);
    t->cursor.column = std::min(t->cursor.column, t->screen.columns - 1);
}

void tmt_notify(tmt_terminal* t, bool update, bool moved) {
    if (update) send(t, tmt_event_update, &t->screen);
    if (moved) send(t, tmt_event_moved, &t->cursor);
}

// --- Escape sequences.

namespace {

// A missing parameter is stored as 0, so it and an explicit 0 both mean 1 here.
size_t param_or_one(const tmt_terminal* t) { return t->parameters[0] ? t->parameters[0] : 1; }

// Runs at each ';' and again at the end, so "5;;7" gives 5, 0 and 7. Numbers beyond the table's
// room are dropped.
void store_number(tmt_terminal* t) {
    if (t->parameter_count < TMT_MAX_PARAMETERS) t->parameters[t->parameter_count++] = t->number;
    t->number = 0;
}

// Adds without overflow, even for a saturated b. With a limit of 23, 20 and 2 give 22, while 20
// and 10 give 23.
size_t add_capped(size_t a, size_t b, size_t limit) { return b >= limit - std::min(a, limit) ? limit : a + b; }

void tab_forward(tmt_terminal* t) {
    const size_t last = t->screen.columns - 1;
    size_t c = t->cursor.column;
    if (c >= last) return;
    // Steps at least once, so a cursor already on a stop goes to the next one, or to the last
    // column if there is none.
    for (++c; c < last && t->tabs->cells[c].code_point != '*'; ++c) {}
    t->cursor.column = c;
}

void tab_back(tmt_terminal* t) {
    size_t c = t->cursor.column;
    // Steps back before it looks: with stops every 8 columns, column 10 goes to 8 and column 8
    // goes to 0.
    while (c > 0 && t->tabs->cells[--c].code_point != '*') {}
    t->cursor.column = c;
}

// There is one slot, so a second save replaces the first. The choice of alternate characters is
// not saved.
void save_cursor(tmt_terminal* t) {
    t->saved_cursor = t->cursor;
    t->saved_attributes = t->attributes;
}

void restore_cursor(tmt_terminal* t) {
    // The saved place may lie outside a screen shrunk since; the clamp in complete brings it back
    // in. Without an earlier save this is the top left corner with plain attributes.
    t->cursor = t->saved_cursor;
    t->attributes = t->saved_attributes;
}

// Clears the old colour's bits first, as OR alone would mix the two. Colour 0 is the default, so
// parameters 30 to 37 are stored as 1 to 8.
void set_colour(tmt_terminal* t, unsigned shift, uint32_t colour) {
    t->attributes = (t->attributes & ~(TMT_COLOUR_MASK << shift)) | (colour << shift);
}

void select_rendition(tmt_terminal* t) {
    // Indexed by the parameter that switches a flag on; a 0 entry makes that parameter do nothing.
    // From 24 on, switching off uses the parameter less 20, so 24 clears entry 4, the underline.
    static constexpr uint32_t FLAGS[10] = {0, TMT_BOLD, TMT_DIM, 0, TMT_UNDERLINE, TMT_BLINK, 0, TMT_INVERSE,
                                           TMT_INVISIBLE, TMT_STRIKETHROUGH};
    // Parameters apply in order, so "0;1" clears everything and then sets bold. A sequence with no
    // number still has one stored 0 and clears the attributes.
    for (size_t i = 0; i < t->parameter_count; ++i) {
        const size_t p = t->parameters[i];
        if (p == 0) t->attributes = 0;
        else if (p < 10 && FLAGS[p]) t->attributes |= FLAGS[p];
        else if (p == 10 || p == 11) t->acs = p == 11;
        else if (p >= 22 && p < 30 && FLAGS[p - (p < 24 ? 21 : 20)]) t->attributes &= ~FLAGS[p - (p < 24 ? 21 : 20)];
        else if (p >= 30 && p <= 37) set_colour(t, TMT_FG_SHIFT, uint32_t(p - 29));
        else if (p == 39) set_colour(t, TMT_FG_SHIFT, 0);
        else if (p >= 40 && p <= 47) set_colour(t, TMT_BG_SHIFT, uint32_t(p - 39));
        else if (p == 49) set_colour(t, TMT_BG_SHIFT, 0);
    }
}

void erase_display(tmt_terminal* t, size_t p) {
    const tmt_position c = t->cursor;
    if (p == 0) {
        tmt_clear_cells(t, c.row, c.column, t->screen.columns);
        // On the bottom row the first row to clear is past the screen, which tmt_clear_rows
        // accepts and does nothing.
        tmt_clear_rows(t, c.row + 1, t->screen.rows);
    } else if (p == 1) {
        tmt_clear_rows(t, 0, c.row);
        // One past the cursor's column, so the cell under the cursor is erased too.
        tmt_clear_cells(t, c.row, 0, c.column + 1);
    } else if (p == 2) {
        tmt_clear_rows(t, 0, t->screen.rows);
    }
}

void erase_line(tmt_terminal* t, size_t p) {
    const tmt_position c = t->cursor;
    if (p == 0) tmt_clear_cells(t, c.row, c.column, t->screen.columns);
    else if (p == 1) tmt_clear_cells(t, c.row, 0, c.column + 1);
    else if (p == 2) tmt_clear_cells(t, c.row, 0, t->screen.columns);
}

void delete_chars(tmt_terminal* t, size_t n) {
    // Capped at the cells from the cursor to the end. In 10 columns at column 2 with n 3, cells 5
    // to 9 move to 2 to 6, and 7 to 9 become blank.
    const size_t C = t->screen.columns, c = t->cursor.column, m = std::min(n, C - c);
    tmt_row* r = t->screen.lines[t->cursor.row];
    std::memmove(r->cells + c, r->cells + c + m, (C - c - m) * sizeof(tmt_cell));
    blank(r, C - m, C);
    r->dirty = true;
    t->dirty = true;
}

// The last column keeps its content.
void insert_chars(tmt_terminal* t, size_t n) {
    // In 10 columns at column 2 with n 3, cells 2 to 5 move to 5 to 8, 2 to 4 become blank and 9
    // stays. In the last column nothing is left to shift and the call ends.
    const size_t C = t->screen.columns, c = t->cursor.column, m = std::min(n, C - c - 1);
    if (!m) return;
    tmt_row* r = t->screen.lines[t->cursor.row];
    std::memmove(r->cells + c + m, r->cells + c, (C - 1 - c - m) * sizeof(tmt_cell));
    blank(r, c, c + m);
    r->dirty = true;
    t->dirty = true;
}

// Repeats the character left of the cursor; never more often than the screen
// has cells, since more could only scroll the same character by again.
void repeat_char(tmt_terminal* t, size_t n) {
    if (!t->cursor.column) return;
    // Read once before the loop, because each tmt_put_char moves the cursor and may scroll the row
    // away.
    const uint32_t cp = t->screen.lines[t->cursor.row]->cells[t->cursor.column - 1].code_point;
    n = std::min(n, t->screen.rows * t->screen.columns);
    for (size_t i = 0; i < n; ++i) tmt_put_char(t, cp);
}

void answer_position(tmt_terminal* t) {
    char buf[100];
    // The reply counts rows and columns from 1, while the cursor counts from 0.
    std::snprintf(buf, sizeof buf, "\x1b[%zu;%zuR", t->cursor.row + 1, t->cursor.column + 1);
    send(t, tmt_event_answer, buf);
}

// Zero is ruled out first, since strchr would match it with the string's terminator.
bool is_csi_final(unsigned char b) { return b && std::strchr("ABCDEFGdHfIJKLMPSTXZbcgmnhilsu@", b); }

// The action of a CSI final byte.
void csi_action(tmt_terminal* t, unsigned char b) {
    const size_t R = t->screen.rows, C = t->screen.columns;
    // A reference, so the cases below move the cursor itself. They may leave it outside the grid,
    // as 'H' can; complete clamps it after the action.
    tmt_position& c = t->cursor;
    // Movements and counts use n, where 0 means 1; the cases that choose a mode use p, where 0 is
    // a choice of its own.
    const size_t n = param_or_one(t), p = t->parameters[0];
    switch (b) {
    // The test keeps the unsigned row from wrapping below zero.
    case 'A': c.row = n > c.row ? 0 : c.row - n; break;
    case 'B': c.row = add_capped(c.row, n, R - 1); break;
    case 'C': c.column = add_capped(c.column, n, C - 1); break;
    case 'D': if (n <= c.column) c.column -= n; break;
    case 'E': c = {add_capped(c.row, n, R - 1), 0}; break;
    case 'F': c = {n > c.row ? 0 : c.row - n, 0}; break;
    case 'G': c.column = std::min(n - 1, C - 1); break;
    case 'd': c.row = std::min(n - 1, R - 1); break;
    case 'H': case 'f': {
        const size_t col = t->parameter_count > 1 && t->parameters[1] ? t->parameters[1] : 1;
        c = {n - 1, col - 1};
        break;
    }
    case 'I': tab_forward(t); break;
    case 'J': erase_display(t, p); break;
    case 'K': erase_line(t, p); break;
    case 'L': tmt_scroll_down(t, c.row, n); break;
    case 'M': tmt_scroll_up(t, c.row, n); break;
    case 'P': delete_chars(t, n); break;
    case 'S': tmt_scroll_up(t, 0, n); break;
    case 'T': tmt_scroll_down(t, 0, n); break;
    case 'X': tmt_clear_cells(t, c.row, c.column, add_capped(c.column, n, C)); break;
    case 'Z': tab_back(t); break;
    case 'b': repeat_char(t, n); break;
    case 'c': send(t, tmt_event_answer, "\x1b[?6c"); break;
    case 'g':
        if (p == 3) {
            blank(t->tabs, 0, C);
            t->dirty = true;
        }
        break;
    case 'm': select_rendition(t); break;
    case 'n': if (p == 6) answer_position(t); break;
    // The parser skips '?', so "?25h" and "25h" both arrive here as 25.
    case 'h': if (p == 25) send(t, tmt_event_cursor, "t"); break;
    case 'l': if (p == 25) send(t, tmt_event_cursor, "f"); break;
    case 's': save_cursor(t); break;
    case 'u': restore_cursor(t); break;
    case '@': insert_chars(t, n); break;
    default: break;
    }
}

// Ends each sequence and control byte. The last number has no ';' after it, so it is stored before
// the action reads the parameters, and the parser is cleared only once the action is done.
template <typename F> void complete(tmt_terminal* t, F action) {
    store_number(t);
    if (!t->ignored) action();
    tmt_clamp_cursor(t);
    reset_parser(t);
}

// A byte that fits no sequence gives the sequence up and is itself printed.
void print_byte(tmt_terminal* t, unsigned char b) {
    // The ground state always holds a cleared parser: nothing to reset there.
    if (t->state != TMT_GROUND) reset_parser(t);
    // With the alternate characters on, each byte is one character and bypasses the UTF-8 decoder;
    // bytes outside the list print as themselves.
    if (t->acs) {
        const unsigned char* end = ACS_BYTES + sizeof ACS_BYTES;
        const unsigned char* hit = std::find(ACS_BYTES, end, b);
        tmt_put_char(t, hit == end ? b : t->acs_table[hit - ACS_BYTES]);
        return;
    }
    uint32_t cp;
    if (push_utf8_byte(&t->decoder, b, &cp)) tmt_put_char(t, cp);
}

void ground(tmt_terminal* t, unsigned char b) {
    switch (b) {
    case 0x07: complete(t, [&] { send(t, tmt_event_bell, nullptr); }); break;
    case 0x08: complete(t, [&] { if (t->cursor.column) --t->cursor.column; }); break;
    case 0x09: complete(t, [&] { tab_forward(t); }); break;
    case 0x0A:
        // Line feed keeps the column; on the bottom row the screen scrolls instead of the cursor
        // moving.
        complete(t, [&] {
            if (t->cursor.row + 1 < t->screen.rows) ++t->cursor.row;
            else tmt_scroll_up(t, 0, 1);
        });
        break;
    case 0x0D: complete(t, [&] { t->cursor.column = 0; }); break;
    case 0x1B: t->state = TMT_ESCAPE; break;
    default:
        // Plain ASCII between characters goes straight to the screen.
        if (b >= 0x20 && b < 0x7F && !t->acs && !t->decoder.length) tmt_put_char(t, b);
        else print_byte(t, b);
        break;
    }
}

void escape(tmt_terminal* t, unsigned char b) {
    switch (b) {
    // A repeated ESC simply goes on waiting for the byte that names the sequence.
    case 0x1B: break;
    case 'H': complete(t, [&] { t->tabs->cells[t->cursor.column].code_point = '*'; t->dirty = true; }); break;
    case '7': complete(t, [&] { save_cursor(t); }); break;
    case '8': complete(t, [&] { restore_cursor(t); }); break;
    case '(': case ')': case '*': case '+':
        // The sequence is read to its final byte but its action is skipped: for ESC ( B, the 'B'
        // is swallowed and does not move the cursor down.
        t->ignored = true;
        t->state = TMT_PARAMETER;
        break;
    case 'c': complete(t, [&] { tmt_reset(t); }); break;
    case '[': t->state = TMT_PARAMETER; break;
    default: print_byte(t, b); break;
    }
}

void parameter(tmt_terminal* t, unsigned char b) {
    if (b == 0x1B) t->state = TMT_ESCAPE;
    else if (b == ';') store_number(t);
    else if (b == '?') {}
    else if (b >= '0' && b <= '9') {
        // Saturates: a runaway count must not wrap round to a small one.
        const size_t d = b - '0';
        t->number = t->number > (SIZE_LIMIT - d) / 10 ? SIZE_LIMIT : t->number * 10 + d;
    } else if (is_csi_final(b)) complete(t, [&] { csi_action(t, b); });
    else print_byte(t, b);
}

} // namespace

void tmt_write(tmt_terminal* t, const char* bytes, size_t length) {
    // A length of 0 means that the bytes end with a NUL. Null bytes with length 0 write nothing
    // but still reach the notice at the end.
    if (!length && bytes) length = std::strlen(bytes);
    const tmt_position start = t->cursor;
    for (size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // NUL is no control of any state and prints nothing: it is dropped,
        // leaving the parser and the decoder as they were.
        if (!b) continue;
        // The state lives in the terminal, so a sequence or a character may be split between two
        // calls.
        switch (t->state) {
        case TMT_ESCAPE: escape(t, b); break;
        case TMT_PARAMETER: parameter(t, b); break;
        default: ground(t, b); break;
        }
    }
    // One notice covers the whole write. A cursor that moved and came back to its start counts as
    // not moved.
    tmt_notify(t, t->dirty, t->cursor.row != start.row || t->cursor.column != start.column);
}

} // namespace html::behavior
