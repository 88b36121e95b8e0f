// A selection from one cell to another of a laid-out table body.
#include <gtest/gtest.h>
#include <vector>
#include "html/dom/bookmark.h"
#include "tool/weak.h" // block_table.h needs it first
#include "html/layout/block_table.h"
#include "html/layout/text/selection_ctx.h"
#include "row_fixture.h"

namespace {

using namespace layout_test;
using html::bookmark;
using html::selection_ctx;
using html::tag;

enum : int { D_TABLE = 6, D_BODY = 8, D_ROW = 9, D_CELL = 10 };
constexpr uint64_t selected = 1ull << 35;

struct cell_selection : rows {
    eh el(unsigned t, int display) {
        eh e = make(t, nullptr);
        e->style->display = display;
        return e;
    }
};

TEST_F(cell_selection, corner_to_corner_selects_the_rectangle_and_a_drag_suspends_it) {
    // Four rows of three cells; (row 1, col 2) to (row 3, col 0).
    eh table = el(tag::TABLE, D_TABLE), tb = el(tag::TBODY, D_BODY);
    std::vector<std::vector<eh>> cells(4);
    for (int r = 0; r < 4; ++r) {
        eh row = el(tag::TR, D_ROW);
        for (int c = 0; c < 3; ++c) {
            cells[r].push_back(el(tag::TD, D_CELL));
            row->append(cells[r].back().get(), nullptr);
            cells[r].back()->append(new html::text(tool::wchars(u"x")), nullptr);
        }
        tb->append(row.get(), nullptr);
    }
    doc->append(table.get(), nullptr);
    table->append(tb.get(), nullptr);
    table->check_layout(v);
    ASSERT_TRUE(tb->is_table_body());

    tool::handle<selection_ctx> sel = new selection_ctx();
    sel->set_caret_to(v, bookmark(cells[3][0]->children[0].get(), 1, false), false);
    sel->set_caret_to(v, bookmark(cells[1][2]->children[0].get(), 0, false), true);
    EXPECT_EQ(sel->get_selection_type(v), selection_ctx::SEL_CELLS);
    EXPECT_EQ(sel->get_range_count(v), 9);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(bool(cells[r][c]->state & selected), r >= 1) << r << "," << c;

    // A drag over the behavior: no selection, and the cells lose :selected.
    sel->target = bookmark(cells[0][0]->children[0].get(), 0, false);
    EXPECT_EQ(sel->get_selection_type(v), selection_ctx::SEL_NONE);
    EXPECT_EQ(sel->get_range_count(v), 0);
    EXPECT_FALSE(cells[2][1]->state & selected);
    // The drag ends: the selection is classified again, not stuck at none.
    sel->target = bookmark();
    EXPECT_EQ(sel->get_selection_type(v), selection_ctx::SEL_CELLS);
    EXPECT_TRUE(cells[2][1]->state & selected);
}

// The current cell: the one selected cell, or the cell that holds both
// ends; an element selection's element is no cell.
TEST_F(cell_selection, the_current_cell_holds_the_caret_and_the_anchor) {
    eh table = el(tag::TABLE, D_TABLE), tb = el(tag::TBODY, D_BODY), row = el(tag::TR, D_ROW);
    eh a = el(tag::TD, D_CELL), b = el(tag::TD, D_CELL);
    for (eh* c : {&a, &b}) {
        (*c)->append(new html::text(tool::wchars(u"xy")), nullptr);
        row->append(c->get(), nullptr);
    }
    doc->append(table.get(), nullptr);
    table->append(tb.get(), nullptr);
    tb->append(row.get(), nullptr);
    table->check_layout(v);

    tool::handle<selection_ctx> sel = new selection_ctx();
    EXPECT_EQ(sel->get_current_cell(), nullptr);
    sel->set_caret_to(v, bookmark(a->children[0].get(), 0, false), false);
    sel->set_caret_to(v, bookmark(a->children[0].get(), 1, false), true);
    EXPECT_EQ(sel->get_current_cell(), a.get());
    sel->set_caret_to(v, bookmark(b->children[0].get(), 1, false), true);
    EXPECT_EQ(sel->get_current_cell(), nullptr);

    eh p = el(tag::P, 1);
    p->append(new html::text(tool::wchars(u"z")), nullptr);
    doc->append(p.get(), nullptr);
    sel->set_caret_to(v, p->start_pos(), false);
    sel->set_caret_to(v, p->end_pos(), true);
    EXPECT_EQ(sel->get_selection_type(v), selection_ctx::SEL_ELEMENT);
    EXPECT_EQ(sel->get_current_cell(), nullptr);
}

} // namespace
