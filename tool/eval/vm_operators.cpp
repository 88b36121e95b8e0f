// What the arithmetic, comparison and truth instructions compute on values.
#include "tool/eval/errors.h"
#include "tool/eval/opcodes.h"
#include "tool/eval/value_math.h"
#include "tool/eval/vm.h"

namespace tool::eval {

namespace {

bool is_int(const value& v) { return v.type() == value::T_INT; }
bool is_float(const value& v) { return v.type() == value::T_FLOAT; }
// 64-bit integers (tag 7), as number literals beyond the int range make them.
bool is_big(const value& v) { return v.type() == value::T_BIG_INT; }
// Widens an int beside a 64-bit operand so both sides meet in one type; anything else is read as
// an int with 0 as the fallback.
long long int64_of(const value& v) { return is_big(v) ? v.get_int64() : v.get_int(0); }

// A 64-bit result: an int where it fits, else a 64-bit integer.
value integer(long long n) { return n >= INT_MIN && n <= INT_MAX ? value(int(n)) : value::make_int64(n); }

// Arithmetic with a 64-bit operand stays exact in 64 bits and turns to floating
// point where the exact result does not fit.
value wide(char op, const value& a, const value& b) {
    // The overflow builtins store a wrapped r and return true, so r counts only while overflow
    // stays false. Division and remainder by zero leave early with undefined.
    long long x = int64_of(a), y = int64_of(b), r = 0;
    bool overflow = false;
    switch (op) {
    case '+': overflow = __builtin_add_overflow(x, y, &r); break;
    case '-': overflow = __builtin_sub_overflow(x, y, &r); break;
    case '*': overflow = __builtin_mul_overflow(x, y, &r); break;
    case '/':
        if (y == 0) return value();
        // The quotient would be 2^63, one more than a long long holds, and the division itself is
        // undefined in C++. Flagging overflow skips it and lets the floating-point branch below
        // answer.
        if (x == LLONG_MIN && y == -1) overflow = true;
        else r = x / y;
        break;
    default: // '%'
        if (y == 0) return value();
        // Any number modulo -1 is 0, but evaluating LLONG_MIN % -1 is undefined in C++, so that
        // divisor never reaches the operator.
        r = y == -1 ? 0 : x % y;
        break;
    }
    // Results shrink back when they can: 3000000000 - 2999999999 gives the plain int 1.
    if (!overflow) return integer(r);
    double dx = double(x), dy = double(y);
    switch (op) {
    case '+': return value(dx + dy);
    case '-': return value(dx - dy);
    case '*': return value(dx * dy);
    // Only '/' arrives here, since '%' never sets overflow.
    default: return value(dx / dy);
    }
}

// 32-bit integer arithmetic wraps.
int wrap(long long v) { return int(uint32_t(uint64_t(v))); }

// Callers compare the result with 0, so only its sign matters.
int text_order(const value& a, const value& b) { return compare_strings(a.get(u"").chars(), b.get(u"").chars()); }

} // namespace

// False comes only from a length, when there is no environment or it declines the conversion.
// Values that are neither numbers nor lengths succeed with 0, so callers wanting an error for them
// must test the types themselves.
bool vm::to_pixels(const value& v, int& px) {
    switch (v.type()) {
    case value::T_FLOAT: px = saturated(v.get_double(0)); return true;
    case value::T_INT: px = v.get_int(0); return true;
    case value::T_BIG_INT: px = saturated(double(v.get_int64())); return true;
    default:
        if (v.is_length()) return env && env->to_pixels(v, px);
        px = 0;
        return true;
    }
}

int vm::pixels(const value& v) {
    int px = 0;
    if (!to_pixels(v, px)) raise_error(RE_BAD_LENGTH_UNIT);
    return px;
}

// The order of the tests picks the result type, so a string on either side joins before any number
// is looked at.
value vm::add(const value& a, const value& b) {
    if (a.is_string() || b.is_string()) return value(a.get(u"") + b.get(u""));
    if (is_float(a) || is_float(b)) return value(a.get_double(0) + b.get_double(0));
    // Widening before the addition keeps the sum of two large int pixel counts from overflowing.
    if (a.is_length() || b.is_length()) return ppx((long long)pixels(a) + pixels(b));
    if (is_big(a) || is_big(b)) return wide('+', a, b);
    // One int is enough; the other side falls back to 0. The sum is formed in 64 bits and then
    // cut, so 2147483647 + 1 becomes -2147483648.
    if (is_int(a) || is_int(b)) return value(wrap((long long)a.get_int(0) + b.get_int(0)));
    return value(a.get(u"") + b.get(u""));
}

value vm::sub(const value& a, const value& b) {
    if (a.is_length() || b.is_length()) return ppx((long long)pixels(a) - pixels(b));
    if (is_float(a) || is_float(b)) return value(a.get_double(0) - b.get_double(0));
    if (is_big(a) || is_big(b)) return wide('-', a, b);
    // Lengths, floats and 64-bit integers have returned by now, so one int among the operands is
    // all that is still required.
    if (!is_int(a) && !is_int(b)) raise_error(RE_NOT_A_NUMBER);
    return value(wrap((long long)a.get_int(0) - b.get_int(0)));
}

// 10px * 1.5 is 10px: the float factor counts in whole pixels.
value vm::mul(const value& a, const value& b) {
    if (a.is_length() || b.is_length()) return ppx((long long)pixels(a) * pixels(b));
    if (is_float(a) || is_float(b)) return value(a.get_double(0) * b.get_double(0));
    if (is_big(a) || is_big(b)) return wide('*', a, b);
    if (!is_int(a) && !is_int(b)) raise_error(RE_NOT_A_NUMBER);
    // The product of two ints always fits 64 bits before wrapping: 65536 * 65536 is 2^32, which
    // wraps to 0.
    return value(wrap((long long)a.get_int(0) * b.get_int(0)));
}

value vm::div(const value& a, const value& b) {
    if (a.is_length()) {
        // Converted before the divisor is tested, so an inconvertible length raises its error even
        // when divided by zero.
        int p = pixels(a);
        double d = b.get_double(0);
        if (d == 0) return value();
        // The quotient is kept in thousandths of a pixel, so 10px / 4 stores 2500 and the half
        // pixel survives.
        return value::make_length(saturated(std::round(p / d * 1000)), value::PPX);
    }
    if (is_float(a) || is_float(b)) {
        double d = b.get_double(0);
        if (d == 0) return value();
        return value(a.get_double(0) / d);
    }
    if (is_big(a) || is_big(b)) return wide('/', a, b);
    if (!is_int(a) && !is_int(b)) raise_error(RE_NOT_A_NUMBER);
    int d = b.get_int(0);
    if (d == 0) return value();
    return value(wrap((long long)a.get_int(0) / d)); // INT_MIN / -1 wraps to INT_MIN
}

value vm::mod(const value& a, const value& b) {
    if (a.is_length()) {
        int p = pixels(a);
        int r = b.get_int(0);
        if (r == 0) return value();
        // Works on whole pixels with the dividend's sign: 10px % 3 leaves 1 pixel.
        return ppx((long long)p % r);
    }
    if (is_float(a) || is_float(b)) {
        double d = b.get_double(0);
        if (d == 0) return value();
        // fmod also takes the dividend's sign: -7.5 % 2 is -1.5.
        return value(std::fmod(a.get_double(0), d));
    }
    if (is_big(a) || is_big(b)) return wide('%', a, b);
    if (!is_int(a) && !is_int(b)) raise_error(RE_NOT_A_NUMBER);
    int r = b.get_int(0);
    if (r == 0) return value();
    return value(int((long long)a.get_int(0) % r)); // the sign of the dividend; INT_MIN % -1 is 0
}

value vm::power(const value& a, const value& b) {
    if (is_float(a) || is_float(b)) return value(std::pow(a.get_double(0), b.get_double(0)));
    if (is_big(a) || is_big(b)) {
        double r = std::pow(a.get_double(0), b.get_double(0));
        // Below 2^53 a double holds each integer exactly, so a whole result can return to integer
        // form: 3000000000 to the power 1 stays an integer, while its square, 9e18, stays floating
        // point. A not-a-number result fails the first test.
        bool exact = std::fabs(r) < 9007199254740992.0 && r == std::trunc(r); // within 2^53
        return exact ? integer((long long)r) : value(r);
    }
    if (!is_int(a) && !is_int(b)) raise_error(RE_NOT_A_NUMBER);
    // Out-of-range int powers go through saturated(), not wrap() as sums and products do.
    return value(saturated(std::pow(double(a.get_int(0)), double(b.get_int(0)))));
}

value vm::neg(const value& v) {
    // Negating in 64 bits keeps INT_MIN defined; it wraps back to itself.
    if (is_int(v)) return value(wrap(-(long long)v.get_int(0)));
    // LLONG_MIN has no positive counterpart in 64 bits, so it becomes the float 2^63. Other
    // results may shrink: negating 2147483648 gives the int INT_MIN.
    if (is_big(v)) return v.get_int64() == LLONG_MIN ? value(-double(LLONG_MIN)) : integer(-v.get_int64());
    if (is_float(v)) return value(-v.get_double(0));
    if (v.is_length()) return ppx(-(long long)pixels(v));
    return value();
}

// This is logical negation with a boolean result, not a bitwise complement.
value vm::bnot(const value& v) {
    switch (v.type()) {
    case value::T_BOOL: return value(v.raw() == 0);
    case value::T_INT: return value(v.get_int(0) == 0);
    case value::T_BIG_INT: return value(v.get_int64() == 0);
    case value::T_FLOAT: return value(v.get_double(0) == 0.0);
    case value::T_STRING: return value(v.get_chars().is_empty());
    default: return value(!v.get_bool(false));
    }
}

bool vm::to_bool(const value& v) {
    switch (v.type()) {
    case value::T_UNDEFINED:
    case value::T_NULL: return false;
    case value::T_BOOL: return v.raw() != 0;
    case value::T_INT: return v.get_int(0) != 0;
    case value::T_BIG_INT: return v.get_int64() != 0;
    case value::T_FLOAT: return v.get_numeric(0) != 0; // not-a-number is true
    case value::T_OBJECT: {
        object* o = v.get_object();
        // A null object counts as false; otherwise the object decides its own truth.
        return o && o->is_true();
    }
    // Strings, lengths, arrays and maps land here, so even an empty array is true.
    default: return true;
    }
}

value vm::cmp(unsigned op, const value& a, const value& b) {
    // Tested first, so comparing undefined with undefined is undefined too, which to_bool takes as
    // false.
    if (a.is_undefined() || b.is_undefined()) return value();
    if (op == OP_EQ || op == OP_NE) {
        bool eq;
        // The widest numeric type present decides how both sides are read; text is compared only
        // when neither side is a number.
        if (is_float(a) || is_float(b)) eq = a.get_double(0) == b.get_double(0);
        else if (is_big(a) || is_big(b)) eq = int64_of(a) == int64_of(b);
        else if (is_int(a) || is_int(b)) eq = a.get_int(0) == b.get_int(0);
        else if (a.is_string() || b.is_string()) eq = a.get(u"") == b.get(u"");
        else eq = a.equal(b);
        return value(op == OP_EQ ? eq : !eq);
    }
    // Generic, so one switch serves doubles, 64-bit integers, ints and the sign of a text
    // comparison.
    auto order = [op](auto x, auto y) {
        switch (op) {
        case OP_LT: return x < y;
        case OP_LE: return x <= y;
        case OP_GT: return x > y;
        default: return x >= y;
        }
    };
    // With not-a-number on either side all four orderings are false.
    if (is_float(a) || is_float(b)) return value(order(a.get_double(0), b.get_double(0)));
    if (is_big(a) || is_big(b)) return value(order(int64_of(a), int64_of(b)));
    if (!is_int(a) && !is_int(b) && (a.is_string() || b.is_string())) return value(order(text_order(a, b), 0));
    return value(order(a.get_int(0), b.get_int(0)));
}

// Follows the same ladder as cmp with OP_LT but must yield a plain bool, so undefined gets no
// special result and is read through the fallbacks.
bool is_less(const value& a, const value& b) {
    if (is_float(a) || is_float(b)) return a.get_double(0) < b.get_double(0);
    if (is_big(a) || is_big(b)) return int64_of(a) < int64_of(b);
    if (is_int(a) || is_int(b) || (!a.is_string() && !b.is_string())) return a.get_int(0) < b.get_int(0);
    return text_order(a, b) < 0;
}

int rounded_int(double d) {
    int i = saturated(d);
    // 2.5 gives 3 and 2.4 gives 2. The fmod of a negative number is never positive, so -2.7 gives
    // -2. The INT_MAX test keeps i + 1 from overflowing.
    return std::fmod(d, 1.0) >= 0.5 && i < INT_MAX ? i + 1 : i;
}

} // namespace tool::eval
