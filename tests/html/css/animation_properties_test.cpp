/*
 * Parses short declarations, applies them to the fixture's style st and reads back the stored
 * fields. Steps within a test run on the same st, so each starts from what the previous one left,
 * and several checks depend on that to show what a declaration clears or keeps. Transitions land
 * in a definition that styles may share, effects in a global pool, and animation values directly
 * in the style. Most declarations that cannot be understood still return true, so the stored
 * result has to be checked, not just the return value.
 */
#include <gtest/gtest.h>
#include "html/css/property_fixture.h"
#include "html/css/properties.h"
#include "html/css/shadow_def.h"
#include "html/css/shadow_effect.h"
#include "html/css/style_bag.h"
#include "html/css/transitions.h"
#include "tool/function_value.h"
#include "tool/mutex.h"

namespace animation_properties_test {

using html_test::declared;
using html_test::utf8;
using V = tool::value;
namespace ease = html::ease;

namespace {

// Property ids passed to anim(). They have to agree with the ids the library stores, since
// item(0).property is compared with OPACITY directly.
enum : unsigned {
    OPACITY = 134,
    TRANSITION = 204,
    TRANSITION_DURATION = 206,
    TRANSITION_PROPERTY = 207,
    ANIMATION = 209,
    ANIMATION_NAME = 210,
    ANIMATION_DURATION = 211,
    ANIMATION_ITERATION_COUNT = 213,
    ANIMATION_TIMING_FUNCTION = 215,
};

// items() gives -1 when the style has no definition, which keeps that case apart from an empty
// list. item() dereferences def() unchecked, so assert the count before calling it.
struct animations : html_test::property_fixture {
    const html::transition_def* def() const { return st->transitions.get(); }
    int items() const { return def() ? def()->items.size() : -1; }
    const html::transition_item& item(int i) const { return def()->items.value(i); }
};

// For text that must yield exactly one value. Otherwise the check fails and an undefined value is
// returned, which avoids indexing an empty array.
V call(const char16_t* text) {
    tool::array<V> v = declared(text);
    EXPECT_EQ(v.size(), 1);
    return v.size() ? v[0] : V();
}

} // namespace

TEST_F(animations, transition_groups) {
    EXPECT_TRUE(anim(TRANSITION, u"opacity 0.3s"));
    ASSERT_EQ(items(), 1);
    EXPECT_EQ(item(0).property, unsigned(OPACITY));
    EXPECT_EQ(item(0).duration_in, 300);
    EXPECT_EQ(item(0).delay_in, 0);
    EXPECT_EQ(item(0).ease_in, ease::get_default_ease_func());

    EXPECT_TRUE(anim(TRANSITION, u"opacity 1s 2s 3s"));
    ASSERT_EQ(items(), 1);
    EXPECT_EQ(item(0).duration_in, 1000);
    EXPECT_EQ(item(0).delay_in, 3000) << "the last duration wins the delay";

    EXPECT_TRUE(anim(TRANSITION, u"width 1s, height 2s ease-in"));
    ASSERT_EQ(items(), 2);
    EXPECT_EQ(item(1).ease_in, ease::function(ease::in_cubic));

    // A shorthand name expands to one item per side, with keys 95 to 98.
    EXPECT_TRUE(anim(TRANSITION, u"margin 1s"));
    ASSERT_EQ(items(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(def()->items.key(i), unsigned(95 + i));
    EXPECT_EQ(item(3).property, 98u);

    // The four margin items are still set when this loop starts, so -1 shows that a rejected
    // transition also discards the earlier definition.
    for (const char16_t* none : {u"direction 1s", u"transition 1s", u"opacity 1s nonsense"}) {
        EXPECT_TRUE(anim(TRANSITION, none));
        EXPECT_EQ(items(), -1) << utf8(tool::ustring(none));
    }

    EXPECT_TRUE(anim(TRANSITION, u"no-such-property 1s"));
    ASSERT_EQ(items(), 1);
    EXPECT_EQ(item(0).property, html::cssa::lookup("no-such-property")) << "any name gets an id";

    EXPECT_TRUE(anim(TRANSITION, u"blend 200ms"));
    EXPECT_EQ(items(), -1) << "an effect, not a property";
    ASSERT_TRUE(st->effect);
    EXPECT_EQ(st->effect->type, uint32_t(html::EFFECT_BLEND));
    EXPECT_EQ(st->effect->duration_out, 200);

    // none installs the shared empty definition, not a null pointer, so items() would be 0 here
    // rather than -1.
    EXPECT_TRUE(anim(TRANSITION, u"none"));
    EXPECT_EQ(def(), html::transition_def::empty());
    EXPECT_FALSE(st->effect) << "transition starts afresh";

    html::transition_item empty;
    EXPECT_FALSE(st->add_transition(empty)) << "an item without easing is refused";
}

TEST_F(animations, longhands_keep_values_and_never_write_shared_definitions) {
    EXPECT_TRUE(anim(TRANSITION_PROPERTY, u"opacity"));
    EXPECT_TRUE(def()->property.is_string()) << "one value as itself";
    EXPECT_TRUE(anim(TRANSITION_DURATION, u"1s, 2s"));
    EXPECT_TRUE(def()->duration.is_array());

    // none points st at the shared object, so the longhand after it must first give the style a
    // definition of its own. Writing in place would change every style set to none.
    EXPECT_TRUE(anim(TRANSITION, u"none"));
    EXPECT_TRUE(anim(TRANSITION_DURATION, u"1s"));
    EXPECT_NE(def(), html::transition_def::empty());
    EXPECT_TRUE(html::transition_def::empty()->duration.is_undefined())
        << "the shared none stays empty";

    // The definition now has two holders. Setting the property through st must split them, leaving
    // the copy with the undefined property it inherited after none.
    tool::handle<html::style> copy(html::style::create(st.get()));
    EXPECT_EQ(copy->transitions.get(), def()) << "copies share the definition";
    EXPECT_TRUE(
        apply(html::set_animation_property, TRANSITION_PROPERTY, declared(u"width").items()));
    EXPECT_TRUE(copy->transitions->property.is_undefined()) << "the copy's definition is untouched";
}

TEST_F(animations, function_form) {
    tool::string name;
    html::transition_item it;
    // Arguments are positional: easing, duration and delay for the way in, then the same three for
    // the way out.
    EXPECT_TRUE(html::parse_transition_item(
        name, it, call(u"slide-top(linear, 300ms, 100ms, ease, 200ms, 50ms)")));
    EXPECT_EQ(std::string(name.c_str()), "slide-top");
    EXPECT_EQ(it.ease_in, ease::function(ease::linear));
    EXPECT_EQ(it.ease_out, ease::function(ease::in_out_quad));
    EXPECT_EQ(it.duration_in, 300);
    EXPECT_EQ(it.delay_in, 100);
    EXPECT_EQ(it.duration_out, 200);
    EXPECT_EQ(it.delay_out, 50);

    // A fresh item keeps values from the previous parse out of these checks.
    it = html::transition_item();
    EXPECT_TRUE(html::parse_transition_item(name, it, call(u"blend(linear, 1s)")));
    EXPECT_EQ(it.ease_out, it.ease_in) << "no out part: the in easing";
    EXPECT_EQ(it.duration_out, -1);
    EXPECT_FALSE(html::parse_transition_item(name, it, call(u"blend(linear, red)")));
    EXPECT_FALSE(html::parse_transition_item(name, it, call(u"blend(linear)")));

    // Named arguments replace positions. delay-out is not given and stays 0.
    it = html::transition_item();
    EXPECT_TRUE(
        html::parse_transition_item(name, it,
                                    call(u"blend(timing-function: linear, timing-function-out: "
                                         u"ease, duration: 1s, delay-in: 2s, duration-out: 3s)")));
    EXPECT_EQ(it.ease_in, ease::function(ease::linear));
    EXPECT_EQ(it.ease_out, ease::function(ease::in_out_quad));
    EXPECT_EQ(it.duration_in, 1000);
    EXPECT_EQ(it.delay_in, 2000);
    EXPECT_EQ(it.duration_out, 3000);
    EXPECT_EQ(it.delay_out, 0);
    EXPECT_FALSE(html::parse_transition_item(name, it, call(u"blend(duration: 1s, delay: 2s)")))
        << "no easing";

    html::code_v code;
    EXPECT_TRUE(
        html::transition_style(code, V(tool::wchars(u"window-slide-ttb"), V::STRING_SYMBOL)));
    EXPECT_EQ(code.raw(), 22);
    // Names match case-sensitively, and a failed lookup leaves code untouched: the next line still
    // reads the name for 22.
    EXPECT_FALSE(html::transition_style(code, V(tool::wchars(u"Blend"), V::STRING_SYMBOL)));
    EXPECT_EQ(utf8(html::transition_style_string(code)), "window-slide-ttb");
    EXPECT_EQ(utf8(html::transition_style_string(html::code_v(0))), "none");
    EXPECT_EQ(utf8(html::transition_style_string(html::code_v())), "");
}

TEST_F(animations, effects_are_pooled) {
    html::EFFECT_TYPE type = html::EFFECT_NONE;
    EXPECT_TRUE(html::parse_effect_type(tool::string("slide-over-bottom"), type));
    EXPECT_EQ(type, html::EFFECT_SLIDE_OVER_BOTTOM);
    EXPECT_FALSE(html::parse_effect_type(tool::string("Blend"), type));

    EXPECT_FALSE(html::effect_style(*st, V(tool::wchars(u"Blend"), V::STRING_SYMBOL)));
    EXPECT_TRUE(html::effect_style(*st, V(tool::wchars(u"blend"), V::STRING_SYMBOL)));
    ASSERT_TRUE(st->effect);
    EXPECT_EQ(st->effect->type, 1u);
    EXPECT_EQ(st->effect->duration_in, 200);
    EXPECT_EQ(st->effect->ease_in, ease::function(ease::linear));
    EXPECT_EQ(st->effect->ease_out, ease::function(ease::linear));

    // A second style given the same word must receive the same pointer, not merely an equal
    // effect.
    tool::handle<html::style> other(html::style::create());
    EXPECT_TRUE(html::effect_style(*other, V(tool::wchars(u"blend"), V::STRING_SYMBOL)));
    EXPECT_EQ(other->effect.get(), st->effect.get()) << "equal effects are one object";
    EXPECT_TRUE(html::effect_style(*other, call(u"scroll-left(linear, 1s)")));
    EXPECT_EQ(other->effect->type, uint32_t(html::EFFECT_SCROLL_LEFT));

    // Equality and hash must treat the negative durations alike, or a lookup by hash could miss an
    // equal item.
    html::transition_item a, b;
    a.ease_in = b.ease_in = ease::function(ease::linear);
    a.duration_out = -1;
    b.duration_out = -2;
    EXPECT_TRUE(a == b) << "both reserved codes read as 0";
    EXPECT_EQ(a.hash(), b.hash());

    // Fill the pool with effects nobody keeps: the 101st creation sweeps them.
    tool::critical_section cs(tool::lock());
    tool::handle_pool<html::animated_effect>& pool = html::effect_pool();
    // The counter returning to 0 marks the sweep and ends the loop. While size and counter both
    // rise by one, the duration steps by 8, so each pass creates a new entry instead of finding an
    // old one.
    while (pool.insertions() != 0) {
        html::animated_effect e;
        e.duration_in = 100000 + pool.size() + int(pool.insertions()) * 7;
        pool.intern(e);
    }
    int kept = pool.size();
    EXPECT_LE(kept, 3) << "only the effects styles hold survive";
    // Rebuilds the blend effect that st still holds. A negative index would mean the sweep had
    // dropped an effect in use.
    html::animated_effect held;
    held.type = html::EFFECT_BLEND;
    held.duration_in = 200;
    held.ease_in = held.ease_out = ease::function(ease::linear);
    EXPECT_GE(pool.intern(held, false), 0);
}

TEST_F(animations, animation_properties) {
    EXPECT_TRUE(anim(ANIMATION, u"spin 2s 1s infinite"));
    EXPECT_EQ(std::string(st->animation_name.c_str()), "spin");
    EXPECT_EQ(st->animation_duration.raw(), 2000u);
    EXPECT_EQ(st->animation_delay.raw(), 1000u);
    EXPECT_EQ(st->animation_iteration_count.n, -3);

    // Unlike in transition, a third time does not replace the delay: 1s is the duration, 2s the
    // delay, and 3s changes neither.
    EXPECT_TRUE(anim(ANIMATION, u"1s 2s 3s"));
    EXPECT_EQ(st->animation_duration.raw(), 1000u);
    EXPECT_EQ(st->animation_delay.raw(), 2000u);

    EXPECT_TRUE(anim(ANIMATION, u"0"));
    EXPECT_EQ(st->animation_fill_mode.raw(), 0);
    EXPECT_EQ(st->animation_iteration_count.n, 0);

    // The name dates from three declarations earlier, so this shorthand does not clear a name it
    // is not given.
    EXPECT_TRUE(anim(ANIMATION, u"linear"));
    EXPECT_EQ(st->animation_timing_function, ease::function(ease::linear));
    EXPECT_EQ(std::string(st->animation_name.c_str()), "spin") << "an easing word is no name";

    // The keyword is case-sensitive. The capitalised form is accepted but stores 0, while the
    // exact one stores -3.
    EXPECT_TRUE(anim(ANIMATION_ITERATION_COUNT, u"Infinite"));
    EXPECT_EQ(st->animation_iteration_count.n, 0);
    EXPECT_TRUE(anim(ANIMATION_ITERATION_COUNT, u"infinite"));
    EXPECT_EQ(st->animation_iteration_count.n, -3);
    EXPECT_TRUE(anim(ANIMATION_DURATION, u"1.5s"));
    EXPECT_EQ(st->animation_duration.raw(), 1500u);
    // A length is no time, so the 1500 from before gives way to the all-ones value.
    EXPECT_TRUE(anim(ANIMATION_DURATION, u"10px"));
    EXPECT_EQ(st->animation_duration.raw(), 0xFFFFFFFFu);
    // 1e12 s is 1e15 ms, far beyond 32 bits. The clamp to INT32_MAX also keeps it distinct from
    // that all-ones value.
    EXPECT_TRUE(anim(ANIMATION_DURATION, u"1e12s"));
    EXPECT_EQ(st->animation_duration.raw(), uint32_t(INT32_MAX)) << "an absurd time is clamped";
    // An unknown word replaces the linear easing set above with an undefined one.
    EXPECT_TRUE(anim(ANIMATION_TIMING_FUNCTION, u"bouncy"));
    EXPECT_FALSE(st->animation_timing_function.is_defined())
        << "the whole result, also without a curve";

    // Setting the name with a bag also records that bag as the keyframes source.
    tool::handle<html::style_bag> bag(new html::style_bag());
    EXPECT_TRUE(anim(ANIMATION_NAME, u"fade", bag.get()));
    EXPECT_EQ(st->keyframes_source.get().get(), bag.get());
    tool::string name = st->animation_name;
    EXPECT_TRUE(anim(ANIMATION_NAME, u"fade", bag.get()));
    // With two char pointers EXPECT_EQ compares addresses, not text, so this passes only if both
    // declarations share one buffer.
    EXPECT_EQ(st->animation_name.c_str(), name.c_str()) << "names are interned";
    // This releases the test's own reference to the bag, after which the style's reference must
    // read as null.
    bag = nullptr;
    EXPECT_FALSE(st->keyframes_source.get()) << "only a weak reference";
}

} // namespace animation_properties_test
