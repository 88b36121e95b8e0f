/*
 * Checks stock cursors looked up by number, image cursors built from file data or a bitmap, and
 * the record of which cursor is current. Stock cursors are shared: several ids can lead to one
 * object, and each lookup writes the id it was asked for into it. Image cursors are counted
 * objects with id -1, whose native part goes through the global release_native hook when they are
 * let go.
 */
#include <gtest/gtest.h>
#include "bitmap_helpers.h"
#include "gool/cursor.h"

TEST(cursor, stock_ids_share_shapes_and_record_the_last_id) {
    gool::cursor* four = gool::cursor::system(4);
    gool::cursor* arrow = gool::cursor::system(0);
    // Ids 0, 4, 11 and 400 all lead to the arrow. Its id field holds whichever was asked for last,
    // so each check on it must follow its own lookup directly.
    EXPECT_EQ(four, arrow);
    EXPECT_EQ(arrow->id, 0);
    EXPECT_EQ(gool::cursor::system(11), arrow);
    EXPECT_EQ(gool::cursor::system(400), arrow);
    EXPECT_EQ(arrow->id, 400);
    EXPECT_STREQ(arrow->native_name(), "default");

    // Leaves out 4 and 11, which answer the arrow and would fail the check that each shape differs
    // from it.
    struct { unsigned id; const char* name; } table[] = {
        {1, "text"}, {2, "wait"}, {3, "crosshair"}, {5, "nwse-resize"}, {6, "nesw-resize"}, {7, "ew-resize"},
        {8, "ns-resize"}, {9, "move"}, {10, "no-drop"}, {12, "help"}, {13, "pointer"}, {14, "copy"},
        {15, "grabbing"}, {16, "none"},
    };
    for (auto& row : table) {
        gool::cursor* c = gool::cursor::system(row.id);
        EXPECT_NE(c, arrow) << row.id;
        EXPECT_EQ(c->stock(), int(row.id));
        EXPECT_STREQ(c->native_name(), row.name);
        EXPECT_EQ(c, gool::cursor::system(row.id));
    }
    EXPECT_EQ(gool::cursor::inherit()->native_name(), nullptr);
}

TEST(cursor, image_cursors_from_data_and_bitmaps) {
    const unsigned char junk[] = "certainly no image at all";
    EXPECT_FALSE(gool::cursor::from_data(tool::bytes(junk, sizeof junk), tool::string("x.png")));
    EXPECT_FALSE(gool::cursor::from_data(tool::bytes(), tool::string("x.png")));

    tool::handle<gool::bitmap> bm = test::make_bitmap(2, 3, {0xFFFF0000, 0, 0, 0, 0, 0xFF0000FF});
    tool::handle<gool::cursor> c = gool::cursor::from_bitmap(bm.get(), tool::string("u"), {1, 2});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, -1);
    EXPECT_EQ(c->hot_spot, gool::geom::size_t<int>(1, 2));
    // The name passed to from_bitmap is not kept as the url.
    EXPECT_TRUE(c->url.is_empty());
    ASSERT_TRUE(c->image);
    EXPECT_EQ(c->image->dim(), gool::sizei(2, 3));
    bm->row_pixels(0)[0] = 0; // the cursor keeps its own copy
    EXPECT_EQ(c->image->row(0)[0], 0xFFFF0000u);
    EXPECT_FALSE(gool::cursor::from_bitmap(nullptr, tool::string(), {}));

    tool::array<unsigned char> png;
    // The first pixel of bm was cleared above, so only the blue one, at row 2 and column 1, is
    // left to compare after the round trip.
    ASSERT_GT(bm->save(png, gool::image::PNG, 0), 0u);
    tool::handle<gool::cursor> d = gool::cursor::from_data(png.items(), tool::string("c.png"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, -1);
    EXPECT_EQ(d->hot_spot, gool::geom::size_t<int>(0, 0));
    EXPECT_EQ(d->image->dim(), gool::sizei(2, 3));
    EXPECT_EQ(d->image->row(2)[1], 0xFF0000FFu);
}

TEST(cursor, set_records_the_current_cursor_once) {
    static int released = 0;
    gool::cursor::release_native = [](void* n) { released += *static_cast<int*>(n); };
    static int weight = 1;
    {
        tool::handle<gool::cursor> own = new gool::cursor(tool::string("a.cur"), {});
        own->native = &weight;
        own->set();
        EXPECT_EQ(gool::cursor::current(), own.get());
        // Setting the same cursor twice must not leave an extra reference behind, or it would
        // outlive the block and the count below would stay 0.
        own->set();
        EXPECT_EQ(gool::cursor::current(), own.get());
        gool::cursor::system(2)->set(); // lets go of the image cursor
        EXPECT_EQ(gool::cursor::current(), gool::cursor::system(2));
    }
    EXPECT_EQ(released, 1);
    // The hook is global, so cursors released by later tests would otherwise still be counted
    // here.
    gool::cursor::release_native = nullptr;
}
