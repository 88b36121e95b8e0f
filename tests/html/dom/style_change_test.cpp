/*
 * Checks how a new style is compared with the old one and what follows from the difference: queued
 * updates, behaviors attached or detached, and animations started. The first test compares style
 * objects directly. The others restyle a probe element through its class attribute and read the
 * effects from what the view and its logging behaviors recorded. Those records pile up until
 * cleared, so most tests clear the log just before the step they examine.
 */
#include <gtest/gtest.h>
#include "html/css/style.h"
#include "html/dom/style_change.h"
#include "html/paint/animators.h"
#include "restyle_fixture.h"

using namespace html_test;
using html::size_v;
using html::style;

namespace {

TEST(style_changes, classification) {
    tool::handle<style> base(style::create());
    // The base needs a position that is not 0, because the case for left expects a position change
    // on a positioned box.
    base->display = 3;
    base->position = 2;
    static const struct {
        const char* what;
        void (*change)(style&);
        html::STYLE_CHANGE_TYPE kind;
    } cases[] = {
        {"nothing", [](style&) {}, html::CHANGE_NONE},
        {"colour", [](style& s) { s.color = gool::color_v::literal(1, 2, 3); }, html::CHANGE_REDRAW},
        {"left of a positioned box", [](style& s) { s.left = size_v(5000, size_v::PX); }, html::CHANGE_POSITION},
        {"z-index", [](style& s) { s.z_index = 3; }, html::CHANGE_POSITION},
        {"padding", [](style& s) { s.padding[1] = size_v(4000, size_v::PX); }, html::CHANGE_DIMENSION},
        {"display", [](style& s) { s.display = 1; }, html::CHANGE_MODEL},
        {"behavior", [](style& s) { s.behavior = "b"; }, html::CHANGE_MODEL},
        {"position", [](style& s) { s.position = 0; }, html::CHANGE_MODEL},
    };
    for (const auto& c : cases) {
        // Every case starts from a new style based on the same base and alters one property, so no
        // case sees the change of another.
        tool::handle<style> now(style::create(base.get()));
        c.change(*now);
        EXPECT_EQ(html::changes(now.get(), base.get()), c.kind) << c.what;
    }
    EXPECT_EQ(html::changes(base.get(), base.get()), html::CHANGE_NONE);

    // What a style declares on its own.
    tool::handle<style> own(style::create());
    // Without a second style to compare, even an empty style answers redraw, not none. The
    // properties set below stay set, so each step shows which kind wins: position outranks the
    // padding already there, and display outranks both.
    EXPECT_EQ(html::changes(*own), html::CHANGE_REDRAW);
    own->padding[0] = size_v(1000, size_v::PX);
    EXPECT_EQ(html::changes(*own), html::CHANGE_DIMENSION);
    own->top = size_v(1000, size_v::PX);
    EXPECT_EQ(html::changes(*own), html::CHANGE_POSITION);
    own->display = 3;
    EXPECT_EQ(html::changes(*own), html::CHANGE_MODEL);
}

struct style_change : restyle {
    tool::handle<probe> e;
    // Styles the probe once without a class, then clears both records, so a test sees only what
    // its own class changes cause.
    void setup(const std::string& css) {
        load("<body id=body></body>", css);
        e = add_probe(by_id(u"body"), tag::DIV, u"e");
        v.calls.clear();
        v.log.clear();
    }
    // Replaces the whole class attribute, so classes do not add up unless they are named together.
    // The restyle runs at once, without waiting for an update queue.
    void to_class(const char16_t* cls) {
        e->atts.set(html::ATTR_CLASS, tool::wchars(cls));
        restyle_now(e.get());
    }
    // Walks the element's linked list of animations and counts those of type A, classes derived
    // from it included.
    template <typename A> int running() const {
        int n = 0;
        for (html::animation* a = e->animations.get(); a; a = a->next.get())
            if (dynamic_cast<A*>(a)) ++n;
        return n;
    }
};

TEST_F(style_change, the_kind_of_change_reaches_the_update_queue) {
    setup(".red { color: red } .pad { padding: 4px } .inl { display: inline-block } .big { zoom: 2 }"
          ".scroll { overflow: auto }");
    to_class(u"red");
    EXPECT_TRUE(v.of("add_to_update").empty()) << "a repaint queues no update";
    to_class(u"pad");
    EXPECT_EQ(count("add_to_update", e.get(), 4), 1);
    to_class(u"inl");
    // The padding of the previous class goes away in the same step, but the display change decides
    // the kind, giving 5 where padding alone gave 4.
    EXPECT_EQ(count("add_to_update", e.get(), 5), 1);
    int drops = e->layout_tree_drops;
    to_class(u"big");
    EXPECT_GT(e->layout_tree_drops, drops) << "a zoom change drops the layout tree";
    EXPECT_TRUE(v.posted.empty());
    to_class(u"scroll");
    EXPECT_EQ(v.posted.size(), 1u) << "an overflow change posts a scrollbar refresh";
    EXPECT_TRUE(e->state & html::element::STATE_READY);
    EXPECT_FALSE(doc->state & html::element::STATE_READY);
}

TEST_F(style_change, behaviors_follow_the_behavior_property) {
    setup(".ab { behavior: a b } .bc { behavior: b c } .none { behavior: none } .abc { behavior: a b c }"
          ".vb { behavior: video b } .vc { behavior: video c } .x { behavior: nosuch b }");
    // Lists the attached behaviors from the head of the chain, so the newest comes first: "a b" in
    // the style reads back as "b a".
    auto names = [&] {
        tool::array<tool::string> out;
        e->get_behavior_names(out);
        std::string s;
        for (const tool::string& n : out) s += std::string(s.empty() ? "" : " ") + n.c_str();
        return s;
    };
    to_class(u"ab");
    EXPECT_EQ(names(), "b a");
    v.log.clear();
    to_class(u"bc");
    // Only the difference is applied. b is in both lists and stays attached without a log entry; a
    // is dropped before c is attached.
    EXPECT_EQ(v.log, (std::vector<std::string>{"detach a", "attach c"}));
    EXPECT_EQ(names(), "c b");
    to_class(u"none");
    EXPECT_EQ(names(), "");
    to_class(u"abc");
    EXPECT_EQ(names(), "c b a") << "each attached behavior becomes the first";
    to_class(u"");
    EXPECT_EQ(names(), "") << "an empty value detaches all";
    to_class(u"vb");
    v.log.clear();
    to_class(u"vc");
    // Detaching runs from the head of the chain, hence b before video, while attaching follows the
    // order in the style.
    EXPECT_EQ(v.log, (std::vector<std::string>{"detach b", "detach video", "attach video", "attach c"}))
        << "with a video behavior every name is attached again";
    // The view knows no behavior called "nosuch" and returns null for it. The name after it is
    // still handled.
    to_class(u"x");
    EXPECT_EQ(names(), "b") << "an unknown name is skipped";
    EXPECT_TRUE(v.messages.empty());
    EXPECT_EQ(e->get_named_behavior("b"), e->behavior.get());
}

TEST_F(style_change, a_refused_behavior_is_detached_and_reported_when_visible) {
    setup(".a { behavior: a } .ab { behavior: a b }");
    // The view still creates the behavior, but its attach answers false.
    v.refused = {"a"};
    to_class(u"a");
    // A refusal is followed by a detach call, so a behavior must cope with detach after an attach
    // that failed.
    EXPECT_EQ(v.log, (std::vector<std::string>{"attach a", "detach a"}));
    EXPECT_EQ(e->behavior, nullptr);
    EXPECT_TRUE(v.messages.empty()) << "not visible: nothing said";
    e->visible = true;
    // a is refused a second time, now with a message, and b is attached all the same: one refusal
    // does not end the list.
    to_class(u"ab");
    EXPECT_EQ(v.messages, (std::vector<fake_view::message>{
                              {0, 2, "Creation of behavior a was rejected by <div> element. Wrong DOM model.\n"}}));
    EXPECT_EQ(e->get_named_behavior("b"), e->behavior.get());
}

TEST_F(style_change, style_subscribed_behaviors_hear_of_the_change) {
    setup(".a { behavior: a } .a.red { color: red }");
    to_class(u"a");
    // Logging behaviors start with no subscription, so without this line the style change would
    // not reach the log.
    e->behavior->subscription = html::HANDLE_STYLE_CHANGE;
    v.log.clear();
    // Keeps class a, so the behavior stays attached and the colour is all that changes. The log
    // then holds the single style entry.
    to_class(u"a red");
    EXPECT_EQ(v.log, (std::vector<std::string>{"style a 2"}));
}

TEST_F(style_change, animations_start_from_style) {
    const char* css = "@keyframes k { from { opacity: 0 } to { opacity: 1 } }"
                      ".anim { animation-name: k; animation-duration: 1s }"
                      ".fx { transition: blend 200ms } .fx.red { color: red }"
                      ".tr { transition: opacity 1s } .tr.half { opacity: 0.5 } .tr.none { display: none; transition: none }";
    // A first style with a keyframe animation starts it before any paint.
    load("<body id=body></body>", css);
    // Made by hand, not with add_probe, which would style the element before the class is set. The
    // keyframe animation has to be present in the very first style.
    tool::handle<probe> p(new probe(tag::DIV));
    p->atts.set(html::ATTR_CLASS, u"anim");
    by_id(u"body")->append(p.get(), nullptr);
    p->get_style(v, doc.get());
    ASSERT_TRUE(p->animations);
    EXPECT_TRUE(dynamic_cast<html::css_std_animate_animator*>(p->animations.get()));
    // With the window's animations off nothing starts.
    v.animations_disabled = 1;
    // Same class and same steps as for p, so the view's switch is the only difference between
    // starting and not starting.
    tool::handle<probe> q(new probe(tag::DIV));
    q->atts.set(html::ATTR_CLASS, u"anim");
    by_id(u"body")->append(q.get(), nullptr);
    q->get_style(v, doc.get());
    EXPECT_FALSE(q->animations);
    v.animations_disabled = 0;

    // Transitions run for a loaded document once the element was painted.
    doc->load_state = 1;
    e = new probe(tag::DIV);
    // The class is set before the first style, so there is no earlier style from which the opacity
    // could move.
    e->atts.set(html::ATTR_CLASS, u"tr");
    by_id(u"body")->append(e.get(), nullptr);
    e->get_style(v, doc.get());
    EXPECT_FALSE(e->animations) << "a first style with only transitions starts nothing";
    to_class(u"tr none");
    to_class(u"tr");
    // The change is measured from the hidden style, the last one shown.
    EXPECT_EQ(running<html::css_std_property_animator>(), 0) << "from display none: no transition";
    // Nothing paints in this test, so the style counted as last shown is set by hand. Without it
    // the next change would still be measured from the hidden style and start no transition.
    e->painted_style = e->cascaded_style; // as painting does
    to_class(u"tr half");
    // Opacity goes from its default to 0.5 and is the property the transition names, so exactly
    // one animator runs.
    EXPECT_EQ(running<html::css_std_property_animator>(), 1);

    // A transition effect plays for a repaint change and nothing else starts.
    e = add_probe(by_id(u"body"), tag::DIV);
    // Uses a new probe, since the previous one still has its opacity animator in the list and
    // would spoil the counts below.
    to_class(u"fx");
    e->painted_style = e->cascaded_style;
    v.calls.clear();
    to_class(u"fx red");
    // Without a laid-out box there is nothing to picture: the effect ends at
    // its start (its playing is tested with painting).
    EXPECT_EQ(running<html::effect_animator>(), 0);
    EXPECT_EQ(running<html::css_std_property_animator>(), 0);
}

TEST_F(style_change, a_delayed_value_is_applied_at_the_first_style_change) {
    load("<body id=body></body>");
    tool::handle<probe> p(new probe(tag::DIV));
    // Given before the probe has a parent or a style, so it must wait. The first get_style then
    // applies it, and the counter shows that this happens once, not on every pass.
    p->delay_value(tool::value(7));
    by_id(u"body")->append(p.get(), nullptr);
    p->get_style(v, doc.get());
    EXPECT_EQ(p->value_sets, 1);
    EXPECT_EQ(p->value.get_int(), 7);
}

TEST_F(style_change, stray_detaches_behaviors_in_order) {
    setup(".abc { behavior: a b c }");
    to_class(u"abc");
    v.log.clear();
    e->remove(true, &v);
    // The chain is taken down from its head, so the behaviors leave in the reverse of the order in
    // which they were attached.
    EXPECT_EQ(v.log, (std::vector<std::string>{"detach c", "detach b", "detach a"}));
    EXPECT_EQ(e->behavior, nullptr);
    EXPECT_EQ(e->animations, nullptr);
}

} // namespace
