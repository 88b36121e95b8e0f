// Table editing in the rich text editor: rows and columns inserted and
// deleted, cells merged and split, the table commands and their checks, a
// row added by Enter at a row's end, and one undo step per command.
#include <chrono>
#include <cstdio>
#include <string>
#include "html/dom/document_commands.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "richtext_fixture.h"
#include "tool/error.h"

namespace richtext_tables_test {

using html::bookmark;
using html::element;
using html::behavior::action;
using html::behavior::richtext_ctl;

std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

struct richtext_tables : html_test::richtext_page {
    // The editor holds the content and a paragraph after it. Steps hold the
    // editor's own element (a table deleted from it keeps its parent).
    void open(const std::string& content, const std::string& atts = "") {
        open_editor("<div id=e" + atts + ">" + content + "<p>after</p></div>");
    }
    element* table(int n = 0) {
        element* t = e->find_by_tag(html::tag::TABLE, false, true);
        while (t && n-- > 0) t = t->next_sibling_element();
        return t;
    }
    // The cell at a row and child element index of the first table's first group (or the given one).
    element* cell(int row, int col, int group = 0) {
        element* g = table()->first_element();
        while (g && group-- > 0) g = g->next_sibling_element();
        element* r = g ? g->first_element() : nullptr;
        while (r && row-- > 0) r = r->next_sibling_element();
        element* c = r ? r->first_element() : nullptr;
        while (c && col-- > 0) c = c->next_sibling_element();
        return c;
    }
    bookmark in(element* c) { return c->start_caret_pos(*w); }
    // Caret in the first cell, anchor in the second (the same cell: a caret there).
    void select(element* caret_cell, element* anchor_cell = nullptr) {
        const bookmark c = in(caret_cell);
        ed->select(*w, c, anchor_cell ? in(anchor_cell) : bookmark());
    }
    // Rows as "|"-joined cells "tag[cN][rN]:text", groups joined by "/"; "-" without a table.
    std::string shape(element* t = nullptr) {
        t = t ? t : table();
        if (!t) return "-";
        std::string s;
        for (element* g = t->first_element(); g; g = g->next_sibling_element()) {
            if (!s.empty()) s += "/";
            for (element* r = g->first_element(); r; r = r->next_sibling_element()) {
                if (r != g->first_element()) s += "|";
                for (element* c = r->first_element(); c; c = c->next_sibling_element()) {
                    if (c != r->first_element()) s += " ";
                    s += c->tag_id() == html::tag::TH ? "th" : "td";
                    tool::ustring v;
                    if (c->atts.get(html::ATTR_COLSPAN, v)) s += "c" + utf8(v.chars());
                    if (c->atts.get(html::ATTR_ROWSPAN, v)) s += "r" + utf8(v.chars());
                    s += ":" + utf8(c->get_text(*w).chars());
                }
            }
        }
        return s;
    }
    bool run(const std::string& name) {
        const tool::ustring n(tool::string(name.c_str()).chars());
        const bool r = html::exec_command(*w, e, e, n.chars(), tool::value());
        w->commit_update(false);
        return r;
    }
    int state_of(const std::string& name) {
        const tool::ustring n(tool::string(name.c_str()).chars());
        const html::command_state s = html::query_command(*w, e, e, n.chars(), tool::value());
        return s.handled ? s.value.get_int(-1) : -1;
    }
    // The cell holding a position.
    element* cell_of(const bookmark& b) {
        for (element* x = b.node ? b.node->element_of() : nullptr; x; x = x->parent_element())
            if (x->is_table_cell()) return x;
        return nullptr;
    }
    bool undo() {
        const bool r = ed->undo(*w);
        w->commit_update(false);
        return r;
    }
};

const char* const SQUARE = "<table><tr><td>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr></table>";

TEST_F(richtext_tables, insert_row_after_selects_the_new_row_and_other_endings_insert_before) {
    struct {
        const char* name;
        const char* after;
        int new_row;
    } cases[] = {
        {"edit:insert-table-row:after", "td:A td:B|td:C td:D|td: td:", 2},
        {"edit:insert-table-row:before", "td:A td:B|td: td:|td:C td:D", 1},
        {"edit:insert-table-row:middle", "td:A td:B|td: td:|td:C td:D", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        open(SQUARE);
        select(cell(1, 1));
        ASSERT_TRUE(run(k.name));
        EXPECT_EQ(shape(), k.after);
        element* first = cell(k.new_row, 0);
        EXPECT_EQ(cell_of(ed->caret), first);
        EXPECT_EQ(ed->caret, first->start_caret_pos(*w));
        EXPECT_EQ(cell_of(ed->anchor), cell(k.new_row, 1));
        EXPECT_EQ(ed->undo_stack.size(), 1);
        ASSERT_TRUE(undo());
        EXPECT_EQ(shape(), "td:A td:B|td:C td:D");
    }
}

TEST_F(richtext_tables, deleting_rows_shrinks_moves_or_drops_the_cells_across_them) {
    struct {
        const char* table;
        int row, col; // the caret's cell
        const char* after;
    } cases[] = {
        // A rowspan 3 starting above the deleted row keeps its place.
        {"<table><tr><td rowspan=3>X</td><td>A</td></tr><tr><td>B</td></tr><tr><td>C</td></tr></table>", 1, 0,
         "tdr2:X td:A|td:C"},
        // Rowspan 2 becomes no attribute.
        {"<table><tr><td rowspan=2>X</td><td>A</td></tr><tr><td>B</td></tr><tr><td>Y</td><td>C</td></tr></table>", 1,
         0, "td:X td:A|td:Y td:C"},
        // Its first row deleted, the cell moves down as the next row's first cell.
        {"<table><tr><td rowspan=2>X</td><td>A</td></tr><tr><td>B</td></tr><tr><td>Y</td><td>C</td></tr></table>", 0,
         1, "td:X td:B|td:Y td:C"},
        // Two cells moving into a row that has none of its own left of them keep their order.
        {"<table><tr><td rowspan=2>X</td><td rowspan=2>Z</td><td>A</td></tr><tr><td>B</td></tr></table>", 0, 2,
         "td:X td:Z td:B"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        open(k.table);
        const std::string before = shape();
        select(cell(k.row, k.col));
        ASSERT_TRUE(run("edit:delete-table-rows"));
        EXPECT_EQ(shape(), k.after);
        ASSERT_TRUE(undo());
        EXPECT_EQ(shape(), before);
    }
}

TEST_F(richtext_tables, after_deleting_rows_the_caret_goes_to_the_corner_cell_or_past_the_table) {
    open("<table><tr><td>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr><tr><td>E</td><td>F</td></tr></table>");
    select(cell(1, 1));
    ASSERT_TRUE(run("edit:delete-table-rows"));
    EXPECT_EQ(shape(), "td:A td:B|td:E td:F");
    EXPECT_EQ(cell_of(ed->caret), cell(1, 0)); // E now stands at the deleted row's first column
    EXPECT_EQ(ed->caret, ed->anchor);

    select(cell(1, 0), cell(1, 1));
    ASSERT_TRUE(run("edit:delete-table-rows")); // the last row: nothing below it
    EXPECT_EQ(shape(), "td:A td:B");
    ASSERT_TRUE(ed->caret.valid());
    EXPECT_FALSE(ed->caret.node->belongs_to(table(), true));
    EXPECT_EQ(utf8(ed->caret.node->element_of()->get_text(*w).chars()), "after");

    // Every row of the group: the whole table goes.
    select(cell(0, 1));
    ASSERT_TRUE(run("edit:delete-table-rows"));
    EXPECT_EQ(shape(), "-");
    ASSERT_TRUE(ed->caret.valid());
    EXPECT_TRUE(ed->caret.node->belongs_to(e, true));
    EXPECT_EQ(ed->undo_stack.size(), 3);
    ASSERT_TRUE(undo());
    EXPECT_EQ(shape(), "td:A td:B");
}

TEST_F(richtext_tables, merging_four_cells_and_splitting_them_again) {
    open(SQUARE);
    select(cell(1, 1), cell(0, 0));
    EXPECT_EQ(state_of("edit:merge-table-cells"), 0);
    ASSERT_TRUE(run("edit:merge-table-cells"));
    EXPECT_EQ(shape(), "tdc2r2:ABCD|");
    element* m = cell(0, 0);
    EXPECT_EQ(ed->caret, m->end_caret_pos(*w));
    EXPECT_EQ(ed->anchor, m->start_caret_pos(*w));
    EXPECT_EQ(ed->undo_stack.size(), 1);

    select(m);
    EXPECT_EQ(state_of("edit:split-table-cells"), 0);
    ASSERT_TRUE(run("edit:split-table-cells"));
    EXPECT_EQ(shape(), "td:ABCD td:|td: td:");
    EXPECT_EQ(ed->undo_stack.size(), 2);

    ASSERT_TRUE(undo());
    EXPECT_EQ(shape(), "tdc2r2:ABCD|");
    ASSERT_TRUE(undo());
    EXPECT_EQ(shape(), "td:A td:B|td:C td:D");
}

TEST_F(richtext_tables, merge_rectangles) {
    struct {
        const char* table;
        int caret_row, caret_col, anchor_row, anchor_col;
        const char* after;
    } cases[] = {
        // One column of two rows still writes colspan 1.
        {"<table><tr><td>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr></table>", 1, 0, 0, 0,
         "tdc1r2:AC td:B|td:D"},
        // A rowspan-2 cell cut by the rectangle is split; its outside position keeps a cell.
        {"<table><tr><td>A</td><td rowspan=2>B</td></tr><tr><td>C</td></tr><tr><td>D</td><td>E</td></tr></table>", 2,
         1, 1, 0, "td:A td:B|tdc2r2:CDE|"},
        // Every cell of the group: one cell spanning it, the table stays.
        {"<table><tr><td>A</td><td>B</td><td>C</td></tr><tr><td>D</td><td>E</td><td>F</td></tr></table>", 1, 2, 0, 0,
         "tdc3r2:ABCDEF|"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        open(k.table);
        select(cell(k.caret_row, k.caret_col), cell(k.anchor_row, k.anchor_col));
        ASSERT_TRUE(run("edit:merge-table-cells"));
        EXPECT_EQ(shape(), k.after);
    }
}

TEST_F(richtext_tables, a_merge_that_finds_no_cell_changes_nothing_and_answers_false) {
    open("<table><tr><td>A</td><td>B</td><td>C</td></tr><tr><td>D</td></tr></table>");
    select(cell(0, 1), cell(0, 0));
    ASSERT_TRUE(ed->multi_cell_selected(*w));
    // The selected rectangle turned into positions that no cell covers.
    ed->first_row = ed->last_row = 1;
    ed->first_col = 1;
    ed->last_col = 2;
    const bookmark c = ed->caret;
    EXPECT_FALSE(run("edit:merge-table-cells"));
    EXPECT_EQ(shape(), "td:A td:B td:C|td:D");
    EXPECT_EQ(ed->caret, c);
    EXPECT_EQ(ed->anchor, c);
    EXPECT_EQ(ed->undo_stack.size(), 0);
}

TEST_F(richtext_tables, splitting_a_header_cell_keeps_its_tag_on_the_edges_only) {
    open("<table><tr><th colspan=3>H</th></tr><tr><td>A</td><td>B</td><td>C</td></tr>"
         "<tr><td>D</td><th colspan=3>G</th></tr></table>");
    select(cell(0, 0));
    ASSERT_TRUE(run("edit:split-table-cells"));
    select(cell(2, 1));
    ASSERT_TRUE(run("edit:split-table-cells"));
    EXPECT_EQ(shape(), "th:H th: th:|td:A td:B td:C|td:D th:G td: td:");
    EXPECT_EQ(state_of("edit:split-table-cells"), 2);
    EXPECT_EQ(ed->undo_stack.size(), 2);

    // A rowspan written past the last row: the selection reaches a row the
    // grid does not have, and the split stops at the grid's edge.
    open("<table><tr><td>A</td><td rowspan=3>B</td></tr><tr><td>C</td></tr></table>");
    select(cell(0, 1), cell(0, 0));
    ASSERT_TRUE(run("edit:split-table-cells"));
    EXPECT_EQ(shape(), "td:A td:B|td:C td:");
}

TEST_F(richtext_tables, inserting_and_deleting_columns) {
    struct {
        const char* table;
        const char* command;
        int row, col;
        const char* after;
    } cases[] = {
        {"<table><tr><th>1</th><td>A</td></tr><tr><th>2</th><td>B</td></tr></table>",
         "edit:insert-table-column:before", 1, 0, "th: th:1 td:A|th: th:2 td:B"},
        {"<table><thead><tr><th>H</th><th>I</th></tr></thead><tbody><tr><td>A</td><td>B</td></tr></tbody></table>",
         "edit:insert-table-column:after", 0, 1, "th:H th:I th:/td:A td:B td:"},
        // A cell spanning across the new column widens; a new cell beside one
        // that spans rows spans them too.
        {"<table><tr><td colspan=2>W</td></tr><tr><td rowspan=2>R</td><td>A</td></tr><tr><td>B</td></tr></table>",
         "edit:insert-table-column:before", 1, 1, "tdc3:W|tdr2:R td: td:A|td: td:B"},
        {"<table><tr><td colspan=2>W</td></tr><tr><td rowspan=2>R</td><td>A</td></tr><tr><td>B</td></tr></table>",
         "edit:insert-table-column:before", 1, 0, "td: tdc2:W|tdr2: tdr2:R td:A|td:B"},
        {"<table><tr><td colspan=2>W</td><td>X</td></tr><tr><td>A</td><td>B</td><td>C</td></tr></table>",
         "edit:delete-table-columns", 1, 1, "td:W td:X|td:A td:C"},
        {"<table><thead><tr><th>H</th><th>I</th></tr></thead><tbody><tr><td>A</td><td>B</td></tr></tbody></table>",
         "edit:delete-table-columns", 0, 0, "th:I/td:B"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.command) + " " + k.table);
        open(k.table);
        const std::string before = shape();
        select(cell(k.row, k.col, 1 - (table()->first_element() == table()->last_element() ? 1 : 0)));
        ASSERT_TRUE(run(k.command));
        EXPECT_EQ(shape(), k.after);
        EXPECT_EQ(ed->undo_stack.size(), 1);
        ASSERT_TRUE(undo());
        EXPECT_EQ(shape(), before);
    }
}

TEST_F(richtext_tables, a_row_or_column_that_cannot_be_filled_leaves_the_table_as_it_was) {
    // The last row has no cell in the second column.
    open("<table><tr><td>A</td><td rowspan=2>B</td></tr><tr><td>C</td></tr><tr><td>D</td></tr></table>");
    select(cell(2, 0));
    EXPECT_FALSE(run("edit:insert-table-row:after"));
    // Appending a column: the last row has no cell in the last column.
    select(cell(0, 1));
    EXPECT_FALSE(run("edit:insert-table-column:after"));
    EXPECT_EQ(shape(), "td:A tdr2:B|td:C|td:D");
    EXPECT_EQ(ed->undo_stack.size(), 0);
}

TEST_F(richtext_tables, enter_at_a_rows_end_adds_a_copy_of_the_row) {
    open("<table><tr><td rowspan=2>X</td><td class=k>A</td></tr><tr><td align=right>B</td></tr>"
         "<tr><td>C</td><td>D</td></tr></table>");
    element* row0 = cell(0, 1)->parent_element();
    const bookmark end = row0->end_pos();
    ASSERT_TRUE(row0->is_end_pos(end));
    ASSERT_TRUE(ed->insert_row(*w, end));
    w->commit_update(false);
    // The rowspan crossing the new row grows; the copy keeps the cell's attributes, not its content.
    EXPECT_EQ(shape(), "tdr3:X td:A|td:|td:B|td:C td:D");
    element* copy = cell(1, 0);
    tool::ustring cls;
    EXPECT_TRUE(copy->atts.get(html::ATTR_CLASS, cls));
    EXPECT_EQ(utf8(cls.chars()), "k");
    EXPECT_EQ(ed->caret, copy->start_caret_pos(*w));
    EXPECT_EQ(ed->caret, ed->anchor);
    ASSERT_EQ(ed->undo_stack.size(), 1);
    EXPECT_EQ(utf8(ed->undo_stack[0]->caption.chars()), "insert row");

    // At the start of a row the copy goes before it; a cell of another row is no row.
    element* row2 = cell(3, 0)->parent_element();
    ASSERT_TRUE(ed->insert_row(*w, row2->start_pos()));
    w->commit_update(false);
    EXPECT_EQ(shape(), "tdr3:X td:A|td:|td:B|td: td:|td:C td:D");
    EXPECT_FALSE(ed->insert_row(*w, cell(0, 1)->start_pos()));
    EXPECT_FALSE(ed->insert_row(*w, bookmark()));
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(shape(), "tdr2:X td:A|td:B|td:C td:D");
}

TEST_F(richtext_tables, rows_of_a_fragment) {
    load("<div id=f><table><tr><td>1</td></tr><tr><td>2</td></tr></table></div><div id=n><p>x</p></div>");
    const auto rows = html::behavior::get_rows_of(at(u"f"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(utf8(rows[0]->get_text(*w).chars()), "1");
    EXPECT_EQ(utf8(rows[1]->get_text(*w).chars()), "2");
    EXPECT_TRUE(html::behavior::get_rows_of(at(u"n")).is_empty());
    EXPECT_TRUE(html::behavior::get_rows_of(nullptr).is_empty());
}

TEST_F(richtext_tables, command_checks) {
    const char* rows[] = {"edit:delete-table-rows", "edit:delete-table-columns", "edit:insert-table-column:after",
                          "edit:insert-table-row:before"};
    open("<table><tr><td>A</td><td colspan=2>B</td></tr><tr><td>C</td><td>D</td><td>E</td></tr></table><p>out</p>");
    // A caret outside every table: nothing to work on.
    ed->select(*w, table()->next_sibling_element()->start_caret_pos(*w), bookmark());
    for (const char* r : rows) EXPECT_EQ(state_of(r), 2) << r;
    EXPECT_EQ(state_of("edit:merge-table-cells"), 2);
    EXPECT_EQ(state_of("edit:split-table-cells"), 2);
    EXPECT_FALSE(run("edit:delete-table-rows"));

    select(cell(1, 0)); // a current cell without spans
    for (const char* r : rows) EXPECT_EQ(state_of(r), 0) << r;
    EXPECT_EQ(state_of("edit:merge-table-cells"), 2);
    EXPECT_EQ(state_of("edit:split-table-cells"), 2);
    EXPECT_FALSE(run("edit:merge-table-cells"));

    select(cell(0, 1)); // spans two columns
    EXPECT_EQ(state_of("edit:split-table-cells"), 0);
    select(cell(1, 0), cell(1, 1)); // several cells, none spanning
    EXPECT_EQ(state_of("edit:merge-table-cells"), 0);
    EXPECT_EQ(state_of("edit:split-table-cells"), 2);
    select(cell(1, 0), cell(0, 1)); // B among them
    EXPECT_EQ(state_of("edit:split-table-cells"), 0);
    for (const char* r : rows) EXPECT_EQ(state_of(r), 0) << r;
}

TEST_F(richtext_tables, a_read_only_editor_disables_every_table_command) {
    open(SQUARE, " readonly");
    select(cell(1, 1), cell(0, 0));
    for (const char* r : {"edit:merge-table-cells", "edit:split-table-cells", "edit:delete-table-rows",
                          "edit:delete-table-columns", "edit:insert-table-column:after", "edit:insert-table-row:after"}) {
        EXPECT_EQ(state_of(r), 2) << r;
        EXPECT_FALSE(run(r)) << r;
    }
    EXPECT_EQ(shape(), "td:A td:B|td:C td:D");
}

// Figures: ms per operation and per undo in a 200 x 50 table.
TEST_F(richtext_tables, DISABLED_timings_in_a_200_by_50_table) {
    std::string t = "<table>";
    for (int r = 0; r < 200; ++r) {
        t += "<tr>";
        for (int c = 0; c < 50; ++c) t += "<td>x</td>";
        t += "</tr>";
    }
    open(t + "</table>");
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a) { return std::chrono::duration<double, std::milli>(clock::now() - a).count(); };
    auto measure = [&](const char* what, auto sel, auto op) {
        sel();
        auto t0 = clock::now();
        ASSERT_TRUE(op()) << what;
        w->commit_update(false);
        const double done = ms(t0);
        t0 = clock::now();
        ASSERT_TRUE(undo()) << what;
        std::printf("%-16s %8.1f ms, undo %8.1f ms\n", what, done, ms(t0));
    };
    measure("insert row", [&] { select(cell(100, 25)); }, [&] { return ed->insert_row(*w, true); });
    measure("insert column", [&] { select(cell(100, 25)); }, [&] { return ed->insert_column(*w, true); });
    measure("merge 2x2", [&] { select(cell(101, 26), cell(100, 25)); }, [&] { return ed->merge_cells(*w); });
    measure("delete column", [&] { select(cell(100, 25)); }, [&] { return ed->delete_cols(*w); });
}

} // namespace richtext_tables_test
