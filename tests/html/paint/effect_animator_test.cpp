// Transition effects on a manual clock: timing, playing back, the painters
// of the eighteen effects (drawn onto a recording surface) and content
// changes made under an effect.
#include <gtest/gtest.h>
#include "../../gool/recording_surface.h"
#include "animation_fixture.h"
#include "gool/bitmap.h"
#include "html/css/transition_item.h"

namespace effect_animator_test {

using namespace html_test;

namespace {

// Records which picture is drawn where and how opaque.
class picture_log : public test::recording_surface {
public:
    void do_draw(gool::image* img, const gool::rectf& dst, const gool::recti&, uint8_t opacity) override {
        draws.push_back({img, dst.s.x, dst.s.y, opacity});
    }
    struct drawn {
        gool::image* img;
        float x, y;
        int opacity;
    };
    std::vector<drawn> draws;
};

struct effects : animation_fixture {
    tool::handle<probe> e;
    void SetUp() override {
        animation_fixture::SetUp();
        load("<body id=body></body>", "div { display: block }");
        e = add_probe(by_id(u"body"));
        v.bind();
    }
    // A running effect of the type over a 100 × 50 area with hand-made
    // pictures, 1000 ms linear from tick 1000, leading to the element's style.
    tool::handle<html::effect_animator> running(uint32_t type, int32_t state = 0) {
        tool::handle<html::effect_animator> a(new html::effect_animator());
        a->effect = new html::animated_effect();
        a->effect->type = type;
        a->state = state;
        a->ease = html::ease::function(html::ease::linear);
        a->area = gool::recti(0, 0, 100, 50);
        a->initial_picture = new gool::bitmap(gool::sizei(100, 50), true);
        a->final_picture = new gool::bitmap(gool::sizei(100, 50), true);
        a->content = type > 2;
        a->initial_style = a->final_style = e->get_style(v);
        a->first_tick = a->current_tick = 1000;
        a->last_tick = 2000;
        return a;
    }
    // The draws of the effect at the tick.
    std::vector<picture_log::drawn> paint_at(html::effect_animator& a, uint32_t tick) {
        a.current_tick = tick;
        picture_log g;
        bool layer = a.content;
        EXPECT_TRUE(a._draw(v, &g, e.get(), {0, 0}, layer));
        EXPECT_FALSE(a._draw(v, &g, e.get(), {0, 0}, !layer)) << "only its own layer";
        return g.draws;
    }
};

TEST_F(effects, blend_halfway_mixes_128_and_127) {
    auto a = running(1);
    auto d = paint_at(*a, 1500);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].img, a->initial_picture.get());
    EXPECT_EQ(d[0].opacity, 128);
    EXPECT_EQ(d[1].img, a->final_picture.get());
    EXPECT_EQ(d[1].opacity, 127);
}

TEST_F(effects, painters_move_the_pictures_and_out_states_go_the_other_way) {
    static const struct {
        uint32_t type;
        int32_t state;
        float final_x, final_y; // where the final picture is at p = 0.25
    } cases[] = {
        {3, 0, 0, 37.5f},   // slide-top: from below
        {3, 2, 0, -37.5f},  // out: the slide-bottom painter, from above
        {6, 0, -75, 0},     // slide-right
        {9, 0, 75, 0},      // slide-over-left
        {15, 0, 0, 37.5f},  // scroll-top
    };
    for (const auto& c : cases) {
        auto a = running(c.type, c.state);
        auto d = paint_at(*a, 1250);
        ASSERT_EQ(d.size(), 2u) << c.type;
        EXPECT_FLOAT_EQ(d[1].x, c.final_x) << c.type << " state " << c.state;
        EXPECT_FLOAT_EQ(d[1].y, c.final_y) << c.type << " state " << c.state;
    }
    auto r = running(11); // remove-top: the initial picture leaves upwards, drawn last
    auto d = paint_at(*r, 1250);
    EXPECT_EQ(d[1].img, r->initial_picture.get());
    EXPECT_FLOAT_EQ(d[1].y, -12.5f);
}

TEST_F(effects, overshooting_curves_move_pictures_but_never_wrap_opacities) {
    auto a = running(3);
    a->ease = html::ease::function(html::ease::in_back); // below 0 early on
    auto d = paint_at(*a, 1200);
    EXPECT_EQ(d[0].opacity, 255) << "byte of q > 1 clamps instead of wrapping";
    EXPECT_GT(d[1].y, 50.0f) << "the final picture overshoots its start";
    auto b = running(1);
    b->ease = html::ease::function(html::ease::in_back);
    d = paint_at(*b, 1200);
    EXPECT_EQ(d[0].opacity, 255) << "blends clamp p to 0..1";
    EXPECT_EQ(d[1].opacity, 0);
}

TEST_F(effects, zero_duration_never_paints_and_ends_at_a_later_step) {
    auto a = running(1);
    a->last_tick = a->first_tick;
    picture_log g;
    EXPECT_FALSE(a->_draw(v, &g, e.get(), {0, 0}, false));
    EXPECT_EQ(a->step(v, e.get(), 1000), 16u);
    EXPECT_EQ(a->step(v, e.get(), 1016), 0u);
}

TEST_F(effects, reverse_plays_back_over_the_time_played) {
    auto a = running(1);
    a->current_tick = 1300;
    EXPECT_TRUE(a->reverse(v, e.get(), a->initial_style.get(), a->final_style.get()));
    EXPECT_EQ(a->state, html::effect_animator::STATE_IN_REVERSED);
    EXPECT_EQ(a->first_tick, 600u);
    EXPECT_EQ(a->last_tick, 1600u) << "ends after the 300 ms already played";
    auto d = paint_at(*a, 1300);
    EXPECT_EQ(d[1].opacity, 76) << "the same point, now going back";

    // A third style: refused, and the caller removes the animator.
    tool::handle<html::style> third(html::style::create(e->get_style(v)));
    third->opacity = 3;
    EXPECT_FALSE(a->reverse(v, e.get(), third.get(), a->final_style.get()));
    // The element restyled away from where the effect leads: it paints itself.
    a->state = 0;
    e->style = third;
    picture_log g;
    EXPECT_FALSE(a->_draw(v, &g, e.get(), {0, 0}, false));
}

TEST_F(effects, a_content_change_under_an_effect_runs_the_change) {
    int runs = 0;
    v.root_doc = doc;
    tool::handle<html::animated_effect> fx(new html::animated_effect());
    fx->type = 3;
    fx->duration_in = 200;
    fx->ease_in = html::ease::function(html::ease::linear);
    auto r = e->animated_update(
        v,
        [&](html::view&, html::element*) {
            ++runs;
            return true;
        },
        fx.get(), 0);
    EXPECT_EQ(runs, 1) << "the change runs once, for the final picture";
    ASSERT_TRUE(r);
    // The view's own document carries no window flag: its elements still
    // have the view's window, so both pictures are taken and the effect plays.
    auto* fxa = static_cast<html::effect_animator*>(r.get());
    EXPECT_TRUE(fxa->initial_picture && fxa->final_picture);
    EXPECT_EQ(fxa->step(v, e.get(), 1100), 16u) << "halfway, still playing";
    EXPECT_EQ(r->type(), html::ANIMATION_BLOCKS_INPUT) << "the pictures keep input from the content meanwhile";
}

} // namespace

} // namespace effect_animator_test
