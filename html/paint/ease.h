#pragma once
// html::ease: the timing curves of transitions, keyframe animations, script
// animations and effects. Every curve has one signature f(params, t, b, c, d):
// t the elapsed time, b the start value, c the change, d the duration. Callers
// pass t in 0..1, b = 0, c = 1, d = 1, so the answer is the eased progress
// (elastic and back curves leave 0..1 on the way).
//
// The CSS keywords are polynomial curves here: "ease" is quadratic in-out,
// "ease-in" cubic in, "ease-out" cubic out, "ease-in-out" cubic in-out. The
// bounce names run the other way round from the other families: "bounce-in"
// settles at the end (out_bounce), "bounce-out" starts bouncing (in_bounce).
#include <cstdint>

namespace tool {
class value;
}

namespace html::ease {

// The control points of a cubic Bézier; zero and unread for the other curves.
struct ease_params {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

using ease_func = float (*)(ease_params& p, float t, float b, float c, float d);

// A chosen curve with its parameters, as styles, transition items and
// animations keep it.
struct function {
    ease_func fn = nullptr; // null: no curve chosen
    // Set: the owner evaluates the mirrored curve 1 - f(1 - p). get_ease_func
    // leaves it clear; keyframe animation sets it for backward segments.
    uint64_t data = 0;
    ease_params params;

    function() = default;
    explicit function(ease_func f) : fn(f) {}
    // The cubic Bézier with those control points.
    explicit function(const ease_params& p);

    bool is_defined() const { return fn != nullptr; }
    bool is_inherit() const;
    // Itself when it holds a curve other than inherit; else quadratic in-out.
    function val() const;

    // Same curve and data, equal parameters (a NaN is never equal).
    bool operator==(const function& o) const;
    unsigned hash() const;
};

// A string names a curve exactly (case-sensitive); a call cubic-bezier(x1, y1,
// x2, y2) with four numbers gives the Bézier; anything else, an unknown name
// included, gives a function without a curve.
function get_ease_func(const tool::value& v);
// Quadratic out: what a transition or animation naming no curve uses.
function get_default_ease_func();

float none(ease_params& p, float t, float b, float c, float d);
float inherit(ease_params& p, float t, float b, float c, float d);
float linear(ease_params& p, float t, float b, float c, float d);
float in_quad(ease_params& p, float t, float b, float c, float d);
float out_quad(ease_params& p, float t, float b, float c, float d);
float in_out_quad(ease_params& p, float t, float b, float c, float d);
float in_cubic(ease_params& p, float t, float b, float c, float d);
float out_cubic(ease_params& p, float t, float b, float c, float d);
float in_out_cubic(ease_params& p, float t, float b, float c, float d);
float in_quart(ease_params& p, float t, float b, float c, float d);
float out_quart(ease_params& p, float t, float b, float c, float d);
float in_out_quart(ease_params& p, float t, float b, float c, float d);
float in_quint(ease_params& p, float t, float b, float c, float d);
float out_quint(ease_params& p, float t, float b, float c, float d);
float in_out_quint(ease_params& p, float t, float b, float c, float d);
float in_sine(ease_params& p, float t, float b, float c, float d);
float out_sine(ease_params& p, float t, float b, float c, float d);
float in_out_sine(ease_params& p, float t, float b, float c, float d);
float in_expo(ease_params& p, float t, float b, float c, float d);
float out_expo(ease_params& p, float t, float b, float c, float d);
float in_out_expo(ease_params& p, float t, float b, float c, float d);
float in_circ(ease_params& p, float t, float b, float c, float d);
float out_circ(ease_params& p, float t, float b, float c, float d);
float in_out_circ(ease_params& p, float t, float b, float c, float d);
float in_elastic(ease_params& p, float t, float b, float c, float d);
float out_elastic(ease_params& p, float t, float b, float c, float d);
float in_out_elastic(ease_params& p, float t, float b, float c, float d);
float in_back(ease_params& p, float t, float b, float c, float d);
float out_back(ease_params& p, float t, float b, float c, float d);
float in_out_back(ease_params& p, float t, float b, float c, float d);
// Twice and three times the back overshoot.
float in_back_x(ease_params& p, float t, float b, float c, float d);
float out_back_x(ease_params& p, float t, float b, float c, float d);
float in_out_back_x(ease_params& p, float t, float b, float c, float d);
float in_back_xx(ease_params& p, float t, float b, float c, float d);
float out_back_xx(ease_params& p, float t, float b, float c, float d);
float in_out_back_xx(ease_params& p, float t, float b, float c, float d);
float in_bounce(ease_params& p, float t, float b, float c, float d);
float out_bounce(ease_params& p, float t, float b, float c, float d);
float in_out_bounce(ease_params& p, float t, float b, float c, float d);
// The CSS curve through (0,0), (x1,y1), (x2,y2), (1,1): x solved for the time
// by at most 4 Newton steps; equal control coordinates give the diagonal.
float cubic_bezier(ease_params& p, float t, float b, float c, float d);

} // namespace html::ease
