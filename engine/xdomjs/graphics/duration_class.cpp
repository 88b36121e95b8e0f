// Duration: a whole number of milliseconds that remembers whether it was
// written in seconds or milliseconds.
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include "engine/xdomjs/graphics/unit_frame.h"
#include "engine/xdomjs/runtime/context.h"
#include "tool/value.h"

namespace qjs {

// Implements script durations as a unit tag plus a signed 32-bit millisecond count. Script values
// enter through conv<duration>::unwrap, which takes strings, Duration objects and plain numbers;
// results leave through wrap, which puts a heap copy behind a new object that finalize later
// deletes. Arithmetic runs on doubles and goes back through make, which truncates and clamps to
// 0..INT32_MAX, so 1s minus 2s is 0. Parsed text takes another route with its own clamp, which
// lets negative values through. The static tables near the end tie the functions to the class that
// init_Duration_class registers.
int32_t duration_milliseconds(double ms) {
    double t = std::trunc(ms);
    if (!(t >= 1)) return 0; // NaN too
    return t >= double(INT32_MAX) ? INT32_MAX : int32_t(t);
}

// Truncates toward zero and saturates at both ends of the int32_t range; NaN becomes 0. The
// product is formed in float, which matters: 0.7f lies slightly below 0.7, so a double product of
// 699.99999 would truncate to 699, while the float product rounds to 700.
int32_t duration_value_milliseconds(float seconds) {
    double ms = std::trunc(double(seconds * 1000.0f));
    if (!(ms == ms)) return 0;
    if (ms >= double(INT32_MAX)) return INT32_MAX;
    if (ms <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(ms);
}

namespace {

// conv<duration>::unwrap copies the parser's unit code straight into duration::unit, so these
// values have to agree with the codes tool::value reports. A unit other than SECONDS prints as ms.
constexpr uint32_t SECONDS = 0, MILLISECONDS = 1;

duration make(uint32_t unit, double ms) { return duration{unit, duration_milliseconds(ms)}; }

// Seconds with up to three decimals, trailing zeros dropped: 1500 is "1.5".
void print_seconds(tool::string& out, int32_t ms) {
    // Widened before negating, because -INT32_MIN does not fit in 32 bits.
    int64_t m = ms;
    bool negative = m < 0;
    if (negative) m = -m;
    char text[40];
    int len = snprintf(text, sizeof text, "%s%lld.%03d", negative ? "-" : "", static_cast<long long>(m / 1000),
                       int(m % 1000));
    while (text[len - 1] == '0') --len;
    // The zero loop stops at the decimal point at the latest, so zeros of the whole part survive:
    // 10000 gives "10.000", then "10.", then "10".
    if (text[len - 1] == '.') --len;
    out = tool::string(tool::chars(text, size_t(len)));
}

duration this_duration(JSContext* ctx, JSValueConst v) { return conv<duration>::unwrap(ctx, v); }

JSValue wrap(JSContext* ctx, const duration& d) { return conv<duration>::wrap(ctx, d); }

// --- members ------------------------------------------------------------------

JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::string s = duration_to_string(this_duration(ctx, self));
        return conv<tool::string>::wrap(ctx, s.chars());
    });
}

JSValue value_of(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, this_duration(ctx, self).milliseconds); });
}

JSValue units(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewString(ctx, this_duration(ctx, self).unit == SECONDS ? "s" : "ms"); });
}

JSValue quantity(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        duration d = this_duration(ctx, self);
        return d.unit == SECONDS ? JS_NewFloat64(ctx, d.milliseconds / 1000.0) : JS_NewInt32(ctx, d.milliseconds);
    });
}

// --- operators ----------------------------------------------------------------

// magic: 0 "*", 1 "/", 2 "+", 3 "-"
JSValue arith(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        // The result keeps the left operand's unit: 1.5s + 250ms is 1750 and prints as 1.75s,
        // while 250ms + 1.5s prints as 1750ms. A plain number reaching this conversion counts as
        // milliseconds.
        duration a = this_duration(ctx, argv[0]);
        double ms = a.milliseconds;
        switch (magic) {
        case 0: ms *= conv<double>::unwrap(ctx, argv[1]); break;
        case 1: ms /= checked_divisor(conv<double>::unwrap(ctx, argv[1]), 0.0001); break;
        case 2: ms += this_duration(ctx, argv[1]).milliseconds; break;
        default: ms -= this_duration(ctx, argv[1]).milliseconds; break;
        }
        return wrap(ctx, make(a.unit, ms));
    });
}

// magic: 0 "==", 1 "<"
JSValue compare(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        // Units play no part, so 1s equals 1000ms.
        int32_t a = this_duration(ctx, argv[0]).milliseconds, b = this_duration(ctx, argv[1]).milliseconds;
        return JS_NewBool(ctx, magic == 0 ? a == b : a < b);
    });
}

JSValue pos(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return guarded(ctx, [&] { return wrap(ctx, this_duration(ctx, argv[0])); });
}

// --- unit functions and constructor -------------------------------------------

// magic: the unit
JSValue unit_function(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        double n = number_arg(ctx, argc, argv, 0);
        return wrap(ctx, make(uint32_t(magic), magic == SECONDS ? n * 1000 : n));
    });
}

// Declared ahead because duration_class stores its address, while its body in turn needs
// duration_class.
JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);

void finalize(JSRuntime*, JSValue v) { delete static_cast<duration*>(JS_GetOpaque(v, Duration_class_id)); }

constexpr auto Duration_def = unit_members("Duration", to_string, value_of, units, quantity);

const JSCFunctionListEntry Duration_operators_def[] = {
    JS_CFUNC_MAGIC_DEF("*", 2, arith, 0),   JS_CFUNC_MAGIC_DEF("/", 2, arith, 1),
    JS_CFUNC_MAGIC_DEF("+", 2, arith, 2),   JS_CFUNC_MAGIC_DEF("-", 2, arith, 3),
    JS_CFUNC_MAGIC_DEF("==", 2, compare, 0), JS_CFUNC_MAGIC_DEF("<", 2, compare, 1),
    JS_CFUNC_DEF("pos", 1, pos),
};

const JSCFunctionListEntry Duration_static_def[] = {
    JS_CFUNC_MAGIC_DEF("ms", 1, unit_function, MILLISECONDS),
    JS_CFUNC_MAGIC_DEF("s", 1, unit_function, SECONDS),
};

const unit_class duration_class = {
    "Duration", &Duration_class_id, finalize,
    Duration_def.data(), int(Duration_def.size()),
    Duration_operators_def, int(std::size(Duration_operators_def)),
    Duration_static_def, int(std::size(Duration_static_def)),
    construct,
};

JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return construct_unit(ctx, duration_class, new_target, argc, [&] {
        double n = conv<double>::unwrap(ctx, argv[0]);
        tool::string name = unit_name(ctx, argv[1]);
        if (name == "s") return new duration(make(SECONDS, n * 1000));
        if (name == "ms") return new duration(make(MILLISECONDS, n));
        // unknown_unit has to leave by throwing, since the lambda has no pointer to return after
        // it.
        unknown_unit("unknown duration", name.chars());
    });
}

} // namespace

tool::string duration_to_string(const duration& d) {
    tool::string s;
    if (d.unit == SECONDS) {
        print_seconds(s, d.milliseconds);
        s += "s";
    } else {
        char text[24];
        // The longest text, "-2147483648ms", has 13 characters, so it fits and len is the real
        // length.
        int len = snprintf(text, sizeof text, "%dms", d.milliseconds);
        s = tool::string(tool::chars(text, size_t(len)));
    }
    return s;
}

JSValue conv<duration>::wrap(JSContext* ctx, const duration& d) {
    return new_unit_object(ctx, duration_class, new duration(d));
}

duration conv<duration>::unwrap(JSContext* ctx, JSValueConst v) {
    if (is_string_value(v)) {
        tool::value parsed = tool::value::parse_number_units(to_wstring(ctx, v));
        // Text that is no duration becomes 0ms instead of an error, unlike the unsupported values
        // that reach the throw below.
        if (parsed.type() != tool::value::T_DURATION) return duration{MILLISECONDS, 0};
        // This bypasses make, so a negative parsed value stays negative. The parsed number is
        // taken as seconds whatever its unit code is.
        return duration{parsed.units(), duration_value_milliseconds(parsed.get_float(0))};
    }
    if (duration* d = unit_record<duration>(v, Duration_class_id)) return *d;
    if (is_number_value(v)) {
        double n = 0;
        JS_ToFloat64(ctx, &n, v);
        return make(MILLISECONDS, n);
    }
    throw om::type_error("Cannot coerce the value to duration");
}

void init_Duration_class(context& c) { register_class(c.ctx, unit_registration(duration_class)); }

} // namespace qjs
