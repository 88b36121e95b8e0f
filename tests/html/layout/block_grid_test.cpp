/*
 * Checks grid layout in three groups: which cell a child lands in, how wide and tall the tracks
 * become, and how points, baselines and drawing use the finished tracks. A test first styles the
 * grid and its children, then set_up() turns the box into a grid and pushes the children into it;
 * run() goes on to lay out width and then height. Placement can be read from structure() right
 * after set_up(), as it needs only the intrinsic widths, while track ranges are compared after
 * run().
 */
#include <gtest/gtest.h>
#include <map>
#include "../../gool/recording_surface.h"
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/layout/block_grid.h"
#include "html/layout/layout_setup.h"
#include "layout_fixture.h"
#include "recording_painter.h"
#include "tool/function_value.h"

namespace {

using namespace layout_test;
using html::block_grid;
using html::tag;
using pointi = gool::geom::point_t<int>;
using rangei = gool::geom::range_t<int>;

// Track numbers count from 1 and are held in thousandths: 2000 names the second track, index 1 in
// the results.
size_v number(int thousandths) { return size_v(thousandths, size_v::NUMBER); }

// A word starting with a digit becomes an integer and the rest become strings, so one helper
// writes both numbered areas and named areas or tags.
tool::value names(std::initializer_list<const char*> words) {
    tool::value a = tool::value::make_array();
    for (const char* w : words) {
        if (*w >= '0' && *w <= '9')
            a.push(tool::value(atoi(w)));
        else
            a.push(tool::value(tool::ustring(w)));
    }
    return a;
}

// Children whose content is 10 wide at least and 80 at most, and whose
// baseline, as inline blocks, lies `ascent` below their top.
struct sample_kind : html::block {
    int ascent;
    explicit sample_kind(int a) : ascent(a) {}
    void calc_intrinsic_widths(html::view&, html::element& el) const override {
        el.layout->min_content_width = 10;
        el.layout->max_content_width = 80;
    }
    int inline_baseline(html::view&, html::element&) const override { return ascent; }
    bool get_inline_block_metrics(html::view&, html::element& el, int& a, int& d, int& h) const override {
        h = 30;
        a = ascent;
        d = h - a;
        return true;
    }
};
const sample_kind text12(12), text20(20);

struct grid_fixture : fixture {
    eh grid = make(tag::DIV, u"grid");
    std::vector<eh> kids;
    grid_fixture() {
        doc->style->display = 3;
        doc->append(grid.get(), nullptr);
        grid->style->flow.code = html::LAYOUT_GRID;
    }
    // A child with the tag (a div by default) and an id c<n>.
    html::element* child(unsigned t = tag::DIV) {
        // Ids repeat after ten children: the one at index 49 is c9 again, as is the one at 19.
        std::u16string id = u"c" + std::u16string(1, char16_t(u'0' + kids.size() % 10));
        eh c = make(t, id.c_str());
        kids.push_back(c);
        return c.get();
    }
    html::element* sized(int w, int h) {
        html::element* c = child();
        c->style->width = px(w);
        c->style->height = px(h);
        return c;
    }
    void template_of(const char* name, std::initializer_list<tool::value> params) {
        tool::handle<tool::function_value> f(new tool::function_value(tool::ustring(name)));
        for (const tool::value& p : params) f->push(p);
        grid->style->flow.tmpl = f;
    }
    // Makes the grid a grid and pushes the children.
    void set_up() {
        block_grid::instance().setup_on(v, *grid);
        settle(grid.get());
        for (eh& c : kids) {
            grid->append(c.get(), nullptr);
            html::block::instance().setup_on(v, *c);
            // Comes after setup_on() so that the test's own kind is the one in place when the
            // child settles and is pushed.
            if (const html::block* k = kinds[c.get()]) c->kind = k;
            settle(c.get());
            grid->layout->push(v, grid.get(), c.get());
        }
    }
    // Kinds to give children in place of the plain block; fill it before set_up(), which looks up
    // each child once.
    std::map<html::element*, const html::block*> kinds;
    block_grid::layout_data& data() { return *block_grid::grid_data_of(*grid); }
    // Lays the grid out at the width and its content height.
    void run(int width, int height = -1) {
        set_up();
        grid->layout_width(v, width);
        grid->layout_height(v, height < 0 ? grid->layout->min_content_height : height);
    }
    // The cells as "element cols rows": "c0 1 2", "c1 0-1 0", "- 0 1".
    std::string cells() {
        std::string out;
        for (const block_grid::cell& c : data().cells) {
            if (!out.empty()) out += ", ";
            std::string sig = c.el ? c.el->debug_signature().c_str() : "-";
            // A signature such as div#c0 is cut to c0. The "-" of an empty cell has no '#': npos +
            // 1 wraps to 0, so it is kept whole.
            out += sig.substr(sig.find('#') + 1);
            auto r = [](rangei x) {
                return x.s == x.e ? std::to_string(x.s) : std::to_string(x.s) + "-" + std::to_string(x.e);
            };
            out += " " + r(c.cols) + " " + r(c.rows);
        }
        return out;
    }
    std::string structure() {
        grid->kind->calc_intrinsic_widths(v, *grid);
        return std::to_string(grid->kind->n_cols(*grid)) + "x" + std::to_string(grid->kind->n_rows(*grid)) +
               ": " + cells();
    }
    rangei col(int i) {
        // Values no track here can have, so a failed lookup that leaves the range alone shows up
        // as -7, -7.
        rangei r{-7, -7};
        grid->kind->get_col_x(*grid, i, r);
        return r;
    }
    rangei row(int i) {
        rangei r{-7, -7};
        grid->kind->get_row_y(*grid, i, r);
        return r;
    }
};

// A fresh grid inside a test of a table of cases.
struct grid_case : grid_fixture {
    // gtest leaves this pure virtual; an empty body lets a test create the fixture as a local,
    // with a document and grid of its own for each case.
    void TestBody() override {}
};

using grid_placement = grid_fixture;

// Empty tracks before a child still count: left 2 and top 3 give 2x3. A right edge of 3 alone
// places the child in column 2. Ends in reverse order, 3 and 1, leave column 0; 2700 is cut to
// track 2; and 10000 is too large, so it counts as unset.
TEST_F(grid_placement, numbered_tracks) {
    static const struct {
        int left, right, top, bottom; // thousandths of "#"; 0 unset
        const char* out;
    } cases[] = {
        {2000, 0, 3000, 0, "2x3: c0 1 2"},
        {0, 3000, 0, 0, "3x1: c0 2 0"},
        {3000, 1000, 0, 0, "1x1: c0 0 0"},
        {1000, 3000, 2000, 2000, "3x2: c0 0-2 1"},
        {0, 0, 0, 0, "1x1: c0 0 0"},
        {10000000, 0, 0, 0, "1x1: c0 0 0"},
        {2700, 0, 0, 0, "2x1: c0 1 0"},
    };
    for (auto& c : cases) {
        grid_case f;
        html::element* e = f.child();
        if (c.left) e->style->left = number(c.left);
        if (c.right) e->style->right = number(c.right);
        if (c.top) e->style->top = number(c.top);
        if (c.bottom) e->style->bottom = number(c.bottom);
        f.set_up();
        EXPECT_EQ(f.structure(), c.out) << c.left << " " << c.right << " " << c.top;
    }
    // Zero and a bare number (a dip length) count as absent.
    grid_case f;
    f.child()->style->left = number(0);
    f.child()->style->left = size_v(2000, size_v::DIP);
    f.child();
    f.set_up();
    EXPECT_EQ(f.structure(), "1x3: c0 0 0, c1 0 1, c2 0 2");
}

TEST_F(grid_placement, no_children_no_tracks_in_any_mode) {
    for (const char* mode : {"", "row", "grid"}) {
        grid_case f;
        if (*mode) f.template_of(mode, {names({"1", "2"}), names({"3", "4"})});
        f.set_up();
        EXPECT_EQ(f.structure(), "0x0: ") << mode;
        f.grid->layout_width(f.v, 300);
        EXPECT_EQ(f.grid->layout_height(f.v, 100), 300) << mode;
    }
}

// The template names one tag per column, matched without regard to case. The div fits no column
// and takes a full row, after which the next label starts row 2. In the second case the input
// follows a full row instead of a label, and spans both columns as well. Right to left mirrors the
// columns, so the label lands in column 1.
TEST_F(grid_placement, row_template_deals_children_by_tag) {
    struct {
        std::vector<const char*> tags;
        bool rtl;
        const char* out;
    } cases[] = {
        {{"label", "input", "div", "label", "input"}, false,
         "2x3: c0 0 0, c1 1 0, c2 0-1 1, c3 0 2, c4 1 2"},
        {{"label", "div", "input"}, false, "2x3: c0 0 0, c1 0-1 1, c2 0-1 2"},
        {{"LABEL", "input"}, true, "2x1: c0 1 0, c1 0 0"},
    };
    for (auto& c : cases) {
        grid_case f;
        f.template_of("row", {names({"Label"}), names({"INPUT"})});
        if (c.rtl) f.grid->style->direction = 1;
        for (const char* t : c.tags) f.child(html::tag::symbol(tool::chars(t), true));
        f.set_up();
        EXPECT_EQ(f.structure(), c.out);
    }
}

TEST_F(grid_placement, grid_template_areas) {
    // a a / a b: one area over both rows and columns; b is gone. A name no
    // area carries gets a row of its own across the template's columns.
    template_of("grid", {names({"a", "a"}), names({"a", "b"})});
    child()->style->float_ = tool::value(tool::ustring("a"));
    child()->style->float_ = tool::value(tool::ustring("nowhere"));
    child()->style->float_ = tool::value(tool::ustring("b"));
    set_up();
    EXPECT_EQ(structure(), "2x4: c0 0-1 0-1, c1 0-1 2, c2 0-1 3");
    EXPECT_EQ(grid->kind->at(*grid, 1, 1), kids[0].get());
    html::layout_class::element_list r0, r1;
    grid->kind->get_row(*grid, 0, r0);
    grid->kind->get_row(*grid, 1, r1);
    // A child that spans rows is listed only in its first row, so row 1 comes back empty although
    // c0 covers it.
    EXPECT_EQ(r0.size(), 1);
    EXPECT_EQ(r1.size(), 0);
}

TEST_F(grid_placement, numbered_areas_and_a_later_claim) {
    // 1 1 2 / 3 4 2: the first child fills area 1, the second area 2 ...
    template_of("grid", {names({"1", "1", "2"}), names({"3", "4", "2"})});
    child();
    child();
    // The name takes this child, index 2, out of the numbering: area 3 stays empty and shows as "-
    // 0 1", while c2 gets a new row.
    child()->style->float_ = tool::value(tool::ustring("x"));
    html::element* late = child(); // index 3: area 4
    child()->style->float_ = tool::value(); // index 4: no area 5
    late->style->float_ = tool::value();
    set_up();
    EXPECT_EQ(structure(), "3x4: c0 0-1 0, c1 2 0-1, - 0 1, c3 1 1, c2 0-2 2, c4 0-2 3");
}

TEST_F(grid_placement, a_child_losing_its_area_is_neither_drawn_nor_hit) {
    template_of("grid", {names({"a", "b"})});
    // Both this child and the later winner ask for area a; the later one gets it, and this one has
    // no cell.
    html::element* lost = sized(30, 20);
    sized(30, 20)->style->float_ = tool::value(tool::ustring("b"));
    lost->style->float_ = tool::value(tool::ustring("a"));
    html::element* winner = sized(30, 20);
    winner->style->float_ = tool::value(tool::ustring("a"));
    run(200);
    EXPECT_EQ(cells(), "c2 0 0, c1 1 0");
    EXPECT_FALSE(block_grid::instance().is_laid_out_child(*grid, *lost));
    EXPECT_EQ(grid->kind->find_child_element(v, *grid, {5, 5}, html::FIND_PLAIN, true), winner);
    EXPECT_NE(grid->kind->find_child_element(v, *grid, {-50, -50}, html::FIND_PLAIN, false), lost);
    recording_painter rp;
    test::recording_surface g;
    grid->kind->draw_content(v, g, *grid, {0, 0}, true);
    // Drawing follows child order, not cell order: c1 comes first although c2 holds the first
    // cell.
    EXPECT_EQ(rp.of("draw"), (std::vector<std::string>{"draw div#c1 30,0", "draw div#c2 0,0"}));
}

} // namespace

namespace {

using grid_sizing = grid_fixture;

TEST_F(grid_sizing, columns_take_their_largest_minimum_and_the_widest_space) {
    grid->style->border_spacing_x = px(8);
    sized(40, 10);
    sized(70, 10);
    html::element* c = sized(50, 10);
    c->style->left = number(2000);
    c->style->margin[0] = px(12); // wider than the spacing
    html::element* d = sized(20, 10);
    d->style->left = number(3000); // spacing only
    // Column 1 starts at 70 + 12 = 82 because the margin beats the spacing of 8; column 2 starts
    // at 132 + 8 = 140.
    run(400);
    EXPECT_EQ(col(0), rangei(0, 70));
    EXPECT_EQ(col(1), rangei(82, 132));
    EXPECT_EQ(col(2), rangei(140, 160));
    EXPECT_EQ(grid->layout->min_content_width, 160);
    EXPECT_EQ(grid->layout->max_content_width, 160);
    EXPECT_EQ(row(1), rangei(10, 20));
    EXPECT_EQ(kids[2]->layout->x, 82);
    EXPECT_EQ(kids[2]->layout->y, 20);
}

TEST_F(grid_sizing, spanning_cells_ask_only_what_their_tracks_lack) {
    sized(40, 10);
    sized(60, 10)->style->left = number(2000);
    html::element* wide = child();
    wide->style->min_width = px(50);
    wide->style->left = number(1000);
    wide->style->right = number(2000);
    run(300);
    EXPECT_EQ(data().cols.spans.size(), 0); // 40 + 60 cover 50 already
    EXPECT_EQ(wide->layout->width, 100);

    // Now the span wants 50 more than the 100 its tracks have, so it has to be recorded.
    wide->style->width = px(150);
    grid->layout->drop();
    run(300);
    ASSERT_EQ(data().cols.spans.size(), 1);
    EXPECT_GE(col(1).e - col(0).s, 150);
    EXPECT_EQ(grid->layout->min_content_width, 150);
}

TEST_F(grid_sizing, declared_columns_override_the_cells) {
    // Column 2 has no declaration and keeps its cell's 30, which leaves 400 - 100 - 30 = 270 for
    // the flexible one.
    for (int i = 0; i < 3; ++i) sized(30, 10)->style->left = number((i + 1) * 1000);
    grid->style->flow_columns = tool::value::make_array();
    grid->style->flow_columns.push(px(100).to_value());
    grid->style->flow_columns.push(flex(1000).to_value());
    run(400);
    EXPECT_EQ(col(0), rangei(0, 100));
    // The track list runs one ahead of col(): entry 2 is the column that col(1) reports.
    EXPECT_EQ(data().cols[2].track.weight, 1000);
    EXPECT_EQ(col(1), rangei(100, 370)); // the rest
    EXPECT_EQ(col(2), rangei(370, 400));
}

TEST_F(grid_sizing, repeat_expands_only_well_formed_calls_and_only_as_far_as_needed) {
    auto repeat = [](std::initializer_list<tool::value> params) {
        tool::value f = tool::value::make_function(tool::ustring("repeat"));
        for (const tool::value& p : params) f.get_function()->push(p);
        return f;
    };
    tool::value star = flex(1000).to_value();
    tool::value items[] = {repeat({tool::value(3), star}), repeat({tool::value(3), star, star}),
                           repeat({tool::value(-2), star}), px(5).to_value()};
    // The first call gives 3 items and the plain length 1. A call with two items to repeat or a
    // negative count gives none, hence 4.
    EXPECT_EQ(html::expand_rowcol_list(tool::slice<tool::value>(items, 4), 100).size(), 4);
    tool::value huge = repeat({tool::value(1000000000), star});
    // The limit caps the result, so a count of a billion costs three entries.
    EXPECT_EQ(html::expand_rowcol_list(tool::slice<tool::value>(&huge, 1), 3).size(), 3);

    for (int i = 0; i < 3; ++i) sized(30, 10)->style->left = number((i + 1) * 1000);
    grid->style->flow_columns = tool::value::make_array();
    grid->style->flow_columns.push(huge);
    run(300);
    EXPECT_EQ(col(0), rangei(0, 100));
    EXPECT_EQ(col(2), rangei(200, 300));
}

TEST_F(grid_sizing, hidden_overflow_adds_no_preferred_width) {
    html::element* a = child();
    kinds[a] = &text12;
    run(300);
    EXPECT_EQ(grid->layout->min_content_width, 10);
    EXPECT_EQ(grid->layout->max_content_width, 80);

    grid_case f;
    html::element* b = f.child();
    f.kinds[b] = &text12;
    // The child still reports 80 as its preferred width, but the track's maximum stays at its
    // minimum.
    b->style->overflow_x = html::OVERFLOW_HIDDEN;
    f.run(300);
    EXPECT_EQ(f.grid->layout->max_content_width, f.grid->layout->min_content_width);
    EXPECT_EQ(f.data().cols[1].track.content_max, f.data().cols[1].track.min);
}

TEST_F(grid_sizing, rows_span_and_inline_blocks_share_the_row_baseline) {
    html::element* a = child();
    html::element* b = child();
    a->style->display = html::display_code::INLINE_BLOCK;
    b->style->display = html::display_code::INLINE_BLOCK;
    b->style->left = number(2000);
    b->style->top = number(1000);
    kinds[a] = &text12;
    kinds[b] = &text20;
    sized(10, 40)->style->top = number(2000);
    html::element* tall = sized(10, 5);
    tall->style->left = number(2000);
    tall->style->top = number(1000);
    tall->style->bottom = number(2000);
    run(300);
    ASSERT_GE(data().baselines.size(), 1);
    // Each side takes its own largest value: ascent 20 from text20, descent 18 from text12.
    // Together they need 38, more than the 30 of either child.
    EXPECT_EQ(data().baselines[0].ascent, 20);
    EXPECT_EQ(data().baselines[0].descent, 18);
    // Row 0 and 1 cover 5 already; the span still enters the board, flexible.
    EXPECT_EQ(data().rows.spans.size(), 1);
}

TEST_F(grid_sizing, a_second_width_layout_at_the_same_width_is_remembered) {
    sized(40, 10);
    sized(40, 25);
    run(300);
    int h = grid->layout->min_content_height;
    EXPECT_EQ(h, 35);
    // A planted width: it survives only if the second pass at 300 returns the stored 35 without
    // touching the children.
    kids[1]->layout->width = 999;
    EXPECT_EQ(grid->layout_width(v, 300), h);
    EXPECT_EQ(kids[1]->layout->width, 999);
}

// Painting lays an element out again when its size was not reported: the
// width pass keeps the height, and the next height pass places the children.
TEST_F(grid_sizing, a_width_layout_again_keeps_the_height_and_places_the_children) {
    sized(40, 10);
    sized(40, 20)->style->left = number(2000);
    run(300);
    EXPECT_EQ(grid->layout->height, 30);
    // Without this the second pass at 300 would be answered from memory, as in the test above.
    grid->layout->drop_minmax_dim();
    grid->layout_width(v, 300);
    EXPECT_EQ(grid->layout->height, 30);
    // Planted positions show that the height pass, even with height 0, puts the child back at
    // column 1 and row 1.
    kids[1]->layout->x = kids[1]->layout->y = 999;
    grid->layout_height(v, 0);
    EXPECT_EQ(kids[1]->layout->x, 40);
    EXPECT_EQ(kids[1]->layout->y, 10);
}

TEST_F(grid_sizing, a_template_without_columns_lays_out_nothing) {
    // A plain string in place of a list of names declares no columns, so both passes answer 0
    // although the grid has a child.
    template_of("grid", {tool::value(tool::ustring("no cells"))});
    child();
    set_up();
    EXPECT_EQ(grid->layout_width(v, 300), 0);
    EXPECT_EQ(grid->layout_height(v, 100), 0);
    EXPECT_EQ(grid->kind->n_cols(*grid), 0);
}

TEST_F(grid_sizing, alignment_shifts_the_tracks_through_the_content_offset) {
    grid->style->horizontal_align = html::ALIGN_CENTER;
    grid->style->content_vertical_align = html::VALIGN_BOTTOM;
    sized(100, 20);
    // The free space is 300 - 100 = 200 across and 50 - 20 = 30 down. Centring takes half of the
    // first and bottom alignment the whole of the second, both stored as negative offsets.
    run(300, 50);
    EXPECT_EQ(grid->layout->content_dx, -100);
    EXPECT_EQ(grid->layout->content_dy, -30);
    EXPECT_EQ(col(0), rangei(0, 100)); // the tracks keep their place
}

TEST_F(grid_sizing, flexible_columns_share_the_width_through_the_solver) {
    html::element* a = sized(10, 10);
    html::element* b = sized(10, 10);
    a->style->width = flex(1000);
    b->style->width = flex(2000);
    b->style->left = number(2000);
    // Weights 1 to 2 over 310 give 103.3 and 206.7. Cut to 103 and 206 they end at 309, and one
    // pixel stays unused.
    run(310);
    EXPECT_TRUE(data().cols.solved_by_constraints());
    EXPECT_EQ(col(0), rangei(0, 103));
    EXPECT_EQ(col(1), rangei(103, 309)); // whole pixels, cut toward zero
}

using grid_geometry = grid_fixture;

TEST_F(grid_geometry, tracks_under_a_point) {
    grid->style->border_spacing_x = px(10);
    grid->style->border_spacing_y = px(6);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            html::element* e = sized(40, 20);
            e->style->left = number((c + 1) * 1000);
            e->style->top = number((r + 1) * 1000);
        }
    run(300);
    rangei untouched{-7, -7};
    EXPECT_FALSE(grid->kind->get_col_x(*grid, -1, untouched));
    EXPECT_FALSE(grid->kind->get_col_x(*grid, 2, untouched));
    EXPECT_EQ(untouched, rangei(-7, -7));
    EXPECT_EQ(col(1), rangei(50, 90));
    EXPECT_EQ(row(1), rangei(26, 46));
    // Inside a gap the axes differ: x 45, between 40 and 50, belongs to column 0, but y 22,
    // between 20 and 26, belongs to row 1. A track's end is outside it, so 90 and 46 find nothing.
    static const struct {
        int at;
        bool vertical, found;
        int track;
    } cases[] = {
        {0, false, true, 0},  {45, false, true, 0}, {50, false, true, 1},
        {89, false, true, 1}, {90, false, false, 0}, {19, true, true, 0},
        {22, true, true, 1},  {45, true, true, 1},  {46, true, false, 0},
    };
    for (auto& c : cases) {
        int t = -1;
        bool found = c.vertical ? grid->kind->get_row_at(v, *grid, c.at, t)
                                : grid->kind->get_col_at(v, *grid, c.at, t);
        EXPECT_EQ(found, c.found) << c.at << " " << c.vertical;
        if (c.found) {
            EXPECT_EQ(t, c.track) << c.at << " " << c.vertical;
        }
    }
    // Scrolled by 30, the view starts inside row 1, which covers 26 to 46. Scrolled past the last
    // row, the answer falls back to 0.
    EXPECT_EQ(block_grid::find_first_row_to_draw(v, *grid, {0, -30}), 1);
    EXPECT_EQ(block_grid::find_first_row_to_draw(v, *grid, {0, -500}), 0);
}

TEST_F(grid_geometry, baselines) {
    html::element* a = sized(40, 20);
    kinds[a] = &text12;
    sized(40, 20);
    grid->style->margin[1] = px(3);
    run(300);
    // Brings the top margin into the layout before it is used: 3 + 12 gives the baseline 15, and 3
    // + 40 the height 43.
    grid->measure_borders_y(v, {300, 300});
    // The first child's baseline.
    EXPECT_EQ(grid->kind->inline_baseline(v, *grid), 15);
    int asc = 0, dsc = 0, h = 0;
    ASSERT_TRUE(grid->kind->get_inline_block_metrics(v, *grid, asc, dsc, h));
    EXPECT_EQ(asc, 15);
    EXPECT_EQ(h, 43);

    // Scrolling with a fixed height: the bottom of the content box.
    grid->style->overflow_y = html::OVERFLOW_HIDDEN;
    grid->style->height = px(200);
    // With overflow hidden and a fixed height, the baseline no longer comes from the child: 3 +
    // 200 = 203.
    grid->layout_height(v, 200);
    EXPECT_EQ(grid->kind->inline_baseline(v, *grid), 203);

    // Only a floated child: the block's answer.
    grid_case f;
    f.sized(10, 10)->style->float_ = tool::value::make_enum(nullptr, 1);
    f.run(100);
    EXPECT_EQ(f.grid->kind->inline_baseline(v, *f.grid), html::block::instance().inline_baseline(f.v, *f.grid));
}

TEST_F(grid_geometry, drawing_reaches_the_last_rows_and_leaves_layers_to_the_stacking_context) {
    for (int i = 0; i < 50; ++i) sized(40, 20);
    kids[3]->style->position = html::style::POSITION_RELATIVE;
    kids[3]->style->z_index = 1;
    run(300);
    recording_painter rp;
    test::recording_surface g;
    // Scrolled so that the view starts at row 45: the rows above the
    // surface's bounds are not drawn, the last five are.
    grid->kind->draw_content(v, g, *grid, {0, -900}, true);
    std::vector<std::string> drawn = rp.of("draw");
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn.back(), "draw div#c9 0,80"); // the 50th child, row 49
    // Looks for the place as well as the id, since ids repeat: index 3 would be drawn at 60 - 900
    // = -840.
    for (const std::string& l : drawn) EXPECT_EQ(l.find("div#c3 0,-840"), std::string::npos);
}

} // namespace
