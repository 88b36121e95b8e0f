/*
 * Runs compiled text and hand-written bytecode on the vm and checks results, logged calls, thrown
 * errors and printed notes. Function values are followed from their creation through calls by
 * expressions, by each and by native code, up to their refusal by code that did not make them. The
 * byte arrays at the end bring in unknown opcodes, cut operands and offsets out of range.
 */
#include <gtest/gtest.h>
#include "eval_env.h"
#include "tool/eval/opcodes.h"
#include "tool/eval/symbols.h"

using namespace tool;
using namespace tool::eval;
using namespace eval_test;

TEST(eval_vm, locals_closures_and_each) {
    handle<test_env> env = new test_env();
    // These feed the rows with self ->, which reach them through enumerate in this order.
    env->items = {value(1), value(2), value(3)};
    // An each passes one item at a time and stops when the body gives cancel: 1..10 ends with n =
    // 3, and self with 1 + 2 = 3. A backward range such as 3..1 has no items. Strings pass
    // character codes, hence 97 + 98 + 99. In the row with mk both calls of g change the same
    // captured a, from 10 to 11 and then 12.
    static const struct {
        const char16_t* in;
        int out;
    } cases[] = {
        {u"x = 0, 1..3 -> @(i) x = i, x", 3},
        {u"x = 0, 1..3 -> @(i) x = i", 3},
        {u"n = 0, f = @(i) n = n + 1, 3..1 -> f, n", 0},
        {u"n = 0, 1..10 -> @(i) (n = i, i == 3 ? cancel # 0), n", 3},
        {u"s = 0, \"abc\" -> @(c) s = s + c, s", 97 + 98 + 99},
        {u"s = 0, self -> @(v) s = s + v, s", 6},
        {u"s = 0, self -> @(v) (s = s + v, v == 2 ? cancel # 0), s", 3},
        // a closure keeps its function's locals after the function returned
        {u"mk = @(a) @() (a = a + 1), g = mk(10), g(), g()", 12},
        {u"add = @(a, b) a + b, add(2, 3)", 5},
        {u"f = @(a) @(b) @(c) a * 100 + b * 10 + c, g = f(1), h = g(2), h(3)", 123},
        {u"f = @(a) (return a * 2, 0), f(4)", 8},
        // a function sees only the locals assigned before it
        {u"fact = 0, fact = @(n) n < 2 ? 1 # n * fact(n - 1), fact(10)", 3628800},
        {u"f = @(a, b) b, f(1)", -99}, // a missing argument is undefined
        {u"f = @() 9, f(1, 2)", 9},   // extra arguments are dropped
        {u"f = 0, f = @(n) n < 500 ? f(n + 1) # n, f(0)", 500},
    };
    // The default of -99 keeps an undefined result apart from a real 0.
    for (const auto& c : cases) EXPECT_EQ(run(c.in, env, env).get_int(-99), c.out) << utf8(c.in);

    // an empty each leaves the function in the accumulator
    value fn = run(u"f = @(i) 1, 3..1 -> f");
    EXPECT_EQ(fn.type(), value::T_RESOURCE);
    EXPECT_EQ(fn.units(), 0xF000u);
    // Over an object the each ends with a bool, unlike the 1..3 row above, whose result is 3.
    EXPECT_EQ(run(u"self -> @(v) 0", env, env).type(), value::T_BOOL);
}

TEST(eval_vm, calls_from_native_code) {
    handle<conduit> c = compile(u"@(a, b) a * 10 + b");
    vm m(c, nullptr, nullptr);
    // Has to run before call, as evaluating the code is what creates the function value.
    m.eval();
    value fn = m.accumulator();
    EXPECT_EQ(m.func_num_vars(fn), 2u);
    value args[] = {value(4), value(2), value(9)};
    // The function takes two parameters, so the 9 is dropped and 4 * 10 + 2 remains.
    EXPECT_EQ(m.call(fn, 3, args).get_int(), 42);
    // Calling something that is no function from native code gives undefined and does not throw.
    EXPECT_EQ(m.call(value(1), 0, nullptr).type(), value::T_UNDEFINED);
}

// A function value made by one expression and kept in an object means nothing
// to the code of another: its offset points into unrelated instructions.
TEST(eval_vm, closures_of_another_expression_are_not_run) {
    handle<test_env> env = new test_env();
    // set_attr stores the function in env, where it outlives the vm that made it.
    run(u"self.f = @(a) a * 2", env, env);
    value f = env->attrs[u"f"];
    // the second code is longer, so the first one's offset lands inside it
    EXPECT_TRUE(run(u"p = 1, q = 2, r = 3, s = 4, t = 5, g = self.f, v = g(21), v", env, env).is_null());
    // Each way in refuses the foreign function differently: the call above gives null, an each
    // raises an error, and from native code call gives undefined and func_num_vars 0.
    EXPECT_EQ(run_error(u"p = 1, q = 2, r = 3, s = 4, t = 5, g = self.f, 1..2 -> g", env, env).code, RE_NOT_A_FUNCTION);
    handle<conduit> other = compile(u"p = 1, q = 2, r = 3, s = 4, t = 5, u = 6, w = 7");
    vm m(other, env, env);
    value arg(21);
    EXPECT_TRUE(m.call(f, 1, &arg).is_undefined());
    EXPECT_EQ(m.func_num_vars(f), 0u);

    // the same code run again may call it
    handle<conduit> c = compile(u"self.f = @(a) a * 2");
    { vm first(c, env, env); first.eval(); }
    // What counts is the conduit, not the vm, so a second vm on the same code accepts the function
    // that the first one stored.
    vm again(c, env, env);
    EXPECT_EQ(again.call(env->attrs[u"f"], 1, &arg).get_int(), 42);
}

TEST(eval_vm, environment) {
    handle<test_env> env = new test_env();
    handle<test_env> other = new test_env();
    env->vars[u"o"] = value(other.get());
    env->vars[u"v"] = value(3);
    env->states[u"hover"] = value(true);

    EXPECT_EQ(run(u"v", env).get_int(), 3);
    EXPECT_TRUE(run(u"missing", env).is_undefined());
    EXPECT_EQ(run(u"missing ? 1 # 2", env).get_int(), 2);
    EXPECT_EQ(run(u"self:hover", env, env).get_bool(), true);
    // min on the environment is built in; on another object it is that object's call
    EXPECT_EQ(run(u"min(1, 2)", env).get_int(), 1);
    // Both lines give 1, but here it is the number of calls logged by other and not the minimum.
    // Only the logs checked next tell the two apart.
    EXPECT_EQ(run(u"o.min(1, 2)", env).get_int(), 1);
    ASSERT_EQ(other->calls.size(), 1u);
    EXPECT_EQ(other->calls[0], u"min(1,2)");
    EXPECT_TRUE(env->calls.empty());

    // without environments nothing is dereferenced
    EXPECT_TRUE(run(u"self").is_undefined());
    EXPECT_TRUE(run(u"v").is_undefined());
    EXPECT_TRUE(run(u"v < 1").is_undefined());
    EXPECT_TRUE(run(u"f(1)").is_null());
    // Lookups and calls without an environment end quietly, but a length needs to_pixels to become
    // a number, so this one throws.
    EXPECT_EQ(run_error(u"10px + 1").code, RE_BAD_LENGTH_UNIT);
}

TEST(eval_vm, runtime_errors) {
    handle<test_env> env = new test_env();
    // Otherwise test_env would answer nope(1) and no error for a missing function could arise.
    env->answer_calls = false;
    env->vars[u"s"] = value(u"abc");
    // q is no variable, so it is undefined, which the messages call null. The string s lets its
    // length be read but not written, and only the write fails.
    static const struct {
        const char16_t* in;
        unsigned code;
        const char* message;
    } cases[] = {
        {u"q.z", RE_ATTRIBUTE_ON_NULL, "attempt to get/set attribute 'z' on null"},
        {u"q.z = 1", RE_ATTRIBUTE_ON_NULL, "attempt to get/set attribute 'z' on null"},
        {u"null:z", RE_STATE_ON_NULL, "attempt to get/set state 'z' on null"},
        {u"q::z", RE_PROPERTY_ON_NULL, "attempt to get/set property 'z' on null"},
        {u"q::z = 1", RE_PROPERTY_ON_NULL, "attempt to get/set property 'z' on null"},
        {u"self.nope", RE_ATTRIBUTE_NOT_FOUND, "attribute 'nope' not found"},
        {u"s.nope", RE_ATTRIBUTE_NOT_FOUND, "attribute 'nope' not found"},
        {u"s.length = 1", RE_ATTRIBUTE_READ_ONLY, "attribute 'length' not found or is read only"},
        {u"self:nope", RE_STATE_NOT_FOUND, "state flag 'nope' not found"},
        {u"self:nope = 1", RE_STATE_READ_ONLY, "state flag 'nope' not found or is read only"},
        {u"self::nope", RE_ATTRIBUTE_NOT_FOUND, "attribute 'nope' not found"},
        {u"nope(1)", RE_FUNCTION_NOT_FOUND, "function 'nope' not found"},
        {u"s.nope()", RE_FUNCTION_NOT_FOUND, "function 'nope' not found"},
        {u"f = 5, 1..2 -> f", RE_NOT_A_FUNCTION, "is not a function"},
        {u"5 -> @(i) i", RE_NOT_ENUMERABLE, "left side is not enumerable"},
        {u"\"a\" - \"b\"", RE_NOT_A_NUMBER, "is not a number"},
        {u"limit(1)", RE_WRONG_ARGUMENT_COUNT, "wrong number of arguments"},
        // endless recursion stops, also through each (native calls nest)
        {u"f = 0, f = @(n) f(n + 1), f(0)", RE_TOO_DEEP, "too much recursion"},
        {u"f = 0, f = @(n) (1..1 -> @(i) f(n + 1)), f(0)", RE_TOO_DEEP, "too much recursion"},
        {u"10em + 5", RE_BAD_LENGTH_UNIT, "bad length unit value"},
    };
    for (const auto& c : cases) {
        eval_runtime_error e = run_error(c.in, env, env);
        EXPECT_EQ(e.code, c.code) << utf8(c.in);
        EXPECT_STREQ(e.what(), c.message) << utf8(c.in);
        // The name that compile gives the parser has to travel with the code into the error.
        EXPECT_STREQ(e.url.c_str(), "test.css");
    }
    // the line of the failing instruction, counted from the first line
    EXPECT_EQ(run_error(u"1\n+\nq.z", env, env, 20).line, 23);
}

TEST(eval_vm, unknown_instructions_are_skipped) {
    handle<conduit> c = new conduit();
    // 46 and 200 are no opcodes. Each is skipped as a single byte, so OP_TRUE behind them is still
    // read as an instruction and decides the result.
    const unsigned char code[] = {OP_FRAME, 0, 0, 0, 0, 46, 200, OP_TRUE, OP_RETURN};
    c->code.push(code, sizeof code);
    vm m(c, nullptr, nullptr);
    // Capturing has to begin before eval, which prints the notes while it runs.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m.eval());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknown bytecode=46\nunknown bytecode=200\n");
    EXPECT_TRUE(m.accumulator().get_bool());

    // code cut inside an operand ends the run
    handle<conduit> cut = new conduit();
    // OP_LITERAL has just two bytes behind it, fewer than its operand takes.
    const unsigned char short_code[] = {OP_FRAME, 0, 0, 0, 0, OP_LITERAL, 0, 0};
    cut->code.push(short_code, sizeof short_code);
    vm m2(cut, nullptr, nullptr);
    EXPECT_FALSE(m2.eval());
    // A conduit without any code counts as a failed run as well.
    EXPECT_FALSE(vm(new conduit(), nullptr, nullptr).eval());

    // a jump or a function outside the code ends the run
    const unsigned char far_jumps[][10] = {
        {OP_FRAME, 0, 0, 0, 0, OP_JUMP, 0xFF, 0xFF, 0xFF, 0xFF},
        {OP_FRAME, 0, 0, 0, 0, OP_JUMP, 0xF0, 0xFF, 0xFF, 0x7F},
        {OP_FRAME, 0, 0, 0, 0, OP_CLOSURE, 0xFE, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& far : far_jumps) {
        handle<conduit> j = new conduit();
        j->code.push(far, sizeof far);
        j->code.push(OP_PUSH);
        j->code.push(OP_CALL);
        // Skips the five bytes of OP_FRAME with its operand and one opcode, so the row's own
        // offset is reused as the symbol.
        j->code.push(far + 6, 4); // any symbol
        const unsigned char one[] = {1, 0, 0, 0};
        j->code.push(one, 4);
        vm m3(j, nullptr, nullptr);
        EXPECT_FALSE(m3.eval());
    }
    handle<conduit> fn = new conduit();
    const unsigned char make_fn[] = {OP_FRAME, 0, 0, 0, 0, OP_CLOSURE, 0xFE, 0xFF, 0xFF, 0x7F, OP_RETURN};
    fn->code.push(make_fn, sizeof make_fn);
    vm m4(fn, nullptr, nullptr);
    // Creating a function with an offset beyond the code is no failure yet. The offset matters
    // once the function is used, and then it has no variables.
    EXPECT_TRUE(m4.eval());
    value f = m4.accumulator();
    EXPECT_EQ(m4.func_num_vars(f), 0u);
    m4.call(f, 0, nullptr); // runs nothing
}
