/*
 * Checks html::size_v, a length held as a whole number of thousandths with a unit, so 12.5px is
 * 12500 and PX. For keywords the number is the keyword's code instead, and for calc() the length
 * refers to a shared expression. The tests first read lengths from text and print them, then cover
 * equality and hashing, then go to and from tool::value, and last turn lengths into pixels against
 * a font size and a box. Most are tables of an input with the unit and number expected from it.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/css/size_v.h"
#include "tool/eval/conduit.h"
#include "tool/function_value.h"
#include "tool/value.h"

namespace size_v_test {

using html::size_v;
using V = tool::value;

namespace {

std::string utf8(const tool::ustring& s) { return tool::string(s).c_str(); }

// Starts from an empty length, so text that sets nothing comes back with the unit NONE.
size_v text(const char16_t* s, html::SIZE_FROM_STRING mode = html::SFS_PPX) {
    size_v r;
    html::from_string(r, tool::wchars(s), mode);
    return r;
}

} // namespace

TEST(size_v, from_string) {
    // The mode settles what a bare number means: "7" is a plain number, PPX or DIP under 0, 1 and
    // 2, and nothing under 9. Mode 3 takes it as a fraction, so 12.5 is 1250%, stored as 1250000.
    // An unknown suffix reads as PX instead, and "50%%" is half of one '*' share, 500.
    static const struct {
        const char16_t* in;
        int mode;
        unsigned unit;
        int payload;
    } cases[] = {
        {u"12.5", 3, size_v::PR, 1250000},
        {u"10foo", 1, size_v::PX, 10000},
        {u"*", 1, size_v::SP, 1000},
        {u"50%%", 1, size_v::SP, 500},
        {u"2*", 1, size_v::SP, 2000},
        {u"auto", 1, size_v::KEYWORD, V::AUTO},
        {u"min-intrinsic", 1, size_v::KEYWORD, V::MIN_CONTENT},
        {u"window-frame-width", 1, size_v::KEYWORD, V::WINDOW_FRAME_WIDTH},
        {u"smaller", 1, size_v::REL, -1},
        {u"none", 1, size_v::NONE, 0},
        {u"inherit", 1, size_v::NONE, 0},
        {u"", 1, size_v::NONE, 0},
        {u"7", 1, size_v::PPX, 7000},
        {u"7", 0, size_v::NUMBER, 7000},
        {u"7", 2, size_v::DIP, 7000},
        {u"7", 9, size_v::NONE, 0},
        {u"-1.5em", 1, size_v::EM, -1500},
        {u"12.5%", 1, size_v::PR, 12500},
        {u"3.7#", 1, size_v::NUMBER, 3000},
        {u"2vmax", 1, size_v::VMAX, 2000},
        {u"1e12px", 1, size_v::PX, INT32_MAX}, // saturates instead of overflowing
    };
    for (const auto& c : cases) {
        size_v s = text(c.in, html::SIZE_FROM_STRING(c.mode));
        EXPECT_EQ(s.unit, c.unit) << utf8(tool::ustring(c.in));
        EXPECT_EQ(s.number(), c.payload) << utf8(tool::ustring(c.in));
    }
}

TEST(size_v, parse_size_v_reads_a_leading_length) {
    // Only the leading length is used up, and the longest unit that fits wins: "4vminx" takes vmin
    // and leaves "x". A space ends the length, so "5 px" is a plain 5, and text without a leading
    // number is left untouched.
    static const struct {
        const char16_t* in;
        unsigned unit;
        int payload;
        const char* rest;
    } cases[] = {
        {u"10ppx rest", size_v::PPX, 10000, " rest"},
        {u"10px;", size_v::PX, 10000, ";"},
        {u"3pct", size_v::PR, 3000, ""}, // not 3pc followed by "t"
        {u"3pc", size_v::PC, 3000, ""},
        {u"2fr 1fx", size_v::SP, 2000, " 1fx"},
        {u"4vminx", size_v::VMIN, 4000, "x"},
        {u"5 px", size_v::NUMBER, 5000, " px"},
        {u"px", size_v::NONE, 0, "px"},
    };
    for (const auto& c : cases) {
        // A named variable is needed because parse_size_v moves its start past what it read; the
        // last check compares what remains.
        tool::wchars s(c.in);
        size_v r = html::parse_size_v(s);
        EXPECT_EQ(r.unit, c.unit) << c.rest;
        EXPECT_EQ(r.number(), c.payload) << c.rest;
        EXPECT_EQ(utf8(tool::ustring(s)), c.rest);
    }
}

TEST(size_v, printing) {
    // Trailing zeros are dropped, so 12000 prints "12px" and -250 prints "-0.25em". Relative
    // steps, empty lengths and the caption height keyword print as nothing, so not every length
    // can be recovered from its text.
    static const struct {
        int payload;
        unsigned unit;
        const char* text;
    } cases[] = {
        {12000, size_v::PX, "12px"},
        {12500, size_v::PX, "12.5px"},
        {-250, size_v::EM, "-0.25em"},
        {V::AUTO, size_v::KEYWORD, "auto"},
        {V::SYSTEM_BORDER_3D_WIDTH, size_v::KEYWORD, "system-3d-border-width"},
        {V::WINDOW_CAPTION_HEIGHT, size_v::KEYWORD, ""},
        {50000, size_v::PR, "50%"},
        {12500, size_v::PR, "12.5%"}, // the fraction is kept
        {50000, size_v::PR_WIDTH, "width(50%)"},
        {33500, size_v::PR_HEIGHT, "height(33.5%)"},
        {1000, size_v::SP, "1*"},
        {1, size_v::REL, ""},
        {0, size_v::NONE, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(size_v(c.payload, size_v::unit_type(c.unit)).to_string()), c.text);
    // Printed text reads back.
    for (const char16_t* s : {u"12.5px", u"50%", u"auto", u"2.25em"})
        EXPECT_EQ(utf8(text(s).to_string()), utf8(s));
}

TEST(size_v, equality_and_hash) {
    size_v empty, zero_px(0, size_v::PX), zero_pr(0, size_v::PR), five_px(5000, size_v::PX),
        five_dip(5000, size_v::DIP);
    // A zero is equal to any other zero and to an empty length, whatever the unit. Other lengths
    // are compared without conversion, so 5px and 5dip differ.
    EXPECT_TRUE(zero_px == zero_pr);
    EXPECT_TRUE(zero_px == empty);
    EXPECT_FALSE(five_px == five_dip);
    EXPECT_TRUE(five_px == size_v(5000, size_v::PX));
    // Equal lengths hash alike, zeros of every unit included.
    EXPECT_EQ(empty.hash(), zero_px.hash());
    EXPECT_EQ(zero_pr.hash(), size_v(0, size_v::EM).hash());
    EXPECT_EQ(five_px.hash(), size_v(5000, size_v::PX).hash());
    EXPECT_NE(five_px.hash(), five_dip.hash());

    // Flexible lengths compare their limits too.
    size_v a(1000, size_v::SP), b(1000, size_v::SP);
    // Both have the same share and unit at this point, so the minimum alone makes them differ
    // until b is given the same one.
    a.set_min(size_v(10000, size_v::PX));
    EXPECT_FALSE(a == b);
    b.set_min(size_v(10000, size_v::PX));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(size_v, calc_lengths_compare_by_expression_and_count_it) {
    tool::handle<tool::eval::conduit> c1(new tool::eval::conduit()), c2(new tool::eval::conduit());
    // Two separate objects get the same content, so the equality below can come only from
    // comparing what they hold, not their addresses.
    for (auto* c : {c1.get(), c2.get()}) {
        c->code.push(7);
        c->literal_index(V(3));
    }
    size_v a, b;
    ASSERT_TRUE(a.set(V(static_cast<tool::object*>(c1.get()))));
    ASSERT_TRUE(b.set(V(static_cast<tool::object*>(c2.get()))));
    EXPECT_EQ(a.unit, size_v::EXPR);
    // One reference is held by c1 and one by a; the temporary value passed to set is already gone.
    EXPECT_EQ(c1->get_ref_count(), 2);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    {
        size_v copy = a;
        EXPECT_EQ(c1->get_ref_count(), 3);
    }
    EXPECT_EQ(c1->get_ref_count(), 2);
    // Changing the code through c2 also changes what b compares as, since b refers to that same
    // object and holds no copy of it.
    c2->code.push(1);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(utf8(a.to_value().get(u"")), "calc(...)");
    // Clearing has to give the reference back, which leaves c1 as the sole holder. Otherwise the
    // expression would never be freed.
    a.clear();
    EXPECT_EQ(c1->get_ref_count(), 1);
}

TEST(size_v, values_in_and_out) {
    size_v s(50000, size_v::PR_WIDTH);
    // A percentage of the width has no plain length form, so it goes out as a call width(50%) with
    // an ordinary percentage inside. Reading that call back restores PR_WIDTH with the same
    // number.
    V v = s.to_value();
    ASSERT_TRUE(v.is_function());
    EXPECT_EQ(v.get_function()->name, u"width");
    ASSERT_EQ(v.get_function()->params.size(), 1);
    EXPECT_EQ(v.get_function()->params.value(0).type(), unsigned(V::T_LENGTH));
    EXPECT_EQ(v.get_function()->params.value(0).units(), unsigned(size_v::PR));
    size_v back;
    ASSERT_TRUE(back.set(v));
    EXPECT_EQ(back.unit, size_v::PR_WIDTH);
    EXPECT_EQ(back.number(), 50000);

    // Begins with a real length so that each null kind is seen to replace it. An inherit null
    // becomes a keyword here, unlike the text "inherit", which from_string turns into nothing.
    size_v m(3000, size_v::PX);
    EXPECT_TRUE(m.set(V::make_null(V::NULL_NONE)));
    EXPECT_TRUE(m.is_undefined());
    EXPECT_TRUE(m.set(V::make_null(V::NULL_AUTO)));
    EXPECT_TRUE(m.is_keyword(V::AUTO));
    EXPECT_TRUE(m.set(V::make_null(V::NULL_INHERIT)));
    EXPECT_TRUE(m.is_keyword(V::INHERIT));
    EXPECT_FALSE(m.set(V::make_null(0)));
    EXPECT_TRUE(m.is_keyword(V::INHERIT)); // unchanged

    // The conversion applies to bare numbers; a value with its own unit keeps it. Under 2 the
    // number is rounded to a whole, so 2.5 gives 3000, and under 3 it is a fraction, so 0.125 is
    // 12.5%, stored as 12500. Position words become percentages: center 50%, bottom 100%.
    static const struct {
        V in;
        int conv;
        unsigned unit;
        int payload;
    } cases[] = {
        {V(2.5), 0, size_v::NUMBER, 2500},
        {V(2.5), 1, size_v::PX, 2500},
        {V(2.5), 2, size_v::DIP, 3000},
        {V(3), 2, size_v::DIP, 3000},
        {V(0.125), 3, size_v::PR, 12500},
        {V::make_int64(4), 1, size_v::PX, 4000},
        {V::make_length(1500, size_v::EM), 0, size_v::EM, 1500},
        {V(tool::wchars(u"center"), V::STRING_SYMBOL), 0, size_v::PR, 50000},
        {V(tool::wchars(u"bottom"), V::STRING_SYMBOL), 0, size_v::PR, 100000},
        {V(tool::wchars(u"thick"), V::STRING_SYMBOL), 0, size_v::KEYWORD, V::THICK},
    };
    for (const auto& c : cases) {
        size_v r;
        ASSERT_TRUE(r.set(c.in, size_v::NUMERIC_CONVERSION(c.conv)));
        EXPECT_EQ(r.unit, c.unit);
        EXPECT_EQ(r.number(), c.payload);
    }

    // A length value of the calc() unit carries no expression.
    size_v e;
    ASSERT_TRUE(e.set(V::make_length(12345, size_v::EXPR)));
    EXPECT_EQ(e.unit, size_v::EXPR);
    // The unit alone does not promise an expression, so code that sees EXPR must still check this
    // pointer for null.
    EXPECT_EQ(e.expression(), nullptr);
    EXPECT_FALSE(e.set(V::make_length(1, 99)));
    EXPECT_FALSE(e.set(V(tool::wchars(u"wide"), V::STRING_SYMBOL)));
}

TEST(size_v, flexible_calls) {
    // The arguments go by position: the share first, then the minimum, then the maximum.
    V fx = V::make_function(tool::ustring(u"fx"));
    fx.get_function()->push(V(2));
    fx.get_function()->push(V::make_length(10000, size_v::PX));
    fx.get_function()->push(V::make_length(90000, size_v::PX));
    size_v s;
    ASSERT_TRUE(s.set(fx));
    EXPECT_EQ(s.unit, size_v::SP);
    EXPECT_EQ(s.number(), 2000);
    EXPECT_EQ(s.get_min().number(), 10000);
    EXPECT_EQ(s.get_max().number(), 90000);

    V named = V::make_function(tool::ustring(u"fx"));
    named.get_function()->push(V(1));
    named.get_function()->set(V(tool::wchars(u"max"), V::STRING_SYMBOL),
                              V::make_length(5000, size_v::EM));
    // The same s still holds limits from the call before, so this also shows that set replaces
    // them all: naming just max leaves no minimum.
    ASSERT_TRUE(s.set(named));
    EXPECT_EQ(s.min_unit, size_v::NONE);
    EXPECT_EQ(s.max_unit, size_v::EM);

    V bad = V::make_function(tool::ustring(u"fx"));
    bad.get_function()->push(V(1));
    bad.get_function()->set(V(tool::wchars(u"mid"), V::STRING_SYMBOL),
                            V::make_length(5000, size_v::EM));
    // An argument name other than the known ones refuses the whole call, even though its first
    // argument is good.
    EXPECT_FALSE(s.set(bad));
}

TEST(size_v, pixels_without_an_element) {
    // Fractions of a PX length round away from zero: 1.001 gives 2 and -1.001 gives -2. Absolute
    // units go by 96 pixels to the inch, so 72pt is 96.
    static const struct {
        int payload;
        unsigned unit;
        int px;
    } cases[] = {
        {1001, size_v::PX, 2},
        {-1001, size_v::PX, -2},
        {3000, size_v::PPX, 3},
        {V::MEDIUM, size_v::KEYWORD, 2},
        {V::THIN, size_v::KEYWORD, 1},
        {V::THICK, size_v::KEYWORD, 3},
        {V::LARGE, size_v::KEYWORD, 18000},
        {V::SYSTEM_SCROLLBAR_WIDTH, size_v::KEYWORD, 10},
        {V::WINDOW_FRAME_WIDTH, size_v::KEYWORD, 10},
        {V::AUTO, size_v::KEYWORD, -7},
        {72000, size_v::PT, 96},
        {1000, size_v::IN, 96},
        {1000000, size_v::CM, 37795}, // 1000cm: 64-bit intermediates
        {5000, size_v::EM, -7},
        {1, size_v::REL, 0},
    };
    // The argument is the fallback for lengths that cannot be worked out here, such as auto or em
    // without a font. No length in the table comes to -7 by itself, so a fallback cannot be
    // mistaken for a result.
    for (const auto& c : cases)
        EXPECT_EQ(size_v(c.payload, size_v::unit_type(c.unit)).pixels(-7), c.px)
            << c.unit << " " << c.payload;
}

TEST(size_v, pixels_against_a_font_size_and_box) {
    // 12pt is 16 pixels, so 2em gives 32 and 2ex, at half an em each, gives 16.
    size_v font(12000, size_v::PT);
    gool::geom::size_t<int> box(300, 100);
    EXPECT_EQ(size_v(2000, size_v::EM).pixels(font, box, false, nullptr), 32);
    EXPECT_EQ(size_v(2000, size_v::EX).pixels(font, box, false, nullptr), 16);
    EXPECT_EQ(size_v(2000, size_v::EM).pixels(size_v(10000, size_v::PX), box, false, nullptr), 20);
    EXPECT_EQ(size_v(50000, size_v::PR).pixels(font, box, false, nullptr), 150);
    // The flag picks the side that a percentage refers to: half of the height 100 here, half of
    // the width 300 in the line above.
    EXPECT_EQ(size_v(50000, size_v::PR).pixels(font, box, true, nullptr), 50);
    EXPECT_EQ(size_v(10000, size_v::VW).pixels(font, box, false, nullptr), 0);
    EXPECT_EQ(size_v(1000, size_v::SP).pixels(font, box, false, nullptr), 0);
}

TEST(size_v, derive_and_resolve_pixels) {
    // The length starts as the inherited size, and derive works the declared one into it. Em and
    // percent scale it in its own unit: 12pt by 1.5em is 18pt. A relative step gives points even
    // from pixels, a plain length replaces the base, and a viewport unit leaves it as it was.
    static const struct {
        int base, base_unit, declared, declared_unit, out, out_unit;
    } derived[] = {
        {0, size_v::NONE, 10000, size_v::PX, 10000, size_v::PX},
        {12000, size_v::PT, 1500, size_v::EM, 18000, size_v::PT},
        {12000, size_v::PX, 500, size_v::EM, 6000, size_v::PX},
        {12000, size_v::PT, 50000, size_v::PR, 6000, size_v::PT},
        {12000, size_v::PT, 1, size_v::REL, 14000, size_v::PT},
        {10000, size_v::PX, 1, size_v::REL, 12000, size_v::PT},
        {12000, size_v::PT, V::MEDIUM, size_v::KEYWORD, 18000, size_v::PT},
        {12000, size_v::PT, 5000, size_v::VW, 12000, size_v::PT},
        {12000, size_v::PT, 8000, size_v::PX, 8000, size_v::PX},
    };
    for (const auto& c : derived) {
        size_v s(c.base, size_v::unit_type(c.base_unit));
        s.derive(size_v(c.declared, size_v::unit_type(c.declared_unit)));
        EXPECT_EQ(s.unit, unsigned(c.out_unit)) << c.declared_unit;
        EXPECT_EQ(s.number(), c.out) << c.declared_unit;
    }

    // Results are still thousandths: 2em of 12pt is 32 pixels, stored as 32000. Percentages and
    // auto pass through unchanged, since no box is given to measure them against, and a bare
    // number is emptied.
    static const struct {
        int payload, unit, out, out_unit;
    } resolved[] = {
        {72000, size_v::PT, 96000, size_v::PX},
        {2000, size_v::EM, 32000, size_v::PX},
        {10000, size_v::PX, 10000, size_v::PX},
        {50000, size_v::PR, 50000, size_v::PR},
        {1, size_v::REL, 0, size_v::PX},
        {V::THIN, size_v::KEYWORD, 1000, size_v::PX},
        {V::AUTO, size_v::KEYWORD, V::AUTO, size_v::KEYWORD},
        {V::SYSTEM_BORDER_WIDTH, size_v::KEYWORD, 10000, size_v::PPX},
        {5000, size_v::NUMBER, 0, size_v::NONE},
    };
    for (const auto& c : resolved) {
        size_v s(c.payload, size_v::unit_type(c.unit));
        s.resolve_pixels(nullptr, size_v(12000, size_v::PT));
        EXPECT_EQ(s.unit, unsigned(c.out_unit)) << c.unit;
        EXPECT_EQ(s.number(), c.out) << c.unit;
    }
}

TEST(size_v, plain_value_conversions) {
    // The second argument is the fallback. It comes back for a whole number such as 2 and for a
    // length in pixels, so just percentages and floating-point numbers count as fractions here.
    EXPECT_FLOAT_EQ(html::fraction_value(V::make_length(50000, size_v::PR), 9), 0.5f);
    EXPECT_FLOAT_EQ(html::fraction_value(V(1.25), 9), 1.25f);
    EXPECT_FLOAT_EQ(html::fraction_value(V(2), 9), 9);
    EXPECT_FLOAT_EQ(html::fraction_value(V::make_length(5000, size_v::PX), 9), 9);
    EXPECT_FLOAT_EQ(html::value_to_radians(V::make_angle(1.5), 9), 1.5f);
    // A plain number is taken as degrees, while an angle value is already in radians. Text is not
    // parsed, so "90" gives the fallback.
    EXPECT_FLOAT_EQ(html::value_to_radians(V(180), 9), 3.141594f);
    EXPECT_FLOAT_EQ(html::value_to_radians(V::make_int64(90), 9), 1.570797f);
    EXPECT_FLOAT_EQ(html::value_to_radians(V(tool::wchars(u"90")), 9), 9);
}

} // namespace size_v_test
