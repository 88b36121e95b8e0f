// Input nested far deeper than any real document: every reader that descends
// by recursion stops at its bound with a message, and what it read before
// stays (run under the sanitizers, a missing bound is a stack overflow).
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "css/style_sheet_helpers.h"
#include "dom/parse_helpers.h"
#include "html/css/css_istream.h"
#include "html/css/style_def.h"
#include "html/svg/svg_document.h"
#include "html/svg/svg_image.h"
#include "tool/xjson.h"

namespace deep_input_test {

using namespace html_test;

namespace {

// This is also the default count of nest(), so a case that names no count gets 50000 openers and
// 50000 closers.
constexpr int deep = 50000;

std::u16string repeat(const char16_t* s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
// With n = 2, nest(u"(", u"1", u")") gives "((1))". The text is balanced, so a reader that gives
// up on it does so for its depth and not for a lost closer.
std::u16string nest(const char16_t* open, const char16_t* inner, const char16_t* close, int n = deep) {
    return repeat(open, n) + inner + repeat(close, n);
}
std::string narrow(const std::u16string& s) { return tool::string(tool::wchars(s.data(), s.size())).c_str(); }

// A style sheet made of a deep part followed by a plain rule: the deep part
// is dropped (or cut), the plain rule stays, and a message says why.
struct sheet_case {
    const char* what;
    std::u16string sheet;
    const char* message; // a part of the one message expected
};

// An empty part is found in whatever message comes first, so a case without an expected text must
// not be checked with this.
bool any_holds(const std::vector<std::string>& messages, const char* part) {
    for (const std::string& m : messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(deep_input, style_sheets_stop_at_their_bound_and_read_on) {
    const sheet_case cases[] = {
        {":not() in a selector", u"p" + nest(u":not(", u"a", u")") + u" { color: red }", "selector nested too deeply"},
        {"@media sections", nest(u"@media screen { ", u"p { color: red }", u" }"), "nested too deeply"},
        {"@set blocks", nest(u"@set s { ", u"p { color: red }", u" }"), "nested too deeply"},
        {"@if sections", nest(u"@if (1) { ", u"p { color: red }", u" }"), "nested too deeply"},
        {"@supports sections", nest(u"@supports (color: red) { ", u"p { color: red }", u" }"), "nested too deeply"},
        {"calc() in a value", u"p { width: " + nest(u"calc(", u"1px", u")") + u" }", "width"},
        {"functions in a value", u"p { background: " + nest(u"linear-gradient(", u"red", u")") + u" }",
         "background"},
        {"var() fallbacks", u"p { width: " + nest(u"var(--a, ", u"1px", u")") + u" }", "width"},
        {"brackets in a declaration", u"p { x: " + nest(u"(", u"1", u")") + u" }", ""},
    };
    for (const sheet_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so that rules and messages of one case cannot satisfy the
        // checks of the next.
        sheet_fixture f;
        // The plain rule comes last: it is found only if the parser gets past the deep part and
        // reads on.
        std::u16string text = c.sheet + u"\nb { color: blue }";
        f.parse(text.c_str());
        bool plain_rule_read = false;
        // The rule is looked for by its tag and not by a count, since the deep part may leave
        // rules of its own.
        for (const auto& r : f.bag().rules)
            if (r->tag_name == "b") plain_rule_read = true;
        EXPECT_TRUE(plain_rule_read);
        if (*c.message) EXPECT_TRUE(any_holds(f.messages(), c.message)) << testing::PrintToString(f.messages());
    }
}

TEST(deep_input, selectors_queried_stop_at_their_bound) {
    // Depth 10 is the control: both selectors must be read there, which shows that the failure at
    // 50000 comes from the depth and not from the syntax.
    for (int depth : {10, deep}) {
        std::u16string text = u"p" + nest(u":not(", u"a", u")", depth) + u", b {";
        html::css_istream in(tool::wchars(text.data(), text.size()), tool::string("q"), 1);
        tool::array<tool::handle<html::style_def>> list;
        // The bag pointer is just the address of this byte, with no style_bag behind it, so
        // parsing a selector list must not look into the bag.
        static char bag_marker;
        bool read = html::style_def::parse_list(reinterpret_cast<html::style_bag*>(&bag_marker), in, list);
        EXPECT_EQ(read && list.size() == 2, depth == 10) << depth;
    }
}

TEST(deep_input, markup_and_svg_nest_no_deeper_than_elements_may) {
    // Follows the last child down in a loop, so measuring a deep tree cannot overflow the stack
    // itself. The starting element is not counted and text ends the walk: div > div > "x" gives 1.
    auto depth_of = [](const html::element* e) {
        int d = 0;
        for (; e && !e->children.is_empty(); ++d) {
            const html::node* last = e->children.last();
            if (!last->is_element()) break;
            e = static_cast<const html::element*>(last);
        }
        return d;
    };
    // Declared before the document that is given its address, so it is destroyed after it.
    fake_view v;
    std::string markup = narrow(nest(u"<div>", u"x", u"</div>"));
    tool::handle<html::document> d = parse(markup, &v);
    ASSERT_TRUE(d);
    EXPECT_LE(depth_of(d), html::element::max_depth);

    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'>" + narrow(nest(u"<g>", u"<rect/>", u"</g>")) + "</svg>";
    tool::handle<html::svg_document> sd;
    sheet_fixture host;
    // Depth alone must not fail the parse: a document still comes back, cut at the bound.
    ASSERT_TRUE(html::parse_svg(host.doc, bytes_of(svg), tool::string("file:///deep.svg"), sd));
    ASSERT_TRUE(sd);
    EXPECT_LE(depth_of(sd), html::element::max_depth);
}

TEST(deep_input, json_stops_at_its_bound) {
    for (const char16_t* open : {u"[", u"{\"a\":"}) {
        // Both temporaries live until this declaration ends, so the pointer taken from the first
        // is still valid while the string is built.
        tool::ustring text(tool::wchars(repeat(open, deep).data(), repeat(open, deep).size()));
        tool::wchars rest = text.chars();
        int errors = 0;
        tool::value v = tool::xjson::parse(rest, false, [&](tool::wchars) { ++errors; });
        EXPECT_GT(errors, 0);
    }
}

} // namespace deep_input_test
