/*
 * Solves small boards of tracks with springs between them and checks the sizes, ends and offset
 * that come out. Each test fills in the records, may add spans that ask several tracks for a joint
 * length, and then calls solve with a length and an alignment. Solve writes the results back into
 * the records and returns how far the whole board is shifted. Boards are solved either by
 * constraints or by laying the tracks out in order, and the tests tell the two apart. The last
 * part reads declared track sizes into the items that feed such a board.
 */
#include <gtest/gtest.h>
#include "html/dom/tag.h"
#include "html/layout/spring_board.h"
#include "layout_fixture.h"
#include "tool/function_value.h"

namespace {

using html::spring_board;
using namespace layout_test;

// A board of tracks {base, weight} with rigid springs of length 0.
spring_board board(std::initializer_list<std::pair<int, int>> tracks) {
    spring_board b;
    b.resize(int(tracks.size()));
    int i = 0;
    for (auto [base, weight] : tracks) {
        // The minimum equals the base, so a track without weight is rigid and one with weight can
        // grow from there.
        b[i].track.base = b[i].track.min = base;
        b[i].track.weight = weight;
        ++i;
    }
    return b;
}

TEST(spring_board, flexible_tracks_share_by_weight) {
    // Weights of 1000 and 2000 split 300 into 100 and 200; in the second board the rigid 50 is
    // taken off first and the flexible track gets the other 150.
    spring_board b = board({{0, 1000}, {0, 2000}});
    EXPECT_EQ(b.solve(300, spring_board::START), 0);
    EXPECT_TRUE(b.solved_by_constraints());
    EXPECT_EQ(b[0].size, 100);
    EXPECT_EQ(b[1].size, 200);
    EXPECT_EQ(b[0].end, 100);
    EXPECT_EQ(b[1].end, 300);

    spring_board c = board({{50, 0}, {0, 1000}});
    c.solve(200, spring_board::START);
    EXPECT_EQ(c[0].size, 50);
    EXPECT_EQ(c[1].size, 150);
}

TEST(spring_board, rigid_boards_are_laid_out_in_order_and_aligned) {
    spring_board b = board({{10, 0}, {20, 0}, {90, 0}});
    // Each end includes the springs before it: 10, then 10 + 5 + 20 = 35, then 35 + 7 + 90 = 132.
    b[0].spring.min = 5;
    b[1].spring.min = 7;
    EXPECT_EQ(b.solve(200, spring_board::START), 0);
    EXPECT_FALSE(b.solved_by_constraints());
    EXPECT_EQ(b[0].end, 10);
    EXPECT_EQ(b[1].end, 35);
    EXPECT_EQ(b[2].end, 132);
    EXPECT_EQ(b[1].spring.base, 7);

    spring_board c = board({{50, 0}, {70, 0}});
    // The tracks fill 120 of 200, so centring shifts the board by 40 and aligning to the end by
    // 80. An alignment the solver doesn't know counts as the start, and a board longer than its
    // space gets a negative shift: (100 - 120) / 2 = -10.
    EXPECT_EQ(c.solve(200, spring_board::CENTER), 40);
    EXPECT_EQ(c.solve(200, spring_board::END), 80);
    EXPECT_EQ(c.solve(200, 7), 0);
    EXPECT_EQ(c.solve(199, spring_board::CENTER), 39); // 79 / 2 toward zero
    EXPECT_EQ(c.solve(100, spring_board::CENTER), -10);
}

TEST(spring_board, a_solve_is_remembered_until_its_inputs_change) {
    // The first call solves even for the starting length and alignment.
    spring_board b = board({{10, 0}, {20, 0}});
    EXPECT_EQ(b.solve(0, 0), 0);
    EXPECT_EQ(b[1].end, 30);

    // 999 is a mark no solve would produce here: if it survives, the records were not written
    // again.
    b[1].size = 999; // a remembered answer leaves the records alone
    EXPECT_EQ(b.solve(0, 0), 0);
    EXPECT_EQ(b[1].size, 999);

    b[1].track.base = 25; // any change of the records solves again
    b.solve(0, 0);
    EXPECT_EQ(b[1].size, 25);
    b[1].size = 999;
    b.add_span({40, spring_board::UNBOUNDED, 0, 1}); // and of the spans
    b.solve(0, 0);
    EXPECT_EQ(b[1].size, 25);

    b.reset();
    // After the reset the second record can still be read, but its track has no length left.
    b.solve(0, 0);
    EXPECT_EQ(b[1].end, 0);
}

TEST(spring_board, spans_widen_their_tracks_or_are_skipped) {
    // Two equal flexible tracks; a span over the second asks for 150.
    spring_board b = board({{0, 1000}, {0, 1000}});
    // A span gives its minimum, its maximum and its first and last track, both included. The
    // second track gets the 150 asked for, and the first keeps 200 - 150 = 50 in spite of the
    // equal weights.
    b.add_span({150, spring_board::UNBOUNDED, 1, 1});
    b.solve(200, spring_board::START);
    EXPECT_EQ(b[0].size, 50);
    EXPECT_EQ(b[1].size, 150);

    // A span over a rigid track of 50 cannot get 80: it is skipped, its
    // maximum with it.
    spring_board c = board({{50, 0}, {0, 1000}, {50, 0}});
    c.add_span({80, 60, 0, 0});
    c.solve(200, spring_board::START);
    EXPECT_TRUE(c.solved_by_constraints());
    EXPECT_EQ(c[0].size, 50);
    EXPECT_EQ(c[1].size, 100);
    EXPECT_EQ(c[2].size, 50);

    // A span over two tracks counts the spring between them.
    spring_board d = board({{0, 1000}, {0, 1000}, {0, 1000}});
    d[0].spring.min = 10;
    d.add_span({210, spring_board::UNBOUNDED, 0, 1});
    d.solve(300, spring_board::START);
    // The spans fix only a lower bound for the first two tracks with their spring, so the test
    // checks the bound and the total of 300, not the single sizes.
    EXPECT_GE(d[0].size + d[0].spring.base + d[1].size, 210);
    EXPECT_EQ(d[2].end + d[2].spring.base, 300);
}

TEST(spring_board, a_contradiction_falls_back_to_the_sequential_layout) {
    // One rigid track cannot fill 200 exactly: laid out in order, then aligned.
    spring_board b = board({{100, 0}});
    b.add_span({10, spring_board::UNBOUNDED, 0, 0});
    EXPECT_EQ(b.solve(200, spring_board::END), 100);
    EXPECT_FALSE(b.solved_by_constraints());
    EXPECT_EQ(b[0].size, 100);
    EXPECT_EQ(b[0].end, 100);
}

TEST(spring_board, the_rest_goes_to_the_last_flexible_spring) {
    spring_board b = board({{30, 0}, {40, 0}});
    b[0].spring.weight = 1000;
    // The rigid tracks take 70 of 100 and the weighted spring between them takes the other 30, so
    // the last track ends at 30 + 30 + 40 = 100.
    b.solve(100, spring_board::START);
    EXPECT_EQ(b[0].size, 30);
    EXPECT_EQ(b[0].spring.base, 30);
    EXPECT_EQ(b[1].end, 100);
}

struct body_item_set : fixture {
    eh grid = make(html::tag::DIV);
    body_item_set() {
        doc->append(grid.get(), nullptr);
        html::block::instance().setup_on(v, *grid);
        grid->layout->width = 400;
        grid->layout->height = 200;
    }
    // Builds the call as a value, a named function with its parameters in order, without running
    // it.
    static tool::value call(const char* name, std::initializer_list<tool::value> params) {
        tool::value f = tool::value::make_function(tool::ustring(name));
        for (const tool::value& p : params) f.get_function()->push(p);
        return f;
    }
    static tool::value len(const size_v& s) { return s.to_value(); }
};

TEST_F(body_item_set, reads_declared_track_sizes) {
    using item = spring_board::body_item;
    // The values differ from one another, so a field that was left alone can be told from one that
    // was set or copied. In order they are min, max, content_max, base and weight.
    item base{3, 4, 50, 5, 6};
    struct {
        const char* what;
        tool::value val;
        item out;
    } cases[] = {
        {"minmax two", call("minmax", {len(px(10)), len(px(30))}), {10, 30, 50, 10, 1000}},
        {"minmax below", call("minmax", {len(px(10)), len(px(5))}), {10, 0, 50, 10, 1000}},
        {"minmax one", call("minmax", {len(px(12))}), {12, 0, 50, 12, 1000}},
        {"minmax three", call("minmax", {len(px(1)), len(px(2)), len(px(3))}), base},
        {"minmax not length", call("minmax", {tool::value(tool::ustring("x"))}), base},
        {"other call", call("maxmin", {len(px(10))}), base},
        {"flex", len(flex(2500)), {3, 4, 50, 5, 2500}},
        {"flex negative", len(flex(-1000)), {3, 4, 50, 5, 0}},
        {"min-content", len(keyword(tool::value::MIN_CONTENT)), {3, 3, 50, 3, 0}},
        {"max-content", len(keyword(tool::value::MAX_CONTENT)), {50, 4, 50, 50, 0}},
        {"pixels", len(px(100)), {100, 100, 50, 100, 0}},
        {"auto", len(keyword(tool::value::AUTO)), {0, 0, 50, 0, 0}},
        {"percent", len(pct(50)), base},
        {"unset", tool::value(), base},
    };
    for (auto& c : cases) {
        // Every case starts from a fresh copy. A size that isn't understood leaves all five fields
        // as they were, min-content copies the 3 into max and base, and max-content copies the 50
        // into min and base.
        item it = base;
        it.set(v, *grid, c.val, false);
        EXPECT_EQ(it.min, c.out.min) << c.what;
        EXPECT_EQ(it.max, c.out.max) << c.what;
        EXPECT_EQ(it.content_max, c.out.content_max) << c.what;
        EXPECT_EQ(it.base, c.out.base) << c.what;
        EXPECT_EQ(it.weight, c.out.weight) << c.what;
    }
}

} // namespace
