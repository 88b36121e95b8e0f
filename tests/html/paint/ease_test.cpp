/*
 * Looks up easing curves from style values and checks what the curves return. A lookup yields a
 * function pointer plus the parameters it must be called with, and a curve takes those parameters,
 * then time, start, change and duration. One test covers the lookup and its failures, the other
 * calls the curves themselves.
 */
#include <gtest/gtest.h>
#include "html/css/value_dump.h"
#include "html/paint/ease.h"
#include "tool/value.h"

namespace ease_test {

namespace ease = html::ease;
using V = tool::value;

namespace {

// Start 0, change 1 and duration 1 make the result plain progress. The parameters stay at their
// defaults, so cubic_bezier needs a call with its own instead.
float at(ease::ease_func f, float t) {
    ease::ease_params p;
    return f(p, t, 0, 1, 1);
}

} // namespace

TEST(ease, names_and_calls) {
    EXPECT_EQ(ease::get_ease_func(V(tool::wchars(u"ease"), V::STRING_SYMBOL)).fn,
              ease::in_out_quad);
    // Matching is case-sensitive, and a miss gives a null fn rather than a fallback curve.
    EXPECT_EQ(ease::get_ease_func(V(tool::wchars(u"EASE"), V::STRING_SYMBOL)).fn, nullptr);
    EXPECT_EQ(ease::get_ease_func(V(tool::wchars(u"bounce-in"))).fn, ease::out_bounce)
        << "bounce names run reversed";
    EXPECT_EQ(ease::get_ease_func(V(3)).fn, nullptr);

    ease::function bezier =
        ease::get_ease_func(html_test::parsed(u"cubic-bezier(0.25, 0.1, 0.25, 1)"));
    EXPECT_EQ(bezier.fn, ease::cubic_bezier);
    EXPECT_FLOAT_EQ(bezier.params.y1, 0.1f);
    // One bad argument rejects the whole value: too few, a string among the numbers, or too many.
    for (const char16_t* bad : {u"cubic-bezier(0.1, 0.2, 0.3)", u"cubic-bezier(0.1, 'a', 0.3, 0.4)",
                                u"cubic-bezier(0.1, 0.2, 0.3, 0.4, 0.5)"})
        EXPECT_EQ(ease::get_ease_func(html_test::parsed(bad)).fn, nullptr)
            << html_test::utf8_of(tool::wchars(bad));

    // Both control points lie on y = x, so this curve is the identity. The comparison is exact, so
    // an approximate solution would not do.
    ease::function diagonal =
        ease::get_ease_func(html_test::parsed(u"cubic-bezier(0.25, 0.25, 0.75, 0.75)"));
    for (float t : {0.0f, 0.1f, 0.37f, 0.5f, 0.93f, 1.0f})
        EXPECT_EQ(diagonal.fn(diagonal.params, t, 0, 1, 1), at(ease::linear, t))
            << "exactly linear at " << t;

    EXPECT_EQ(ease::get_default_ease_func().fn, ease::out_quad);
    // Unset and inherit both resolve to in_out_quad through val(), unlike the out_quad of
    // get_default_ease_func().
    EXPECT_EQ(ease::function().val().fn, ease::in_out_quad);
    EXPECT_EQ(ease::function(ease::inherit).val().fn, ease::in_out_quad);
    EXPECT_TRUE(ease::function(ease::inherit).is_inherit());
    EXPECT_EQ(ease::function(ease::linear).val().fn, ease::linear);
}

TEST(ease, curves) {
    // Every curve starts at 0 and ends at 1 (none and inherit jump to the end).
    ease::ease_func all[] = {
        ease::linear,         ease::in_quad,        ease::out_quad,      ease::in_out_quad,
        ease::in_cubic,       ease::out_cubic,      ease::in_out_cubic,  ease::in_quart,
        ease::out_quart,      ease::in_out_quart,   ease::in_quint,      ease::out_quint,
        ease::in_out_quint,   ease::in_sine,        ease::out_sine,      ease::in_out_sine,
        ease::in_expo,        ease::out_expo,       ease::in_out_expo,   ease::in_circ,
        ease::out_circ,       ease::in_out_circ,    ease::in_elastic,    ease::out_elastic,
        ease::in_out_elastic, ease::in_back,        ease::out_back,      ease::in_out_back,
        ease::in_back_x,      ease::out_back_x,     ease::in_out_back_x, ease::in_back_xx,
        ease::out_back_xx,    ease::in_out_back_xx, ease::in_bounce,     ease::out_bounce,
        ease::in_out_bounce};
    for (ease::ease_func f : all) {
        EXPECT_NEAR(at(f, 0), 0, 1e-3);
        EXPECT_NEAR(at(f, 1), 1, 1e-3);
    }
    EXPECT_EQ(at(ease::out_bounce, 1), 1.0f);
    EXPECT_EQ(at(ease::in_elastic, 0), 0.0f);
    EXPECT_EQ(at(ease::in_elastic, 1), 1.0f);
    EXPECT_LT(at(ease::in_elastic, 0.8f), 0.0f) << "dips below the start";
    EXPECT_NEAR(at(ease::in_back, 0.42f), -0.1f, 0.01f);
    // First half: 2 × 0.25² = 0.125. The next line is 1 − (1 − 0.5)² = 0.75.
    EXPECT_FLOAT_EQ(at(ease::in_out_quad, 0.25f), 0.125f);
    EXPECT_FLOAT_EQ(at(ease::out_quad, 0.5f), 0.75f);
    EXPECT_EQ(at(ease::none, 0.1f), 1.0f);

    ease::ease_params p{0.42f, 0, 0.58f, 1}; // CSS ease-in-out
    EXPECT_NEAR(ease::cubic_bezier(p, 0.5f, 0, 1, 1), 0.5f, 1e-4);
    EXPECT_LT(ease::cubic_bezier(p, 0.2f, 0, 1, 1), 0.2f);
    // 10 + 20 × 0.5 / 2 = 15; linear ignores p.
    EXPECT_FLOAT_EQ(ease::linear(p, 0.5f, 10, 20, 2), 15.0f) << "start, change and duration";
}

} // namespace ease_test
