/*
 * Pins down the parser by the bytes it emits, by the values its code gives when run, and by the
 * errors it raises. compile_error turns a thrown parse_error into a return value, and media does
 * for parse_mediaq what run does for ordinary statements. The grammar tables compare results as
 * text, so a wrong precedence or branch shows as a wrong number.
 */
#include <gtest/gtest.h>
#include <string>
#include "eval_env.h"
#include "tool/eval/opcodes.h"
#include "tool/eval/symbols.h"
#include "tool/url.h"

using namespace tool;
using namespace tool::eval;
using namespace eval_test;

namespace {

// Knows a single constant, gap, worth 4000 thousandths or 4px. Any other name is refused, which
// the parser reports as an unknown constant.
struct table_resolver : const_resolver {
    bool resolve(wchars name, value& out) override {
        if (!(name == wchars(u"gap"))) return false;
        out = value::make_length(4000, value::PX);
        return true;
    }
};

// The error a compilation raises; code 0 when it compiles.
parse_error compile_error(wchars text, int first_line = -1, const_resolver* r = nullptr) {
    // The code is compiled but not run, so runtime errors cannot turn up here.
    try {
        compile(text, first_line, r);
    } catch (const parse_error& e) {
        return e;
    }
    return parse_error(parse_error_e(0), "", 0);
}

// parse_mediaq returns the text it left unread, which goes out through rest if the caller asks for
// it. There is no self object, so queries can rely on env alone.
value media(wchars text, object* env, wchars* rest = nullptr) {
    handle<conduit> c = new conduit();
    parser p(*c, string(), -1);
    wchars r = p.parse_mediaq(text);
    if (rest) *rest = r;
    vm m(c, env, nullptr);
    m.eval();
    return m.accumulator();
}

} // namespace

TEST(eval_parser, code_of_a_sum) {
    handle<conduit> c = compile(u"1 + 2");
    // Written as plain numbers instead of OP_ names, so renumbering the opcodes or changing an
    // operand's width fails here too.
    static const unsigned char expected[] = {0x27, 0, 0, 0, 0, 0x0B, 0, 0, 0, 0, 0x01,
                                             0x0B, 1, 0, 0, 0, 0x03, 0x1A};
    ASSERT_EQ(c->code.size(), int(sizeof expected));
    EXPECT_EQ(memcmp(c->code.head(), expected, sizeof expected), 0);
    vm m(c, nullptr, nullptr);
    EXPECT_TRUE(m.eval());
    EXPECT_EQ(m.accumulator().type(), value::T_INT);
    EXPECT_EQ(m.accumulator().get_int(), 3);

    // a first line number other than -1 is recorded first, and each new line
    handle<conduit> lined = compile(u"1 +\n2", 7);
    // The line operand takes four bytes with the low byte first.
    static const unsigned char head[] = {OP_LINE, 7, 0, 0, 0, OP_FRAME};
    EXPECT_EQ(memcmp(lined->code.head(), head, sizeof head), 0);
    int line_records = 0;
    for (int i = 0; i < lined->code.size(); ++i) line_records += lined->code[i] == OP_LINE && lined->code[i + 1] == 8;
    EXPECT_EQ(line_records, 1);
}

TEST(eval_parser, literals_share_one_slot) {
    handle<conduit> c = compile(u"x = 5, y = 5, z = \"5\"");
    // The two integers share a slot, while the string "5" is a different value and needs its own.
    EXPECT_EQ(c->literals.size(), 2);
}

TEST(eval_parser, grammar) {
    handle<test_env> env = new test_env();
    env->vars[u"t"] = value(true);
    env->vars[u"f"] = value(false);
    env->vars[u"n"] = value(5);
    handle<test_env> x = new test_env();
    // The rows below share this object, and x.y = 3 writes into it. The row that expects 42
    // therefore has to come first.
    x->attrs[u"y"] = value(42);
    env->vars[u"x"] = value(x.get());
    // Powers group to the right: 2 ^ 3 ^ 2 is 2 ^ 9 = 512, where the other way would give 64. The
    // minus sign binds tighter still, so -2 ^ 2 is 4. The logical operators give back the deciding
    // operand and not a bool, as in 0 || 5. A condition without "#" leaves its own value when it
    // fails. '^A' is 65 with the top bit set, -2147483648 + 65, and of 'ab' the last character
    // counts.
    static const struct {
        const char16_t* in;
        const char* out; // the result's text
    } cases[] = {
        {u"2 ^ 3 ^ 2", "512"},
        {u"8 / 2 * 3", "12"},
        {u"1 + 2 * 3 - 4", "3"},
        {u"-2 ^ 2", "4"},
        {u"t ? 1 # 2", "1"},
        {u"f ? 1 # 2", "2"},
        {u"f ? 1", "false"},
        {u"f ? 1 # t ? 2 # 3", "2"},
        {u"t ? v = 7 # 0, v", "7"},
        {u"0 || 5", "5"},
        {u"3 or 5", "3"},
        {u"0 && 5", "0"},
        {u"t and n", "5"},
        {u"6 | 1", "7"},
        {u"6 & 3", "2"},
        {u"1 < 2 == t", "true"},
        {u"\"ab.png\" like \"*.png\"", "true"},
        {u"!0", "true"},
        {u"+n", "5"},
        {u"(1, 2)", "2"},
        {u"(,1 2,)", "2"},
        {u"x.y", "42"},
        {u"x.y z", ""},        // the attribute, then a second statement: z is no variable
        {u"x.y = 3, x.y", "3"},
        {u"a-b = 1, a-b", "1"}, // one name
        {u"'A'", "65"},
        {u"'^A'", "-2147483583"},
        {u"'ab'", "98"},
        {u"'abc'", "0"},
        {u"''", "0"},
        {u"10px", "10px"},
        {u"2s", "2s"},
        {u"100ms", "100ms"},
        {u"1..5", ""},
        {u"null", ""},
        {u"return 4, 5", "4"},
        {u"1; 2", "1"}, // statements end at ";"
    };
    for (const auto& c : cases) {
        value v = run(c.in, env);
        EXPECT_EQ(utf8(v.get(u"")), c.out) << utf8(c.in);
    }
}

TEST(eval_parser, literal_kinds) {
    // A range packs its start into the upper 32 bits of the payload and its end into the lower.
    EXPECT_EQ(run(u"1..5").raw(), (1ll << 32) | 5);
    EXPECT_EQ(run(u"1..5").type(), value::T_RANGE);
    value ms = run(u"100ms");
    EXPECT_EQ(ms.type(), value::T_DURATION);
    EXPECT_DOUBLE_EQ(ms.get_double(), 0.1); // as the value parser reads "100ms"
    EXPECT_DOUBLE_EQ(run(u"1.5e3s").get_double(), 1500);
    EXPECT_EQ(run(u"10#").type(), value::T_UNDEFINED); // no number with a unit
    EXPECT_EQ(run(u"1.5").type(), value::T_FLOAT);

    table_resolver r;
    handle<conduit> c = compile(u"@gap", -1, &r);
    // The vm gets no environment, so the value can only have come from the resolver while parsing.
    vm m(c, nullptr, nullptr);
    m.eval();
    EXPECT_EQ(m.accumulator().raw(), 4000);

    // The blanks just inside the parentheses belong to the address: they are escaped, not trimmed.
    value u = run(u"url( a b.png )");
    EXPECT_EQ(u.units(), unsigned(value::STRING_URL));
    EXPECT_EQ(utf8(u.get_chars()), url::escape_file_path(wchars(u" a b.png ")).c_str());
}

TEST(eval_parser, calls_and_quasi_calls) {
    handle<test_env> env = new test_env();
    env->vars[u"n"] = value(5);
    // An ordinary call evaluates its arguments, so n + 1 arrives as 6. After a name with "$" the
    // text up to the matching parenthesis is one argument, in which each <...> part is replaced by
    // its value. The inner (x) does not end that text.
    run(u"f(1, \"a\", n + 1) $f(div.a <n> span (x)) $g() $h(a <n>)", env);
    // Stops the test on a wrong count, since the lines below index into the log.
    ASSERT_EQ(env->calls.size(), 4u);
    EXPECT_EQ(env->calls[0], u"f(1,a,6)");
    EXPECT_EQ(env->calls[1], u"$f(div.a 5 span (x))");
    EXPECT_EQ(env->calls[2], u"$g()");
    EXPECT_EQ(env->calls[3], u"$h(a 5)");
}

TEST(eval_parser, media_lists) {
    handle<test_env> env = new test_env();
    env->vars[u"a"] = value(7);
    env->vars[u"b"] = value(true);
    env->vars[u"z"] = value(0);
    wchars rest;
    // The value of the deciding query is the result, hence 7 here and a bool when b decides. If
    // none is true, as with z and z, the falsy value remains.
    EXPECT_EQ(media(u"a, b", env).get_int(), 7); // true as soon as one query is
    EXPECT_EQ(media(u"z, b", env).type(), value::T_BOOL);
    EXPECT_EQ(media(u"z, z", env).get_int(), 0);
    EXPECT_EQ(media(u"a screen", env, &rest).get_int(), 7);
    EXPECT_TRUE(rest.is_empty());
    media(u"a, b { color: red }", env, &rest);
    // The opening brace is consumed along with the list, so the rest starts right behind it.
    EXPECT_EQ(utf8(ustring(rest)), " color: red }");

    handle<conduit> c = new conduit();
    parser p(*c, string(), -1);
    // An ordinary parse stops behind the first ";" and returns what follows, which lets a caller
    // go on from there.
    EXPECT_EQ(utf8(ustring(p.parse(u"a = 1; b"))), " b");
}

TEST(eval_parser, errors) {
    // Needed for the rows with "@": gap must compile while nosuch must not. Rows with code 0 are
    // the valid neighbours of a bad one, such as f((a < b)), where the added parentheses make "<"
    // acceptable.
    table_resolver r;
    static const struct {
        const char16_t* in;
        unsigned code;
        const char* message;
    } cases[] = {
        {u"a = b = 1", PE_NOT_LVALUE, "is not an l-value"},
        {u"1 = 2", PE_NOT_LVALUE, "is not an l-value"},
        {u"f(a < b)", PE_UNEXPECTED_TOKEN, "unexpected token '<'"},
        {u"f((a < b))", 0, ""},
        {u"1.5.2", PE_UNEXPECTED_TOKEN, "unexpected token 'number'"},
        {u"a.", PE_UNEXPECTED_TOKEN, "unexpected token '<eof>'"},
        {u"1px +", PE_UNEXPECTED_TOKEN, "unexpected token '<eof>'"},
        {u"a * ", PE_UNEXPECTED_TOKEN, "unexpected token '<eof>'"},
        {u"]", PE_UNEXPECTED_TOKEN, "unexpected token ']'"},
        {u"$f(a <1> b ! c)", 0, ""},
        {u"$f(a <1 ; b)", PE_UNEXPECTED_TOKEN, "unexpected token ';'"},
        {u"(1, 2", PE_REQUIRED_TOKEN, "got '<eof>' but required )"},
        {u"@(a 1) a", PE_REQUIRED_TOKEN, "got 'number' but required ')'"},
        {u"x -> 5", PE_REQUIRED_TOKEN,
         "got 'number' but required function name or function declaration: '(' params ')' statement "},
        {u"@nosuch", PE_UNKNOWN_CONSTANT, "unknown variable 'const'"},
        {u"@gap", 0, ""},
        {u"a ~", PE_UNKNOWN_CHARACTER, "unknown character with code 0x7e"},
    };
    for (const auto& c : cases) {
        parse_error e = compile_error(c.in, -1, &r);
        EXPECT_EQ(e.code, c.code) << utf8(c.in);
        EXPECT_STREQ(e.what(), c.message) << utf8(c.in);
    }
    // hostile nesting is refused before it exhausts the stack
    std::u16string deep = std::u16string(150, u'(') + u"1" + std::u16string(150, u')');
    // 150 levels must pass and 5000 must fail, which leaves the exact limit open.
    EXPECT_EQ(compile_error(wchars(deep.c_str())).code, 0u);
    deep = std::u16string(5000, u'(') + u"1" + std::u16string(5000, u')');
    EXPECT_EQ(compile_error(wchars(deep.c_str())).code, PE_TOO_DEEP);
    std::u16string powers = u"2";
    // The right side of each "^" is itself a power, so the chain nests although it has no
    // parentheses. The "#" branches below nest in the same way.
    for (int i = 0; i < 5000; ++i) powers += u"^2";
    EXPECT_STREQ(compile_error(wchars(powers.c_str())).what(), "expression nested too deeply");
    std::u16string choices = u"1";
    for (int i = 0; i < 5000; ++i) choices += u" ? 1 # 1";
    EXPECT_EQ(compile_error(wchars(choices.c_str())).code, PE_TOO_DEEP);
    // function bodies after "->" nest without passing a condition or parentheses
    std::u16string eaches;
    for (int i = 0; i < 100; ++i) eaches += u"x -> @(i) ";
    EXPECT_EQ(compile_error(wchars((eaches + u"1").c_str())).code, 0u);
    // Adds to the 100 bodies already in the string, which makes 50100.
    for (int i = 0; i < 50000; ++i) eaches += u"x -> @(i) ";
    EXPECT_EQ(compile_error(wchars((eaches + u"1").c_str())).code, PE_TOO_DEEP);

    // without a resolver every constant is unknown
    EXPECT_EQ(compile_error(u"@gap").code, PE_UNKNOWN_CONSTANT);
    // lines count from the given first line
    EXPECT_EQ(compile_error(u"a\nb\nc ]", 10).line, 13);
    // A reported line is the first line plus the breaks passed plus one: 10 + 2 + 1 = 13 above,
    // and -1 + 0 + 1 = 0 here.
    EXPECT_EQ(compile_error(u"]", -1).line, 0);
}
