// The scroll animator on hand-set layouts: speeds, kinetic and position
// steps, the edges, the notifications and the animator's lifecycle.
#include <gtest/gtest.h>
#include "../dom/geometry_fixture.h"
#include "../../gool/fake_application.h"
#include "gool/image.h"
#include "html/css/transition_item.h"
#include "html/paint/scroll_animator.h"
#include "html/view/event.h"

using namespace geometry_test;

namespace {

// A scrollable element that records the scroll events it is handed.
class scroller : public html_test::styled_element {
public:
    using styled_element::styled_element;
    bool on(html::view&, html::event_scroll& e) override {
        events.push_back({e.cmd, e.position, bool(e.vertical), e.input_source});
        return true;
    }
    struct seen {
        int code, pos;
        bool vertical;
        uint32_t source;
        bool operator==(const seen&) const = default;
    };
    std::vector<seen> events;
};

// Adds a line of content at the bottom edge, once.
class pumping_animator : public html::scroll_animator {
public:
    bool pump_more_bottom(html::view&, html::element* el) override {
        ++pumps;
        el->layout->min_content_height += 100;
        return true;
    }
    int pumps = 0;
};

struct scrolling : fixture {
    tool::handle<scroller> e;
    // A w × h element with content 5000 wide and 500 tall, scrolled at 0.
    void SetUp() override { e = make(100, 100); }
    tool::handle<scroller> make(int w, int h) {
        tool::handle<scroller> s(new scroller(html::tag::DIV));
        s->style = html::style::create();
        s->style->display = 3;
        s->style->overflow_x = html::OVERFLOW_AUTO;
        s->style->overflow_y = html::OVERFLOW_AUTO;
        doc->append(s.get(), nullptr);
        html::block::instance().setup_on(v, *s);
        settle(s.get());
        s->layout->width = w, s->layout->height = h;
        s->layout->min_content_width = s->layout->max_content_width = 5000;
        s->layout->min_content_height = s->layout->max_content_height = 500;
        return s;
    }
    html::scroll_animator* animator() {
        return html::find_animation<html::scroll_animator>(e->animations.get());
    }
    std::vector<int> positions(bool vertical) const {
        std::vector<int> out;
        for (const auto& s : e->events)
            if (s.code == 13 && s.vertical == vertical) out.push_back(s.pos);
        return out;
    }
};

TEST_F(scrolling, speeds_from_touch_and_other_sources) {
    html::scroll_animator::speed_y(v, e.get(), 240, html::EVENT_SOURCE(4));
    html::scroll_animator* a = animator();
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->speed.y, 10);
    EXPECT_FLOAT_EQ(a->decay, 0.86f);
    EXPECT_FALSE(a->touch);
    EXPECT_EQ(a->mode_y, html::scroll_animator::SPEED);
    html::scroll_animator::speed_y(v, e.get(), 10, html::EVENT_SOURCE(5));
    EXPECT_EQ(animator(), a) << "one animator per element, reused";
    EXPECT_FLOAT_EQ(a->speed.y, 10) << "a new speed replaces the old";
    EXPECT_FLOAT_EQ(a->decay, 0.97f);
    EXPECT_TRUE(a->touch);
    a->set_scroll_speed(v, e.get(), {48, 24});
    EXPECT_FLOAT_EQ(a->speed.x, 2);
    EXPECT_FLOAT_EQ(a->speed.y, 11);
    EXPECT_EQ(a->mode_x, html::scroll_animator::IDLE) << "adding speed leaves the modes";
    ASSERT_FALSE(e->events.empty());
    EXPECT_EQ(e->events[0], (scroller::seen{11, 0, true, 3})) << "scrollanimationstart";
}

TEST_F(scrolling, an_unclaimed_scroll_animation_becomes_a_kinetic_scroll) {
    e->start_scroll_animation(v, {0, 48}, html::EVENT_SOURCE(4));
    ASSERT_TRUE(animator());
    EXPECT_FLOAT_EQ(animator()->speed.y, 2);
    EXPECT_EQ(animator()->mode_x, html::scroll_animator::IDLE);
}

TEST_F(scrolling, a_kinetic_step_stays_below_twice_the_width_and_decays) {
    html::scroll_animator::speed_x(v, e.get(), -24000, html::EVENT_SOURCE(4)); // 1000 a step
    html::scroll_animator* a = animator();
    EXPECT_EQ(a->step(v, e.get(), 1016), 16u);
    const int moved = e->scroll_pos().x;
    EXPECT_GT(moved, 150);
    EXPECT_LT(moved, 200) << "softly limited by 100 px of width";
    EXPECT_FLOAT_EQ(a->speed.x, -1000 * 0.86f);
    EXPECT_EQ(positions(false), std::vector<int>{moved});

    // Width 0: the axis does not move and ends (no 0 / 0).
    tool::handle<scroller> flat = make(0, 100);
    e = flat;
    html::scroll_animator::speed_x(v, flat.get(), -240, html::EVENT_SOURCE(4));
    EXPECT_EQ(animator()->step(v, flat.get(), 1016), 0u);
    EXPECT_EQ(flat->scroll_pos().x, 0);
}

TEST_F(scrolling, a_position_steps_a_third_of_the_way_at_96_ppi) {
    html::scroll_animator::position_y(v, e.get(), 300);
    html::scroll_animator* a = animator();
    uint32_t now = 1000;
    while (a->step(v, e.get(), now += 16)) {}
    std::vector<int> p = positions(true);
    ASSERT_GE(p.size(), 6u);
    EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 4), (std::vector<int>{100, 166, 210, 240}));
    EXPECT_EQ(p.back(), 300);
    EXPECT_EQ(p[p.size() - 1] - p[p.size() - 2], 1) << "the last steps are one pixel";
}

TEST_F(scrolling, the_bottom_edge_pumps_once_then_clamps_or_overscrolls) {
    tool::handle<pumping_animator> a(new pumping_animator());
    v.add_animation(e.get(), a.get());
    e->layout->scroll.pos = e->layout->scroll.target = pointi(0, 390);
    EXPECT_TRUE(a->advance_scroll(v, e.get(), {0, 50}));
    EXPECT_EQ(a->pumps, 1);
    EXPECT_EQ(e->scroll_pos().y, 440) << "the step goes on with the new extent";
    EXPECT_TRUE(a->advance_scroll(v, e.get(), {0, 500}));
    EXPECT_EQ(a->pumps, 2) << "once per advance";

    // Overscroll allowed (overscroll-behavior-y 1): past the edge, slowed.
    html::scroll_animator plain;
    e->layout->min_content_height = 500;
    e->layout->scroll.pos = e->layout->scroll.target = pointi(0, 390);
    e->style->overscroll_behavior_y = 1;
    plain.speed.y = -10;
    EXPECT_TRUE(plain.advance_scroll(v, e.get(), {0, 50}));
    EXPECT_EQ(e->scroll_pos().y, 440);
    EXPECT_FLOAT_EQ(plain.speed.y, -7);
    e->style->overscroll_behavior_y = 2;
    e->layout->scroll.pos = e->layout->scroll.target = pointi(0, 390);
    EXPECT_TRUE(plain.advance_scroll(v, e.get(), {0, 50}));
    EXPECT_EQ(e->scroll_pos().y, 400) << "forbidden: clamped at the edge";
}

TEST_F(scrolling, the_animation_ends_when_both_axes_rest) {
    html::scroll_animator::position_y(v, e.get(), 2);
    html::scroll_animator* a = animator();
    EXPECT_EQ(a->step(v, e.get(), 1016), 16u);
    EXPECT_EQ(a->step(v, e.get(), 1032), 16u);
    EXPECT_EQ(a->step(v, e.get(), 1048), 0u) << "arrived";
    v.remove_animation(e, a);
    ASSERT_FALSE(e->events.empty());
    EXPECT_EQ(e->events.back(), (scroller::seen{12, 2, true, 3})) << "scrollanimationend";
}

} // namespace

namespace {

// A restyle effect on a laid-out element takes both pictures over its box.
TEST_F(scrolling, an_effect_pictures_the_element_box) {
    tool::handle<test::fake_application> app(new test::fake_application()); // makes the buffers
    tool::handle<html::style> before(html::style::create(e->style.get())), after(html::style::create(e->style.get()));
    tool::handle<html::animated_effect> fx(new html::animated_effect());
    fx->type = 1;
    fx->duration_in = 200;
    fx->ease_in = html::ease::function(html::ease::linear);
    after->effect = fx;
    tool::handle<html::effect_animator> a(new html::effect_animator());
    doc->flags |= E::WINDOW_ROOT; // the view's root document
    ASSERT_TRUE(v.add_animation(e.get(), a.get(), after.get(), before.get()));
    ASSERT_TRUE(a->initial_picture);
    ASSERT_TRUE(a->final_picture);
    EXPECT_EQ(a->area, recti(0, 0, 100, 100));
    EXPECT_EQ(a->initial_picture->dim(), gool::sizei(100, 100));
    EXPECT_FALSE(a->content);
    EXPECT_EQ(a->last_tick - a->first_tick, 200u);
}

} // namespace
