// Angle: radians in single precision that remember the unit they were
// written in (rad, deg, grad, turn).
#include <cmath>
#include <cstdio>
#include <iterator>
#include "engine/xdomjs/graphics/unit_frame.h"
#include "engine/xdomjs/runtime/context.h"
#include "html/css/size_v.h"
#include "tool/value.h"

namespace qjs {

namespace {

// An angle is a unit number plus radians. angle_radians turns a written quantity into radians and
// angle_quantity turns it back, so sums and comparisons can ignore units while text and stepping
// use the angle's own unit. conv<angle>::unwrap accepts an Angle object, a string or a number, and
// wrap puts each result in a fresh record that the finalizer deletes. The unit number is also the
// index into unit_names and the magic of the unit functions, so the order rad, deg, grad, turn
// must agree in the table, both switches and the static rows.
constexpr float degrees_per_radian = 57.29578f;
// One grad is π/200 radians. This factor multiplies on the way to radians, whereas
// degrees_per_radian divides.
constexpr float radians_per_grad = 0.015707962f;
constexpr float degrees_per_turn = 360.0f;

const char* const unit_names[] = {"rad", "deg", "grad", "turn"};

// Keeps the index into unit_names in range: a unit number such as 7 is treated as 0, radians.
uint32_t known(uint32_t unit) { return unit <= 3 ? unit : 0; }

} // namespace

float angle_radians(uint32_t unit, float q) {
    switch (known(unit)) {
    case 1: return q / degrees_per_radian;
    case 2: return q * radians_per_grad;
    // Goes through degrees: 0.5 turn is 180 degrees, and 180 / 57.29578 is about 3.14159 radians.
    case 3: return (q * degrees_per_turn) / degrees_per_radian;
    default: return q;
    }
}

// Undoes angle_radians case by case, so the two switches must change together. A round trip may
// differ in the last bits, because both directions round to single precision.
float angle_quantity(const angle& a) {
    float r = a.radians;
    switch (known(a.unit)) {
    case 1: return r * degrees_per_radian;
    case 2: return r / radians_per_grad;
    case 3: return (r * degrees_per_radian) / degrees_per_turn;
    default: return r;
    }
}

tool::string angle_to_string(const angle& a) {
    char text[48];
    // %g prints six significant digits, which hides the rounding of the round trip, so 90 degrees
    // reads "90deg". The longest number and unit fit well within 48 bytes, so len is the full
    // length of the text.
    int len = snprintf(text, sizeof text, "%g%s", double(angle_quantity(a)), unit_names[known(a.unit)]);
    return tool::string(tool::chars(text, size_t(len)));
}

namespace {

angle make(uint32_t unit, float q) { return angle{unit, angle_radians(unit, q)}; }

// The receiver passes through the same conversion as an operand, so a string or a plain number is
// accepted here too.
angle this_angle(JSContext* ctx, JSValueConst v) { return conv<angle>::unwrap(ctx, v); }

JSValue wrap(JSContext* ctx, const angle& a) { return conv<angle>::wrap(ctx, a); }

// --- members ------------------------------------------------------------------

JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::string s = angle_to_string(this_angle(ctx, self));
        return conv<tool::string>::wrap(ctx, s.chars());
    });
}

JSValue value_of(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    // Gives radians whatever the unit is; quantity gives the number in the angle's own unit.
    return guarded(ctx, [&] { return JS_NewFloat64(ctx, double(this_angle(ctx, self).radians)); });
}

JSValue units(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewString(ctx, unit_names[known(this_angle(ctx, self).unit)]); });
}

JSValue quantity(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewFloat64(ctx, double(angle_quantity(this_angle(ctx, self)))); });
}

// --- operators ----------------------------------------------------------------

// magic: 0 "*", 1 "/", 2 "+", 3 "-"
JSValue arith(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        // This copy keeps the left operand's unit, so a sum of degrees and turns comes out in
        // degrees, and the script's own object is not changed.
        angle a = this_angle(ctx, argv[0]);
        switch (magic) {
        case 0: a.radians *= float(conv<double>::unwrap(ctx, argv[1])); break;
        case 1: a.radians /= float(checked_divisor(float(conv<double>::unwrap(ctx, argv[1])), 1e-7f)); break;
        // A plain number on the right counts as radians: 90deg + 1 adds one radian, not one
        // degree.
        case 2: a.radians += this_angle(ctx, argv[1]).radians; break;
        default: a.radians -= this_angle(ctx, argv[1]).radians; break;
        }
        return wrap(ctx, a);
    });
}

// magic: 0 "==", 1 "<"
JSValue compare(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        float a = this_angle(ctx, argv[0]).radians, b = this_angle(ctx, argv[1]).radians;
        // Units play no part: 180deg and 0.5turn both come to 180 / 57.29578 and are equal. There
        // is no tolerance, so angles reached by other conversions can differ in their last bits.
        return JS_NewBool(ctx, magic == 0 ? a == b : a < b);
    });
}

// magic: 0 "pos", 1 "neg", 2 "--", 3 "++"
JSValue unary(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        angle a = this_angle(ctx, argv[0]);
        switch (magic) {
        case 1: a.radians = -a.radians; break;
        // The step is one of the angle's own units, so 10deg becomes 9deg. That is why it goes
        // through the quantity instead of changing the radians directly.
        case 2: a.radians = angle_radians(a.unit, angle_quantity(a) - 1.0f); break;
        case 3: a.radians = angle_radians(a.unit, angle_quantity(a) + 1.0f); break;
        default: break;
        }
        return wrap(ctx, a);
    });
}

// --- unit functions and constructor -------------------------------------------

// magic: the unit
JSValue unit_function(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] { return wrap(ctx, make(uint32_t(magic), float(number_arg(ctx, argc, argv, 0)))); });
}

// Declared ahead because angle_class needs its address, while its body needs angle_class.
JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);

// Frees the record made by wrap or construct. A slot that was never filled reads as null, and
// deleting null does nothing.
void finalize(JSRuntime*, JSValue v) { delete static_cast<angle*>(JS_GetOpaque(v, Angle_class_id)); }

constexpr auto Angle_def = unit_members("Angle", to_string, value_of, units, quantity);

const JSCFunctionListEntry Angle_operators_def[] = {
    JS_CFUNC_MAGIC_DEF("*", 2, arith, 0),    JS_CFUNC_MAGIC_DEF("/", 2, arith, 1),
    JS_CFUNC_MAGIC_DEF("+", 2, arith, 2),    JS_CFUNC_MAGIC_DEF("-", 2, arith, 3),
    JS_CFUNC_MAGIC_DEF("==", 2, compare, 0), JS_CFUNC_MAGIC_DEF("<", 2, compare, 1),
    JS_CFUNC_MAGIC_DEF("pos", 1, unary, 0),  JS_CFUNC_MAGIC_DEF("neg", 1, unary, 1),
    JS_CFUNC_MAGIC_DEF("--", 1, unary, 2),   JS_CFUNC_MAGIC_DEF("++", 1, unary, 3),
};

const JSCFunctionListEntry Angle_static_def[] = {
    JS_CFUNC_MAGIC_DEF("rad", 1, unit_function, 0),
    JS_CFUNC_MAGIC_DEF("deg", 1, unit_function, 1),
    JS_CFUNC_MAGIC_DEF("grad", 1, unit_function, 2),
    JS_CFUNC_MAGIC_DEF("turn", 1, unit_function, 3),
};

const unit_class angle_class = {
    "Angle", &Angle_class_id, finalize,
    Angle_def.data(), int(Angle_def.size()),
    Angle_operators_def, int(std::size(Angle_operators_def)),
    Angle_static_def, int(std::size(Angle_static_def)),
    construct,
};

JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return construct_unit(ctx, angle_class, new_target, argc, [&] {
        float q = float(conv<double>::unwrap(ctx, argv[0]));
        tool::string name = unit_name(ctx, argv[1]);
        // The index of the matching name becomes the unit, so 90 with "deg" gives unit 1 and about
        // 1.5708 radians. The comparison is exact, including case.
        for (uint32_t unit = 0; unit < std::size(unit_names); ++unit)
            if (name == unit_names[unit]) return new angle(make(unit, q));
        // Must not return, because the lambda has no value to give after this point.
        unknown_unit("unknown angle", name.chars());
    });
}

} // namespace

JSValue conv<angle>::wrap(JSContext* ctx, const angle& a) { return new_unit_object(ctx, angle_class, new angle(a)); }

angle conv<angle>::unwrap(JSContext* ctx, JSValueConst v) {
    if (is_string_value(v)) {
        tool::value parsed = tool::value::parse_number_units(to_wstring(ctx, v));
        // Text that does not parse as an angle gives zero radians without an error, unlike the
        // throw at the end for values of other kinds.
        if (parsed.type() != tool::value::T_ANGLE) return angle{0, 0};
        return angle{parsed.units(), html::value_to_radians(parsed, 0)};
    }
    // Returns a copy, so operators can change their angle without touching the script's object.
    if (angle* a = unit_record<angle>(v, Angle_class_id)) return *a;
    if (is_number_value(v)) {
        double n = 0;
        JS_ToFloat64(ctx, &n, v);
        return angle{0, float(n)};
    }
    throw om::type_error("Cannot coerce the value to angle");
}

void init_Angle_class(context& c) { register_class(c.ctx, unit_registration(angle_class)); }

} // namespace qjs
