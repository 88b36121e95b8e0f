/*
 * Checks, pixel by pixel, how an animation composes its frames onto a canvas. A test adds small
 * one-row frames, gets a play state through state_for or get_bitmap_for_frame, steps it and
 * compares the canvas with a list of colours. The state is looked up by the address of a local int
 * whose value is never set. Frames go in before an owner's state is asked for, and the disposal
 * given with a frame acts on the area of the frame before it.
 */
#include <gtest/gtest.h>
#include <vector>
#include "bitmap_helpers.h"
#include "gool/animated_image.h"

using namespace gool;
using test::make_bitmap;
using test::pixels_of;

namespace {
// Alpha is the top byte, so a plain 0 in an expected list means a fully transparent pixel.
constexpr argb red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;

// Callers pass the returned handle straight into add. It is gone when that call ends, so the
// animation has to keep the frame's pixels alive itself.
tool::handle<bitmap> px1(argb c) { return make_bitmap(1, 1, {c}); }

// ASSERT_TRUE can stand only in a function returning void. On failure it leaves this helper, not
// the test that called it.
void add(animated_image* a, bitmap* b, uint32_t disposal, pointi at, animated_image::blendmode blend = animated_image::BLEND_OVER,
         uint32_t delay = 10) {
    ASSERT_TRUE(a->add(b, delay, disposal, at, blend));
}

std::vector<argb> canvas_of(animated_image::state& s) { return pixels_of(s.canvas); }
} // namespace

TEST(animated_image, one_frame_waits_long_and_animates_forever_with_loop_count_0) {
    tool::handle<animated_image> a = new animated_image(sizei(1, 1));
    animated_image::state scratch;
    EXPECT_EQ(a->_set_next_frame(scratch), 0u); // no frames
    add(a, px1(red), 0, pointi(0, 0), animated_image::BLEND_OVER, 40);
    int owner;
    animated_image::state& s = a->state_for(&owner);
    // A lone frame answers 100000 instead of its own delay of 40.
    EXPECT_EQ(a->_set_next_frame(s), 100000u);
    EXPECT_TRUE(a->is_animating(&owner));
    // The limit is read at each query: the same state, not stepped in between, stops animating
    // once loop_count goes from 0 to 1.
    a->loop_count = 1;
    EXPECT_FALSE(a->is_animating(&owner));
}

TEST(animated_image, wrapping_to_frame_0_replaces_its_area_without_disposal) {
    tool::handle<animated_image> a = new animated_image(sizei(2, 1));
    add(a, px1(red), 0, pointi(0, 0));
    add(a, px1(blue), animated_image::DISPOSE_NONE, pointi(1, 0));
    int owner;
    animated_image::state& s = a->state_for(&owner);
    EXPECT_EQ(canvas_of(s), (std::vector<argb>{red, 0}));
    EXPECT_EQ(a->_set_next_frame(s), 10u);
    EXPECT_EQ(canvas_of(s), (std::vector<argb>{red, blue}));
    // Coming round to frame 0 does not clear the canvas: red is drawn over the left pixel, and
    // blue stays because it lies outside that area.
    a->set_next_frame(s);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(canvas_of(s), (std::vector<argb>{red, blue}));
}

TEST(animated_image, blend_source_writes_transparency_and_blend_over_keeps_the_canvas) {
    for (auto blend : {animated_image::BLEND_SOURCE, animated_image::BLEND_OVER}) {
        tool::handle<animated_image> a = new animated_image(sizei(1, 1));
        add(a, px1(red), 0, pointi(0, 0));
        add(a, px1(0), animated_image::DISPOSE_NONE, pointi(0, 0), blend);
        int owner;
        // Frame 1 puts a zero pixel over red. Copying it leaves 0, while composing it adds nothing
        // and keeps red.
        EXPECT_EQ(pixels_of(a->get_bitmap_for_frame(1, &owner)), (std::vector<argb>{blend == animated_image::BLEND_SOURCE ? 0u : red}));
    }
}

TEST(animated_image, a_translucent_frame_composes_premultiplied_over_without_darkening) {
    tool::handle<animated_image> a = new animated_image(sizei(2, 1));
    add(a, make_bitmap(2, 1, {white, 0xFF000000}), 0, pointi(0, 0));
    // Half-transparent white, premultiplied: 0x80808080.
    add(a, make_bitmap(2, 1, {0x80808080, 0x80808080}), animated_image::DISPOSE_NONE, pointi(0, 0));
    int owner;
    // Per channel the result is source + canvas × (255 − alpha) / 255. Over white that is 128 +
    // 127 = 255, over black 128 + 0 = 128, and alpha comes to 255 on both.
    EXPECT_EQ(pixels_of(a->get_bitmap_for_frame(1, &owner)), (std::vector<argb>{white, 0xFF808080}));
}

TEST(animated_image, disposal_clears_or_restores_the_previous_frames_area) {
    // Frame 1 (blue, left) is followed by disposal 2 or 3; frame 2 draws green on the right.
    struct row {
        uint32_t disposal;
        std::vector<argb> expected;
    } rows[] = {
        {animated_image::DISPOSE_NONE, {blue, green}},
        {animated_image::DISPOSE_BACKGROUND, {0, green}},
        {animated_image::DISPOSE_PREVIOUS, {red, green}},
    };
    // Red fills the canvas and blue covers its left pixel. The disposal that arrives with green
    // then decides what becomes of blue: kept, cleared to 0, or replaced by the red that lay under
    // it.
    for (const row& r : rows) {
        tool::handle<animated_image> a = new animated_image(sizei(2, 1));
        add(a, make_bitmap(2, 1, {red, red}), 0, pointi(0, 0));
        add(a, px1(blue), animated_image::DISPOSE_NONE, pointi(0, 0));
        add(a, px1(green), r.disposal, pointi(1, 0));
        int owner;
        EXPECT_EQ(pixels_of(a->get_bitmap_for_frame(2, &owner)), r.expected) << r.disposal;
    }
    // Under frame 0 there was transparency.
    tool::handle<animated_image> a = new animated_image(sizei(2, 1));
    add(a, px1(red), 0, pointi(0, 0));
    add(a, px1(blue), animated_image::DISPOSE_PREVIOUS, pointi(1, 0));
    int owner;
    EXPECT_EQ(pixels_of(a->get_bitmap_for_frame(1, &owner)), (std::vector<argb>{0, blue}));
}

TEST(animated_image, frame_numbers_past_the_end_step_one_round) {
    tool::handle<animated_image> a = new animated_image(sizei(1, 1));
    for (argb c : {red, green, blue}) add(a, px1(c), animated_image::DISPOSE_NONE, pointi(0, 0));
    int owner;
    a->get_bitmap_for_frame(1, &owner);
    // With three frames, 7 mod 3 = 1, so the owner ends on frame 1 again and the picture is green.
    tool::handle<bitmap> c = a->get_bitmap_for_frame(7, &owner);
    EXPECT_EQ(a->state_for(&owner).frame, 1);
    EXPECT_EQ(pixels_of(c), (std::vector<argb>{green}));
    // set_frame moves the owner's state, and get_bitmap_for then answers with the frame that state
    // stands on.
    EXPECT_TRUE(a->set_frame(2, &owner));
    EXPECT_EQ(pixels_of(a->get_bitmap_for(nullptr, sizei(1, 1), &owner)), (std::vector<argb>{blue}));
}

TEST(animated_image, owners_advance_independently_and_plays_are_counted) {
    tool::handle<animated_image> a = new animated_image(sizei(1, 1), 2);
    add(a, px1(red), 0, pointi(0, 0));
    add(a, px1(green), animated_image::DISPOSE_NONE, pointi(0, 0));
    int one, two;
    animated_image::state& s1 = a->state_for(&one);
    // s1 is used again after this call, so making a state for another owner must not move the
    // states already handed out.
    animated_image::state& s2 = a->state_for(&two);
    // From frame 0 the four steps on s1 go to 1, 0, 1, 0. Each return to 0 counts one play, so the
    // last one reaches the limit of 2 given to the constructor.
    a->set_next_frame(s1);
    EXPECT_EQ(pixels_of(s1.canvas), (std::vector<argb>{green}));
    EXPECT_EQ(pixels_of(s2.canvas), (std::vector<argb>{red}));
    EXPECT_NE(s1.canvas.get(), s2.canvas.get());

    EXPECT_TRUE(a->is_animating(&one));
    a->set_next_frame(s1); // first wrap: one play
    EXPECT_EQ(s1.loops, 1);
    EXPECT_TRUE(a->is_animating(&one));
    a->set_next_frame(s1);
    a->set_next_frame(s1); // second play
    EXPECT_FALSE(a->is_animating(&one));
    EXPECT_TRUE(a->is_animating(&two));
}

TEST(animated_image, frames_without_pixels_or_outside_the_canvas_range_are_refused) {
    tool::handle<animated_image> a = new animated_image(sizei(1, 1));
    EXPECT_FALSE(a->add(nullptr, 10, 0, pointi(0, 0), animated_image::BLEND_OVER));
    EXPECT_FALSE(a->add(px1(red), 10, 0, pointi(-1, 0), animated_image::BLEND_OVER));
    EXPECT_FALSE(a->add(px1(red), 10, 0, pointi(0, bitmap::max_side + 1), animated_image::BLEND_OVER));
    EXPECT_EQ(a->frame_count(), 0);
    // An index past the end yields an entry with a null image instead of failing, even when there
    // are no frames at all.
    EXPECT_EQ(a->frame_at(5).image.get(), nullptr);
}
