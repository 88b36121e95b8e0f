// The terminal screen model: grid, cursor, tabs, scrolling, UTF-8 and the
// escape sequences, through what the screen holds and the callbacks say.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "html/behaviors/tmt.h"

using namespace html::behavior;

namespace {

// Holds one terminal per test and writes down its callbacks in the order they come. Tests look at
// the cells and the cursor directly through the terminal's own structure.
struct tmt : ::testing::Test {
    tmt_terminal* t = nullptr;
    std::vector<std::string> calls; // "moved", "update", "answer:...", "bell", "cursor:t"

    // The kind is used as an index, so the order of the names must match the order of the event
    // constants. Just answer and cursor are read as carrying text, which is copied because the
    // argument belongs to the caller.
    static void record(int kind, tmt_terminal*, const void* arg, void* user) {
        auto& calls = static_cast<tmt*>(user)->calls;
        static const char* const names[] = {"moved", "update", "answer", "bell", "cursor"};
        std::string s = names[kind];
        if (kind == tmt_event_answer || kind == tmt_event_cursor) s += ":" + std::string(static_cast<const char*>(arg));
        calls.push_back(s);
    }
    // Forgets the "update" and "moved" that opening reports, so tests see what their own writes
    // cause. Call it once per test, since TearDown closes a single terminal.
    void open(size_t rows = 24, size_t columns = 80) {
        t = tmt_open(rows, columns, record, this, nullptr);
        ASSERT_TRUE(t);
        calls.clear();
    }
    void TearDown() override { tmt_close(t); }

    void write(const std::string& s) { tmt_write(t, s.data(), s.size()); }
    // Neither this nor attrs() checks its indexes, so the row and column must lie on the current
    // screen.
    uint32_t cp(size_t row, size_t column) const { return t->screen.lines[row]->cells[column].code_point; }
    uint32_t attrs(size_t row, size_t column) const { return t->screen.lines[row]->cells[column].attributes; }
    // Characters beyond ASCII show as "?", trailing blanks are cut, and a blank row gives "".
    std::string row_text(size_t row) const {
        std::string s;
        for (size_t i = 0; i < t->screen.columns; ++i) s += char(cp(row, i) < 128 ? cp(row, i) : '?');
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::pair<size_t, size_t> cursor() const { return {t->cursor.row, t->cursor.column}; }
    // Takes zero-based positions, while the escape sequence counts from one: go(2, 3) sends
    // "3;4H".
    void go(size_t row, size_t column) { write("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H"); }
};

TEST_F(tmt, open_refuses_small_screens_and_reports_the_first_screen) {
    EXPECT_FALSE(tmt_open(1, 80, nullptr, nullptr, nullptr));
    EXPECT_FALSE(tmt_open(24, 1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(tmt_open(0, 80, nullptr, nullptr, nullptr));
    // The first callbacks arrive inside tmt_open, before t is assigned. That works because
    // record() reaches the fixture through the user pointer and not through t.
    t = tmt_open(24, 80, record, this, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "moved"}));
    EXPECT_FALSE(tmt_line(t, -1));
    EXPECT_FALSE(tmt_line(t, 24));
    EXPECT_EQ(tmt_line(t, 23), t->screen.lines[23]);
}

TEST_F(tmt, printing_the_last_cell_scrolls_up) {
    open(3, 4);
    write("top");
    go(2, 3);
    // Row 2 column 3 is the last cell of a 3 by 4 screen. Filling it wraps the cursor and scrolls
    // at once, so "Z" is found one row higher.
    write("Z");
    EXPECT_EQ(cursor(), std::make_pair(size_t(2), size_t(0)));
    EXPECT_EQ(row_text(1), "   Z");
    EXPECT_EQ(row_text(2), "");
    EXPECT_EQ(row_text(0), ""); // "top" scrolled off
    // Wrapping happens at once: CR LF after a full row leaves an empty row.
    write("\x1b[2J\x1b[H" "abcd\r\nx");
    EXPECT_EQ(row_text(0), "abcd");
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(row_text(2), "x");
}

TEST_F(tmt, scrolling_keeps_the_bottom_row_and_rotates_rows) {
    open(4, 4);
    write("a\r\nb\r\nc\r\nd");
    // Kept to compare identity: scrolling moves the row pointers and does not copy cells between
    // rows.
    tmt_row* bottom = t->screen.lines[3];
    // A count of 4 would clear all four rows. It is held to 3, so the bottom row ends up on top.
    tmt_scroll_up(t, 0, 4);
    EXPECT_EQ(t->screen.lines[0], bottom);
    EXPECT_EQ(row_text(0), "d");
    for (size_t r = 1; r < 4; ++r) EXPECT_EQ(row_text(r), "");
    // Clears the dirty flag so that the next check can show that scrolling from the last row does
    // nothing.
    tmt_clean(t);
    tmt_scroll_up(t, 3, 1);
    tmt_scroll_down(t, 3, 1);
    EXPECT_FALSE(t->dirty);
    tmt_scroll_down(t, 0, 1);
    EXPECT_EQ(row_text(1), "d");
    EXPECT_EQ(row_text(0), "");
}

TEST_F(tmt, resize_keeps_the_top_left_and_resets_tabs) {
    open();
    write("\x1b[3g"); // no stops of the program's survive
    // 46 digits on one row, so that narrowing to 40 columns has something to cut.
    write("\x1b[5;1H" "0123456789012345678901234567890123456789012345");
    ASSERT_TRUE(tmt_resize(t, 10, 40));
    EXPECT_EQ(t->screen.rows, 10u);
    EXPECT_EQ(row_text(4), "0123456789012345678901234567890123456789");
    // A refused size must leave the current screen as it is.
    EXPECT_FALSE(tmt_resize(t, 1, 40));
    EXPECT_EQ(t->screen.rows, 10u);
    // Back to column 0, so the stops are collected from the start of the row.
    write("\r");
    std::vector<size_t> stops;
    for (int i = 0; i < 6; ++i) {
        write("\t");
        stops.push_back(t->cursor.column);
    }
    // Past 32 there is no further stop within 40 columns, so the tab goes to the last column, 39,
    // and stays there.
    EXPECT_EQ(stops, (std::vector<size_t>{8, 16, 24, 32, 39, 39}));
    // Two back tabs go from 39 to 32 and then to 24.
    write("\x1b[Z\x1b[Z");
    EXPECT_EQ(t->cursor.column, 24u);
}

TEST_F(tmt, move_cursor_and_reset) {
    open();
    // The cursor is already there, and a move that changes nothing reports nothing.
    tmt_move_cursor(t, 0, 0);
    EXPECT_TRUE(calls.empty());
    // Row -1 is out of range and ends on the last row, 23, not on the first.
    tmt_move_cursor(t, -1, 5);
    EXPECT_EQ(cursor(), std::make_pair(size_t(23), size_t(5)));
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "moved"}));
    // A stop set by the program survives a reset.
    write("\x1b[3g\r\x1b[4C\x1bH\x1b[31mred");
    calls.clear();
    tmt_reset(t);
    EXPECT_EQ(calls, (std::vector<std::string>{"cursor:t", "update", "moved"}));
    EXPECT_EQ(row_text(23), "");
    // After the reset the cursor is home: the tab goes to the surviving stop at 4, "x" lands there
    // and the cursor moves to 5. Attribute 0 shows that the red is gone.
    write("\tx");
    EXPECT_EQ(t->cursor.column, 5u);
    EXPECT_EQ(attrs(0, 4), 0u);
}

TEST_F(tmt, utf8_decoding) {
    open();
    write("\xC3\x41");
    EXPECT_EQ(cp(0, 0), 0xFFFEu);
    EXPECT_EQ(t->cursor.column, 1u); // the "A" was consumed
    const std::string smile = "\xF0\x9F\x98\x80";
    // Splits the four bytes at each inner position, since the decoder must carry an unfinished
    // character from one write to the next.
    for (size_t cut = 1; cut < 4; ++cut) {
        write("\r");
        write(smile.substr(0, cut));
        write(smile.substr(cut));
        EXPECT_EQ(cp(0, 0), 0x1F600u) << cut;
        EXPECT_EQ(t->cursor.column, 1u);
    }
    // A control inside a character acts at once; the character completes after it.
    write("\r   \xE2\x82\r\xAC");
    EXPECT_EQ(cp(0, 0), 0x20ACu);
    // Other C0 controls are printed as cells.
    write("\x0b\x0c");
    EXPECT_EQ(cp(0, 1), 0x0Bu);
    EXPECT_EQ(cp(0, 2), 0x0Cu);
}

TEST_F(tmt, graphic_rendition) {
    open();
    // Parameters are taken one by one: of "38;5;196" just the 5 counts, as blink. Eight are kept,
    // so the ninth, underline, is lost. Here 23 takes off dim and leaves bold. Colors are stored
    // plus one (blue, 4, as 5) because 0 stands for the default.
    static const struct {
        const char* seq;
        uint32_t attrs;
        bool acs;
    } cases[] = {
        {"\x1b[31;1m", 0x101, false},
        {"\x1b[31;1m\x1b[1;22m", 0x100, false},
        {"\x1b[1;2m\x1b[23m", TMT_BOLD, false},
        {"\x1b[0;11m", 0, true},
        {"\x1b[38;5;196m", TMT_BLINK, false},
        {"\x1b[1;1;1;1;1;1;1;1;4m", TMT_BOLD, false},
        {"\x1b[44;7;9;8m", (5u << TMT_BG_SHIFT) | TMT_INVERSE | TMT_STRIKETHROUGH | TMT_INVISIBLE, false},
        {"\x1b[32;42m\x1b[39;49m", 0, false},
        {"\x1b[4;5;24;25m", 0, false},
    };
    for (auto& c : cases) {
        // Each case starts from plain attributes, with 10 undoing the set chosen by 11, and from
        // the home position, so "X" lands in cell 0, 0.
        write(std::string("\x1b[0;10m\x1b[H") + c.seq + "X");
        EXPECT_EQ(attrs(0, 0), c.attrs) << c.seq + 1;
        EXPECT_EQ(t->acs, c.acs) << c.seq + 1;
    }
    // One "X" moved the cursor by one, so no byte of the last sequence was printed.
    EXPECT_EQ(cursor(), std::make_pair(size_t(0), size_t(1)));
}

TEST_F(tmt, cursor_movement_and_unknown_sequences) {
    open();
    // Up and down stop at the edge, but a left move longer than the room is ignored: 5D from
    // column 2 stays, 2D reaches 0. Missing and zero parameters count as 1. In "5 ESC [ A" the 5
    // outlives the second escape, since one row up would give row 1. The literals before 7 and 8
    // are split because those digits would otherwise join the hex escape.
    static const struct {
        size_t row, column;
        const char* seq;
        size_t to_row, to_column;
    } cases[] = {
        {2, 2, "\x1b[5A", 0, 2},       {2, 2, "\x1b[5D", 2, 2},       {2, 2, "\x1b[2D", 2, 0},
        {2, 2, "\x1b[999;999H", 23, 79}, {2, 2, "\x1b[0;0H", 0, 0},     {2, 2, "\x1b[2;3f", 1, 2},
        {2, 2, "\x1b[3B", 5, 2},       {2, 2, "\x1b[99999999999999999999999B", 23, 2},
        {2, 2, "\x1b[4C", 2, 6},       {2, 2, "\x1b[E", 3, 0},         {2, 2, "\x1b[9F", 0, 0},
        {2, 2, "\x1b[7G", 2, 6},       {2, 2, "\x1b[7d", 6, 2},        {2, 2, "\x1b[1;24r", 2, 3},
        {2, 2, "\x1b[5\x1b[A", 0, 2},  {2, 2, "\x1b" "7\x1b[H\x1b" "8", 2, 2}, {2, 2, "\x1b[s\x1b[9;9H\x1b[u", 2, 2},
        {2, 2, "\x08", 2, 1},          {0, 0, "\x08", 0, 0},
    };
    for (auto& c : cases) {
        go(c.row, c.column);
        write(c.seq);
        EXPECT_EQ(cursor(), std::make_pair(c.to_row, c.to_column)) << c.seq + 1;
    }
    // The unknown sequence ending in "r" moved nothing but printed its last byte, which explains
    // column 3 in its case.
    EXPECT_EQ(cp(2, 2), 'r');
    // A designator swallows its sequence; a byte that ends nothing is printed.
    write("\x1b[H\x1b(0l\x1b(Bq\x1b(0q");
    // The "l" goes with the first designator and leaves no cell. Both "q" stay plain letters, as a
    // drawing character would show as "?".
    EXPECT_EQ(row_text(0), "qq");
}

TEST_F(tmt, answers_and_cursor_modes) {
    open();
    go(0, 4);
    tmt_clean(t);
    calls.clear();
    write("\x1b[6n\x1b[c\x1b[?25l\x1b[?25h\x1b[?1049h\x07");
    // Answers come at once and in order, and the position is one-based: row 0 column 4 is reported
    // as 1;5. Mode 1049 causes no callback, and with no cell changed there is no "update".
    EXPECT_EQ(calls, (std::vector<std::string>{"answer:\x1b[1;5R", "answer:\x1b[?6c", "cursor:f", "cursor:t", "bell"}));
}

TEST_F(tmt, erasing_inserting_and_deleting) {
    open(3, 80);
    std::string line;
    for (int i = 0; i < 80; ++i) line += char('0' + i % 10);
    // The last row gets 79 characters, because filling its last cell would scroll the screen. The
    // cursor ends at the start of the middle row.
    auto fill = [&] { write("\x1b[H" + line + line + line.substr(0, 79) + "\x1b[2;1H"); };
    fill();
    write("\x1b[4@");
    // The last cell does not take part in the shift: four blanks, 75 characters and the old last
    // one make 80, and characters 75 to 78 are lost.
    EXPECT_EQ(row_text(1), "    " + line.substr(0, 75) + line.substr(79));
    fill();
    // From column 74 five cells come before the last one, so a count of 9 blanks those five and
    // keeps the final "9".
    write("\x1b[75G\x1b[9@");
    EXPECT_EQ(row_text(1), line.substr(0, 74) + "     9");
    fill();
    write("\x1b[3P");
    EXPECT_EQ(row_text(1), line.substr(3));
    fill();
    write("\x1b[5G\x1b[99999999999999999999X");
    EXPECT_EQ(row_text(1), line.substr(0, 4));
    fill();
    write("\x1b[5G\x1b[1K");
    // The cell under the cursor is erased too: columns 0 to 4 make five blanks.
    EXPECT_EQ(row_text(1), "     " + line.substr(5));
    fill();
    write("\x1b[5G\x1b[J");
    EXPECT_EQ(row_text(1), line.substr(0, 4));
    EXPECT_EQ(row_text(2), "");
    EXPECT_EQ(row_text(0), line);
    fill();
    write("\x1b[5G\x1b[1J");
    EXPECT_EQ(row_text(0), "");
    EXPECT_EQ(row_text(2), line.substr(0, 79));
    fill();
    // On the bottom row both deleting and inserting a line do nothing.
    write("\x1b[3;1H\x1b[M\x1b[L");
    EXPECT_EQ(row_text(2), line.substr(0, 79)); // the last row cannot leave
    // One row higher the insert works: the middle row moves down and replaces the 79 characters
    // with its full 80.
    write("\x1b[2;1H\x1b[L");
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(row_text(2), line);
}

TEST_F(tmt, tabs_and_repeat) {
    open(3, 10);
    write("\x1b[3g\t");
    // With no stops left a tab runs to the last column.
    EXPECT_EQ(t->cursor.column, 9u);
    write("\x1b[H\x1b[3b");
    EXPECT_EQ(cursor(), std::make_pair(size_t(0), size_t(0))); // nothing to repeat
    write("ab\x1b[3b");
    EXPECT_EQ(row_text(0), "abbbb");
    // A huge count ends after a screenful: the view is not stalled.
    write("\x1b[99999999999b");
    EXPECT_EQ(row_text(1), "bbbbbbbbbb");
    // Wrapping at the bottom scrolls, so the cursor stays on one of the three rows.
    EXPECT_LT(t->cursor.row, 3u);
}

} // namespace
