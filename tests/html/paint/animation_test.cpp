// The view's animation queue on a manual clock: adding, stepping, removing,
// the frame tick, hidden and unbound windows, image and script animators,
// animated updates.
#include <gtest/gtest.h>
#include "animation_fixture.h"
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "html/dom/image_ref.h"
#include <algorithm>

namespace animation_test {

using namespace html_test;

namespace {

// One visible element in a body, on a bound view whose clock stands at 1000. The due times
// expected below count from there.
struct animations : animation_fixture {
    tool::handle<probe> e;
    void SetUp() override {
        animation_fixture::SetUp();
        load("<body id=body></body>");
        e = add_probe(by_id(u"body"));
        // Without a native window the view would end animations at their first tick, so the
        // binding has to come before a test ticks.
        v.bind();
    }
};

TEST_F(animations, a_start_answering_zero_ends_at_once_with_one_end_event) {
    auto a = probe_anim("a", 0);
    // A first delay of 0 means there is nothing to wait for. The animation is stopped within the
    // call, the result is false, and only the end is announced, without a start.
    EXPECT_FALSE(v.add_animation(e.get(), a.get()));
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "stop a"}));
    EXPECT_EQ(v.notes(), (std::vector<std::string>{"end a"}));
    EXPECT_FALSE(e->animations);
    EXPECT_FALSE(v.has_animations());
    EXPECT_FALSE(v.animation_frame_requested);
}

TEST_F(animations, an_element_is_listed_once_per_animation_and_the_newest_heads_its_chain) {
    auto a = probe_anim("a"), b = probe_anim("b");
    EXPECT_TRUE(v.add_animation(e.get(), a.get()));
    EXPECT_TRUE(v.add_animation(e.get(), b.get()));
    // The list holds one entry per added animation, so the same element stands in it twice.
    EXPECT_EQ(v.animated_elements.size(), 2);
    EXPECT_EQ(e->animations.get(), b.get());
    EXPECT_EQ(b->next.get(), a.get());
    EXPECT_TRUE(e->get_state() & html::element::STATE_ANIMATING);
    EXPECT_EQ(v.notes(), (std::vector<std::string>{"start a", "start b"}));
    EXPECT_TRUE(v.animation_frame_requested);
    EXPECT_EQ(a->started_at, 1000u);
    // The first delay of 16 ms is added to the clock: 1000 + 16.
    EXPECT_EQ(a->next_step_at, 1016u);

    // Clears the calls made while adding, so that the drop_styles checks see only what the
    // removals cause.
    v.calls.clear();
    v.remove_animation(e, b.get());
    EXPECT_EQ(v.animated_elements.size(), 2) << "still animating: the element stays listed";
    EXPECT_TRUE(v.of("drop_styles").empty()) << "b never touched the style: nothing to resolve again";
    int mouse = v.mouse_checks;
    // Set after the start on purpose: the question whether the style was animated is asked when
    // the animation is removed.
    a->styled = true;
    v.remove_animation(e, a.get());
    // One of the two entries remains although the element has no animation left; such leftovers go
    // at a later tick.
    EXPECT_EQ(v.animated_elements.size(), 1) << "one entry per removal of the last animation";
    EXPECT_FALSE(e->get_state() & html::element::STATE_ANIMATING);
    // When the last animation of an element ends, the view checks the mouse once more.
    EXPECT_EQ(v.mouse_checks, mouse + 1);
    EXPECT_EQ(count("stop a") + count("stop b"), 2);
    EXPECT_FALSE(v.of("drop_styles").empty()) << "the style is resolved again without the animation";
}

TEST_F(animations, ticks_step_once_per_slot_and_take_steps_due_within_8_ms) {
    auto a = probe_anim("a", 20, 20);
    // Slots are the clock divided by 8: 1004 lies in slot 125, 1012 and 1015 in 126, 1016 in 127
    // and 1024 in 128.
    v.add_animation(e.get(), a.get()); // next step at 1020
    frame_at(1004);
    EXPECT_TRUE(log.size() == 1u) << "1020 is more than 8 ms away";
    frame_at(1012); // slot 126: 1020 is due within 8 ms
    EXPECT_EQ(count("step a 1012"), 1);
    // The next delay counts from the tick that ran the step, 1012 + 20, and not from the time it
    // was due, 1020.
    EXPECT_EQ(a->next_step_at, 1032u);
    frame_at(1015); // same slot
    EXPECT_EQ(log.size(), 2u) << "one do_animation per 8 ms slot";
    EXPECT_TRUE(v.animation_frame_requested);
    // A new slot, but 1032 is still 16 ms away, so nothing steps. At 1024 it is exactly 8 ms away
    // and does.
    frame_at(1016);
    EXPECT_EQ(log.size(), 2u);
    frame_at(1024);
    EXPECT_EQ(count("step a 1024"), 1);
    EXPECT_GT(v.commits, 0) << "a bound window flushes its updates after stepping";
}

TEST_F(animations, steps_skip_detached_elements_and_animations_removed_meanwhile) {
    auto a = probe_anim("a"), b = probe_anim("b");
    v.add_animation(e.get(), a.get());
    v.add_animation(e.get(), b.get()); // b heads the chain and steps first
    // Takes a out of the chain while the tick is still going through the animations. Both are due
    // at 1016, so a would be stepped next if the tick did not look again.
    b->on_step = [&](html::view& vw, html::element* el) { vw.remove_animation(el, a.get()); };
    frame_at(1016);
    EXPECT_EQ(count("step b 1016"), 1);
    EXPECT_EQ(count("step a 1016"), 0) << "removed by b's step: not stepped";
    EXPECT_EQ(count("stop a"), 1);

    tool::handle<probe> loose(new probe(html::tag::DIV));
    auto c = probe_anim("c");
    // Added while the clock stands at 1016, so c is due at 1032. At 1040 it is late, and only the
    // missing parent keeps it from stepping.
    v.add_animation(loose.get(), c.get());
    frame_at(1040);
    EXPECT_EQ(count("step c 1040"), 0) << "outside a view: kept, not stepped";
    EXPECT_EQ(loose->animations.get(), c.get());
}

TEST_F(animations, removing_all_of_an_element_stops_the_last_in_the_chain_first) {
    auto a = probe_anim("a"), b = probe_anim("b"), c = probe_anim("c");
    // The newest heads the chain, so after this loop it reads c, b, a, and stopping from its far
    // end gives the order in which they were added.
    for (auto* x : {a.get(), b.get(), c.get()}) v.add_animation(e.get(), x);
    v.posted_events.clear();
    log.clear();
    v.remove_animation(e, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"stop a", "stop b", "stop c"}));
    EXPECT_EQ(v.notes(), (std::vector<std::string>{"end a", "end b", "end c"}));
    // Three entries were listed and the whole removal took out one. The two others are swept by
    // the tick below.
    EXPECT_EQ(v.animated_elements.size(), 2);
    frame_at(1016);
    EXPECT_TRUE(v.animated_elements.is_empty()) << "entries of an element without animations drop at the next tick";

    // An identical end event already waiting is not queued twice.
    auto a2 = probe_anim("a");
    v.add_animation(e.get(), a2.get());
    v.remove_animation(e, a2.get());
    EXPECT_EQ(v.notes().size(), 4u) << "start a, then one end a only";
}

TEST_F(animations, remove_animations_takes_what_the_predicate_selects) {
    auto a = probe_anim("a"), b = probe_anim("b");
    b->finite = false;
    v.add_animation(e.get(), a.get());
    v.add_animation(e.get(), b.get());
    v.remove_animations(e, {});
    EXPECT_EQ(count("stop a") + count("stop b"), 0) << "no predicate: nothing removed";
    // Spares b, because is_finite() answers false for it; finalize() below makes no such
    // distinction.
    html::animation::finalize_finite(v, e.get());
    EXPECT_EQ(count("stop a"), 1);
    EXPECT_EQ(e->animations.get(), b.get());
    html::animation::finalize(v, e.get());
    EXPECT_EQ(count("stop b"), 1);
    EXPECT_FALSE(e->animations);
}

TEST_F(animations, a_hidden_window_ends_finite_animations_and_resumes_the_others) {
    auto a = probe_anim("a"), b = probe_anim("b");
    b->finite = false;
    v.add_animation(e.get(), a.get());
    v.add_animation(e.get(), b.get());
    // Both step here, so both are due again at 1032, when the window is already hidden.
    frame_at(1016);
    log.clear();
    v.shown = false;
    frame_at(1032);
    EXPECT_EQ(log, (std::vector<std::string>{"stop a"})) << "hidden: no step, the finite one ends";
    EXPECT_EQ(v.notes().back(), "end a");
    EXPECT_FALSE(v.animation_frame_requested) << "no frames while hidden";
    EXPECT_EQ(e->animations.get(), b.get());
    v.shown = true;
    // No frame was requested while hidden, so the test itself delivers the first one after the
    // window shows again. The step of b, due since 1032, is made up once.
    frame_at(1048);
    EXPECT_EQ(count("step b 1048"), 1) << "visible again: the infinite one resumes";
}

TEST_F(animations, a_view_without_a_native_window_ends_every_animation_at_its_first_tick) {
    // Undoes the binding from SetUp. Adding still works without a window; it is the tick that ends
    // the animations, the infinite one included, unlike in a hidden window.
    v.set_native_handle(nullptr);
    auto a = probe_anim("a"), b = probe_anim("b");
    b->finite = false;
    v.add_animation(e.get(), a.get());
    v.add_animation(e.get(), b.get());
    EXPECT_EQ(v.do_animation(1016), 0u);
    // A second tick after everything ended: the counts of 1 below show that nothing is stopped
    // twice.
    frame_at(1040);
    EXPECT_EQ(count("stop a"), 1);
    EXPECT_EQ(count("stop b"), 1);
    EXPECT_FALSE(v.has_animations());
    EXPECT_FALSE(v.animation_frame_requested);
}

// ---- image animators

struct image_animators : animations {
    // Two frames of 100 and 200 ms, a third of 50 ms when asked.
    tool::handle<gool::animated_image> movie(int frames = 2) {
        tool::handle<gool::animated_image> img(new gool::animated_image(gool::sizei(2, 2)));
        const uint32_t delays[] = {100, 200, 50};
        for (int i = 0; i < frames; ++i) {
            tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(2, 2), true));
            EXPECT_TRUE(img->add(b.get(), delays[i], 0, {0, 0}, gool::animated_image::BLEND_SOURCE));
        }
        return img;
    }
    // The foreground image comes from the test: a private style holds it.
    void show(gool::image* img, int frame = int(0x80000000u)) {
        // A new style created from the current one takes the image, so the style the element had
        // before is left unchanged.
        tool::handle<html::style> st(html::style::create(e->style.get()));
        tool::handle<html::image_rec> rec(new html::image_rec());
        rec->image = img;
        st->foreground.image.rec = rec;
        // Without an argument the image plays through its frames; a number such as 3 pins that
        // frame, counted from 1.
        st->foreground.frame = frame;
        e->style = st;
    }
};

TEST_F(image_animators, frames_step_after_their_own_durations) {
    auto img = movie();
    show(img.get());
    EXPECT_TRUE(v.add_animation(e.get(), tool::handle<html::animation>(new html::fore_image_animator()).get()));
    auto& s = img->state_for(e.get());
    EXPECT_EQ(s.frame, 1) << "the start shows the next frame";
    // The start moves from frame 0 to frame 1, and the wait is the 200 ms of the frame now shown,
    // not the 100 ms of the one left behind.
    EXPECT_EQ(e->animations->next_step_at, 1000u + 200u);
    // 8 ms before the step is due, which is just close enough. The playback wraps to frame 0,
    // whose 100 ms count from 1192.
    frame_at(1192);
    EXPECT_EQ(img->state_for(e.get()).frame, 0);
    EXPECT_EQ(e->animations->next_step_at, 1192u + 100u);
    // Due at 1292, taken 4 ms early.
    frame_at(1288);
    EXPECT_EQ(img->state_for(e.get()).frame, 1);
    EXPECT_EQ(e->animations->next_step_at, 1288u + 200u);
}

TEST_F(image_animators, a_fixed_frame_shows_it_and_ends_the_animation) {
    auto img = movie(3);
    show(img.get(), 3);
    // Frame 3 is the last of three. There is nothing to wait for once it is shown, so the start
    // ends the animation and the call answers false.
    EXPECT_FALSE(v.add_animation(e.get(), tool::handle<html::animation>(new html::fore_image_animator()).get()));
    EXPECT_FALSE(e->animations);
    // Stopping dropped the playback state: a new one starts at frame 0.
    EXPECT_EQ(img->state_for(e.get()).frame, 0);
}

TEST_F(image_animators, a_new_image_ends_the_old_animator_and_the_next_paint_starts_one) {
    auto first = movie(), second = movie();
    show(first.get());
    html::check_image_animator(v, e.get(), first.get(), true);
    // Paints happen again and again, so asking twice for the same layer must find the running
    // animator and not add a second.
    html::check_image_animator(v, e.get(), first.get(), true);
    EXPECT_EQ(v.animated_elements.size(), 1) << "one animator per element and layer";
    show(second.get());
    // The first animator is due at 1200, 200 ms after its start. Its step finds an image other
    // than its own in the style and ends.
    frame_at(1200);
    EXPECT_FALSE(e->animations) << "another image: ended at its step";
    html::check_image_animator(v, e.get(), second.get(), true);
    ASSERT_TRUE(e->animations);
    // The markers follow the class hierarchy: a foreground animator is also an image animator, but
    // not a background one. This is how the two layers are told apart in one chain.
    EXPECT_TRUE(e->animations->is_of_type(html::fore_image_animator::marker()));
    EXPECT_TRUE(e->animations->is_of_type(html::image_animator::marker()));
    EXPECT_FALSE(e->animations->is_of_type(html::back_image_animator::marker()));
    html::check_image_animator(v, e.get(), second.get(), false);
    EXPECT_EQ(v.animated_elements.size(), 2) << "the background layer has its own";
}

// ---- script animators

struct script_animators : animations {
    // The progress values handed to the callback, in order, including the one from the start
    // itself.
    std::vector<double> progress;
    tool::handle<html::script_animator> animator(uint32_t duration, uint32_t interval) {
        tool::handle<html::script_animator> a(new html::script_animator());
        a->duration = duration;
        a->interval = interval;
        // Answering true asks for more steps; false ends the animation.
        a->callback = [this](html::view&, html::element*, double p) {
            progress.push_back(p);
            return true;
        };
        return a;
    }
};

TEST_F(script_animators, a_duration_steps_at_its_interval_and_ends_with_progress_1) {
    auto a = animator(1000, 1000 / 25);
    EXPECT_TRUE(v.add_animation(e.get(), a.get()));
    EXPECT_EQ(a->next_step_at, 1040u);
    // Forty milliseconds are five slots, so each of the 25 ticks steps. Together with the call at
    // the start that makes 26 values, from 0 by 0.04 up to 1 at 2000.
    for (uint32_t t = 1040; t <= 2000; t += 40) frame_at(t);
    EXPECT_FALSE(e->animations);
    ASSERT_EQ(progress.size(), 26u);
    EXPECT_DOUBLE_EQ(progress[0], 0.0);
    EXPECT_DOUBLE_EQ(progress[1], 0.04);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // The final value is delivered once: the step that reaches the duration is also the last.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0), 1);
}

TEST_F(script_animators, without_duration_progress_stays_0_until_the_callback_declines) {
    auto a = animator(html::script_animator::unset, html::script_animator::unset);
    int calls = 0;
    a->callback = [&](html::view&, html::element*, double p) {
        progress.push_back(p);
        // The start is the first call, the tick at 1016 the second and the tick at 1032 the third,
        // which declines.
        return ++calls < 3;
    };
    v.add_animation(e.get(), a.get());
    EXPECT_EQ(a->next_step_at, 1016u) << "16 ms without an interval";
    // With no duration there is no known end, so it counts as infinite.
    EXPECT_FALSE(a->is_finite(v, e.get()));
    frame_at(1016);
    frame_at(1032);
    EXPECT_EQ(progress, (std::vector<double>{0, 0, 0}));
    EXPECT_FALSE(e->animations);

    tool::handle<html::script_animator> mute(new html::script_animator());
    EXPECT_FALSE(v.add_animation(e.get(), mute.get())) << "no callback: ends at its first step";
}

TEST_F(script_animators, a_mirrored_curve_gives_one_minus_the_curve_of_one_minus_t) {
    auto a = animator(1000, 100);
    a->easing = html::ease::function(html::ease::in_quad);
    // Turns on the mirrored form of the curve.
    a->easing.data = 1;
    v.add_animation(e.get(), a.get());
    // The step due at 1100 comes late, at 1300. Progress follows the elapsed time and not the
    // number of steps, so t is 0.3.
    frame_at(1300);
    ASSERT_EQ(progress.size(), 2u);
    // Mirrored, the square curve gives 1 - 0.7 * 0.7 = 0.51, where the plain one would give 0.09.
    EXPECT_NEAR(progress[1], 1 - 0.7 * 0.7, 1e-6);
}

TEST_F(animations, an_animated_update_with_animations_off_runs_at_once) {
    v.animations_disabled = 1;
    int runs = 0;
    bool scoped = false;
    auto r = e->animated_update(
        v,
        [&](html::view& vw, html::element*) {
            ++runs;
            // Has to be read inside the callback, because the scope is closed again when
            // animated_update returns.
            scoped = !vw.mutator_stack.is_empty();
            return true;
        },
        nullptr, 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(scoped) << "inside a mutation scope";
    EXPECT_TRUE(v.mutator_stack.is_empty());
    EXPECT_EQ(v.commits, 1) << "the update queue flushed";
}

} // namespace

} // namespace animation_test
