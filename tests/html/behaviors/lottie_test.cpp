// The "lottie" behavior over rlottie with a fixture of our own (slide.json: a
// red square sliding over a blue bar, 100 × 50, 30 frames at 30 per second,
// markers "intro" 0-10 and "outro" 10-30): loading, steps and their delays,
// ranges, looping, playing backward, property updates and the image hooks.
#include <cstdlib>
#include <string>
#include <vector>
#include "controls_fixture.h"
#include "gool/bitmap.h"
#include "gool/solid_png.h"
#include "html/behaviors/lottie.h"
#include "html/view/event.h"

using namespace html_test;
using html::element;
namespace b = html::behavior;

namespace {

// Plays an animation on a clock the tests move by hand and compares frame numbers, delays and
// rendered pixels. open() loads the markup, attaches the event log and runs the posted calls;
// run() then jumps from one step time to the next until playing ends. While playing, current_frame
// is the frame to be rendered next, and the picture on show can lag behind the last render. The
// final test needs no view and calls the image hooks directly.
const std::string fixture_url = "file://" OSTREL_SOURCE_DIR "/tests/html/behaviors/lottie/slide.json";

// Behavior events heard at the root: "code/reason/data".
struct lottie_log : html::ctl {
    // The log is kept by reference and belongs to the test fixture, so what is heard outlives a
    // reload of the document.
    explicit lottie_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // The view's own start and end notices of animations (160 with reasons 1
        // and 0) are left out.
        if (!e.is_sinking() && (code == 26 || (code == 160 && e.reason() == 2)))
            log.push_back(std::to_string(code) + "/" + std::to_string(e.reason()) + "/" +
                          tool::string(e.data.get(u"")).c_str());
        // False leaves the event unhandled: the log only listens.
        return false;
    }
    std::vector<std::string>& log;
};

struct lotties : controls {
    static void SetUpTestSuite() {
        // This function hides the one of the base class, which therefore has to be called by name.
        controls::SetUpTestSuite();
        b::init_lottie();
    }
    std::vector<std::string> heard;
    b::lottie_ctl* c = nullptr;

    void open(const std::string& attrs = "", const std::string& children = "") {
        load("<lottie id=l " + attrs + ">" + children + "</lottie>", "#l { behavior: lottie; width: 100px; height: 50px }");
        w->doc()->attach_behavior(*w, new lottie_log(heard));
        // Borrowed from the element, so it has to be fetched anew after each load.
        c = dynamic_cast<b::lottie_ctl*>(at(u"l")->behavior.get());
        ASSERT_TRUE(c);
        idle();
    }
    void open_fixture(const std::string& attrs = "", const std::string& children = "") {
        open("src='" + fixture_url + "' " + attrs, children);
        ASSERT_TRUE(c->has_animation()) << "the fixture loads";
    }
    void idle() {
        // At most 16 rounds, so that a call which keeps posting itself cannot hang the test.
        for (int i = 0; i < 16 && w->run_idle();) ++i;
    }
    // Steps the animation until it stops (at most n steps); answers the steps taken.
    int run(int n = 100) {
        int steps = 0;
        // The limit n is what ends the loop for a looping animation, which keeps playing.
        while (c->playing && steps < n) {
            // The step time is read again on each round, and the clock is set before the step is
            // taken, so the step finds itself exactly due.
            w->now = c->anim->next_step_at;
            w->do_animation(w->now);
            idle();
            ++steps;
        }
        return steps;
    }
    std::vector<gool::argb> pixels() {
        // The pixels are copied into a vector, so a frame kept by a test does not change with
        // later renders. Without an image the vector is empty.
        tool::slice<gool::argb> px = c->image ? c->image->pixel_data() : tool::slice<gool::argb>();
        return std::vector<gool::argb>(px.begin(), px.end());
    }
    // The pixels of frame n rendered on its own.
    std::vector<gool::argb> frame(uint32_t n) {
        // This moves the animation too: a test that collects frames has to set its own starting
        // frame afterwards.
        c->set_frame(n);
        return pixels();
    }
};

TEST_F(lotties, loading_reads_the_animation_and_shows_frame_zero) {
    open_fixture();
    EXPECT_EQ(c->total_frames, 30u);
    // 1000 / 30 is cut to 33 ms, and 29 intervals of 1/30 s, 966.67 ms, are cut to 966.
    EXPECT_EQ(c->frame_ms, 33u);
    EXPECT_EQ(c->duration_ms, 966u) << "rlottie counts 29 frame intervals";
    EXPECT_EQ(c->natural_width, 100);
    EXPECT_EQ(c->range_end, 29);
    EXPECT_EQ(c->current_frame, 0u);
    ASSERT_TRUE(c->image);
    EXPECT_EQ(c->image->dim(), gool::sizei(100, 50)) << "contained in the 100 × 50 box";
    EXPECT_FALSE(c->playing);
    const std::vector<gool::argb> zero = pixels();
    // Pixels lie row by row, so (x, y) is at y * 100 + x; here 25 * 100 + 15 = 2515.
    EXPECT_EQ(zero[25 * 100 + 15], 0xFFFF0000u) << "the red square at (15, 25)";
    EXPECT_EQ(zero[45 * 100 + 50], 0xFF0000FFu) << "the blue bar";

    // Each marker is a list of name, first frame and end frame.
    tool::value m = c->markers();
    ASSERT_EQ(m.nth_element(1).nth_element(0).get(), tool::ustring(u"outro"));
    EXPECT_EQ(m.nth_element(0).nth_element(2).get_int(-1), 10);
    EXPECT_EQ(m.nth_element(1).nth_element(1).get_int(-1), 10);
    EXPECT_EQ(m.nth_element(1).nth_element(2).get_int(-1), 30);

    EXPECT_FALSE(c->load(tool::string(fixture_url.c_str()))) << "the same URL";
    c->on_attr_change(*w, at(u"l"), 0);
    idle();
    // Opening alone leaves the log empty, as the range test checks, so this one entry stems from
    // the two calls above.
    EXPECT_EQ(heard, std::vector<std::string>{"26/0/"}) << "an attribute change reloads nothing";
    EXPECT_TRUE(c->has_animation());
}

TEST_F(lotties, steps_follow_the_frame_rate_and_the_speed) {
    open_fixture();
    // The delay is 33 ms divided by the speed and cut to whole milliseconds, but at least 16:
    // speed 3 would give 11 and is raised. Speed 0 gives 33000, a long but finite wait instead of
    // a division by zero.
    for (auto [speed, delay] : {std::pair{1.0f, 33u}, {2.0f, 16u}, {0.0f, 33000u}, {3.0f, 16u}, {0.5f, 66u}}) {
        c->speed = speed;
        EXPECT_EQ(c->delay(), delay) << speed;
    }
    c->speed = 1;
    ASSERT_TRUE(c->play(tool::value(), tool::value()));
    EXPECT_TRUE(c->playing);
    EXPECT_EQ(c->anim->next_step_at - w->now, 33u);
    EXPECT_FALSE(c->play(tool::value(), tool::value())) << "playing already";
    EXPECT_TRUE(c->stop_playing());
    EXPECT_FALSE(c->playing);
    EXPECT_FALSE(c->stop_playing());
}

TEST_F(lotties, a_range_plays_once_and_leaves_its_last_but_one_frame_on_show) {
    open_fixture();
    const std::vector<gool::argb> eighteen = frame(18), nineteen = frame(19), ten = frame(10);
    // If the two frames looked alike, the check of the final picture could not tell which one is
    // on show.
    ASSERT_NE(eighteen, nineteen);
    c->set_frame(0);
    // The end is exclusive: 10 to 20 plays frames 10 to 19, so range_end is 19.
    ASSERT_TRUE(c->play(tool::value(10), tool::value(20)));
    EXPECT_EQ(c->range_start, 10);
    EXPECT_EQ(c->range_end, 19);
    EXPECT_EQ(pixels(), ten) << "frame 10 at once";
    EXPECT_EQ(run(), 10) << "frames 11 to 19 render at the nine steps after the start, the tenth ends";
    EXPECT_FALSE(c->playing);
    // One past the range: after frame 19 was rendered the counter went on to 20, and the step that
    // found it there ended the playing.
    EXPECT_EQ(c->current_frame, 20u);
    EXPECT_EQ(pixels(), eighteen) << "the render of 19 is never shown";
    EXPECT_TRUE(heard.empty());
}

TEST_F(lotties, looping_posts_animationloop_and_goes_on) {
    open_fixture("loop");
    EXPECT_TRUE(c->loop);
    ASSERT_TRUE(c->play(tool::value(25), tool::value()));
    // Frame 25 is shown by play() itself, so the eight steps render 26, 27, 28, 29, 25, 26, 27, 28
    // and leave 29 as the next.
    run(8);
    EXPECT_TRUE(c->playing);
    EXPECT_EQ(heard, std::vector<std::string>{"160/2/lottie"});
    EXPECT_EQ(c->current_frame, 29u) << "26 to 29, then 25 to 28 again";
}

TEST_F(lotties, playing_backward_never_renders_the_range_start) {
    open_fixture();
    const std::vector<gool::argb> two = frame(2);
    c->forward = false;
    // play() without arguments goes on from this frame: 6 is shown at once, and the first step
    // renders 5.
    c->set_frame(6);
    ASSERT_TRUE(c->play(tool::value(), tool::value()));
    EXPECT_EQ(run(), 6) << "frames 5 to 1, then the step that ends";
    EXPECT_FALSE(c->playing);
    EXPECT_EQ(c->current_frame, 0u);
    EXPECT_EQ(pixels(), two) << "the render of frame 1 is not shown; 0 is never rendered";

    // With loop the start is skipped as well: 0 .. 29 backward wraps at 0.
    c->loop = true;
    c->set_frame(3);
    ASSERT_TRUE(c->play(tool::value(), tool::value()));
    // The four steps render 2, 1, 29 and 28, which leaves 27 as the next.
    run(4);
    EXPECT_TRUE(c->playing);
    EXPECT_EQ(c->current_frame, 27u) << "3 at the start, 2, 1, then 29 and 28";
}

TEST_F(lotties, autoplay_speed_and_params_are_read_at_attach) {
    // The second param names a property that does not exist; it must not keep the third from being
    // applied.
    open_fixture("autoplay speed=2",
                 "<param path='box.shape.fill' prop='FillColor' value='#00ff00'>"
                 "<param path='box' prop='nothing' value='1'>"
                 "<param path='ground.bar.fill' prop='FillColor' value='#ffff00'>");
    EXPECT_TRUE(c->playing);
    EXPECT_EQ(c->speed, 2.0f);
    EXPECT_EQ(c->anim->next_step_at - w->now, 16u);
    c->stop_playing();
    // The square slides, so the pixel at (15, 25) is sure to lie on it only in frame 0.
    c->set_frame(0);
    EXPECT_EQ(pixels()[25 * 100 + 15], 0xFF00FF00u) << "the param made the square green";
    EXPECT_EQ(pixels()[45 * 100 + 50], 0xFFFFFF00u) << "every param counts, the third too";
}

TEST_F(lotties, updates_change_properties_by_key_path) {
    open_fixture();
    EXPECT_EQ(pixels()[25 * 100 + 15], 0xFFFF0000u);
    // The property name is matched without regard to case, but a different spelling such as
    // FillColour is refused.
    EXPECT_TRUE(c->update(u"box.shape.fill", u"fillCOLOR", tool::value::make_color(0xFF00FF00)));
    const gool::argb now = pixels()[25 * 100 + 15];
    EXPECT_NE(now, 0xFFFF0000u) << "repainted with the new colour";
    EXPECT_FALSE(c->update(u"box.shape.fill", u"FillColour", tool::value::make_color(0xFF00FF00)));
    EXPECT_FALSE(c->update(u"box.shape.fill", u"FillOpacity", tool::value::make_color(0xFF00FF00))) << "a colour";
    EXPECT_FALSE(c->update(u"box.shape.fill", u"FillColor", tool::value(5))) << "no colour";
    EXPECT_TRUE(c->update(u"box.shape", u"TrOpacity", tool::value(0)));
    EXPECT_FALSE(c->update(u"box.shape", u"TrOpacity", tool::value(tool::ustring(u"half")))) << "no number";
    tool::value pair = tool::value::make_array();
    pair.push(tool::value(50)), pair.push(tool::value(50));
    EXPECT_TRUE(c->update(u"box", u"TrScale", pair));
    // A scale takes exactly two numbers; the same list with a third item is turned down.
    pair.push(tool::value(1));
    EXPECT_FALSE(c->update(u"box", u"TrScale", pair)) << "three items";
}

TEST_F(lotties, nothing_to_play_without_an_animation) {
    open();
    EXPECT_FALSE(c->has_animation());
    EXPECT_FALSE(c->set_frame(5));
    EXPECT_EQ(c->current_frame, 0u);
    EXPECT_FALSE(c->play(tool::value(), tool::value()));
    EXPECT_FALSE(c->update(u"box", u"TrOpacity", tool::value(0)));
    EXPECT_TRUE(c->markers().is_undefined());
    // Animations without frames or without a frame rate count as none; broken JSON too.
    for (const char* json : {R"({"v":"5.5.2","fr":30,"ip":0,"op":0,"w":10,"h":10,"layers":[]})",
                             R"({"v":"5.5.2","fr":0,"ip":0,"op":10,"w":10,"h":10,"layers":[]})", "{\"v\":", ""}) {
        // The data is handed over without a load. The four texts stand for no frames, no frame
        // rate, cut-off JSON and no data.
        c->on_data(tool::bytes(reinterpret_cast<const unsigned char*>(json), strlen(json)), tool::string(json));
        EXPECT_FALSE(c->has_animation()) << json;
    }
}

TEST(lottie_image_hooks, embedded_images_decode_and_paths_do_not_load) {
    // Starting at -1 shows that the hook writes its outputs: the channel count must come back as
    // 0, not stay as it was.
    int w = -1, h = -1, ch = -1;
    EXPECT_EQ(lottie_image_load("/tmp/any.png", &w, &h, &ch, 4), nullptr);
    const std::string png = gool_test::solid_png({3, 2}, 0xFF102030);
    unsigned char* px = lottie_image_load_from_data(png.data(), int(png.size()), &w, &h, &ch);
    ASSERT_TRUE(px);
    EXPECT_EQ((std::vector<int>{w, h, ch}), (std::vector<int>{3, 2, 0}));
    // The bytes are in the order blue, green, red, alpha: 0xFF102030 becomes 30 20 10 FF.
    EXPECT_EQ((std::vector<unsigned char>(px, px + 4)), (std::vector<unsigned char>{0x30, 0x20, 0x10, 0xFF}));
    lottie_image_free(px);
    // Freeing null has to be harmless.
    lottie_image_free(nullptr);
    EXPECT_EQ(lottie_image_load_from_data("not an image", 12, &w, &h, &ch), nullptr);
    EXPECT_EQ(lottie_image_load_from_data(nullptr, 0, &w, &h, &ch), nullptr);
}

} // namespace
