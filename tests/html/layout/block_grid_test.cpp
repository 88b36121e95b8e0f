#include <gtest/gtest.h>
#include "../../gool/recording_surface.h"
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/layout/block_grid.h"
#include "layout_fixture.h"
#include "recording_painter.h"
#include "tool/function_value.h"

namespace {

using namespace layout_test;
using html::block_grid;
using html::tag;
using pointi = gool::geom::point_t<int>;
using rangei = gool::geom::range_t<int>;

size_v number(int thousandths) { return size_v(thousandths, size_v::NUMBER); }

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
            settle(c.get());
            grid->layout->push(v, grid.get(), c.get());
        }
    }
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
    void TestBody() override {}
};

using grid_placement = grid_fixture;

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
    EXPECT_EQ(r0.size(), 1);
    EXPECT_EQ(r1.size(), 0);
}

TEST_F(grid_placement, numbered_areas_and_a_later_claim) {
    // 1 1 2 / 3 4 2: the first child fills area 1, the second area 2 ...
    template_of("grid", {names({"1", "1", "2"}), names({"3", "4", "2"})});
    child();
    child();
    child()->style->float_ = tool::value(tool::ustring("x"));
    html::element* late = child(); // index 3: area 4
    child()->style->float_ = tool::value(); // index 4: no area 5
    late->style->float_ = tool::value();
    set_up();
    EXPECT_EQ(structure(), "3x4: c0 0-1 0, c1 2 0-1, - 0 1, c3 1 1, c2 0-2 2, c4 0-2 3");
}

TEST_F(grid_placement, a_child_losing_its_area_is_neither_drawn_nor_hit) {
    template_of("grid", {names({"a", "b"})});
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
    EXPECT_EQ(rp.of("draw"), (std::vector<std::string>{"draw div#c1 30,0", "draw div#c2 0,0"}));
}

} // namespace
