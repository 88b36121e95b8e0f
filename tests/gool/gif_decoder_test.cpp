/*
 * Runs decode_gif over small files put together block by block with gif_builder, so each test
 * decides exactly what is present, cut off or wrong. The answer is all or nothing: success fills
 * the handle with an animated_image, even for a single frame, and failure leaves it null. The
 * local decode helper checks that rule on each call and returns the image, whose frames, delays
 * and pixels are then compared. The last test looks at no result and is only about surviving
 * damaged input.
 */
#include <gtest/gtest.h>
#include <vector>
#include "bitmap_helpers.h"
#include "codec_helpers.h"
#include "gool/animated_image.h"
#include "gool/gif_decoder.h"
#include "gool/image_reader.h"

namespace gif_decoder_test {

using namespace gool;
using test::gif_builder;
using test::pixels_of;

namespace {
// Colour i of the builder's global table, opaque.
argb table(int i) { return 0xFF000000u | argb(i) << 16 | argb(2 * i) << 8 | argb(3 * i); }

// Returns null for a file that fails. The checks here do not stop the caller, so a test that goes
// on to use the image depends on the decode having worked. The cast is valid because a one-frame
// file also yields an animated_image.
tool::handle<animated_image> decode(const test::byte_vector& file, bool expect = true) {
    tool::handle<image> out;
    bool ok = decode_gif(file.data(), file.size(), out);
    EXPECT_EQ(ok, expect);
    EXPECT_EQ(out.is_null(), !ok);
    return static_cast<animated_image*>(out.get());
}
} // namespace

TEST(gif_decoder, headers_without_frames_fail) {
    EXPECT_FALSE(decode(gif_builder(2, 2, 2).out, false));
    EXPECT_FALSE(decode(gif_builder(2, 2, 2).trailer().out, false));
    test::byte_vector bad = gif_builder(2, 2, 2).frame(0, 0, 1, 1, {1}).trailer().out;
    // Bytes 4 and 5 end the six-byte signature, which then reads as neither 87a nor 89a. The rest
    // of the file is sound, so the signature alone causes the failure.
    bad[4] = '8';
    bad[5] = 'b';
    EXPECT_FALSE(decode(bad, false));
    EXPECT_FALSE(decode(gif_builder(0, 2, 2).frame(0, 0, 1, 1, {1}).trailer().out, false)); // empty screen
}

TEST(gif_decoder, one_frame_is_an_animation_of_one_and_create_answers_its_bitmap) {
    test::byte_vector file = gif_builder(2, 2, 2).frame(0, 0, 2, 2, {0, 1, 2, 3}).trailer().out;
    tool::handle<animated_image> a = decode(file);
    ASSERT_EQ(a->frame_count(), 1);
    EXPECT_EQ(a->dim(), sizei(2, 2));
    EXPECT_EQ(pixels_of(a->frame_at(0).image), (std::vector<argb>{table(0), table(1), table(2), table(3)}));

    // image::create goes one step further than decode_gif and answers a bitmap for a single frame,
    // while packaging still tells that it came from a GIF.
    tool::handle<image> img = image::create(tool::bytes(file.data(), file.size()), "a.gif");
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->is_bitmap());
    EXPECT_EQ(img->packaging, image::GIF);
}

TEST(gif_decoder, a_cut_last_frame_fails_the_whole_file) {
    test::byte_vector file = gif_builder(4, 4, 2).frame(0, 0, 4, 4, std::vector<int>(16, 1)).out;
    // The builder adds no trailer here, so this is the exact offset at which a second frame
    // starts. Of the 14 bytes kept after it, 10 are the descriptor and 1 the code size, which
    // leaves 3 bytes of data. The first frame is intact and still does not save the file.
    size_t first = file.size();
    file = gif_builder(4, 4, 2).frame(0, 0, 4, 4, std::vector<int>(16, 1)).frame(0, 0, 4, 4, std::vector<int>(16, 2)).out;
    file.resize(first + 14); // descriptor, code size and part of the data
    decode(file, false);
}

TEST(gif_decoder, a_frame_without_its_data_fails_at_once) {
    // 23 bytes: a screen of 8960 x 25443, a frame of 11264 x 21505, nothing
    // after its descriptor. It once made a frame of that size, filled.
    const test::byte_vector bomb = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x23, 0x63, 0x63, 0x00, 0x00,
                                    0x00, 0x2C, 0x02, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x54, 0x3B};
    // The final 0x3B is the flags byte of the descriptor, not a trailer. The frame would hold
    // 11264 × 21505 pixels, close to 1 GB at four bytes each, so the missing data has to be
    // noticed before that memory is taken.
    decode(bomb, false);
    // Cut after the descriptor, and after the code size.
    size_t descriptor = gif_builder(4, 4, 2).out.size() + 10;
    test::byte_vector file = gif_builder(4, 4, 2).frame(0, 0, 4, 4, std::vector<int>(16, 1)).out;
    decode(test::byte_vector(file.begin(), file.begin() + descriptor), false);
    decode(test::byte_vector(file.begin(), file.begin() + descriptor + 1), false);
}

TEST(gif_decoder, loop_count_needs_the_trailer) {
    auto file = [](bool trailer) {
        gif_builder g(1, 1, 2);
        g.loop(3).frame(0, 0, 1, 1, {1}).frame(0, 0, 1, 1, {2});
        if (trailer) g.trailer();
        return g.out;
    };
    // The two files differ only in the trailer. Without it the frames still decode, but the count
    // stays 0.
    EXPECT_EQ(decode(file(true))->loop_count, 3);
    EXPECT_EQ(decode(file(false))->loop_count, 0);
}

TEST(gif_decoder, control_values_delay_disposal_and_transparency) {
    gif_builder g(2, 1, 3);
    g.control(0).frame(0, 0, 2, 1, {1, 2});
    // Delay 5, transparent index 4, disposal 2. The delay is in hundredths of a second, so 5
    // becomes 50 ms, while a delay of 0 or no control block at all gives 100 ms. The values serve
    // one frame only and do not carry over to the next.
    g.control(5, 4, 2).frame(0, 0, 2, 1, {4, 3});
    g.frame(0, 0, 1, 1, {5}); // no control extension
    g.trailer();
    tool::handle<animated_image> a = decode(g.out);
    ASSERT_EQ(a->frame_count(), 3);
    EXPECT_EQ(a->frame_at(0).delay, 100u);
    EXPECT_EQ(a->frame_at(1).delay, 50u);
    EXPECT_EQ(a->frame_at(2).delay, 100u);
    EXPECT_EQ(a->frame_at(0).disposal, 0u);
    EXPECT_EQ(a->frame_at(1).disposal, 0u);
    EXPECT_EQ(a->frame_at(2).disposal, 2u); // the frame before asked for it
    EXPECT_EQ(pixels_of(a->frame_at(1).image), (std::vector<argb>{0, table(3)}));
}

TEST(gif_decoder, interlaced_rows_come_out_top_to_bottom) {
    std::vector<int> rows;
    for (int y = 0; y < 16; ++y) rows.push_back(y);
    // Interlaced rows are sent in four passes: 0 and 8, then 4 and 12, then 2, 6, 10 and 14, then
    // the odd ones. Each row has a colour of its own, so a single misplaced row shows.
    tool::handle<animated_image> a = decode(gif_builder(1, 16, 4).frame(0, 0, 1, 16, rows, 4, true).trailer().out);
    std::vector<argb> expected;
    for (int y = 0; y < 16; ++y) expected.push_back(table(y));
    EXPECT_EQ(pixels_of(a->frame_at(0).image), expected);
}

TEST(gif_decoder, indices_and_code_sizes_out_of_range_fail) {
    // Two colours: index 3 is out of range.
    decode(gif_builder(2, 1, 1).frame(0, 0, 2, 1, {0, 3}, 2).trailer().out, false);
    // Codes start one bit wider than the code size and may not exceed 12 bits, so a size of 12
    // would need 13 at once.
    for (int size : {0, 12}) decode(gif_builder(2, 1, 1).frame(0, 0, 2, 1, {0, 1}, size).trailer().out, false);
}

TEST(gif_decoder, without_colour_tables_the_default_palette_serves) {
    tool::handle<animated_image> a = decode(gif_builder(3, 1, 0).frame(0, 0, 3, 1, {10, 9, 0}).trailer().out);
    EXPECT_EQ(pixels_of(a->frame_at(0).image), (std::vector<argb>{0xFFF00000, 0xFFF0F0F0, 0xFF000000}));
}

TEST(gif_decoder, frames_wider_than_the_screen_are_decoded_whole_then_cropped) {
    // The frame is 3 × 3 at x = 1 on a 2 × 2 screen, which leaves one column and two rows. The
    // second visible pixel is index 4 because rows are still read 3 wide before cropping.
    tool::handle<animated_image> a = decode(gif_builder(2, 2, 3).frame(1, 0, 3, 3, {1, 2, 3, 4, 5, 6, 7, 0, 0}).trailer().out);
    const animated_image::frame& f = a->frame_at(0);
    EXPECT_EQ(f.offset, pointi(1, 0));
    EXPECT_EQ(f.image->dim(), sizei(1, 2));
    EXPECT_EQ(pixels_of(f.image), (std::vector<argb>{table(1), table(4)}));
    // Wholly outside the screen: fails.
    decode(gif_builder(2, 2, 3).frame(2, 0, 1, 1, {1}).trailer().out, false);
}

TEST(gif_decoder, garbage_after_the_header_never_reads_out_of_bounds) {
    test::byte_vector base = gif_builder(3, 3, 2).control(1, 1).frame(0, 0, 3, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0}).trailer().out;
    // Tries each length from 0 up to one byte short of the whole file. Either answer is fine, as
    // only an illegal access would fail the test.
    for (size_t cut = 0; cut < base.size(); ++cut) {
        tool::handle<image> out;
        decode_gif(base.data(), cut, out);
    }
    // Starts after the 6-byte signature and the 7-byte screen descriptor, so the screen size stays
    // small. Each later byte is damaged on its own, in a fresh copy.
    for (size_t i = 13; i < base.size(); ++i) {
        test::byte_vector v = base;
        v[i] ^= 0xA5;
        tool::handle<image> out;
        decode_gif(v.data(), v.size(), out);
    }
}

} // namespace gif_decoder_test
