/*
 * Covers the life of a CSS variable: reading its value, replacing references to it, and gathering
 * repeated values. Texts are parsed first, then resolve_var looks up each name through the element
 * in the context, here a stub with a table. A variable may refer to others or to itself, so
 * resolving has to stop on cycles, long chains and values that branch at every level. The stub
 * counts its lookups to make that work visible.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "gool/name.h"
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/value_parser.h"
#include "html/css/variables.h"
#include "html/dom/element.h"
#include "html/css/value_dump.h"

using html_test::dump;
using html_test::parsed;
using V = tool::value;

namespace {

struct read_result {
    std::string value; // "fail" when it does not parse
    std::string rest;
};

// The flag chooses between the two readers, which get the same text and the same base address.
read_result read(const char16_t* text, bool custom) {
    tool::string url("file:///s.css");
    html::css_istream in(tool::wchars(text), url, 1);
    V out;
    bool ok = custom ? html::parse_custom_attribute_value(nullptr, url, in, out, nullptr)
                     : html::parse_variable_value(nullptr, url, in, out, nullptr);
    return {ok ? dump(out) : "fail",
            html_test::utf8_of(tool::wchars(in.pos, size_t(in.end - in.pos)))};
}

// An element whose variables are a fixed table of value texts.
struct vars_element : html::element {
    vars_element() : html::element(0) {}
    bool get_var(const html::element_context&, unsigned name, V& out,
                 const html::style*) const override {
        // Misses are counted as well, since a failed lookup is also work.
        ++lookups;
        // The name arrives as a number and is turned back into text. The table keys have no
        // leading dashes, so var(--r) finds "r".
        auto it = vars.find(gool::name::symbol_name(name).c_str());
        if (it == vars.end()) return false;
        out = it->second;
        return true;
    }
    std::map<std::string, V> vars;
    mutable int lookups = 0;
};

} // namespace

TEST(variables, values) {
    // The custom reader wants a terminator, so "1px" fails and "1px;" passes, while the variable
    // reader also accepts the end of the text. A ")" ends a value for both. Several values become
    // one array, and a comma is refused. A malformed colour such as #zz is kept as text instead of
    // failing.
    static const struct {
        const char16_t* in;
        const char* variable;
        const char* custom;
    } cases[] = {
        {u"1px solid red", "[len:7:1000,solid,c:ff]u0", "fail"},
        {u"1px", "len:7:1000", "fail"},
        {u"1px;", "len:7:1000", "len:7:1000"},
        {u"f(1) 2px;", "[f(1),len:7:2000]u0", "f(1)"},
        {u"a, b;", "fail", "fail"},
        {u"#zz;", "'zz'", "'zz'"},
        {u"#abcde;", "'abcde'", "'abcde'"},
        {u"none 'q' 2 1.5 20ms 96dpi url(x);", "[null:afee,'q',2,f1.5,s0.02,96:u1,s3:file:///x]u0",
         "[null:afee,'q',2,f1.5,s0.02,96:u1,s3:file:///x]u0"},
        {u"90deg;", "rad1.5708", "fail"},
        {u"calc(1px);", "fail", "fail"},
        {u"a) b", "a", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.in, false).value, c.variable) << html_test::utf8_of(tool::wchars(c.in));
        EXPECT_EQ(read(c.in, true).value, c.custom) << html_test::utf8_of(tool::wchars(c.in));
    }
    // The custom reader stops right after a call and leaves the rest unread.
    EXPECT_EQ(read(u"f(1) 2px;", true).rest, " 2px;");
    // A refused value is skipped up to and including its ";".
    EXPECT_EQ(read(u"a, b; next", false).rest, " next");
}

TEST(variables, references) {
    tool::handle<vars_element> el = new vars_element();
    el->vars["r"] = V(255);
    el->vars["y"] = parsed(u"var(--z)");
    el->vars["x2"] = parsed(u"var(--y)");
    el->vars["accent"] = V::make_color(0xFF00);
    html::element_context ctx(nullptr, el);
    // The dashes are optional inside var(). A missing name without a fallback gives undefined, and
    // rgb() becomes a colour once its arguments are filled in.
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"var(--nothing, 4px)", "len:7:4000"},
        {u"var(--x2, 4px)", "len:7:4000"}, // x2 -> y -> z missing: the remembered fallback
        {u"var(--nothing)", "-"},
        {u"rgb(var(--r), 0, 0)", "c:ff"},
        {u"color(--accent)", "c:ff00"},
        {u"f(var(--r), g(var(r)))", "f(255,g(255))"},
        {u"var(--missing, var(--r))", "var(--r)"}, // a fallback is not looked up again
    };
    for (const auto& c : cases)
        EXPECT_EQ(dump(html::resolve_var(ctx, parsed(c.in))), c.out)
            << html_test::utf8_of(tool::wchars(c.in));
    // An array is resolved item by item and keeps its unit.
    V list[2] = {parsed(u"var(--r)"), V(1)};
    EXPECT_EQ(dump(html::resolve_var(ctx, V::make_array(tool::slice<V>(list, 2), 1))), "[255,1]u1");
}

TEST(variables, cycles_and_long_chains_end) {
    tool::handle<vars_element> el = new vars_element();
    // One variable refers to itself; b and c refer to each other, with a call in between.
    el->vars["a"] = parsed(u"var(--a)");
    el->vars["b"] = parsed(u"var(--c)");
    el->vars["c"] = parsed(u"f(var(--b), 1)");
    // Forty variables in a chain, v0 -> v1 -> ... -> v39 = 7.
    for (int i = 0; i < 40; ++i) {
        // Names have two digits so that the text matches the %02d keys below: v04 refers to v05.
        int n = i + 1;
        std::u16string ref =
            u"var(--v" + std::u16string(1, u'0' + n / 10) + std::u16string(1, u'0' + n % 10) + u")";
        char name[8];
        std::snprintf(name, sizeof name, "v%02d", i);
        // The last variable holds a number, which ends the chain; its reference text is built but
        // not used.
        el->vars[name] = i == 39 ? V(7) : parsed(ref.c_str() + 0);
    }
    // Each variable refers to the next one twice: 2^30 paths without a budget.
    for (int i = 0; i < 30; ++i) {
        // The first letter counts to 26 and the second takes the carry, so the names run from waa
        // through wza to wab.
        std::u16string n = std::u16string(u"w") + char16_t(u'a' + i % 26) + char16_t(u'a' + i / 26);
        std::u16string next =
            std::u16string(u"w") + char16_t(u'a' + (i + 1) % 26) + char16_t(u'a' + (i + 1) / 26);
        std::u16string text = u"f(var(--" + next + u"), var(--" + next + u"))";
        el->vars[html_test::utf8_of(tool::wchars(n.c_str()))] = parsed(text.c_str());
    }
    html::element_context ctx(nullptr, el);
    EXPECT_EQ(dump(html::resolve_var(ctx, parsed(u"var(--a, 1)"))), "1");
    // The call around the cycle survives, and only the reference that leads back to b becomes
    // undefined.
    EXPECT_EQ(dump(html::resolve_var(ctx, parsed(u"var(--b)"))), "f(-,1)");
    // Nine more hops reach v39, which is within the limit.
    EXPECT_EQ(dump(html::resolve_var(ctx, parsed(u"var(--v30)"))), "7");
    EXPECT_EQ(dump(html::resolve_var(ctx, parsed(u"var(--v00, 0)"))), "0"); // 40 hops: the fallback
    // The cases above used the same element, so the count has to start again from zero.
    el->lookups = 0;
    html::resolve_var(ctx, parsed(u"var(--waa)"));
    // The result does not matter here, only that the work stays bounded instead of doubling with
    // every level.
    EXPECT_LE(el->lookups, 1100);
}

// The first value is stored as it is; the second turns it into an array, and later ones are
// appended in order.
TEST(variables, accumulate) {
    V v;
    html::accumulate_value(v, V(1));
    EXPECT_EQ(dump(v), "1");
    html::accumulate_value(v, V(2));
    html::accumulate_value(v, V(3));
    EXPECT_EQ(dump(v), "[1,2,3]u0");
}
