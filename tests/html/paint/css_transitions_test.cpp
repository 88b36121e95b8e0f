// CSS transitions, keyframe animations, property interpolation and morphing
// images on a manual clock.
#include <gtest/gtest.h>
#include "animation_fixture.h"
#include "gool/morphing_image.h"
#include "gool/bitmap.h"
#include "html/css/gradient.h"
#include "html/css/shadow_def.h"
#include "html/dom/image_ref.h"
#include "html/paint/style_services.h"
#include "html/css/style.h"

namespace css_transitions_test {

using namespace html_test;

namespace {

// An element under a stylesheet, driven by class changes and a clock that the tests move with
// frame_at. A restyle compares the new cascaded style with the painted one and may attach an
// animator; frames then move the values in e->style, while cascaded_style keeps the computed ones.
// The first step is at 1000 ms, so frame_at(1500) is 500 ms into a transition without delay.
struct transitions : animation_fixture {
    tool::handle<probe> e;
    void setup(const std::string& css, const char16_t* cls) {
        // Shown whatever tag defaults earlier tests left (hidden elements
        // restart transitions from their current style).
        load("<body id=body></body>", "div { display: block } " + css);
        doc->load_state = 1;
        v.bind();
        e = add_probe(by_id(u"body"));
        to_class(cls);
        e->painted_style = e->cascaded_style; // as painting does
        v.posted_events.clear();
    }
    // Does not set painted_style, so two calls in a row both start from the style painted before
    // them. A test that wants the next transition to start from the new style copies
    // cascaded_style into painted_style first.
    void to_class(const char16_t* cls) {
        e->atts.set(html::ATTR_CLASS, tool::wchars(cls));
        e->reset_styles(v);
    }
    // Null when no property transition runs. Keyframe animations are of another animator type and
    // are not found here.
    html::css_std_property_animator* running() {
        return html::find_animation<html::css_std_property_animator>(e->animations.get());
    }
    // The used value, 0 to 255, which an animation moves; cascaded_style would show the target.
    unsigned opacity() const { return e->style->opacity.val(); }
};

TEST_F(transitions, opacity_from_unset_runs_from_1) {
    setup(".tr { transition: opacity 1000ms linear } .tr.half { opacity: 0.5 }", u"tr");
    to_class(u"tr half");
    ASSERT_TRUE(running());
    EXPECT_EQ(v.notes(), (std::vector<std::string>{"start transition"}));
    EXPECT_EQ(opacity(), 255u) << "the first step shows the start value";
    EXPECT_NE(e->style.get(), e->cascaded_style.get());
    html::style* used = e->style.get();
    frame_at(1500);
    // Half way from 255 to 0.5, about 127, is 191.
    EXPECT_NEAR(int(opacity()), 191, 1);
    EXPECT_EQ(e->style.get(), used) << "one private copy, made once";
    frame_at(2000);
    EXPECT_FALSE(e->animations);
    EXPECT_EQ(v.notes().back(), "end transition");
    e->reset_styles(v); // as the update queue does
    EXPECT_EQ(e->style.get(), e->cascaded_style.get()) << "the computed style once the transition is gone";
}

TEST_F(transitions, a_delay_holds_the_start_value_then_the_value_moves) {
    setup(".tr { transition: opacity 300ms 200ms linear; opacity: 0 } .tr.on { opacity: 1 }", u"tr");
    to_class(u"tr on");
    ASSERT_TRUE(running());
    // The delay ends at 1200; at 1350 the move is 150 of 300 ms in, so half of 255.
    frame_at(1192);
    EXPECT_EQ(opacity(), 0u) << "still in the delay";
    frame_at(1350);
    EXPECT_NEAR(int(opacity()), 127, 1);
    frame_at(1504);
    EXPECT_FALSE(running()) << "the first step at 500 ms or later finishes";
    EXPECT_EQ(v.notes().back(), "end transition");
}

TEST_F(transitions, what_starts_a_transition) {
    setup(".tr { transition: display 1s, transform 1s } .tr.hide { display: none }"
          ".tr.rot { transform: rotate(10deg) } .tr.rot.sk { transform: translate(5px, 5px) }",
          u"tr");
    to_class(u"tr hide");
    EXPECT_FALSE(running()) << "display alone starts nothing";
    to_class(u"tr");
    e->painted_style = e->cascaded_style;
    to_class(u"tr rot");
    ASSERT_TRUE(running()) << "a transform from none starts one";
    // Makes rotate the start value and clears its own transition, so what running() reports after
    // the next restyle was started by rotate meeting translate.
    e->painted_style = e->cascaded_style;
    v.remove_animation(e, nullptr);
    to_class(u"tr rot sk");
    EXPECT_FALSE(running()) << "incompatible transform lists start none";
}

TEST_F(transitions, a_restyle_halfway_starts_again_from_the_painted_values) {
    setup(".tr { transition: opacity 1000ms linear } .tr.a { opacity: 0.5 } .tr.b { opacity: 0 }", u"tr");
    to_class(u"tr a");
    auto* first = running();
    // Held, so that a new animator cannot be made at the freed one's address.
    const tool::handle<html::animation> held(first);
    frame_at(1500);
    // painted_style still holds the setup style with opacity unset, so the second transition
    // starts at 255 again although about 191 is on screen.
    to_class(u"tr b");
    ASSERT_TRUE(running());
    EXPECT_NE(running(), first);
    EXPECT_EQ(v.notes(), (std::vector<std::string>{"start transition", "end transition", "start transition"}));
    EXPECT_EQ(opacity(), 255u) << "from the last painted computed style, not the value on screen";
    // No rule matches an empty class, so the style has no transition list.
    to_class(u"");
    EXPECT_FALSE(running()) << "a style without a list removes it";
}

TEST_F(transitions, a_box_shadow_fades_in_with_its_own_geometry) {
    setup(".tr { transition: box-shadow 1000ms linear } .tr.sh { box-shadow: 4px 6px 2px #ff0000 }", u"tr");
    to_class(u"tr sh");
    ASSERT_TRUE(running());
    frame_at(1500);
    const html::shadow_def* s = e->style->box_shadow.get();
    ASSERT_TRUE(s);
    // Lengths count in thousandths, so 4000 is 4px. Half way through it is already the full
    // offset, not 2000: a shadow that comes from none does not slide in from 0.
    EXPECT_EQ(s->x.number(), 4000);
    EXPECT_EQ(s->y.number(), 6000);
    gool::argb c = s->color.to_argb();
    EXPECT_NEAR(int(gool::alpha_of(c)), 127, 2) << "fades in from transparent";
    EXPECT_EQ(gool::red_of(c), 255u);
}

TEST_F(transitions, left_in_px_runs_in_dips_while_top_is_auto) {
    setup(".tr { position: relative; transition: left 1000ms linear, top 1000ms linear; left: 0px }"
          ".tr.go { left: 100px }",
          u"tr");
    to_class(u"tr go");
    ASSERT_TRUE(running());
    frame_at(1500);
    EXPECT_EQ(e->style->left.units(), html::size_v::DIP);
    // Half of 100px in thousandths; top has no length to start from or to reach and does not hold
    // left back.
    EXPECT_EQ(e->style->left.number(), 50000);
}

// Hand-made ends of a transition: copies of the element's style.
struct hand_made : transitions {
    // A style of its own for each end, so setting a gradient or image leaves the element's style
    // unchanged.
    tool::handle<html::style> copy() { return html::style::create(e->style.get()); }
    // The stops differ in blue by 50 (0, 50, 100), and red tells apart two gradients with the same
    // number of stops.
    static tool::handle<html::linear_gradient> gradient(int stops, int red) {
        tool::handle<html::linear_gradient> g(new html::linear_gradient());
        for (int i = 0; i < stops; ++i) g->stops.push(html::gradient_stop{gool::color_v::literal(red, 0, i * 50)});
        return g;
    }
    // Wraps a ready image in a record, so that no loading is needed before painting can use it.
    static void with_image(html::style& st, gool::image* img) {
        tool::handle<html::image_rec> rec(new html::image_rec());
        rec->image = img;
        st.background.image.rec = rec;
    }
};

TEST_F(hand_made, gradients_of_other_stop_counts_start_nothing) {
    setup("", u"x");
    tool::handle<html::transition_def> list(new html::transition_def());
    html::transition_item item;
    item.property = 233;
    item.duration_in = 1000;
    list->items[233] = item;
    auto a = copy(), b = copy(), c = copy();
    a->background_gradient = gradient(2, 0);
    b->background_gradient = gradient(3, 0);
    c->background_gradient = gradient(2, 200);
    EXPECT_FALSE(html::need_animation(list.get(), a.get(), b.get())) << "2 stops to 3: the target shows at once";
    // Same count, red 0 against 200: a real change that can be interpolated stop by stop.
    EXPECT_TRUE(html::need_animation(list.get(), a.get(), c.get()));
}

TEST_F(hand_made, two_background_images_cross_fade_through_one_morphing_image) {
    setup("", u"x");
    tool::handle<gool::image> one(new gool::bitmap(gool::sizei(4, 4), true)), two(new gool::bitmap(gool::sizei(8, 2), true));
    auto from = copy(), to = copy();
    with_image(*from, one.get());
    with_image(*to, two.get());
    // No stylesheet rule supplies a transition here, so the list goes on the target style by hand,
    // as a cascade would leave it there.
    to->transitions = new html::transition_def();
    html::transition_item item;
    item.property = 55;
    item.duration_in = 1000;
    item.ease_in = html::ease::function(html::ease::linear);
    to->transitions->items[55] = item;
    tool::handle<html::css_std_property_animator> a(new html::css_std_property_animator(from.get(), to.get()));
    ASSERT_TRUE(v.add_animation(e.get(), a.get(), to.get(), from.get()));
    frame_at(1500);
    tool::handle<gool::image> shown = e->provide_back_image(v);
    auto* m = dynamic_cast<gool::morphing_image*>(shown.get());
    ASSERT_TRUE(m) << "painting receives the morphing image";
    EXPECT_EQ(m->from.get(), one.get());
    EXPECT_EQ(m->to.get(), two.get());
    EXPECT_NEAR(m->progress, 0.5f, 0.02f);
    // The larger of each axis: width 8 from the second image, height 4 from the first.
    EXPECT_EQ(m->dim(), gool::sizei(8, 4));
}

// ---- interpolation of one context

struct interpolation : transitions {
    // One property's state as it stands at the start, with current equal to from. The tests call
    // morph on it with the elapsed milliseconds, so neither the clock nor an animator is involved.
    html::property_ctx ctx(unsigned property, tool::value from, tool::value to, uint32_t duration = 1000) {
        html::property_ctx c;
        c.property = property;
        c.duration = duration;
        c.from = from;
        c.to = to;
        c.current = from;
        return c;
    }
};

TEST_F(interpolation, lengths_of_other_units_meet_in_ppx_or_flex_units) {
    setup("", u"x");
    v.client = gool::sizei(400, 300);
    using V = tool::value;
    auto w = ctx(44, V::make_length(100000, V::PX), V::make_length(50000, V::PR));
    w.morph(v, e.get(), 500);
    EXPECT_EQ(w.current.units(), unsigned(V::PPX)) << "both ends converted to ppx";
    auto f = ctx(44, V::make_length(1000, V::SP), V::make_length(100000, V::PX));
    f.morph(v, e.get(), 500);
    EXPECT_EQ(f.current.units(), unsigned(V::SP));
    // Half of 1000 thousandths; the 100px end counts as 0 in flex units until the last step puts
    // the real target in.
    EXPECT_EQ(f.current.raw(), 500) << "from one flex unit toward zero";
    f.morph(v, e.get(), 1000);
    EXPECT_TRUE(f.current.equal(V::make_length(100000, V::PX))) << "done: the target";
    auto m = ctx(44, V::make_length(10000, V::VMIN), V::make_length(20000, V::VMIN));
    m.morph(v, e.get(), 500);
    EXPECT_EQ(m.current.units(), unsigned(V::PPX)) << "vmin moves in ppx, never as 0";
    // 10vmin is 30 px and 20vmin is 60 px, so half way is 45 px, or 45000.
    EXPECT_EQ(m.current.raw(), 45000) << "10vmin to 20vmin of 300 px";
}

TEST_F(interpolation, discrete_values_switch_where_the_rule_says) {
    setup("", u"x");
    using V = tool::value;
    auto d = ctx(1, V(0), V(1));
    d.morph(v, e.get(), 500);
    EXPECT_EQ(d.current.get_int(), 0);
    d.morph(v, e.get(), 501);
    EXPECT_EQ(d.current.get_int(), 1) << "display switches past half way";
    auto i = ctx(120, V(2), V(5));
    i.delay = 100;
    // Elapsed time equal to the delay still shows the start value; 16 ms later the integer takes
    // its target, long before half way.
    i.morph(v, e.get(), 100);
    EXPECT_EQ(i.current.get_int(), 2);
    i.morph(v, e.get(), 116);
    EXPECT_EQ(i.current.get_int(), 5) << "an integer switches at the first step after the delay";
    auto fr = ctx(200, V(1), V(11));
    fr.morph(v, e.get(), 500);
    EXPECT_EQ(fr.current.get_int(), 6) << "image frames count through";
}

TEST_F(interpolation, colours_and_curves) {
    setup("", u"x");
    using V = tool::value;
    auto c = ctx(6, V::make_color_word(gool::color_v::literal(255, 0, 0).word),
                 V::make_color_word(gool::color_v::literal(255, 0, 0, 0).word));
    c.morph(v, e.get(), 500);
    gool::argb a = gool::color_v(c.current.raw()).to_argb();
    EXPECT_EQ(gool::red_of(a), 255u) << "only the alpha moves";
    EXPECT_NEAR(int(gool::alpha_of(a)), 127, 1);
    auto n = ctx(134, V(0.0), V(1.0));
    // The quadratic curve maps 0.5 to 0.5 * 0.5 = 0.25.
    n.ease = html::ease::function(html::ease::in_quad);
    n.morph(v, e.get(), 500);
    EXPECT_NEAR(n.current.get_double(), 0.25, 1e-6);
    n.ease = html::ease::function();
    n.morph(v, e.get(), 500);
    EXPECT_NEAR(n.current.get_double(), 0.5, 1e-6) << "no curve: linear";
}

// ---- morphing images

class drawn_image : public gool::image {
public:
    // Paints nothing and notes the opacity of each draw call, so a null graphics is enough to draw
    // it.
    explicit drawn_image(gool::sizei s) : size(s) {}
    gool::sizei dim() const override { return size; }
    void draw(gool::graphics*, const gool::geom::rect_t<float>&, const gool::geom::rect_t<int>&, uint8_t o) override {
        opacities.push_back(o);
    }
    gool::sizei size;
    std::vector<int> opacities;
};

TEST(morphing_image, cross_fades_and_clamps_its_progress) {
    tool::handle<drawn_image> a(new drawn_image({10, 20})), b(new drawn_image({30, 5}));
    tool::handle<gool::morphing_image> m(new gool::morphing_image(a.get(), b.get(), 0.5f));
    EXPECT_EQ(m->dim(), gool::sizei(30, 20));
    // The pairs add up to 255: 0.5 * 255 = 127.5 gives 127 to the second image and the rest, 128,
    // to the first. A progress of -0.3 acts as 0 and 1.4 as 1. Even an image at opacity 0 gets its
    // draw call, so each list has one entry.
    static const struct { float p; int from, to; } cases[] = {{0.5f, 128, 127}, {0, 255, 0}, {-0.3f, 255, 0}, {1.4f, 0, 255}};
    for (const auto& c : cases) {
        a->opacities.clear();
        b->opacities.clear();
        m->progress = c.p;
        m->draw(nullptr, gool::recti(0, 0, 10, 10), gool::recti(0, 0, 10, 10), 255);
        EXPECT_EQ(a->opacities, std::vector<int>{c.from}) << c.p;
        EXPECT_EQ(b->opacities, std::vector<int>{c.to}) << c.p;
    }
    m->from = nullptr;
    b->opacities.clear();
    m->progress = 0.2f;
    m->draw(nullptr, gool::recti(0, 0, 10, 10), gool::recti(0, 0, 10, 10), 255);
    EXPECT_EQ(b->opacities, std::vector<int>{51}) << "without a first image the second fades in alone";
    EXPECT_TRUE(m->is_of_type(gool::image::marker()));
}

// ---- keyframe animations

TEST_F(transitions, keyframes_alternate_back_with_the_mirrored_curve) {
    setup("@keyframes k { from { opacity: 0 } to { opacity: 1 } }"
          ".k { animation-name: k; animation-duration: 1000ms; animation-iteration-count: 2;"
          "     animation-direction: alternate; animation-timing-function: ease-in }",
          u"x");
    to_class(u"k");
    ASSERT_TRUE(e->animations);
    EXPECT_EQ(v.notes(), (std::vector<std::string>{"start animate"}));
    frame_at(1750);
    const unsigned forward = opacity();
    frame_at(2250);
    const unsigned backward = opacity();
    // ease-in (cubic) at 0.75 is 0.42; the backward segment eases with
    // 1 - f(1 - t), so a quarter into it mirrors three quarters forward.
    EXPECT_NEAR(int(forward), 108, 2);
    // 1 - 0.42 = 0.58 of the way from 1 back to 0 leaves 0.42, so the same 108.
    EXPECT_NEAR(int(backward), 108, 2);
    frame_at(3000);
    EXPECT_FALSE(e->animations) << "two segments: done after 2000 ms";
    EXPECT_EQ(v.notes().back(), "end animate");
}

TEST_F(transitions, keyframes_segments_follow_their_offsets_and_delay) {
    setup("@keyframes q { 0% { opacity: 0 } 25% { opacity: 1 } }"
          ".q { animation-name: q; animation-duration: 1000ms; animation-delay: 300ms;"
          "     animation-timing-function: linear }",
          u"x");
    to_class(u"q");
    ASSERT_TRUE(e->animations);
    EXPECT_EQ(opacity(), 255u) << "the computed style during the delay";
    frame_at(1304);
    EXPECT_NEAR(int(opacity()), 0, 1) << "the first segment begins at frame 0% after the delay";
    // The segment runs from the step at 1304, the first after the delay, not from 1300: 125 of 250
    // ms gives 127, where 129 would give 131 and miss the tolerance.
    frame_at(1429);
    EXPECT_NEAR(int(opacity()), 127, 3) << "a quarter of the duration: 250 ms";
    // No frame follows 25%, so the animation ends when that segment does and does not wait for the
    // full second.
    frame_at(1560);
    EXPECT_FALSE(e->animations);
}

TEST_F(transitions, keyframes_animate_only_what_a_segment_starts_with) {
    setup("@keyframes k { from { opacity: 0 } to { opacity: 1; width: 50px } }"
          ".k { width: 10px; animation-name: k; animation-duration: 1000ms; animation-timing-function: linear }"
          ".k.long { animation-duration: 3000ms }",
          u"x");
    to_class(u"k");
    frame_at(1500);
    EXPECT_NEAR(int(opacity()), 127, 2);
    EXPECT_EQ(e->style->width.number(), 10000) << "width only in the 100% frame: the computed value shows";
    // The same name with another duration keeps the running animation.
    auto* running_now = html::find_animation<html::css_std_animate_animator>(e->animations.get());
    ASSERT_TRUE(running_now);
    e->painted_style = e->cascaded_style; // as painting does
    to_class(u"k long");
    EXPECT_EQ(html::find_animation<html::css_std_animate_animator>(e->animations.get()), running_now);
    // The kept animator goes on with the 1000 ms it started with; the new 3000 ms is not taken
    // over.
    EXPECT_EQ(running_now->duration, 1000u);
}

TEST_F(transitions, keyframes_that_cannot_play) {
    setup("@keyframes none_at_all { }"
          ".u { animation-name: unknown; animation-duration: 1s }"
          ".z { animation-name: none_at_all; animation-duration: 1s; animation-iteration-count: infinite }",
          u"x");
    // Clears what the setup logged, so the last message comes from the unknown name.
    v.messages.clear();
    to_class(u"u");
    EXPECT_FALSE(e->animations);
    // Code waiting for the end of an animation gets its event even when the name is not found.
    EXPECT_EQ(v.notes(), (std::vector<std::string>{"end animate"})) << "no start event";
    ASSERT_FALSE(v.messages.empty());
    EXPECT_EQ(v.messages.back().text, "keyframes: unknown not found\n");
    // No frames means no segment, so the infinite count must not keep an empty animation attached.
    to_class(u"z");
    EXPECT_FALSE(e->animations) << "no frames: nothing plays, infinite or not";
}

} // namespace

} // namespace css_transitions_test
