/*
 * Records fills through surfaces obtained from the application and checks which pixels come out.
 * The fixture gets a command list, draws into it through a graphics object that lives for one
 * scope, then replays the list onto a raster image with a second graphics. Ending the recording
 * scope matters: the tests replay a list, or read a bitmap's pixels, after the graphics that drew
 * them has been released. Further tests cover refused arguments and surfaces that draw into a
 * bitmap directly or by way of a recording.
 */
#include <gtest/gtest.h>
#include "app_fixture.h"
#include "gool/bitmap.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/bitmap_graphics.h"

using gool::argb;
using gool::pointi;
using gool::recti;
using gool::sizei;

namespace {

struct off_screen : test::with_xgl_application {
    tool::handle<xgl::command_list> list_of(sizei size) {
        tool::handle<gool::image> img = app->create_image_buffer(size);
        // The returned handle is built before img is destroyed, so the list stays owned
        // throughout. The cast is unchecked and relies on the application creating its image
        // buffers as command lists.
        return static_cast<xgl::command_list*>(img.get());
    }
    // Records `ops` one-operation fills of `c` into the list.
    void record(xgl::command_list* list, int ops, argb c, bool clear_first = false) {
        tool::handle<gool::graphics> g = app->create_image_buffer_graphics(nullptr, list, 0);
        // A fatal assertion returns from this helper alone, so the calling test carries on with
        // whatever the list held before.
        ASSERT_TRUE(g);
        if (clear_first) g->clear_previous_content();
        for (int i = 0; i < ops; ++i) g->fill(c, recti(pointi(0, 0), list->size));
    }
    // The list replayed from src into dst on a clear image of `side` × `side`.
    tool::handle<raster::image> replay(xgl::command_list* list, recti dst, recti src, int side = 200) {
        tool::handle<raster::image> img = raster::image::make(side, side);
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, true);
        list->draw(g, dst, src, 255);
        // Flushed before the image is handed out, because callers read its pixels straight away.
        canvas.flush();
        return img;
    }
    argb colour_of(xgl::command_list* list) {
        // Source and destination are the same size, so nothing is scaled; the list must be at
        // least 2 × 2 for pixel (1, 1) to lie inside it.
        return replay(list, recti(pointi(0, 0), list->size), recti(pointi(0, 0), list->size))->pixel(1, 1);
    }
};

} // namespace

TEST_F(off_screen, short_recordings_over_a_stored_one_keep_it) {
    tool::handle<xgl::command_list> list = list_of(sizei(10, 10));
    record(list, 1, 0xFFFF0000);
    EXPECT_EQ(colour_of(list), 0xFFFF0000u); // the first recording is stored whatever its length
    record(list, 1, 0xFF00FF00);
    EXPECT_EQ(colour_of(list), 0xFFFF0000u);
    record(list, 3, 0xFF00FF00);
    EXPECT_EQ(colour_of(list), 0xFFFF0000u);
    // One and three fills left the stored red in place and four replace it, so the limit lies
    // between three and four.
    record(list, 4, 0xFF0000FF);
    EXPECT_EQ(colour_of(list), 0xFF0000FFu);
    record(list, 1, 0xFF00FF00, true); // after clear_previous_content
    EXPECT_EQ(colour_of(list), 0xFF00FF00u);
}

TEST_F(off_screen, restoring_previous_content_ignores_the_scale) {
    tool::handle<xgl::command_list> list = list_of(sizei(40, 40));
    {
        tool::handle<gool::graphics> g = app->create_image_buffer_graphics(nullptr, list, 0);
        for (int i = 0; i < 4; ++i) g->fill(0xFFFF0000, recti(pointi(0, 0), sizei(10, 10)));
    }
    {
        tool::handle<gool::graphics> g = app->create_image_buffer_graphics(nullptr, list, 0);
        g->scale(gool::sizef(2, 2), gool::pointf(0, 0));
        g->restore_previous_content();
        // Four fills make this recording long enough to replace the stored one. They follow the
        // scale, unlike the restored content, which still ends at 10.
        for (int i = 0; i < 4; ++i) g->fill(0xFF0000FF, recti(pointi(15, 15), sizei(5, 5))); // (30, 30) to (40, 40) under the scale
    }
    tool::handle<raster::image> img = replay(list, recti(pointi(0, 0), sizei(40, 40)), recti(pointi(0, 0), sizei(40, 40)));
    EXPECT_EQ(img->pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(img->pixel(15, 15), 0u); // not scaled to 20 × 20
    EXPECT_EQ(img->pixel(32, 32), 0xFF0000FFu);
}

TEST_F(off_screen, a_command_list_stretches_its_source_onto_the_destination) {
    tool::handle<xgl::command_list> list = list_of(sizei(100, 50));
    {
        tool::handle<gool::graphics> g = app->create_image_buffer_graphics(nullptr, list, 0);
        for (int i = 0; i < 2; ++i) {
            g->fill(0xFFFF0000, recti(pointi(0, 0), sizei(50, 50)));
            g->fill(0xFF0000FF, recti(pointi(50, 0), sizei(50, 50)));
        }
    }
    // The stretch is 200 / 100 = 2 across and 200 / 50 = 4 down, so the colour border at source x
    // 50 lands on x 100, between the probes at 95 and 105.
    tool::handle<raster::image> img = replay(list, recti(pointi(0, 0), sizei(200, 200)), recti(pointi(0, 0), sizei(100, 50)));
    EXPECT_EQ(img->pixel(5, 195), 0xFFFF0000u);
    EXPECT_EQ(img->pixel(95, 100), 0xFFFF0000u);
    EXPECT_EQ(img->pixel(105, 100), 0xFF0000FFu);
    EXPECT_EQ(img->pixel(199, 199), 0xFF0000FFu);
    EXPECT_EQ(img->pixel(5, 195) , img->pixel(5, 5));
}

TEST_F(off_screen, buffers_and_their_surfaces) {
    EXPECT_FALSE(list_of(sizei(0, 50))->is_valid());
    EXPECT_FALSE(list_of(sizei(50, 0))->is_valid());
    tool::handle<xgl::command_list> list = list_of(sizei(5, 5));
    EXPECT_TRUE(list->is_valid());
    // A new list counts as recorded before anything has been drawn into it.
    EXPECT_TRUE(list->is_recorded());
    EXPECT_FALSE(list->get_bitmap(nullptr, sizei(5, 5)));
    tool::handle<gool::bitmap> b = new gool::bitmap(sizei(5, 5), true);
    // A plain bitmap is refused here just as null is, since this surface needs a command list to
    // record into.
    EXPECT_FALSE(app->create_image_buffer_graphics(nullptr, b, 0));
    EXPECT_FALSE(app->create_image_buffer_graphics(nullptr, nullptr, 0));
    EXPECT_FALSE(app->create_bitmap_graphics(nullptr, nullptr, 0));
    // An empty list draws nothing.
    EXPECT_EQ(replay(list, recti(pointi(0, 0), sizei(5, 5)), recti(pointi(0, 0), sizei(5, 5)), 5)->pixel(2, 2), 0u);
}

TEST_F(off_screen, a_bits_surface_draws_into_the_bitmaps_own_pixels) {
    tool::handle<gool::bitmap> b = new gool::bitmap(sizei(8, 8), true);
    tool::handle<gool::bitmap> sharer = new gool::bitmap(*b); // shares the store
    uint64_t before;
    {
        tool::handle<gool::graphics> g = app->create_bitmap_bits_graphics(b, xgl::graphics::no_background, false);
        ASSERT_TRUE(g);
        g->fill(0xFF00FF00, recti(pointi(0, 0), sizei(4, 4)));
        // Read while the surface is still open and after the fill, so a higher count later can
        // come only from closing it.
        before = b->change_count();
    }
    EXPECT_GT(b->change_count(), before); // counted at the end
    EXPECT_EQ(b->row(1)[1], 0xFF00FF00u);
    EXPECT_EQ(b->row(6)[6], 0u);
    EXPECT_EQ(sharer->row(1)[1], 0xFF00FF00u); // the pixels themselves, not a copy
}

TEST_F(off_screen, a_bitmap_surface_replays_its_recording_into_the_bitmap) {
    tool::handle<gool::bitmap> b = new gool::bitmap(sizei(8, 8), true);
    uint64_t before;
    {
        tool::handle<gool::graphics> g = app->create_bitmap_graphics(nullptr, b, 0x80000000);
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->is_bitmap_surface());
        g->fill(0xFFFF0000, recti(pointi(0, 0), sizei(4, 4)));
        before = b->change_count();
        EXPECT_EQ(b->row(1)[1], 0u); // recorded, not drawn yet
    }
    // Closing the surface replays the recording: the background goes down first, then the opaque
    // red covers its 4 × 4 corner, leaving (6, 6) with the background alone.
    EXPECT_GT(b->change_count(), before);
    EXPECT_EQ(b->row(1)[1], 0xFFFF0000u);
    EXPECT_EQ(b->row(6)[6], 0x80000000u); // the background fill
}
