/*
 * Runs short expressions from tables through the vm and compares what its operators, built-in
 * functions and string members give. Where the exact kind of number matters, shape flattens both
 * sides into one line of text; where only truth or order matters, the text of the result is
 * enough. Operands and argument counts that raise errors are checked apart through run_error,
 * since they leave no value to compare.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include "eval_env.h"
#include "tool/eval/opcodes.h"

using namespace tool;
using namespace tool::eval;
using namespace eval_test;

namespace {

// Type, units and payload word of a result, as one line.
std::string shape(const value& v) {
    // With type and units in the line, 3 differs from 3.0 and a PX length from a PPX one even if
    // the amounts agree. Strings go by type and text alone, so their units are not compared here.
    char out[96];
    snprintf(out, sizeof out, "%u/%x/%lld", v.type(), v.units(), (long long)v.raw());
    return v.is_string() ? std::to_string(v.type()) + "/" + utf8(v.get_chars()) : std::string(out);
}

// The same object serves as environment and as self, so a table row can use both.
std::string shape_of(const char16_t* text, object* env) { return shape(run(text, env, env)); }

} // namespace

TEST(eval_operators, arithmetic) {
    handle<test_env> env = new test_env();
    // The payload counts thousandths, so this is 2147483 whole pixels. Its square cannot fit, and
    // the row with big * big expects INT_MAX cut down to whole pixels, 2147483000.
    env->vars[u"big"] = value::make_length(INT_MAX, value::PX);
    // Division keeps thousandths while the remainder works in whole pixels: 10px / 3 is 10000 / 3
    // = 3333, but 10px % 3 is 10 % 3 = 1, stored as 1000. Integer division drops the fraction
    // towards zero, so -7 / 2 is -3, and a zero divisor gives an empty value instead of an error.
    static const struct {
        const char16_t* in;
        value out;
    } cases[] = {
        {u"10px + 5", value::make_length(15000, value::PPX)},
        {u"5 + 10px", value::make_length(15000, value::PPX)},
        {u"10px - 4px", value::make_length(6000, value::PPX)},
        {u"10px * 2", value::make_length(20000, value::PPX)},
        {u"10px * 1.5", value::make_length(10000, value::PPX)}, // the float counts in whole pixels
        {u"10px / 3", value::make_length(3333, value::PPX)},
        {u"10px / 4", value::make_length(2500, value::PPX)},
        {u"10px / 0", value()},
        {u"10px % 3", value::make_length(1000, value::PPX)},
        {u"-10px", value::make_length(-10000, value::PPX)},
        {u"big * big", value::make_length(2147483000, value::PPX)}, // held at the payload's limit
        {u"1 + 1.5", value(2.5)},
        {u"1.5 + 10px", value(11.5)}, // floats win over lengths
        {u"\"a\" + 1", value(u"a1")},
        {u"1 + \"a\"", value(u"1a")},
        {u"true + true", value(u"truetrue")},
        {u"7 / 2", value(3)},
        {u"-7 / 2", value(-3)},
        {u"7 / 0", value()},
        {u"7 % 0", value()},
        {u"7.0 / 0", value()},
        {u"7.5 % 2", value(1.5)},
        {u"-7 % 2", value(-1)},
        {u"(-2147483647 - 1) / -1", value(INT_MIN)}, // wraps, never traps
        {u"(-2147483647 - 1) % -1", value(0)},
        {u"-(-2147483647 - 1)", value(INT_MIN)},
        {u"2147483647 + 1", value(INT_MIN)},
        {u"65536 * 65536", value(0)},
        {u"2 ^ 3", value(8)},
        {u"2 ^ 0.5", value(1.4142135623730951)},
        {u"2 ^ 40", value(INT_MAX)},
        {u"5 - \"abc\"", value(5)}, // the integer operand decides
        {u"-\"a\"", value()},
    };
    for (const auto& c : cases) EXPECT_EQ(shape_of(c.in, env), shape(c.out)) << utf8(c.in);

    // With a string on both sides there is no number to go by, so these raise an error, unlike 5 -
    // "abc" above. Plus is left out because it joins strings.
    for (const char16_t* bad : {u"\"a\" - \"b\"", u"\"a\" * \"b\"", u"\"a\" / \"b\"", u"\"a\" % \"b\"", u"\"a\" ^ \"b\""})
        EXPECT_EQ(run_error(bad, env).code, RE_NOT_A_NUMBER) << utf8(bad);
}

TEST(eval_operators, integers_beyond_32_bits) {
    handle<test_env> env = new test_env();
    // One operand beyond 32 bits is enough to widen the operation, while two small ones still
    // wrap, as 65536 * 65536 does in the arithmetic test. Results that fit 32 bits are expected as
    // plain integers again: 3000000000 / 1000 must have the same shape as value(3000000).
    static const struct {
        const char16_t* in;
        value out;
    } cases[] = {
        {u"3000000000", value::make_int64(3000000000)},
        {u"3000000000 / 1000", value(3000000)},
        {u"0 - 3000000000", value::make_int64(-3000000000)},
        {u"-3000000000", value::make_int64(-3000000000)},
        {u"3000000000 + 1", value::make_int64(3000000001)},
        {u"1 + 3000000000", value::make_int64(3000000001)},
        {u"3000000000 - 3000000000", value(0)},
        {u"3000000000 * 3", value::make_int64(9000000000)},
        {u"3000000000 % 7", value(int(3000000000 % 7))},
        {u"3000000000 / 0", value()},
        {u"3000000000 + 0.5", value(3000000000.5)},
        {u"9223372036854775807 + 1", value(9223372036854775808.0)}, // beyond 64 bits: floating point
        {u"4000000000 * 4000000000", value(1.6e19)},
        {u"2 ^ 3000000000", value(std::pow(2.0, 3e9))},
        {u"3000000000 ^ 1", value::make_int64(3000000000)},
    };
    for (const auto& c : cases) EXPECT_EQ(shape_of(c.in, env), shape(c.out)) << utf8(c.in);

    // Cut to 32 bits, 2147483648 would turn into INT_MIN and the first row would be false.
    static const struct {
        const char16_t* in;
        const char* out;
    } texts[] = {
        {u"2147483648 > 0", "true"},
        {u"-3000000000 < 0", "true"},
        {u"3000000000 == 3000000000", "true"},
        {u"3000000000 == 3000000000.0", "true"},
        {u"3000000000 != 3000000001", "true"},
        {u"3000000000 < 1.5", "false"},
        {u"3000000000 ? 1 # 2", "1"},
        {u"!3000000000", "false"},
        {u"\"n=\" + 3000000000", "n=3000000000"},
    };
    for (const auto& c : texts) EXPECT_EQ(utf8(run(c.in, env, env).get(u"")), c.out) << utf8(c.in);

    value big = value::make_int64(3000000000);
    EXPECT_EQ(big.get_double(), 3e9);
    // get_int holds the value at the nearest limit. Plain truncation would give -1294967296 for
    // 3000000000.
    EXPECT_EQ(big.get_int(), INT_MAX);
    EXPECT_EQ(value::make_int64(-3000000000).get_int(), INT_MIN);
    EXPECT_TRUE(big.get_bool());
    EXPECT_NE(big.hash(), value::make_int64(3000000001).hash());
}

TEST(eval_operators, comparisons_and_truth) {
    handle<test_env> env = new test_env();
    env->vars[u"nan"] = value(std::nan(""));
    // An undefined result reads as the empty text. As text "10" would sort before "9", so the
    // false in that row shows that numbers were compared. Note that "!" and "?" disagree on the
    // empty string: !"" is true, yet "" ? 1 # 2 takes the first branch.
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"1 < 2", "true"},
        {u"2 <= 1.5", "false"},
        {u"\"b\" > \"abc\"", "true"},
        {u"\"ab\" < \"abc\"", "true"},   // a proper prefix is less
        {u"\"10\" < 9", "false"},        // an integer operand compares numbers
        {u"1 == 1.0", "true"},
        {u"\"1\" == 1", "true"},
        {u"\"a\" == \"a\"", "true"},
        {u"10px == 10px", "true"},
        {u"10px != 11px", "true"},
        {u"1 < undefined", ""},          // comparisons with undefined are undefined
        {u"(1 < undefined) ? 1 # 2", "2"},
        {u"!\"\"", "true"},
        {u"!\"x\"", "false"},
        {u"\"\" ? 1 # 2", "1"},         // the empty string is true in conditions
        {u"!0.0", "true"},
        {u"nan ? 1 # 2", "1"},
        {u"null ? 1 # 2", "2"},
        {u"cancel ? 1 # 2", "2"},
        {u"self ? 1 # 2", "1"},
        {u"!self", "false"},
        {u"\"abc\" like \"a?c\"", "true"},
        {u"\"abc\" like \"b*\"", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(run(c.in, env, env).get(u"")), c.out) << utf8(c.in);

    // An object decides its own truth through is_true. With the plain test_env the same expression
    // gives 1 in the table above.
    struct falsy_env : test_env {
        bool is_true() override { return false; }
    };
    handle<falsy_env> f = new falsy_env();
    EXPECT_EQ(run(u"self ? 1 # 2", f, f).get_int(), 2);
}

TEST(eval_operators, built_in_functions) {
    handle<test_env> env = new test_env();
    // Colours hold red in the lowest byte, then green and blue, and each part keeps its low eight
    // bits, so 256 becomes 0. The top byte grows with transparency: alpha 0.5 gives 0x80 and alpha
    // 1 gives 0. limit with two arguments has a lower bound only, which lifts 2 to 4. pixels(1em)
    // is 0 because test_env converts nothing but px.
    static const struct {
        const char16_t* in;
        value out;
    } cases[] = {
        {u"min(3, 1, 2)", value(1)},
        {u"max(3, 1, 2)", value(3)},
        {u"max(1, 2.5)", value(2.5)},
        {u"min(\"b\", \"a\")", value(u"a")},
        {u"max()", value()},
        {u"limit(5, 0, 3)", value(3)},
        {u"limit(-1, 0, 3)", value(0)},
        {u"limit(2, 4)", value(4)},
        {u"rgb(255, 0, 0)", value::make_color(0x000000FF)},
        {u"rgb(256, 1, 2)", value::make_color(0x00020100)},
        {u"rgba(0, 0, 255, 0.5)", value::make_color(0x80FF0000)},
        {u"rgba(0, 0, 0, 1)", value::make_color(0)},
        {u"rgba(0, 0, 0, 1e300)", value::make_color(0)}, // a huge alpha stays defined
        {u"int(2.7)", value(2)},
        {u"int(10px)", value(10)},
        {u"int(\"12\")", value(12)},
        {u"int()", value(0)},
        {u"float(3)", value(3.0)},
        {u"float()", value(0.0)},
        {u"pixels(10px)", value(10)},
        {u"pixels(2.9)", value(2)},
        {u"pixels(1em)", value(0)},
        {u"length()", value::make_length(0, value::PPX)},
        {u"length(7)", value::make_length(7000, value::PPX)},
        {u"length(\"12px\")", value::make_length(12000, value::PX)},
        {u"length(\"12px x\")", value()},
    };
    for (const auto& c : cases) EXPECT_EQ(shape_of(c.in, env), shape(c.out)) << utf8(c.in);

    // limit accepts two or three arguments, so one too few and one too many are both tried.
    for (const char16_t* bad : {u"limit(1)", u"limit(1, 2, 3, 4)", u"rgb(1, 2)", u"rgba(1, 2, 3)"})
        EXPECT_EQ(run_error(bad, env).code, RE_WRONG_ARGUMENT_COUNT) << utf8(bad);
    // Halves go up, towards positive infinity, so -2.5 gives -2 where std::round would give -3.
    EXPECT_EQ(rounded_int(2.5), 3);
    EXPECT_EQ(rounded_int(2.49), 2);
    EXPECT_EQ(rounded_int(-2.5), -2);
}

TEST(eval_operators, string_members) {
    // A negative start counts from the end, so -3 gives "llo". A range that leaves the string is
    // not shortened but gives an empty string: 2 + 10 passes the five characters of "hello", and
    // -9 starts before the first. Case changes map one character to one, which leaves ß as it is.
    static const struct {
        const char16_t* in;
        value out;
    } cases[] = {
        {u"\"hello\".substr(1, 3)", value(u"ell")},
        {u"\"hello\".substr(-3)", value(u"llo")},
        {u"\"hello\".substr(2, 10)", value(u"")},
        {u"\"hello\".substr(5)", value(u"")},
        {u"\"hello\".substr(-9)", value(u"")},
        {u"\"hello\".substr()", value(u"hello")},
        {u"\"hello\".length", value(5)},
        {u"\"Straße\".toUpper()", value(u"STRAßE")},
        {u"\"ÀB\".toLower()", value(u"àb")},
        {u"\"abc\".compare(\"abd\") < 0", value(true)},
        {u"\"abc\".compare(\"ABC\", true)", value(0)},
        {u"\"a b.png\".toUrl()", value(string("a%20b.png"), value::STRING_URL)},
    };
    // No environment is passed, since strings answer these members themselves. Units are compared
    // besides the text because the toUrl row must come back marked as STRING_URL.
    for (const auto& c : cases) {
        value v = run(c.in);
        EXPECT_TRUE(v.equal(c.out) && v.units() == c.out.units()) << utf8(c.in) << " gave " << utf8(v.get(u""));
    }
    // An argument of the wrong type is reported as a missing function, not as a wrong argument
    // count.
    EXPECT_EQ(run_error(u"\"abc\".compare(1)").code, RE_FUNCTION_NOT_FOUND);
}
