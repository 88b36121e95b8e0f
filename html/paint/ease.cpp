/*
 * Turns style values into timing curves and computes them. get_ease_func looks a string up in the
 * name table or reads the four numbers of a cubic-bezier call, and the resulting function object
 * carries a plain pointer to the curve, the mirror mark and the control points. Apart from
 * cubic_bezier the curves ignore their parameters. The in, out and in-out forms of a family share
 * one shape: out is in turned round, and in-out joins the two at half time and half the change.
 * Curves keep no state, but most divide by d, which must not be 0.
 */
#include "html/paint/ease.h"
#include <cmath>
#include <cstring>
#include "tool/function_value.h"
#include "tool/hash.h"
#include "tool/value.h"

namespace html::ease {

namespace {

constexpr float half_pi = 1.5707964f;
constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;

float pow2(float x) { return std::pow(2.0f, x); }

// Back curves by overshoot s, with s1 = s + 1 as stored.
float back_in(float s, float s1, float t, float b, float c, float d) {
    // Below the start value while u is under s / s1: with s = 1.70158 that is up to about 0.63,
    // and at u = 0.5 the result is -0.088 of the change.
    float u = t / d;
    return c * u * u * (s1 * u - s) + b;
}
float back_out(float s, float s1, float t, float b, float c, float d) {
    // w runs from -1 to 0, which turns back_in round: at half time the value is 1.088 of the
    // change, past the end, before it settles.
    float w = t / d - 1;
    return c * (w * w * (s1 * w + s) + 1) + b;
}
float back_in_out(float s, float s1, float t, float b, float c, float d) {
    // v runs from 0 to 2. At v = 1 both halves give c / 2, as s1 - s is 1, so s1 must stay exactly
    // one above s or the curve jumps in the middle.
    float v = t / (d / 2);
    if (v < 1) return c / 2 * (v * v * (s1 * v - s)) + b;
    float w = v - 2;
    return c / 2 * (w * w * (s1 * w + s) + 2) + b;
}

// Copies the bytes, as reading a float through an unsigned pointer would break the aliasing rules.
unsigned float_bits(float f) {
    unsigned u;
    static_assert(sizeof u == sizeof f);
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Several names may share one curve, as "ease" and "quad-in-out" do, so a name cannot be recovered
// from the function.
struct named_curve {
    const char16_t* name;
    ease_func fn;
};

// note: exact names; "ease" is no Bézier here (see the header).
constexpr named_curve curves[] = {
    {u"none", none},
    {u"inherit", inherit},
    {u"linear", linear},
    {u"ease", in_out_quad},
    {u"ease-in", in_cubic},
    {u"ease-in-out", in_out_cubic},
    {u"ease-out", out_cubic},
    {u"quad-in", in_quad},
    {u"quad-out", out_quad},
    {u"quad-in-out", in_out_quad},
    {u"cubic-in", in_cubic},
    {u"cubic-out", out_cubic},
    {u"cubic-in-out", in_out_cubic},
    {u"quart-in", in_quart},
    {u"quart-out", out_quart},
    {u"quart-in-out", in_out_quart},
    {u"quint-in", in_quint},
    {u"quint-out", out_quint},
    {u"quint-in-out", in_out_quint},
    {u"sine-in", in_sine},
    {u"sine-out", out_sine},
    {u"sine-in-out", in_out_sine},
    {u"expo-in", in_expo},
    {u"expo-out", out_expo},
    {u"expo-in-out", in_out_expo},
    {u"circ-in", in_circ},
    {u"circ-out", out_circ},
    {u"circ-in-out", in_out_circ},
    {u"elastic-in", in_elastic},
    {u"elastic-out", out_elastic},
    {u"elastic-in-out", in_out_elastic},
    {u"back-in", in_back},
    {u"back-out", out_back},
    {u"back-in-out", in_out_back},
    {u"x-back-in", in_back_x},
    {u"x-back-out", out_back_x},
    {u"x-back-in-out", in_out_back_x},
    {u"xx-back-in", in_back_xx},
    {u"xx-back-out", out_back_xx},
    {u"xx-back-in-out", in_out_back_xx},
    {u"bounce-in", out_bounce},
    {u"bounce-out", in_bounce},
    {u"bounce-in-out", in_out_bounce},
};

// Null for an unknown name, which get_ease_func passes on as a function without a curve.
ease_func find_curve(tool::wchars name) {
    for (const named_curve& c : curves)
        if (name == tool::wchars(c.name)) return c.fn;
    return nullptr;
}

bool is_number(const tool::value& v) {
    return v.type() == tool::value::T_INT || v.type() == tool::value::T_FLOAT ||
           v.type() == tool::value::T_BIG_INT;
}

} // namespace

function::function(const ease_params& p) : fn(cubic_bezier), params(p) {}

// Curves are told apart by address alone. none and inherit compute the same, so they have to
// remain two distinct functions.
bool function::is_inherit() const { return fn == inherit; }

function function::val() const {
    if (fn && fn != inherit) return *this;
    return function(in_out_quad);
}

// Includes the mirror mark, so the forward and backward forms of one curve count as different.
bool function::operator==(const function& o) const {
    return fn == o.fn && data == o.data && params.x1 == o.params.x1 && params.y1 == o.params.y1 &&
           params.x2 == o.params.x2 && params.y2 == o.params.y2;
}

// Covers the same fields as operator==, so equal functions hash alike; a field added to one
// belongs in the other too.
unsigned function::hash() const {
    unsigned h = tool::hash(unsigned(reinterpret_cast<uintptr_t>(fn) >> 3));
    h = tool::hash_combine(h, tool::hash((unsigned long long)data));
    // +0 and -0 are equal, so they must hash alike.
    for (float p : {params.x1, params.y1, params.x2, params.y2})
        h = tool::hash_combine(h, p == 0 ? 0 : float_bits(p));
    return h;
}

function get_ease_func(const tool::value& v) {
    if (v.type() == tool::value::T_STRING) return function(find_curve(v.get_chars()));
    if (v.type() != tool::value::T_FUNCTION) return function();
    const tool::function_value* f = v.get_function();
    if (!f || !(f->name == u"cubic-bezier") || f->params.size() != 4) return function();
    float xy[4];
    for (int i = 0; i < 4; ++i) {
        // One argument that is no number rejects the whole call rather than counting as 0.
        if (!is_number(f->params.value(i))) return function();
        xy[i] = float(f->params.value(i).get_numeric());
    }
    return function(ease_params{xy[0], xy[1], xy[2], xy[3]});
}

// Not the fallback of function::val() and of keyframe segments, which is quadratic in-out.
function get_default_ease_func() { return function(out_quad); }

// Stands at the end value from the first moment, whatever the time.
float none(ease_params&, float, float b, float c, float) { return b + c; }
float inherit(ease_params&, float, float b, float c, float) { return b + c; }
float linear(ease_params&, float t, float b, float c, float d) { return c * (t / d) + b; }

float in_quad(ease_params&, float t, float b, float c, float d) {
    float u = t / d;
    return c * u * u + b;
}
float out_quad(ease_params&, float t, float b, float c, float d) {
    float u = t / d;
    // The same as 1 - (1 - u) squared: 0.75 of the change at half time, where in_quad has 0.25.
    return -c * u * (u - 2) + b;
}
float in_out_quad(ease_params&, float t, float b, float c, float d) {
    float v = t / (d / 2);
    if (v < 1) return c / 2 * v * v + b;
    // For v from 1 to 2. At three quarters of the time v is 1.5 and the result (0.75 + 1) / 2 =
    // 0.875 of the change.
    return -c / 2 * ((v - 1) * (v - 3) - 1) + b;
}

float in_cubic(ease_params&, float t, float b, float c, float d) {
    float u = t / d;
    return c * u * u * u + b;
}
float out_cubic(ease_params&, float t, float b, float c, float d) {
    // Shifted so that w goes from -1 to 0; the cube keeps its sign, and adding 1 brings the range
    // to 0..1. At half time that is 1 - 0.125 = 0.875.
    float w = t / d - 1;
    return c * (w * w * w + 1) + b;
}
float in_out_cubic(ease_params&, float t, float b, float c, float d) {
    float v = t / (d / 2);
    if (v < 1) return c / 2 * v * v * v + b;
    float w = v - 2;
    return c / 2 * (w * w * w + 2) + b;
}

float in_quart(ease_params&, float t, float b, float c, float d) {
    float u = t / d;
    return c * u * u * u * u + b;
}
float out_quart(ease_params&, float t, float b, float c, float d) {
    float w = t / d - 1;
    // An even power loses the sign of w, hence the minus in front, which the cubic and quintic
    // forms do not need.
    return -c * (w * w * w * w - 1) + b;
}
float in_out_quart(ease_params&, float t, float b, float c, float d) {
    float v = t / (d / 2);
    if (v < 1) return c / 2 * v * v * v * v + b;
    float w = v - 2;
    return -c / 2 * (w * w * w * w - 2) + b;
}

float in_quint(ease_params&, float t, float b, float c, float d) {
    float u = t / d;
    return c * u * u * u * u * u + b;
}
float out_quint(ease_params&, float t, float b, float c, float d) {
    float w = t / d - 1;
    return c * (w * w * w * w * w + 1) + b;
}
float in_out_quint(ease_params&, float t, float b, float c, float d) {
    float v = t / (d / 2);
    if (v < 1) return c / 2 * v * v * v * v * v + b;
    float w = v - 2;
    return c / 2 * (w * w * w * w * w + 2) + b;
}

float in_sine(ease_params&, float t, float b, float c, float d) {
    return -c * std::cos(t / d * half_pi) + c + b;
}
float out_sine(ease_params&, float t, float b, float c, float d) {
    return c * std::sin(t / d * half_pi) + b;
}
float in_out_sine(ease_params&, float t, float b, float c, float d) {
    // Half a cosine wave, falling from 1 to -1 and scaled to 0..1: a quarter of the time gives
    // about 0.146.
    return -c / 2 * (std::cos(pi * (t / d)) - 1) + b;
}

float in_expo(ease_params&, float t, float b, float c, float d) {
    // The power is 1/1024 at time 0, not 0, so the start is answered separately to be exact;
    // out_expo does the same for its end.
    return t == 0 ? b : c * pow2(10 * (t / d - 1)) + b;
}
float out_expo(ease_params&, float t, float b, float c, float d) {
    return t == d ? b + c : c * (1 - pow2(-10 * (t / d))) + b;
}
float in_out_expo(ease_params&, float t, float b, float c, float d) {
    if (t == 0) return b;
    if (t == d) return b + c;
    float v = t / (d / 2);
    if (v < 1) return c / 2 * pow2(10 * (v - 1)) + b;
    return c / 2 * (2 - pow2(-10 * (v - 1))) + b;
}

float in_circ(ease_params&, float t, float b, float c, float d) {
    float u = t / d;
    // Needs t no greater than d: beyond it the root is taken of a negative number and the result
    // is NaN.
    return -c * (std::sqrt(1 - u * u) - 1) + b;
}
float out_circ(ease_params&, float t, float b, float c, float d) {
    float w = t / d - 1;
    return c * std::sqrt(1 - w * w) + b;
}
float in_out_circ(ease_params&, float t, float b, float c, float d) {
    float v = t / (d / 2);
    if (v < 1) return -c / 2 * (std::sqrt(1 - v * v) - 1) + b;
    float w = v - 2;
    return c / 2 * (std::sqrt(1 - w * w) + 1) + b;
}

float in_elastic(ease_params&, float t, float b, float c, float d) {
    if (t == 0) return b;
    float u = t / d;
    if (u == 1) return b + c;
    float per = 0.3f * d;
    // a runs from -1 to 0, so the swing grows towards the end. The shift by a quarter period puts
    // the sine at -1 when a is 0, and the leading minus lands the curve on b + c.
    float a = u - 1;
    return -(c * pow2(10 * a) * std::sin((a * d - per / 4) * two_pi / per)) + b;
}
float out_elastic(ease_params&, float t, float b, float c, float d) {
    if (t == 0) return b;
    float u = t / d;
    // The swing has only faded to 1/1024 by then and the sine is not 0 there, so the exact end
    // value is returned.
    if (u == 1) return b + c;
    float per = 0.3f * d;
    return c * pow2(-10 * u) * std::sin((u * d - per / 4) * two_pi / per) + c + b;
}
float in_out_elastic(ease_params&, float t, float b, float c, float d) {
    if (t == 0) return b;
    float v = t / (d / 2);
    if (v == 2) return b + c;
    float per = 0.45000002f * d;
    float a = v - 1;
    // At the middle a is 0 and the wave is -1, which makes both branches give c / 2.
    float wave = std::sin((a * d - per / 4) * two_pi / per);
    if (v < 1) return -c / 2 * pow2(10 * a) * wave + b;
    return c / 2 * pow2(-10 * a) * wave + c + b;
}

float in_back(ease_params&, float t, float b, float c, float d) {
    // This overshoot makes the curve dip about 10 percent of the change below its start.
    return back_in(1.70158f, 2.70158f, t, b, c, d);
}
float out_back(ease_params&, float t, float b, float c, float d) {
    return back_out(1.70158f, 2.70158f, t, b, c, d);
}
float in_out_back(ease_params&, float t, float b, float c, float d) {
    // The overshoot is 1.70158 times 1.525, larger since each half covers only half of the change;
    // the x and xx forms double and triple it.
    return back_in_out(2.5949094f, 3.5949094f, t, b, c, d);
}
float in_back_x(ease_params&, float t, float b, float c, float d) {
    // Doubling the overshoot more than doubles the dip: about 30 percent here, and about 53
    // percent for the xx curve.
    return back_in(3.4031601f, 4.4031601f, t, b, c, d);
}
float out_back_x(ease_params&, float t, float b, float c, float d) {
    return back_out(3.4031601f, 4.4031601f, t, b, c, d);
}
float in_out_back_x(ease_params&, float t, float b, float c, float d) {
    return back_in_out(5.1898189f, 6.1898189f, t, b, c, d);
}
float in_back_xx(ease_params&, float t, float b, float c, float d) {
    return back_in(5.1047401f, 6.1047401f, t, b, c, d);
}
float out_back_xx(ease_params&, float t, float b, float c, float d) {
    return back_out(5.1047401f, 6.1047401f, t, b, c, d);
}
float in_out_back_xx(ease_params&, float t, float b, float c, float d) {
    return back_in_out(7.7847285f, 8.784729f, t, b, c, d);
}

float out_bounce(ease_params&, float t, float b, float c, float d) {
    // Equals 2.75 squared, so the first parabola reaches 1 at u = 1 / 2.75. The later arcs share
    // this steepness and dip to 1 - 1/4, 1 - 1/16 and 1 - 1/64, touching 1 at each joint. At u =
    // 0.5 the second arc gives 0.765625.
    constexpr float k = 7.5625f;
    float u = t / d;
    float f;
    if (u < 0.36363637f) {
        f = k * u * u;
    } else if (u < 0.72727275f) {
        float w = u - 0.54545456f;
        f = k * w * w + 0.75f;
    } else if (double(u) < 2.5 / 2.75) {
        float w = u - 0.81818181f;
        f = k * w * w + 0.9375f;
    } else {
        float w = u - 0.95454544f;
        f = k * w * w + 0.984375f;
    }
    return c * f + b;
}
float in_bounce(ease_params& p, float t, float b, float c, float d) {
    // out_bounce run backwards and turned upside down: at half time 1 - 0.765625 = 0.234375. It is
    // called with a start of 0, as a b passed in would be subtracted.
    return c - out_bounce(p, d - t, 0, c, d) + b;
}
float in_out_bounce(ease_params& p, float t, float b, float c, float d) {
    // Each half plays a whole bounce at double speed and half height; a quarter of the time gives
    // 0.234375 / 2, about 0.117.
    if (t < d / 2) return in_bounce(p, 2 * t, 0, c, d) / 2 + b;
    return out_bounce(p, 2 * t - d, 0, c, d) / 2 + c / 2 + b;
}

float cubic_bezier(ease_params& p, float t, float b, float c, float d) {
    // With both control points on the diagonal the curve is a straight line, and no solving is
    // needed.
    if (p.x1 == p.y1 && p.x2 == p.y2) return c * t / d + b;
    // Coefficients of the cubic a*s^3 + b*s^2 + c*s for each axis. They add up to 1, so s = 0 and
    // s = 1 hit the end points.
    float cx = 3 * p.x1, bx = 3 * p.x2 - 6 * p.x1, ax = 1 - 3 * p.x2 + 3 * p.x1;
    float cy = 3 * p.y1, by = 3 * p.y2 - 6 * p.y1, ay = 1 - 3 * p.y2 + 3 * p.y1;
    float x = t / d;
    float s = x;
    for (int i = 0; i < 4; ++i) {
        float slope = (3 * ax * s + 2 * bx) * s + cx;
        // A flat spot would divide by zero, so the estimate reached so far is used.
        if (slope == 0) break;
        // For the points (0.25, 0.1) and (0.25, 1) at x = 0.5, s goes from 0.5 to 0.75 and then to
        // about 0.702, where y is about 0.8.
        s -= (((ax * s + bx) * s + cx) * s - x) / slope;
    }
    return c * (((ay * s + by) * s + cy) * s) + b;
}

} // namespace html::ease
