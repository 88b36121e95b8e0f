// The scroll animator on hand-set layouts: speeds, kinetic and position
// steps, the edges, the notifications, the spring-back and the animator's
// lifecycle; and the pictures a transition effect takes of a laid-out box.
#include <gtest/gtest.h>
#include "../dom/geometry_fixture.h"
#include "../../gool/fake_application.h"
#include "gool/bitmap.h"
#include "gool/image.h"
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/properties.h"
#include "html/css/property_apply.h"
#include "html/css/value_parser.h"
#include "html/css/transition_item.h"
#include "html/paint/scroll_animator.h"
#include "html/view/event.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace scroll_animator_test {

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
    uint32_t now = a->started_at;
    while (a->step(v, e.get(), now += 16)) {}
    std::vector<int> p = positions(true);
    ASSERT_GE(p.size(), 6u);
    EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 4), (std::vector<int>{100, 166, 210, 240}));
    EXPECT_EQ(p.back(), 300);
    EXPECT_EQ(p[p.size() - 1] - p[p.size() - 2], 1) << "the last steps are one pixel";
}

// Frames slower or faster than the steps: the way covered follows the time
// passed, so the scroll arrives when it would at 16 ms a frame (to within a
// frame), and an early frame waits for its step.
TEST_F(scrolling, a_position_scroll_keeps_to_the_clock_at_any_frame_rate) {
    const auto arrival = [&](uint32_t frame, std::vector<int>* seen) {
        e = make(100, 100);
        html::scroll_animator::position_y(v, e.get(), 300);
        html::scroll_animator* a = animator();
        uint32_t now = a->started_at, arrived = 0;
        while (a->step(v, e.get(), now += frame) && now - a->started_at < 10000)
            if (!arrived && e->scroll_pos().y == 300) arrived = now;
        EXPECT_EQ(e->scroll_pos().y, 300) << frame;
        if (seen) *seen = positions(true);
        const uint32_t took = arrived - a->started_at;
        v.remove_animation(e, a);
        return took;
    };
    std::vector<int> at_16, at_48;
    const uint32_t paced = arrival(16, &at_16);
    for (uint32_t frame : {8u, 33u, 48u, 100u, 250u}) {
        const uint32_t took = arrival(frame, frame == 48 ? &at_48 : nullptr);
        EXPECT_LE(took, paced + frame) << frame;
        EXPECT_GE(took + 16, paced) << frame;
    }
    // A frame of three steps lands where every third step of 16 ms did.
    ASSERT_GE(at_16.size(), 3u);
    ASSERT_FALSE(at_48.empty());
    EXPECT_EQ(at_48[0], at_16[2]);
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
    // Past the edge, but the out-of-bounds constraint holds it back.
    EXPECT_GT(e->scroll_pos().y, 400);
    EXPECT_LT(e->scroll_pos().y, 440);
    EXPECT_FLOAT_EQ(plain.speed.y, -7);
    e->style->overscroll_behavior_y = 2;
    e->layout->scroll.pos = e->layout->scroll.target = pointi(0, 390);
    EXPECT_TRUE(plain.advance_scroll(v, e.get(), {0, 50}));
    EXPECT_EQ(e->scroll_pos().y, 400) << "forbidden: clamped at the edge";
}

TEST_F(scrolling, the_animation_ends_when_both_axes_rest) {
    html::scroll_animator::position_y(v, e.get(), 2);
    html::scroll_animator* a = animator();
    const uint32_t t = a->started_at;
    EXPECT_EQ(a->step(v, e.get(), t + 16), 16u);
    EXPECT_EQ(a->step(v, e.get(), t + 32), 16u);
    EXPECT_EQ(a->step(v, e.get(), t + 48), 0u) << "arrived";
    v.remove_animation(e, a);
    ASSERT_FALSE(e->events.empty());
    EXPECT_EQ(e->events.back(), (scroller::seen{12, 2, true, 3})) << "scrollanimationend";
}

// "scroll-manner: <text>" applied to the style.
void set_manner(html::style& st, const char16_t* text) {
    tool::string url("file:///a.css");
    html::css_istream in(tool::wchars(text), url, 1);
    tool::array<tool::value> values;
    bool important = false;
    ASSERT_TRUE(html::crack_attribute_value(nullptr, url, in, values, important, nullptr));
    html::element_context ctx(nullptr, nullptr);
    ASSERT_TRUE(html::set_attribute_value(ctx, st, html::cssa::lookup("scroll-manner"), values.items(), nullptr));
}

TEST_F(scrolling, the_scroll_animating_state_lasts_while_the_animator_runs) {
    html::scroll_animator::position_y(v, e.get(), 50);
    EXPECT_TRUE(e->state & E::STATE_SCROLL_ANIMATING);
    v.remove_animation(e, animator());
    EXPECT_FALSE(e->state & E::STATE_SCROLL_ANIMATING);
}

// A kinetic scroll that comes to rest beyond the top springs back to it;
// not when wheel scrolling is not animated, nor when the animator is
// stopped from outside.
TEST_F(scrolling, coming_to_rest_beyond_an_edge_springs_back) {
    static const struct {
        const char16_t* manner; // null: none given
        bool rest;              // the animator comes to rest before it is removed
        bool springs_back;
    } cases[] = {
        {nullptr, true, true},
        {u"scroll-manner(animation: false)", true, false},
        {u"scroll-manner(animation: false, wheel-animation: true)", true, true},
        {u"scroll-manner(wheel-animation: false)", true, false},
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        e = make(100, 100);
        if (c.manner) set_manner(*e->style, c.manner);
        e->layout->scroll.pos = e->layout->scroll.target = pointi(0, -50);
        html::scroll_animator::speed_y(v, e.get(), 0, html::EVENT_SOURCE(5)); // nothing left to move
        html::scroll_animator* a = animator();
        ASSERT_TRUE(a);
        if (c.rest) {
            EXPECT_EQ(a->step(v, e.get(), 1016), 0u);
        }
        v.remove_animation(e, a);
        html::scroll_animator* back = animator();
        EXPECT_EQ(back != nullptr, c.springs_back) << (c.manner ? "manner given" : "") << " rest " << c.rest;
        if (back) {
            EXPECT_NE(back, a);
            EXPECT_EQ(back->mode_y, html::scroll_animator::POSITION);
            EXPECT_EQ(back->target.y, 0);
            v.remove_animation(e, back);
        }
    }
}


} // namespace

namespace {

// Restyle effects on a laid-out element: a blend over 200 ms between copies
// of its style.
struct box_effects : scrolling {
    tool::handle<html::effect_animator> start_blend() {
        tool::handle<html::style> before(html::style::create(e->style.get())),
            after(html::style::create(e->style.get()));
        tool::handle<html::animated_effect> fx(new html::animated_effect());
        fx->type = 1;
        fx->duration_in = 200;
        fx->ease_in = html::ease::function(html::ease::linear);
        after->effect = fx;
        tool::handle<html::effect_animator> a(new html::effect_animator());
        doc->flags |= E::WINDOW_ROOT; // the view's root document
        EXPECT_TRUE(v.add_animation(e.get(), a.get(), after.get(), before.get()));
        return a;
    }
};

// The effect takes both pictures over the element's box.
TEST_F(box_effects, pictures_of_the_element_box) {
    tool::handle<test::fake_application> app(new test::fake_application()); // makes the buffers
    tool::handle<html::effect_animator> a = start_blend();
    ASSERT_TRUE(a->initial_picture);
    ASSERT_TRUE(a->final_picture);
    EXPECT_EQ(a->area, recti(0, 0, 100, 100));
    EXPECT_EQ(a->initial_picture->dim(), gool::sizei(100, 100));
    EXPECT_FALSE(a->content);
    EXPECT_EQ(a->last_tick - a->first_tick, 200u);
}

// The pictures hold the outline too, and the first frame that paints them
// turns the recordings into pixels, which later frames only copy.
TEST_F(box_effects, pictures_hold_the_outline_and_become_pixels_once) {
    tool::handle<xgl::application> app = new xgl::application(); // records the pictures
    e->style->background_color = gool::color_v::literal(0, 0, 255);
    e->style->outline_style = 1;
    e->style->outline_width = px(4);
    e->style->outline_color = gool::color_v::literal(255, 0, 0);
    tool::handle<html::effect_animator> a = start_blend();
    ASSERT_TRUE(a->initial_picture && a->initial_picture->is_recorded());
    EXPECT_EQ(a->area & recti(-4, -4, 104, 104), recti(-4, -4, 104, 104)) << "the box grown by the outline";

    tool::handle<raster::image> img = raster::image::make(120, 120);
    raster::surface_canvas canvas(img);
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
    auto pixel = [&](int x, int y) {
        g->begin_paint();
        g->clip_bounds = recti(0, 0, 120, 120);
        EXPECT_TRUE(a->draw(v, g.get(), e.get(), {10, 10})); // the start: the initial picture alone
        g->end_paint();
        canvas.flush();
        return img->pixel(x, y);
    };
    EXPECT_EQ(pixel(8, 50), 0xFFFF0000u) << "the outline band, outside the box";
    EXPECT_EQ(pixel(50, 50), 0xFF0000FFu) << "the background";
    gool::image* made = a->initial_picture.get();
    EXPECT_FALSE(made->is_recorded());
    EXPECT_TRUE(made->is_of_type(gool::bitmap::marker()));
    pixel(50, 50);
    EXPECT_EQ(a->initial_picture.get(), made) << "made once";
}

} // namespace

} // namespace scroll_animator_test
