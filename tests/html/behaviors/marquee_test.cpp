// Marquees on a manual clock: the view's animation steps are driven by hand.
#include "controls_fixture.h"
#include "html/behaviors/marquee.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/view/event.h"

using namespace html_test;
using html::element;
using html::behavior::marquee_ctl;

namespace {

struct marquees : controls {
    static void SetUpTestSuite() { html::behavior::init_effects(); }
    // A 100 × 20 box whose content is 300 px wide (or 60 px high); settings
    // as attributes.
    marquee_ctl* load_marquee(const std::string& attrs, const std::string& css = "") {
        load("<div id=m " + attrs + "><p id=c></p></div>",
             "#m { behavior: marquee; width: 100px; height: 20px } #c { width: 300px; height: 60px; margin: 0 }" +
                 css);
        m = at(u"m");
        return static_cast<marquee_ctl*>(m->behavior.get());
    }
    // A paint asks for the start, the posted call makes it.
    void paint(marquee_ctl* c) {
        c->draw_content(*w, m, nullptr, {});
        for (int i = 0; i < 8 && w->run_idle();) ++i;
    }
    // Moves the clock to the next step and takes it; answers the delay the
    // step asked for, 0 when the animation is no longer running.
    uint32_t tick(marquee_ctl* c) {
        if (!c->running()) return 0;
        w->now = c->anim->next_step_at;
        w->do_animation(w->now);
        return c->running() ? c->anim->next_step_at - w->now : 0;
    }
    // The coordinate the marquee travels by (the shown one stops at the rubber band).
    int pos(marquee_ctl* c) { return c->horizontal ? m->target_scroll_pos().x : m->target_scroll_pos().y; }
    void pointer(marquee_ctl* c, int cmd, html::pointi local) {
        html::event_mouse e(m, cmd, local, 0);
        e.pos_local = local;
        c->on(*w, m, e);
    }
    element* m = nullptr;
};

TEST_F(marquees, a_play_count_of_zero_never_starts_and_a_negative_one_stops_at_once) {
    for (const char* count : {"0", "none-a-number"}) {
        marquee_ctl* c = load_marquee(std::string("marquee-play-count='") + count + "'");
        ASSERT_TRUE(c);
        paint(c);
        EXPECT_FALSE(c->running()) << count;
    }
    marquee_ctl* c = load_marquee("marquee-play-count=-1");
    paint(c);
    ASSERT_TRUE(c->running());
    EXPECT_EQ(c->anim->next_step_at - w->now, 16u) << "the first step comes 16 ms after the start";
    EXPECT_EQ(tick(c), 0u);
    EXPECT_EQ(pos(c), 0) << "the finishing step moves nothing";
}

TEST_F(marquees, steps_by_speed_and_stops_after_a_hundred_passes) {
    marquee_ctl* c = load_marquee("marquee-speed=medium");
    EXPECT_TRUE(c->horizontal);
    paint(c);
    tick(c);
    EXPECT_EQ(tick(c), 32u);
    EXPECT_EQ(pos(c), 2);
    for (const auto& [speed, ms] : {std::pair{"slow", 48u}, {"fast", 16u}, {"normal", 32u}}) {
        c = load_marquee(std::string("marquee-speed=") + speed);
        paint(c);
        tick(c);
        EXPECT_EQ(tick(c), ms) << speed;
    }

    // Scroll style: past the content's end the content comes in from the far side.
    c = load_marquee("");
    paint(c);
    tick(c);
    c->passes = 98;
    int steps = 0, wraps = 0, last = pos(c);
    while (tick(c) && steps < 2000) {
        ++steps;
        if (pos(c) < last) {
            ++wraps;
            EXPECT_EQ(pos(c), -100) << "after " << last;
        }
        last = pos(c);
    }
    EXPECT_EQ(wraps, 1);
    EXPECT_EQ(c->passes, 100);
    EXPECT_GT(m->scroll_pos().x, 190) << "shown near the end, where the last pass stopped";
    EXPECT_FALSE(c->running());
}

TEST_F(marquees, the_axis_follows_the_flow_and_the_vertical_overflow) {
    marquee_ctl* c = load_marquee("", "#m { flow: vertical; overflow-y: auto }");
    EXPECT_FALSE(c->horizontal);
    paint(c);
    tick(c);
    tick(c);
    EXPECT_EQ(m->scroll_pos(), html::pointi(0, 2));
    EXPECT_EQ(int(m->get_style(*w)->overflow_y.raw()), html::OVERFLOW_HIDDEN_SCROLL);

    c = load_marquee("", "#m { flow: vertical; overflow-y: visible }");
    EXPECT_TRUE(c->horizontal);
    paint(c);
    tick(c);
    EXPECT_EQ(int(m->get_style(*w)->overflow_x.raw()), html::OVERFLOW_HIDDEN_SCROLL);
    EXPECT_FALSE(load_marquee("marquee=vertical")->horizontal);
    EXPECT_TRUE(load_marquee("marquee=horizontal", "#m { flow: vertical; overflow-y: auto }")->horizontal);
}

TEST_F(marquees, the_pointer_steers_by_zones_and_leaving_resumes) {
    marquee_ctl* c = load_marquee("");
    paint(c);
    tick(c);
    tick(c);
    const int at_rest = pos(c);
    pointer(c, 2, {45, 5}); // zone 3 of 8
    EXPECT_EQ(tick(c), 48u);
    EXPECT_EQ(tick(c), 48u);
    EXPECT_EQ(pos(c), at_rest) << "standing still in the middle quarter";
    pointer(c, 2, {2, 5}); // zone 0: fast, backwards
    EXPECT_EQ(tick(c), 16u);
    EXPECT_EQ(pos(c), at_rest - 1);
    pointer(c, 2, {95, 5}); // zone 7: fast, forwards
    tick(c);
    EXPECT_EQ(pos(c), at_rest);
    pointer(c, 2, {150, 5}); // beyond the box
    EXPECT_EQ(c->hover_speed, 0);
    EXPECT_EQ(c->hover_direction, 1);
    pointer(c, 0x10001, {150, 5}); // leaving, already handled
    EXPECT_EQ(tick(c), 32u);
    EXPECT_EQ(pos(c), at_rest + 1);

    // A box of no width has no zones: moves over it change nothing.
    c = load_marquee("", "#m { width: 0 }");
    ASSERT_EQ(m->dim().x, 0);
    pointer(c, 2, {0, 5});
    EXPECT_EQ(c->hover_speed, marquee_ctl::UNSET);
}

TEST_F(marquees, alternate_turns_one_step_after_the_end_and_detach_scrolls_home) {
    marquee_ctl* c = load_marquee("marquee-style=alternate");
    paint(c);
    tick(c);
    const int a_minus_b = m->max_content_width(*w) - m->dim().x;
    ASSERT_GT(a_minus_b, 0);
    while (pos(c) < a_minus_b && tick(c)) {}
    EXPECT_EQ(pos(c), a_minus_b);
    EXPECT_TRUE(c->direction);
    tick(c);
    EXPECT_EQ(pos(c), a_minus_b + 1) << "the turning step still moves";
    EXPECT_FALSE(c->direction);
    tick(c);
    EXPECT_EQ(pos(c), a_minus_b);
    EXPECT_EQ(c->passes, 1);

    tool::handle<marquee_ctl> hold(c);
    c->detach(*w, m);
    EXPECT_EQ(m->scroll_pos(), html::pointi(0, 0));
    EXPECT_FALSE(m->animations);
    EXPECT_EQ(int(m->get_style(*w)->overflow_x.raw()), html::OVERFLOW_HIDDEN_SCROLL);
    c->draw_content(*w, m, nullptr, {});
    for (int i = 0; i < 8 && w->run_idle();) ++i;
    EXPECT_FALSE(m->animations) << "a detached marquee starts nothing";
}

TEST_F(marquees, sticky_scroll_attaches_nothing) {
    load("<div id=s></div>", "#s { behavior: sticky-scroll }");
    EXPECT_FALSE(at(u"s")->behavior);
}

} // namespace
