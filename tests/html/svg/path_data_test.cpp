/*
 * Checks the reading of numbers and of SVG path data, the latter both as text and as a function
 * value, against a path that records the commands it receives. parse() runs the text form on a
 * fresh path and hands back the result with the recording, while the value form gets its arguments
 * from call() and array(). number_scanner moves the start of its text past what it used, so those
 * tests look at the remaining text as well as at the number.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "../css/image_doc.h"
#include "arc_path.h"
#include "html/svg/path_data.h"
#include "tool/function_value.h"
#include "tool/value.h"

namespace {

using gool::pointf;

using svg_test::arc_path;

// Result and recording are kept together because a failed parse leaves the commands before the
// error in the path: "M0 0 ,L10 10" gives false and one move.
struct parsed {
    bool ok;
    arc_path path;
};

parsed parse(const char16_t* d) {
    parsed r;
    r.ok = html::parse_d_path(r.path, tool::wchars(d));
    return r;
}

void expect_point(const test::path_cmd& c, const char* op, float x, float y) {
    EXPECT_EQ(c.op, op);
    EXPECT_FLOAT_EQ(c.p.x, x) << op;
    EXPECT_FLOAT_EQ(c.p.y, y) << op;
}

TEST(number_scanner, reads_numbers_and_leaves_the_rest) {
    // rest is the text that must remain after the scan. An exponent without digits is given back
    // whole, so "1e+x" is 1 with "e+x" left. A dot is used up after digits, as in "3." and "2.x",
    // unless another dot follows, as in "1..5". The last case comes to 1e6 although its mantissa
    // alone is too small for a float, so the exponent has to count before any rounding to zero.
    struct {
        const char16_t* text;
        float value;
        const char16_t* rest;
    } cases[] = {
        {u"1e3", 1000, u""},       {u"1.5e-1", 0.15f, u""},  {u".5", 0.5f, u""},
        {u"-.5", -0.5f, u""},      {u"1e", 1, u"e"},         {u"1e+x", 1, u"e+x"},
        {u"-", 0, u""},            {u"  +7,", 7, u","},      {u"1..5", 1, u"..5"},
        {u"1.2.3", 1.2f, u".3"},   {u"3.", 3, u""},          {u"2.x", 2, u"x"},
        {u"10-20", 10, u"-20"},    {u"1E2", 100, u""},       {u"0e5000", 0, u""},
        {u"0.000000000000000000000000000000000000000000000000000001e60", 1e6f, u""},
    };
    for (auto& c : cases) {
        tool::wchars t(c.text);
        EXPECT_FLOAT_EQ(html::number_scanner(t, 0), c.value) << std::u16string(c.text).size();
        EXPECT_EQ(std::u16string(t.start, t.length), std::u16string(c.rest));
    }
}

// The default of 42 shows that no number was found; a lone "-" in the table above is different, as
// it is consumed and gives 0.
TEST(number_scanner, absent_number_consumes_nothing_and_gives_the_default) {
    for (const char16_t* s : {u"..5", u"x", u"", u"e5"}) {
        tool::wchars t(s);
        size_t n = t.length;
        EXPECT_FLOAT_EQ(html::number_scanner(t, 42), 42);
        EXPECT_EQ(t.length, n);
    }
}

TEST(number_scanner, out_of_range_keeps_the_sign) {
    float inf = std::numeric_limits<float>::infinity();
    // 1e39 would fit a double but is past the largest float, about 3.4e38, so it has to become
    // infinity too.
    tool::wchars big(u"1e5000"), nbig(u"-1e5000"), tiny(u"-1e-2000"), ptiny(u"1e-2000"), over(u"1e39");
    EXPECT_EQ(html::number_scanner(big, 0), inf);
    EXPECT_EQ(html::number_scanner(nbig, 0), -inf);
    float z = html::number_scanner(tiny, 0);
    EXPECT_EQ(z, 0);
    // Minus zero compares equal to 0, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(z));
    z = html::number_scanner(ptiny, 0);
    EXPECT_EQ(z, 0);
    EXPECT_FALSE(std::signbit(z));
    EXPECT_EQ(html::number_scanner(over, 0), inf);
    // A run of digits far longer than any float stays finite where its value is.
    std::u16string digits(2000, u'1');
    digits = u"0." + digits;
    tool::wchars d(digits.c_str());
    EXPECT_NEAR(html::number_scanner(d, 0), 0.1111111f, 1e-6f);
    EXPECT_EQ(d.length, 0u);
}

TEST(parse_d_path, empty_space_and_moveto_lineto) {
    auto empty = parse(u"");
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.path.cmds.empty());
    // Empty text is a valid path that draws nothing, but white space alone is an error, and so are
    // numbers with no command letter before them.
    EXPECT_FALSE(parse(u" \t\n").ok);
    EXPECT_FALSE(parse(u"10 10").ok);

    auto a = parse(u"M10 20 30 40");
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.path.ops(), "move line");
    expect_point(a.path.cmds[0], "move", 10, 20);
    expect_point(a.path.cmds[1], "line", 30, 40);

    auto r = parse(u"m10 20 30 40");
    ASSERT_EQ(r.path.ops(), "move line");
    // The second pair is a lineto relative to the moveto: 10 + 30 = 40 and 20 + 40 = 60.
    expect_point(r.path.cmds[1], "line", 40, 60);

    EXPECT_TRUE(parse(u"M0 0 L 10 10 ").ok);
    auto commas = parse(u"M0,0L10,10,20,20");
    EXPECT_TRUE(commas.ok);
    EXPECT_EQ(commas.path.ops(), "move line line");
    auto bad = parse(u"M0 0 ,L10 10");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.path.ops(), "move");

    auto minus = parse(u"M10-20");
    expect_point(minus.path.cmds[0], "move", 10, -20);
    auto points = parse(u"M1.5.5");
    expect_point(points.path.cmds[0], "move", 1.5f, 0.5f);
    // The scanner reads 1 and stops at "..5", which is no number, so the moveto lacks its y and
    // nothing is recorded.
    auto dots = parse(u"M1..5");
    EXPECT_FALSE(dots.ok);
    EXPECT_TRUE(dots.path.cmds.empty());
    EXPECT_FALSE(parse(u"M0 0 x").ok);
}

TEST(parse_d_path, segments_past_the_limit_are_dropped_and_reported_once) {
    std::u16string d = u"M0 0";
    // The moveto counts as a segment: 1 + limit + 9 segments are 10 too many, the number the
    // report gives.
    for (int i = 0; i < html::max_path_segments + 9; ++i) d += i % 2 ? u"L0 0" : u"L9 9";
    html_test::diagnostics report;
    auto p = parse(d.c_str());
    EXPECT_TRUE(p.ok);
    ASSERT_EQ(p.path.cmds.size(), size_t(html::max_path_segments));
    EXPECT_EQ(p.path.cmds.back().op, "line");
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0], "0:1 SVG path: 10 segments past the limit of 65536 dropped\n");
}

TEST(parse_d_path, closepath_moves_from_the_subpath_start) {
    auto square = parse(u"M0 0 H10 V10 h-10 z");
    EXPECT_TRUE(square.ok);
    EXPECT_EQ(square.path.ops(), "move line line line close");
    expect_point(square.path.cmds[3], "line", 0, 10);

    auto rel = parse(u"M1 1 H10 V10 z 5 5");
    EXPECT_TRUE(rel.ok);
    // After the close the current point is the subpath's start, 1,1, so the pair following a small
    // z lands on 6,6. After a capital Z it is absolute.
    expect_point(rel.path.cmds.back(), "move", 6, 6);
    auto abs = parse(u"M1 1 H10 V10 Z 5 5");
    expect_point(abs.path.cmds.back(), "move", 5, 5);
    // After the implicit moveto, further pairs are linetos.
    auto more = parse(u"M1 1 z 1 1 2 2");
    EXPECT_EQ(more.path.ops(), "move close move line");
    expect_point(more.path.cmds.back(), "line", 4, 4);
}

TEST(parse_d_path, smooth_curves_reflect_the_shared_control) {
    auto s = parse(u"M0 0 C0 10 10 10 10 0 S 20 -10 20 0");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.path.ops(), "move cubic cubic");
    // The last control point 10,10 mirrored at the joint 10,0 gives 2·10 − 10 = 10 and 2·0 − 10 =
    // −10.
    EXPECT_FLOAT_EQ(s.path.cmds[2].c1.x, 10);
    EXPECT_FLOAT_EQ(s.path.cmds[2].c1.y, -10);

    auto t = parse(u"M0 0 Q5 5 10 0 T20 0");
    ASSERT_EQ(t.path.ops(), "move quad quad");
    EXPECT_FLOAT_EQ(t.path.cmds[2].c1.x, 15);
    EXPECT_FLOAT_EQ(t.path.cmds[2].c1.y, -5);

    // With no curve before it, S takes the current point 10,0 as its first control point.
    auto afterline = parse(u"M0 0 L10 0 S20 10 20 0");
    EXPECT_FLOAT_EQ(afterline.path.cmds[2].c1.x, 10);
    EXPECT_FLOAT_EQ(afterline.path.cmds[2].c1.y, 0);

    // An S after a Q reflects the quadratic control point; relative c.
    auto mixed = parse(u"M0 0 Q5 5 10 0 s10 -5 10 0");
    ASSERT_EQ(mixed.path.ops(), "move quad cubic");
    EXPECT_FLOAT_EQ(mixed.path.cmds[2].c1.x, 15);
    EXPECT_FLOAT_EQ(mixed.path.cmds[2].c1.y, -5);
    expect_point(mixed.path.cmds[2], "cubic", 20, 0);
    EXPECT_FLOAT_EQ(mixed.path.cmds[2].c2.x, 20);
    EXPECT_FLOAT_EQ(mixed.path.cmds[2].c2.y, -5);
}

TEST(parse_d_path, arcs) {
    auto same = parse(u"M0 0 A10 10 0 0 1 0 0");
    EXPECT_TRUE(same.ok);
    EXPECT_EQ(same.path.ops(), "move");

    auto rot = parse(u"M0 0 A10 10 30 1 0 20 0");
    ASSERT_EQ(rot.path.ops(), "move svg-arc");
    EXPECT_FLOAT_EQ(rot.path.cmds[1].a, 0.5235988f);
    EXPECT_EQ(rot.path.cmds[1].b, 2); // large arc, no sweep
    expect_point(rot.path.cmds[1], "svg-arc", 20, 0);

    // An arc that ends right after its radii is dropped without failing the parse, and a command
    // after it is still read; a single radius, as in the last case below, does fail.
    auto cut = parse(u"M0 0 A10 10");
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.path.ops(), "move");
    auto cont = parse(u"M0 0 A10 10 L5 5");
    EXPECT_TRUE(cont.ok);
    EXPECT_EQ(cont.path.ops(), "move line");

    // Flags are whole integers: the sweep flag swallows "150", the end is missing.
    auto flags = parse(u"M0 0 a1 1 0 0150 25");
    EXPECT_EQ(flags.path.ops(), "move");
    // A sign may stand apart from its flag, and "- 1" counts as set: large arc 2 plus sweep 0 is
    // 2.
    auto signed_flags = parse(u"M0 0 a1 1 0 - 1 + 0 5 5");
    ASSERT_EQ(signed_flags.path.ops(), "move svg-arc");
    EXPECT_EQ(signed_flags.path.cmds[1].b, 2);
    EXPECT_FALSE(parse(u"M0 0 A10").ok);
}

TEST(parse_d_path, non_finite_coordinates_fail_at_that_command) {
    // In the last path each number fits a float, but the two relative steps add up to 6e38, which
    // does not.
    for (const char16_t* d : {u"M0 0 L1 1 L1e39 0", u"M0 0 L1 1 C0 0 0 0 -1e40 0", u"M0 0 L1 1 A1e39 1 0 0 0 5 5",
                              u"M0 0 L1 1 l3e38 0 3e38 0"}) {
        auto r = parse(d);
        EXPECT_FALSE(r.ok);
        // "move line" is nine characters; comparing that much allows further finite segments
        // before the failure.
        EXPECT_EQ(r.path.ops().substr(0, 9), "move line");
        for (auto& c : r.path.cmds) EXPECT_TRUE(std::isfinite(c.p.x) && std::isfinite(c.c1.x));
    }
}

tool::value call(const char* name, std::initializer_list<tool::value> items) {
    tool::value f = tool::value::make_function(tool::ustring(name));
    for (const tool::value& v : items) f.get_function()->push(v);
    return f;
}
tool::value array(std::initializer_list<tool::value> items) {
    std::vector<tool::value> v(items);
    return tool::value::make_array(tool::slice<tool::value>(v.data(), v.size()));
}

TEST(parse_d_path, value_form) {
    tool::value M(u"M"), L(u"L"), A(u"A");
    arc_path p;
    EXPECT_TRUE(html::parse_d_path(p, call("path", {M, 0, 0, L, 10, 10})));
    EXPECT_EQ(p.ops(), "move line");

    arc_path q;
    // Unlike text, the value form has no implied lineto: a letter is due where the second pair
    // starts, so reading stops after the move.
    EXPECT_FALSE(html::parse_d_path(q, call("path", {M, 0, 0, 10, 10})));
    EXPECT_EQ(q.ops(), "move");

    arc_path n;
    // Commands may also come grouped in arrays, and these are read in sequence.
    EXPECT_TRUE(html::parse_d_path(n, call("path", {array({M, 0, 0}), array({L, 5, 5})})));
    EXPECT_EQ(n.ops(), "move line");

    arc_path e, other, arc, word;
    EXPECT_TRUE(html::parse_d_path(e, call("path", {})));
    // The function has to be named path, and a plain string is refused by this form.
    EXPECT_FALSE(html::parse_d_path(other, call("line", {M, 0, 0})));
    EXPECT_FALSE(html::parse_d_path(other, tool::value(u"M0 0")));
    // An arc missing its rotation is dropped and the next letter goes on; a
    // float flag drops it too, and the float left over is no letter.
    EXPECT_TRUE(html::parse_d_path(arc, call("path", {M, 0, 0, A, 5, 5, L, 1, 1})));
    EXPECT_EQ(arc.ops(), "move line");
    EXPECT_FALSE(html::parse_d_path(other, call("path", {M, 0, 0, A, 5, 5, 0, 1.5, 1, 1, 1})));
    EXPECT_FALSE(html::parse_d_path(word, call("path", {tool::value(u"ML"), 0, 0})));
}

} // namespace
