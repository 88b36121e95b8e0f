#pragma once
// The terminal screen model: the visible grid of a VT100/ANSI-style
// terminal, its cursor, attributes, tab stops, UTF-8 decoder and escape
// parser. Bytes written to it change cells and move the cursor; one callback
// tells the owner what changed. A plain record with free functions and the
// C allocator, so it carries no engine type. There is no scrollback, no
// scrolling region and no alternate screen; every code point takes one cell.
#include <cstddef>
#include <cstdint>

namespace html::behavior {

struct tmt_position {
    size_t row, column;
};

// A blank cell is a space with attribute word 0.
struct tmt_cell {
    uint32_t code_point;
    uint32_t attributes;
};

// Each row is its own allocation: scrolling moves rows, never cells.
struct tmt_row {
    bool dirty;
    tmt_cell* cells;
};

struct tmt_grid {
    size_t rows, columns;
    tmt_row** lines; // top row first
};

// The attribute word: bits 0 to 6 the flags below, 7 to 14 the foreground
// colour number, 15 to 22 the background's (0 default, 1 black ... 8 white).
enum TMT_ATTRIBUTE : uint32_t {
    TMT_BOLD = 1u << 0,
    TMT_DIM = 1u << 1,
    TMT_UNDERLINE = 1u << 2,
    TMT_BLINK = 1u << 3,
    TMT_INVERSE = 1u << 4,
    TMT_INVISIBLE = 1u << 5,
    TMT_STRIKETHROUGH = 1u << 6,
    TMT_FG_SHIFT = 7,
    TMT_BG_SHIFT = 15,
    TMT_COLOUR_MASK = 0xFF,
    TMT_ATTRIBUTE_BITS = (1u << 23) - 1,
};

// What a callback reports; its argument in brackets.
enum tmt_event : int {
    tmt_event_moved = 0,  // the cursor (tmt_position)
    tmt_event_update = 1, // the screen (tmt_grid)
    tmt_event_answer = 2, // NUL-terminated text to send back to the program
    tmt_event_bell = 3,   // null
    tmt_event_cursor = 4, // "t" show the cursor, "f" hide it
};

struct tmt_terminal;
// Runs inside the operation that causes it; the grid may be read meanwhile.
using tmt_callback = void (*)(int kind, tmt_terminal* t, const void* argument, void* user);

// The UTF-8 decoder's state: between characters length is 0.
struct push_utf8_state {
    uint32_t code_point, length, position;
};
void push_utf8_init(push_utf8_state* s);
// True when a code point came out. A bad sequence gives one 0xFFFE and
// consumes the offending byte; overlong forms and surrogates pass through.
bool push_utf8_byte(push_utf8_state* s, unsigned char b, uint32_t* out);

// Null for fewer than 2 rows or columns, or without memory. A successful
// open has already sent update and moved. `acs` (31 code points, kept by the
// caller) replaces the default alternate character set.
tmt_terminal* tmt_open(size_t rows, size_t columns, tmt_callback cb, void* user, const uint32_t* acs);
void tmt_close(tmt_terminal* t);
// False with nothing changed for fewer than 2 rows or columns; false without
// memory, after which the terminal is fit only to be closed. Tab stops go
// back to every eighth column and the last one.
bool tmt_resize(tmt_terminal* t, size_t rows, size_t columns);
// Length 0 writes the bytes up to the first NUL.
void tmt_write(tmt_terminal* t, const char* bytes, size_t length);
const tmt_grid* tmt_screen(const tmt_terminal* t);
tmt_row* tmt_line(tmt_terminal* t, int row); // null outside the screen
const tmt_position* tmt_cursor(const tmt_terminal* t);
// A negative value counts as past the end: it goes to the last row or column.
void tmt_move_cursor(tmt_terminal* t, int row, int column);
// The owner has taken over the changed rows.
void tmt_clean(tmt_terminal* t);
// Blank screen, cursor home, attributes and parser cleared; tab stops stay.
void tmt_reset(tmt_terminal* t);

// The pieces the escape parser works with.
void tmt_put_char(tmt_terminal* t, uint32_t code_point);
void tmt_clear_cells(tmt_terminal* t, size_t row, size_t from, size_t to);
void tmt_clear_rows(tmt_terminal* t, size_t first, size_t count);
void tmt_scroll_up(tmt_terminal* t, size_t top, size_t n);
void tmt_scroll_down(tmt_terminal* t, size_t top, size_t n);
void tmt_clamp_cursor(tmt_terminal* t);
void tmt_notify(tmt_terminal* t, bool update, bool moved);

enum TMT_PARSER : int { TMT_GROUND = 0, TMT_ESCAPE = 1, TMT_PARAMETER = 2 };
constexpr size_t TMT_MAX_PARAMETERS = 8;

struct tmt_terminal {
    tmt_position cursor;
    tmt_position saved_cursor;
    uint32_t attributes;
    uint32_t saved_attributes;
    bool dirty;
    bool acs;
    bool ignored;
    tmt_grid screen;
    tmt_row* tabs; // "*" marks a stop
    tmt_callback callback;
    void* user;
    const uint32_t* acs_table;
    push_utf8_state decoder;
    size_t parameters[TMT_MAX_PARAMETERS];
    size_t parameter_count;
    size_t number;
    int state;
};

} // namespace html::behavior
