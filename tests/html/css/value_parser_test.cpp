/*
 * Runs short CSS texts through the entry points of the value parser and compares a compact dump of
 * the result with tables of expected text. Most cases use one of two helpers: one reads a whole
 * declaration and also reports the position where the stream stopped, the other reads a single
 * value. The position matters because a caller goes on reading from it, so a failed declaration
 * has to be skipped as a whole. A document, a view or a bag of constants is supplied only where a
 * test depends on it.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/css/css_istream.h"
#include "html/css/style_bag.h"
#include "html/css/style_prop_list.h"
#include "html/css/value_parser.h"
#include "html/dom/context.h"
#include "html/css/value_dump.h"
#include "html/fake_view.h"

using html_test::dump;
using V = tool::value;

namespace {

// The values are dumped even when ok is false and may then hold what was read before the failure,
// so ok has to be looked at first.
struct crack_result {
    bool ok;
    std::string values;
    bool important;
    std::string rest; // the text the stream stands before
};

// The bag supplies the @constants, and the document gives calc errors a view to report to. Both
// may be null.
crack_result crack(const char16_t* text, html::CAV_MODE mode = html::CAV_NORMAL,
                   html::style_bag* bag = nullptr, html::document* doc = nullptr) {
    tool::string url("file:///a/b.css");
    html::css_istream in(tool::wchars(text), url, 1);
    tool::array<V> out;
    bool important = false;
    bool ok = html::crack_attribute_value(doc, url, in, out, important, bag, mode);
    // The rest is taken from the stream after the parse, so it shows exactly how far the parser
    // went.
    return {ok, dump(out.items()), important,
            html_test::utf8_of(tool::wchars(in.pos, size_t(in.end - in.pos)))};
}

// Reads the first value only; text after it is neither read nor reported.
std::string one(const char16_t* text) {
    tool::string url("file:///a/b.css");
    html::css_istream in(tool::wchars(text), url, 1);
    V out;
    if (!html::parse_value(nullptr, url, in, out)) return "fail";
    return dump(out);
}

// One constant is an array and the other a single length, so a test can see that an array is
// spread into separate items.
struct const_bag : html::style_bag {
    const_bag() {
        V items[3] = {V(1), V(2), V(3)};
        add_const(tool::string("three"), V::make_array(tool::slice<V>(items, 3)), tool::string());
        add_const(tool::string("gap"), V::make_length(4000, 7), tool::string());
    }
};

} // namespace

// The number after u tells how a group was formed. A comma closes a group with u0 and the last
// group gets u1, so "a, b c" gives [a]u0 [b,c]u1 and "a,,b" keeps an empty group between them. A
// slash gives u3. Without commas or slashes, mode 0 returns the items unwrapped.
TEST(value_parser, declaration_shapes) {
    // Some rows fix less obvious rules. The keywords none, inherit and auto depend on case, so
    // NONE stays a plain identifier, while CurrentColor is recognised in any case. 010 is decimal
    // 10, 150ms becomes 0.15 seconds, and a huge dpi value is clamped to the int range. A bare
    // 45deg fails, but the same angle is accepted as an argument. A leading slash succeeds with no
    // values.
    static const struct {
        const char16_t* in;
        // A raw CAV_MODE. Mode 2 returns a space separated list as one array, where mode 0 returns
        // its items one by one.
        int mode;
        const char* out; // "fail" when the value does not parse
        bool important;
    } cases[] = {
        {u"10px solid red", 0, "len:7:10000 solid c:ff", false},
        {u"a, b c", 0, "[a]u0 [b,c]u1", false},
        {u"a, b", 0, "[a]u0 [b]u1", false},
        {u"a, b;", 0, "[a]u0 [b]u1", false},
        {u"a,,b;", 0, "[a]u0 []u0 [b]u1", false},
        {u"1px / 2px", 0, "[len:7:1000,len:7:2000]u3", false},
        {u"1px /;", 0, "[len:7:1000]u3", false},
        {u"1px / 2px !important", 0, "[len:7:1000,len:7:2000]u3", true},
        {u"1px / !important", 0, "fail", false},
        {u"/ 1px", 0, "", false},
        {u"a b", 2, "[a,b]u1", false},
        {u"none inherit auto NONE", 0, "null:afee null:ffff null:afef NONE", false},
        {u"CurrentColor", 0, "currentcolor()", false},
        {u"'q' 010 -7 1.5 150ms 2s 96dpi", 0, "'q' 10 -7 f1.5 s0.15 s2 96:u1", false},
        {u"8e90dpi -8e90dpi", 0, "2147483647:u1 -2147483648:u1", false},
        {u"url(c.png) library( lib ) thin", 0, "s3:file:///a/c.png s5:lib len:6:9", false},
        {u"45deg", 0, "fail", false},
        {u"rotate(45deg)", 0, "rotate(rad0.7854)", false},
        {u"rotate(0.5turn)", 0, "rotate(rad3.1416)", false},
        {u"f(a: 1, 2)", 0, "f(a=1,2)", false},
        {u"f(1 2)", 0, "f([1,2]u1)", false},
        {u"rgb(1 2 3 / 0.5)", 0, "rgb([[1,2,3]u1,f0.5]u3)", false},
        {u"f(1", 0, "fail", false},
        {u"#abc #zzz", 0, "fail", false},
    };
    for (const auto& c : cases) {
        crack_result r = crack(c.in, html::CAV_MODE(c.mode));
        EXPECT_EQ(r.ok ? r.values : "fail", c.out) << html_test::utf8_of(tool::wchars(c.in));
        // This is checked for failures as well: "1px / !important" must not report the flag.
        EXPECT_EQ(r.important, c.important) << html_test::utf8_of(tool::wchars(c.in));
    }
}

TEST(value_parser, failures_skip_to_the_end_of_the_declaration) {
    // A failed declaration is consumed together with its ";", so the next one starts cleanly. In
    // the second row the ";" right after "f(" does not end the skip; the later one does. A "}"
    // stops the skip but stays unread, because it closes the enclosing block.
    static const struct {
        const char16_t* in;
        const char* rest;
    } cases[] = {
        {u"#zzz; color: red", " color: red"},
        {u"red f(; x) 1px; next", " next"},
        {u"1px 45deg } next", "} next"},
        {u"red; next", "; next"}, // success leaves the ";"
    };
    for (const auto& c : cases)
        EXPECT_EQ(crack(c.in).rest, c.rest) << html_test::utf8_of(tool::wchars(c.in));
}

// Hostile depth must end in an ordinary failure, not in an exhausted stack. Recovery still has to
// find the ";" behind a hundred thousand open calls.
TEST(value_parser, nesting_is_bounded) {
    std::u16string deep;
    for (int i = 0; i < 100000; ++i)
        deep += u"f(";
    deep += u"1; next";
    crack_result r = crack(deep.c_str());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.rest, " next");

    // A long chain of slashes is refused too, although it opens only one call.
    std::u16string slashes = u"f(1";
    for (int i = 0; i < 100000; ++i)
        slashes += u" / 1";
    slashes += u")";
    EXPECT_FALSE(crack(slashes.c_str()).ok);

    // Sixty nested calls still parse, which keeps the limit from being set too low for ordinary
    // style sheets.
    std::u16string fine;
    for (int i = 0; i < 60; ++i)
        fine += u"f(";
    for (int i = 0; i < 60; ++i)
        fine += u")";
    EXPECT_TRUE(crack(fine.c_str()).ok);
}

TEST(value_parser, constants) {
    const_bag bag;
    // An array constant adds its three items in place, and an unknown name disappears without
    // failing the declaration.
    EXPECT_EQ(crack(u"@three @gap @missing x", html::CAV_NORMAL, &bag).values,
              "1 2 3 len:7:4000 x");
    std::u16string full;
    for (int i = 0; i < 32; ++i)
        full += u"a ";
    full += u"@three";
    crack_result r = crack(full.c_str(), html::CAV_NORMAL, &bag);
    // The declaration still succeeds; the constant is simply left out.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.values.find('1'), std::string::npos); // a group of 32 items takes no constant
}

TEST(value_parser, calc) {
    html_test::fake_view v;
    tool::handle<html::document> doc = new html::document(tool::string("file:///d.htm"));
    // Parser errors reach the view through the document, so the two have to be linked before calc
    // is read.
    doc->pview(&v);
    // A calc expression becomes an object value, and reading goes on after it with 3px.
    crack_result good = crack(u"calc(1px + 2em) 3px", html::CAV_NORMAL, nullptr, doc);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.values, "expr len:7:3000");
    EXPECT_TRUE(v.messages.empty());

    EXPECT_FALSE(crack(u"calc(1px +)", html::CAV_NORMAL, nullptr, doc).ok);
    // A broken expression fails the declaration and posts exactly one message, whose text names
    // the sheet and the line.
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0].subsystem, 1u);
    EXPECT_EQ(v.messages[0].severity, 2u);
    EXPECT_NE(v.messages[0].text.find(" at (file:///a/b.css(1)\n"), std::string::npos)
        << v.messages[0].text;
    // The document refers to a local view, so the link is cut before the test ends.
    doc->pview(nullptr);
}

// Results differ from those of a declaration: currentcolor is a colour value here, not a call, and
// an unknown word such as foo comes back as a plain string, not as an identifier. Empty text and a
// lone ";" are failures.
TEST(value_parser, single_values) {
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"true", "true"},
        {u"null", "null:0"},
        {u"red", "c:ff"},
        {u"currentcolor", "c:8000000000000003"},
        {u"thin", "len:6:9"},
        {u"foo", "'foo'"},
        {u"' s '", "' s '"},
        {u"-5", "-5"},
        {u"12", "12"},
        {u"1.25", "f1.25"},
        {u"90deg", "rad1.5708"},
        {u"100grad", "rad1.5708"},
        {u"1rad", "rad1.0000"},
        {u"#00ff00", "c:ff00"},
        {u"#zz", "fail"},
        {u"calc(1px)", "fail"},
        {u";", "fail"},
        {u"", "fail"},
        {u"f(--x, none)", "f(--x,null:afee)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one(c.in), c.out) << html_test::utf8_of(tool::wchars(c.in));
}

TEST(value_parser, text_entry_points) {
    tool::handle<html::document> doc = new html::document(tool::string("file:///x/d.htm"));
    html::document_context ctx(doc, nullptr);
    V out;
    // A relative url is resolved against the address of the document, so i.png lands beside d.htm.
    ASSERT_TRUE(html::parse_css_value(ctx, tool::chars("url(i.png)"), out));
    EXPECT_EQ(dump(out), "s3:file:///x/i.png");
    ASSERT_TRUE(html::parse_css_value(ctx, tool::wchars(u"f(1)"), out));
    EXPECT_EQ(dump(out), "f(1)");
    EXPECT_FALSE(html::parse_css_value(ctx, tool::chars(")"), out));
}

// This reader takes single tokens only, so a call such as f(1) is refused, though url() is
// accepted. Inherit comes back as a keyword length, unlike in a declaration. A leading ";" is a
// success with an undefined value and stays in the stream, while a failure skips past the ";" or
// stops before a "}".
TEST(value_parser, stream_single_tokens) {
    static const struct {
        const char16_t* in;
        const char* out;
        const char* rest;
    } cases[] = {
        {u"none", "null:afee", ""},
        {u"inherit", "len:6:12", ""},
        {u"CurrentColor", "currentcolor()", ""},
        {u"blue x", "c:ff0000", " x"},
        {u"thin", "len:6:9", ""},
        {u"foo", "'foo'", ""},
        {u"url(i.png)", "s3:file:///a/i.png", ""},
        {u"; x", "-", "; x"},
        {u"45deg; x", "fail", " x"},
        {u"f(1) } x", "fail", "} x"},
    };
    for (const auto& c : cases) {
        tool::string url("file:///a/b.css");
        html::css_istream in(tool::wchars(c.in), url, 1);
        V out;
        bool ok = in.parse_value(out);
        EXPECT_EQ(ok ? dump(out) : "fail", c.out) << html_test::utf8_of(tool::wchars(c.in));
        EXPECT_EQ(html_test::utf8_of(tool::wchars(in.pos, size_t(in.end - in.pos))), c.rest);
    }
}

TEST(value_parser, attribute_values_go_to_the_map) {
    tool::handle<html::document> doc = new html::document(tool::string("file:///x/d.htm"));
    tool::handle<html::style_prop_map> map_holder = new html::style_prop_map();
    // The handle keeps the map alive; the reference only shortens the calls.
    html::style_prop_map& map = *map_holder;
    auto parse = [&](const char16_t* text, unsigned prop) {
        html::css_istream in(tool::wchars(text), doc->url, 1);
        return html::parse_attribute_value(doc, map, in, prop, nullptr);
    };
    // The result is 0 when a value was stored and 2 when it did not parse. The failed call adds
    // nothing, so three calls leave two declarations.
    EXPECT_EQ(parse(u"url(a.png) red", 3), 0);
    EXPECT_EQ(parse(u"2px", 4), 0);
    EXPECT_EQ(parse(u"#zzz", 5), 2);
    ASSERT_EQ(map.declarations.size(), 2);
    // Several values are stored as one array, a single value as itself.
    EXPECT_EQ(dump(map.declarations[0].val), "[s3:file:///x/a.png,c:ff]u0");
    EXPECT_EQ(dump(map.declarations[1].val), "len:7:2000");
}
