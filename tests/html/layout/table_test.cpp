// Tables: structure, spans, columns, rows, drawing, hit testing, matrix queries.
#include <gtest/gtest.h>
#include <chrono>
#include "../../gool/recording_surface.h"
#include "html/css/keyword_tables.h"
#include "html/layout/block_table.h"
#include "html/layout/layout_setup.h"
#include "html/layout/layout_validation.h"
#include "recording_painter.h"
#include "row_fixture.h"

namespace table_test {

namespace {

using namespace layout_test;
using html::tag;
using body = html::block_table_body;
using range = gool::geom::range_t<int>;

// Written straight into style->display by the helpers below, so a test can give a tag a display
// that does not match it, such as a div that acts as a row group.
enum : int { D_TABLE = 6, D_BODY = 8, D_ROW = 9, D_CELL = 10 };

// Fixture that builds a table by hand: el, row and cell make styled elements, build attaches them
// and injects the cell widths, and tdata, group and bdata then read the resulting layout. No style
// inheritance takes place, so tests set a property on both the table and the tbody where both need
// it.
struct tables : rows {
    eh table = make(tag::TABLE, u"t");
    tables() { table->style->display = D_TABLE; }

    eh el(unsigned t, int display, const char16_t* id = nullptr) {
        eh e = make(t, id);
        e->style->display = display;
        return e;
    }
    // A row of cells, each a leaf of the given min and max widths.
    eh row(std::initializer_list<eh> cells, const char16_t* id = nullptr) {
        eh r = el(tag::TR, D_ROW, id);
        for (const eh& c : cells) r->append(c.get(), nullptr);
        return r;
    }
    // The widths are merely recorded here and reach the layout in build, so cells have to be made
    // before build runs. With h left at 0 the cell gets no declared height.
    eh cell(const char16_t* id, int min = 0, int max = 0, int h = 0) {
        eh c = el(tag::TD, D_CELL, id);
        if (h) c->style->height = px(h);
        widths[c.get()] = {min, max};
        keep.push_back(c);
        return c;
    }
    std::vector<eh> keep; // the map above holds plain pointers
    // Sets the table up from its children, as the layout set-up does.
    void build(std::initializer_list<eh> kids) {
        doc->append(table.get(), nullptr);
        for (const eh& k : kids) table->append(k.get(), nullptr);
        // The table is set up first, then the recorded cells. A cell needs its layout object
        // before the widths can be written into it, hence the check_layout call per cell. The loop
        // covers all cells made so far, including those that a test never put into the table.
        table->check_layout(v);
        for (auto& w : widths) {
            w.first->check_layout(v);
            w.first->layout->min_content_width = w.second.first;
            w.first->layout->max_content_width = w.second.second;
            // Marks the cell as set up and its content as measured, so that the widths written
            // above stand in for real content.
            w.first->flags |= html::element::LAYOUT_SET | html::element::LAYOUT_SET_KIND;
            w.first->layout->content_ready = true;
        }
    }
    // Dereferences the table's layout data, so it needs a table that has been set up. A reference
    // taken from it must not be kept across drop_layout.
    html::block_table::layout_data& tdata() { return *html::block_table::table_data_of(*table); }
    // Indexes the children in the layout data, not in the DOM: generated row groups are included
    // and the order may differ from the order of insertion.
    html::element* group(int i) { return tdata().children[i].get(); }
    body::layout_data& bdata(int i) { return *body::body_data_of(*group(i)); }
    // Writes the layout children as "tag(rows) ", with "*" after the tag of a generated element.
    // Children that are not row groups print 0 rows, and the trailing space is part of the
    // expected strings.
    std::string groups() {
        std::string s;
        for (const auto& c : tdata().children) {
            s += html::tag::symbol_name(c->tag_id()).c_str();
            if (c->flags & html::element::ANONYMOUS) s += "*";
            s += "(" + std::to_string(c->is_table_body() ? body::body_data_of(*c)->rows.size() : 0) + ") ";
        }
        return s;
    }
};

// ---- structure

TEST_F(tables, rows_outside_row_groups_get_generated_ones) {
    static const unsigned caption = html::tag::symbol(tool::chars("caption"), true);
    // Neighbouring loose rows share one generated tbody. The caption ends that run, so the third
    // row needs a tbody of its own.
    build({row({cell(u"a")}), row({cell(u"b")}), el(caption, 3), row({cell(u"c")})});
    EXPECT_EQ(groups(), "tbody*(2) caption(0) tbody*(1) ");
}

TEST_F(tables, a_tbody_goes_before_trailing_footers_and_strangers_are_reported) {
    eh f1 = el(tag::TFOOT, D_BODY), f2 = el(tag::TFOOT, D_BODY), b = el(tag::TBODY, D_BODY);
    eh div = el(tag::DIV, 3, u"d"), group_div = el(tag::DIV, D_BODY, u"g");
    build({f1, f2, b, div, group_div});
    // The tbody was appended after both footers but comes out ahead of them. Of the two divs one
    // remains among the children, and a single message is reported.
    EXPECT_EQ(groups(), "tbody(0) tfoot(0) tfoot(0) div(0) ");
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0].text, "<div> element is not expected in <table>\n");
    EXPECT_EQ(v.messages[0].subsystem, 0u);
    EXPECT_EQ(v.messages[0].severity, 1u);
}

TEST_F(tables, spans_are_clamped_and_spill_rows_removed) {
    static const struct {
        // Spans are held to 1..20000, and text that is no number counts as 1.
        const char16_t* text;
        int span;
    } cases[] = {{u"0", 1}, {u"-3", 1}, {u"3", 3}, {u"50000", 20000}, {u"x", 1}};
    for (const auto& c : cases) {
        eh td = cell(u"x");
        td->atts.set(html::ATTR_COLSPAN, tool::wchars(c.text));
        EXPECT_EQ(html::table_colspan(*td), c.span) << tool::string(tool::wchars(c.text)).c_str();
    }
    eh a = cell(u"a"), b = cell(u"b");
    // The cell sits in the last of two rows and asks for three, so it would reach rows 1 to 3. The
    // matrix is cut back to the real rows and its entry ends at row 1, while get_cell_rows_cols
    // still answers 3, which is 1 + 3 - 1 from the attribute.
    b->atts.set(html::ATTR_ROWSPAN, tool::wchars(u"3"));
    eh tb = el(tag::TBODY, D_BODY);
    tb->append(row({a}), nullptr);
    tb->append(row({b}), nullptr);
    build({tb});
    EXPECT_EQ(bdata(0).rows.size(), 2); // the two spill rows are gone
    EXPECT_EQ(bdata(0).entry(1, 0).row1, 1);
    int r0, r1, c0, c1;
    ASSERT_TRUE(body::get_cell_rows_cols(*group(0), b.get(), r0, r1, c0, c1));
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(r1, 3); // from the attribute
}

TEST_F(tables, a_huge_span_is_cut_and_reported_once) {
    eh a = cell(u"a"), b = cell(u"b");
    for (eh* e : {&a, &b}) {
        (*e)->atts.set(html::ATTR_ROWSPAN, tool::wchars(u"20000"));
        (*e)->atts.set(html::ATTR_COLSPAN, tool::wchars(u"20000"));
    }
    eh tb = el(tag::TBODY, D_BODY);
    tb->append(row({a, b}), nullptr);
    auto t0 = std::chrono::steady_clock::now();
    // Uncut, each of the two cells would cover 20000 x 20000 = 400 million positions. The clock
    // runs over both the set-up and the width pass, because either could walk the whole matrix.
    build({tb});
    table->layout_width(v, 500);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 5000.0); // sanitizers included; the positions are bounded
    EXPECT_EQ(v.messages.size(), 1u);
    int64_t positions = int64_t(bdata(0).rows.size()) * bdata(0).n_cols();
    // The bound is 2 << 20 = 2097152 positions for the whole row group, not per cell.
    EXPECT_LE(positions, 2 << 20);
    EXPECT_EQ(body::get_cell_at(*group(0), 0, 0), a.get()); // real cells stay
    // The column just after the first cell's last one has to hold a cell as well: cutting the
    // first span must not push the second cell out of the matrix.
    EXPECT_NE(body::get_cell_at(*group(0), 0, bdata(0).entry(0, 0).col1 + 1), nullptr);
}

TEST_F(tables, a_table_set_up_again_rebuilds_its_row_groups) {
    eh tb = el(tag::TBODY, D_BODY);
    tb->append(row({cell(u"a", 10, 100), cell(u"b", 10, 100)}), nullptr);
    build({tb});
    // Dropping the layout also discards what the row group knew of its rows and columns. The
    // second set-up has to fill this again, or the width pass would find no columns to share 300
    // over.
    table->drop_layout(&v);
    table->check_layout(v);
    table->layout_width(v, 300);
    ASSERT_EQ(tdata().columns->size(), 2);
    EXPECT_EQ(bdata(0).n_cols(), 2);
    // The maxima add up to 200, less than 300, and the columns still fill the whole width.
    EXPECT_EQ(tdata().columns->items[0].width + tdata().columns->items[1].width, 300);
}

// ---- matrix queries

TEST_F(tables, the_matrix_answers_cells_spans_rows_and_columns) {
    eh a = cell(u"a", 0, 40), b = cell(u"b", 0, 40), c = cell(u"c", 0, 40);
    a->atts.set(html::ATTR_COLSPAN, tool::wchars(u"2"));
    eh tb = el(tag::TBODY, D_BODY);
    tb->append(row({a, b}), nullptr);
    tb->append(row({c}), nullptr);
    build({tb});
    html::element& g = *group(0);
    EXPECT_EQ(body::get_cell_at(g, 1, 0), c.get());
    // The first cell covers columns 0 and 1. get_cell_at answers just for the position where a
    // cell starts, so column 1 gives null, while get_actual_cell_at resolves the covered position
    // to its cell and reports the inclusive column range 0..1.
    EXPECT_EQ(body::get_cell_at(g, 0, 1), nullptr);
    range rr, cr;
    EXPECT_EQ(body::get_actual_cell_at(g, 0, 1, rr, cr), a.get());
    EXPECT_EQ(cr.s, 0);
    EXPECT_EQ(cr.e, 1);
    table->layout_width(v, 300);
    int col = -1, r = -1;
    // Columns and rows treat outside points differently: an x far to the right finds no column,
    // whereas a y above the first row is taken as row 0.
    EXPECT_FALSE(g.kind->get_col_at(v, g, 100000, col));
    EXPECT_TRUE(g.kind->get_row_at(v, g, -1, r));
    EXPECT_EQ(r, 0);
}

TEST_F(tables, cells_of_generated_row_groups_are_found_but_not_ranged) {
    eh a = cell(u"a");
    build({row({a})});
    int r0, r1, c0, c1;
    EXPECT_EQ(body::get_cell_at(*group(0), 0, 0), a.get());
    // The same query succeeds for a cell in an explicit tbody, as the rowspan test above shows.
    // Callers must check the result before they use the four numbers.
    EXPECT_FALSE(body::get_cell_rows_cols(*group(0), a.get(), r0, r1, c0, c1));
}

TEST_F(tables, rows_stop_the_caret_at_their_start_and_the_last_rows_end) {
    eh r1 = row({cell(u"a")}), r2 = row({cell(u"b")});
    eh tb = el(tag::TBODY, D_BODY);
    tb->append(r1.get(), nullptr);
    tb->append(r2.get(), nullptr);
    build({tb});
    const html::layout_class& k = *r1->kind;
    EXPECT_TRUE(k.is_caret_pos_at(v, *r1, r1->start_pos()));
    // The end of a row that has a successor is no caret stop; the next row's start serves there.
    // The last row has no successor, so its end is a stop.
    EXPECT_FALSE(k.is_caret_pos_at(v, *r1, r1->end_pos()));
    EXPECT_TRUE(k.is_caret_pos_at(v, *r2, r2->end_pos()));
}

// ---- columns

TEST_F(tables, columns_measure_their_cells) {
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->padding[0] = px(3);
    tb->style->box_sizing = 1;
    tb->append(row({cell(u"a", 40, 40), cell(u"b", 60, 60)}), nullptr);
    build({tb});
    // The borders are measured before the intrinsic widths so that the padding of 3 is resolved
    // when the widths are summed: 40 + 60 + 3.
    group(0)->measure_borders_x(v, {0, 0});
    group(0)->calc_intrinsic_widths(v);
    EXPECT_EQ(group(0)->layout->min_content_width, 100 + 3);
    static const struct {
        // A percent counts ten units of flex, so 50% gives 500. The value 12500 gives 120 and not
        // 125, which means that the part below a whole percent is dropped before scaling. Fixed
        // lengths have no flex.
        html::size_v len;
        int flex;
    } shares[] = {{pct(50), 500}, {html::size_v(12500, html::size_v::PR), 120}, {flex(2000), 2000}, {px(30), 0}};
    for (const auto& s : shares) EXPECT_EQ(html::vflex(s.len), s.flex);
}

TEST_F(tables, a_spanning_cell_shares_its_excess_by_the_columns_weights) {
    eh wide = cell(u"w", 150, 150);
    wide->atts.set(html::ATTR_COLSPAN, tool::wchars(u"2"));
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->border_spacing_x = px(10);
    // The spanning row comes first, yet its excess is counted over the minimums of the second row,
    // so single-column cells have to be measured before spanning ones. The weights 100 and 200
    // equal each column's minimum plus maximum. 40 x 100 / 300 is cut to 13 and the last column
    // takes the other 27, so no unit is lost.
    tb->append(row({wide}), nullptr);
    tb->append(row({cell(u"a", 50, 50), cell(u"b", 50, 150)}), nullptr);
    build({tb});
    group(0)->calc_intrinsic_widths(v);
    const auto& cols = tdata().columns->items;
    // 150 - 10 - 100 = 40 over weights 100 and 200 of 300
    EXPECT_EQ(cols[0].min, 50 + 13);
    EXPECT_EQ(cols[1].min, 50 + 27);
}

TEST_F(tables, collapsed_borders_halve_into_the_padding) {
    table->style->border_collapse = 1;
    table->style->border_spacing_x = px(8);
    for (int s : {0, 2}) {
        table->style->border_style[s] = 1;
        table->style->border_width[s] = px(3);
    }
    build({row({cell(u"a")})});
    table->measure_borders_x(v, {0, 0});
    // A border of 3 does not halve evenly: one side takes 1 and the other 2. The values are
    // negative. The declared spacing of 8 counts as 0 once borders collapse.
    EXPECT_EQ(table->layout->padding_outer[0], -1);
    EXPECT_EQ(table->layout->padding_outer[2], -2);
    EXPECT_EQ(html::cell_spacing_x(v, table.get()), 0);
}

TEST_F(tables, widths_follow_preferred_widths_or_declared_shares) {
    static const struct {
        bool fixed;
        int share_a, share_b; // percent, 0 none
        int wa, wb;
    } cases[] = {
        {false, 0, 0, 200, 600},  // maxima 100 and 300: weights 25 and 75
        {true, 30, 70, 240, 560}, // shared 3 : 7, each above its minimum
        {true, 0, 0, 10, 10},     // no shares: minimums only
    };
    for (const auto& c : cases) {
        // Each case gets a fresh table, since layout data hangs on the element. Cells of earlier
        // cases stay in the widths map and build visits them again, which works because keep still
        // holds them.
        table = make(tag::TABLE, u"t");
        table->style->display = D_TABLE;
        if (c.fixed) table->atts.set(html::ATTR_FIXEDLAYOUT, tool::wchars(u""));
        eh a = cell(u"a", 10, 100), b = cell(u"b", 10, 300);
        // A share of 0 leaves the width undeclared, which in the last case keeps both columns at
        // their minimum of 10 although 800 is available.
        if (c.share_a) a->style->width = pct(c.share_a);
        if (c.share_b) b->style->width = pct(c.share_b);
        eh tb = el(tag::TBODY, D_BODY);
        tb->append(row({a, b}), nullptr);
        build({tb});
        table->layout_width(v, 800);
        const auto& cols = tdata().columns->items;
        EXPECT_EQ(cols[0].width, c.wa) << c.fixed << c.share_a;
        EXPECT_EQ(cols[1].width, c.wb) << c.fixed << c.share_a;
        EXPECT_EQ(cols[1].x, c.wa);
    }
}

TEST_F(tables, auto_width_at_max_content_gives_every_column_its_max_and_rtl_mirrors) {
    table->style->width = keyword(tool::value::AUTO);
    table->style->direction = 1;
    build({row({cell(u"a", 10, 100), cell(u"b", 10, 300)})});
    table->layout_width(v, 800);
    const auto& cols = tdata().columns->items;
    EXPECT_GE(cols[0].width, 100);
    EXPECT_GE(cols[1].width, 300);
    // Right to left, the first column ends at the table's right edge.
    EXPECT_EQ(cols[0].x + cols[0].width, 800);
    table->style->direction = 2; // top to bottom
    // Cached minimums and maximums are dropped in both the table's layout and its table data, and
    // 801 differs from the width of the last pass, so the columns are worked out anew for the
    // changed direction.
    table->layout->drop_minmax_dim();
    tdata().drop_minmax_dim(v);
    table->layout_width(v, 801);
    EXPECT_EQ(tdata().columns->items[0].width, 0);
}

// ---- rows

TEST_F(tables, rows_take_their_minimums_or_share_by_flex) {
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->border_spacing_y = px(4);
    eh a = cell(u"a", 0, 10, 20), b = cell(u"b", 0, 10, 30);
    tb->append(row({a}), nullptr);
    tb->append(row({b}), nullptr);
    build({tb});
    html::element& g = *group(0);
    g.layout_width(v, 100);
    // Resets the height of the last pass so that layout_height works on the 100 given next. The
    // rows need 20 + 4 + 30 = 54 and do not stretch to fill the rest.
    g.layout->laid_out_height = -1;
    g.layout_height(v, 100);
    EXPECT_EQ(bdata(0).rows[0].height, 20);
    EXPECT_EQ(bdata(0).rows[1].height, 30);
    EXPECT_EQ(bdata(0).rows[1].y, 24);
    EXPECT_EQ(b->layout->y, 24);
    a->style->height = flex(500);
    b->style->height = px(0);
    g.layout->drop_minmax_dim();
    g.layout_width(v, 100);
    g.layout->laid_out_height = -1;
    g.layout_height(v, 100);
    // The weight 500 counts as half a unit of 1000, so the row takes half of the 96 left after the
    // gap and not all of it.
    EXPECT_EQ(bdata(0).rows[0].height, 48); // half of 100 - 4
}

TEST_F(tables, a_cell_over_two_rows_takes_both_and_the_gap) {
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->border_spacing_y = px(4);
    eh tall = cell(u"t", 0, 10);
    tall->atts.set(html::ATTR_ROWSPAN, tool::wchars(u"2"));
    tb->append(row({tall, cell(u"a", 0, 10, 20)}), nullptr);
    tb->append(row({cell(u"b", 0, 10, 30)}), nullptr);
    build({tb});
    group(0)->layout_width(v, 100);
    // The rows are 20 and 30 high with a gap of 4, which makes 54. The first row's box_height
    // reaches as far as the spanning cell, into the second row.
    EXPECT_EQ(tall->layout->height, 54);
    EXPECT_EQ(bdata(0).rows[0].box_height, 54);
}

TEST_F(tables, a_fixed_tbody_copies_its_first_row) {
    table->atts.set(html::ATTR_FIXEDLAYOUT, tool::wchars(u""));
    eh tb = el(tag::TBODY, D_BODY);
    tb->append(row({cell(u"a", 0, 10, 18)}), nullptr);
    // The other rows ask for 5 to 44, so the sampled ones would differ if they were measured: row
    // 1 declares 6, row 500 declares 25 and row 999 declares 44. All are expected to take the
    // first row's 18.
    for (int i = 1; i < 1000; ++i) tb->append(row({cell(u"x", 0, 10, 5 + i % 40)}), nullptr);
    build({tb});
    table->layout_width(v, 200);
    // min_content_height is read after layout_width, as the heights depend on the width pass.
    table->layout_height(v, table->layout->min_content_height);
    const auto& rs = bdata(0).rows;
    ASSERT_EQ(rs.size(), 1000);
    for (int i : {0, 1, 500, 999}) EXPECT_EQ(rs[i].height, 18) << i;
    EXPECT_EQ(rs[999].y, 999 * 18);
}

TEST_F(tables, collapsed_rows_take_no_room_and_rtl_spans_sit_at_their_last_column) {
    table->style->direction = 1;
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->direction = 1;
    tb->style->border_spacing_y = px(4);
    eh wide = cell(u"w", 0, 50, 10);
    wide->atts.set(html::ATTR_COLSPAN, tool::wchars(u"2"));
    eh gone = row({cell(u"g", 0, 50, 40)});
    gone->style->visibility = html::style::VISIBILITY_COLLAPSE;
    tb->append(row({cell(u"a", 0, 50, 10), wide}), nullptr);
    tb->append(gone.get(), nullptr);
    tb->append(row({cell(u"b", 0, 50, 10)}), nullptr);
    build({tb});
    table->layout_width(v, 300);
    table->layout_height(v, table->layout->min_content_height);
    const auto& cols = tdata().columns->items;
    // The cell spans columns 1 and 2. Right to left, column 2 lies further left, so the cell's
    // left edge is that of its last column.
    EXPECT_EQ(wide->layout->x, cols[2].x);
    EXPECT_LT(cols[2].x, cols[0].x);
    // 10 + 4 = 14; with the 40 high row and its gap counted it would be 58. The total of 24
    // likewise holds two rows and a single gap.
    EXPECT_EQ(bdata(0).rows[2].y, 14); // the collapsed row adds neither gap nor height
    EXPECT_EQ(group(0)->layout->min_content_height, 24);
}

TEST_F(tables, a_row_group_of_rows_out_of_flow_measures_only_spacing) {
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->border_spacing_x = px(5);
    eh r = row({cell(u"a", 40, 40), cell(u"b", 40, 40), cell(u"c", 40, 40)});
    r->style->position = html::style::POSITION_ABSOLUTE; // in the matrix, out of the flow
    tb->append(r.get(), nullptr);
    build({tb});
    group(0)->calc_intrinsic_widths(v);
    // Three columns have two gaps of 5 between them. The cells' widths of 40 are left out, but the
    // row still supplies the column count.
    EXPECT_EQ(group(0)->layout->min_content_width, 2 * 5);
    EXPECT_EQ(group(0)->layout->max_content_width, 2 * 5);
}

TEST_F(tables, measuring_a_row_group_in_place_measures_its_table) {
    eh a = cell(u"a", 10, 100), b = cell(u"b", 10, 300);
    eh tb = el(tag::TBODY, D_BODY);
    tb->append(row({a, b}), nullptr);
    build({tb});
    html::block_vertical::instance().setup_on(v, *doc); // the table's container
    settle(doc.get());
    table->set_width(v, 800);
    // This reference is read again after the second measurement, so it relies on the column list
    // being updated in place and not replaced.
    const auto& cols = tdata().columns->items;
    ASSERT_EQ(cols[1].width, 600);
    // The second cell's content shrinks: only the table can share the
    // width over the columns again.
    b->layout->max_content_width = 100;
    tdata().drop_minmax_dim(v);
    EXPECT_TRUE(html::measure_inplace(v, *group(0), false));
    // Both maxima are now 100, so 800 splits evenly. Measuring the row group alone could not move
    // width from one column to the other.
    EXPECT_EQ(cols[0].width, 400);
    EXPECT_EQ(cols[1].width, 400);

    eh loose = el(tag::TBODY, D_BODY); // no table above: nothing to measure
    lay_kind(html::block_table_body::instance(), loose.get(), {});
    EXPECT_FALSE(html::measure_inplace(v, *loose, false));
}

// ---- drawing and hit testing

struct table_draw : tables {
    // Tests do not hand the painter to the draw call; its existence in the fixture is what makes
    // the drawing steps appear in lines.
    recording_painter rp;
    test::recording_surface g;
};

TEST_F(table_draw, drawing_starts_at_the_first_visible_row) {
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->overflow_y = html::OVERFLOW_HIDDEN;
    tb->style->height = px(50);
    std::vector<eh> rows_;
    for (int i = 0; i < 40; ++i) {
        std::u16string id = u"r" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26));
        eh r = row({cell(u"c", 0, 10, 10)}, nullptr);
        tb->append(r.get(), nullptr);
        rows_.push_back(r);
    }
    rows_[11]->style->visibility = 1; // hidden: nothing of it is drawn
    build({tb});
    table->layout_width(v, 100);
    table->layout_height(v, table->layout->min_content_height);
    // Set after the layout passes. With rows 10 high and a box of 50, an offset of 100 shows rows
    // 10 to 14; row 11 is hidden, which leaves four rows to draw.
    group(0)->layout->scroll.pos = {0, 100}; // rows 0..9 above
    group(0)->kind->draw_content(v, g, *group(0), {0, 0}, true);
    // Rows 10, 12, 13 and 14: each row's box, its cell, then its foreground;
    // the row itself is never drawn whole (it would draw its cells again).
    ASSERT_GE(rp.lines.size(), 4u);
    EXPECT_EQ(rp.lines[0], "z-lower tbody 0,-100");
    EXPECT_EQ(rp.lines[1], "background tr 0,0"); // row 10 at the top
    EXPECT_EQ(rp.lines[2], "draw td#c 0,0");
    EXPECT_EQ(rp.lines[3], "foreground tr 0,0");
    EXPECT_EQ(rp.of("background").size(), 4u);
    EXPECT_EQ(rp.of("draw").size(), 4u);
    EXPECT_EQ(rp.of("foreground").size(), 4u);
}

TEST_F(table_draw, points_between_cells_hit_the_row_or_the_nearest_cell) {
    eh tb = el(tag::TBODY, D_BODY);
    tb->style->border_spacing_x = table->style->border_spacing_x = px(10); // inherited
    eh a = cell(u"a", 0, 40, 20), b = cell(u"b", 0, 40, 20);
    eh r = row({a, b}, u"r");
    tb->append(r.get(), nullptr);
    build({tb});
    table->layout_width(v, 90);
    table->layout_height(v, table->layout->min_content_height);
    html::element& grp = *group(0);
    // Three units into the gap of 10, so nearer to the first cell than to the second. It is
    // computed from the laid-out cell and does not depend on how the columns shared the width.
    int gap_x = a->layout->x + a->layout->width + 3;
    html::element* hit = grp.kind->find_child_element(v, grp, {gap_x, 5}, html::FIND_PLAIN, true);
    // With the last argument true the point has to lie in the element itself, so the gap belongs
    // to the row; with false it goes to the nearest cell.
    EXPECT_EQ(hit, r.get());
    EXPECT_EQ(grp.kind->find_child_element(v, grp, {gap_x, 5}, html::FIND_PLAIN, false), a.get());
}

} // namespace

} // namespace table_test
