// The style parser core and the entry points that load style text.
#include <gtest/gtest.h>
#include "../../gool/fake_application.h"
#include "style_sheet_helpers.h"
#include "html/css/style_parser.h"
#include "html/view/request.h"
#include "tool/value.h"

using namespace html_test;

namespace {

// Borrows the text held by the rule's origin_key, so use the pointer before the bag is reset or
// changed.
const char* key_of(const html::style_bag& b, int i) { return b.rules[i]->origin_key.c_str(); }

} // namespace

// Both rules of the sheet carry the same key, so within a sheet only the sequence number, counted
// from 1, tells their order.
TEST(style_parser, rules_take_sequence_numbers_and_the_sheet_key) {
    sheet_fixture f;
    f.parse(u"a { color: red } b { color: blue }");
    ASSERT_EQ(f.bag().rules.size(), 2);
    EXPECT_EQ(f.bag().rules[0]->tag_name, "a");
    EXPECT_EQ(f.bag().rules[0]->sequence_no, 1u);
    EXPECT_EQ(f.bag().rules[1]->sequence_no, 2u);
    EXPECT_STREQ(key_of(f.bag(), 0), "AA");
    EXPECT_STREQ(key_of(f.bag(), 1), "AA");
    EXPECT_TRUE(f.messages().empty());

    // One list serves every selector of a group.
    sheet_fixture g;
    g.parse(u"a, b { x: 1 }");
    ASSERT_EQ(g.bag().rules.size(), 2);
    // Comparing the pointers shows that the group shares one list rather than two equal ones: a
    // change made through rule a is seen through rule b. The list's owner is the bag, not either
    // rule.
    EXPECT_EQ(g.bag().rules[0]->declarations.get(), g.bag().rules[1]->declarations.get());
    EXPECT_EQ(g.bag().rules[0]->declarations->owner.ptr(), &g.bag());
}

TEST(style_parser, later_declarations_win_and_important_ones_apply_last) {
    sheet_fixture f;
    f.parse(u"a { color: red; color: blue }");
    html::style_list l;
    l.push(f.bag().rules[0].get(), 127);
    // This list has no important declaration and still yields blue with true, so that argument
    // adds the important declarations to the normal ones instead of selecting them alone.
    EXPECT_EQ(apply(l, nullptr, true)->color.word, blue());

    sheet_fixture g;
    g.parse(u"a { color: red !important; color: blue }");
    html::style_list m;
    m.push(g.bag().rules[0].get(), 127);
    EXPECT_EQ(m.important_count, 1u);
    // Red comes first in the source but is important. With false the later blue stands; with true
    // red is applied after it and wins, whatever the source order.
    EXPECT_EQ(apply(m, nullptr, false)->color.word, blue()) << "the normal pass";
    EXPECT_EQ(apply(m, nullptr, true)->color.word, red()) << "the important pass";
}

TEST(style_parser, errors_are_reported_once_and_parsing_resumes) {
    static const struct {
        const char16_t* sheet;
        const char* message; // the one diagnostic expected, or null
        // 2 for the missing ':' that gives up the rest of the block, 1 for an unreadable name or
        // selector that is skipped.
        unsigned severity;
        const char* rules; // tag and declaration count of each rule read
    } cases[] = {
        // A missing ':' ends the block; the next rule reads normally.
        {u"a { color red; width: 1px } b { width: 2px }",
         "bad property declaration syntax of 'color' at (URL(1))\n", 2, "a0 b1"},
        // An unreadable name skips to ';'.
        {u"a { 12: x; color: red }", "unrecognized property name syntax at (URL(1))\n", 1, "a1"},
        // ... or to a '}' that ends the block.
        {u"a { color: red; 12 } b { color: red }",
         "unrecognized property name syntax at (URL(1))\n", 1, "a1 b1"},
        // Another at-rule drops its name; its block is skipped as a rule without selector.
        {u"@page { margin: 0 }\na { color: red }", "unrecognized css selector at (URL(1))\n", 1,
         "a1"},
        {u"a { color: red }\n12 { color: red } b { }", "unrecognized css selector at (URL(2))\n", 1,
         "a1 b0"},
        // A '}' at the top level ends the sheet.
        {u"a { color: red } } b { color: blue }", nullptr, 0, "a1"},
        // An unterminated block keeps what it read.
        {u"a { color: red", nullptr, 0, "a1"},
    };
    // Each sheet gets its own fixture, so messages, rules and sequence numbers of one case cannot
    // leak into the next.
    for (const auto& c : cases) {
        sheet_fixture f;
        f.parse(c.sheet);
        std::string rules;
        for (const auto& r : f.bag().rules) {
            if (!rules.empty()) rules += ' ';
            // Writes the tag and then the declaration count, with blanks between rules. A block
            // given up before its first declaration still leaves a rule, hence "a0 b1" for the
            // first case.
            rules += r->tag_name.c_str() + std::to_string(r->declarations->declarations.size());
        }
        EXPECT_EQ(rules, c.rules) << tool::string(tool::wchars(c.sheet)).c_str();
        if (!c.message) {
            // The rules have been compared by now, so a case without a diagnostic only has to
            // prove that nothing was reported.
            EXPECT_TRUE(f.view.messages.empty());
            continue;
        }
        // This has to be an ASSERT: the next line indexes the first message, which must exist. The
        // count also proves that one error does not set off further reports.
        ASSERT_EQ(f.view.messages.size(), 1u) << tool::string(tool::wchars(c.sheet)).c_str();
        EXPECT_EQ(f.view.messages[0], (fake_view::message{2, c.severity, c.message}));
    }
}

TEST(style_parser, variables_and_attribute_declarations) {
    sheet_fixture f;
    // Both "--gap" and "var(tone)" land in variables, under the bare names gap and tone, while
    // "attr(data-x)" goes to custom_attributes. "--bad 1" lacks its ':' and ends the block, so the
    // color after it is never read and the ordinary declarations stay empty. What was read before
    // the error is kept.
    f.parse(u"a { --gap: 4px; var(tone): red; attr(data-x): 1; --bad 1; color: red }");
    auto& l = *f.bag().rules[0]->declarations;
    EXPECT_TRUE(l.variables.exists(tool::string("gap")));
    EXPECT_TRUE(l.variables.exists(tool::string("tone")));
    EXPECT_TRUE(l.custom_attributes.exists(tool::string("data-x")));
    EXPECT_EQ(l.declarations.size(), 0) << "the bad variable ends the block";
    ASSERT_EQ(f.view.messages.size(), 1u);
    EXPECT_EQ(f.view.messages[0].text, "bad variable declaration syntax of 'bad' at (URL(1))\n");
}

TEST(style_parser, style_attributes_run_to_the_end_of_the_text) {
    sheet_fixture f;
    tool::handle<html::style_prop_list> l(new html::style_prop_list());
    // Attribute text has no braces, and its last declaration needs no ';': the end of the text
    // closes it.
    html::parse_style_prop_list(f.doc.get(), l.get(), tool::wchars(u"color: red; width: 2px"));
    ASSERT_EQ(l->declarations.size(), 2);
    EXPECT_EQ(l->declarations[1].id, prop("width"));

    tool::handle<html::style_prop_list> m(new html::style_prop_list());
    // A '}' ends the list early and without a report. Only color is kept; the width behind it is
    // not read.
    html::parse_style_prop_list(f.doc.get(), m.get(), tool::wchars(u"color: red } width: 1px"));
    ASSERT_EQ(m->declarations.size(), 1);
    EXPECT_EQ(m->declarations[0].id, prop("color"));
    EXPECT_TRUE(f.view.messages.empty());
}

TEST(style_parser, reset_styles_replaces_the_rules) {
    sheet_fixture f;
    f.parse(u"a { color: red }");
    // A constant is added by hand to show that the reset empties the constants along with the
    // rules.
    f.bag().add_const(tool::string("c"), tool::value(1), tool::string("AA"));
    EXPECT_TRUE(
        f.doc->reset_styles(tool::wchars(u"b { background-image: url(x.png) }"), tool::string()));
    ASSERT_EQ(f.bag().rules.size(), 1);
    EXPECT_EQ(f.bag().rules[0]->tag_name, "b");
    EXPECT_STREQ(key_of(f.bag(), 0), " A");
    EXPECT_EQ(f.bag().rules[0]->sequence_no, 1u) << "the counter restarts";
    EXPECT_TRUE(f.bag().get_const("c").is_undefined());
    // Relative URLs resolve against an empty base, not the document's URL.
    const tool::value& v = f.bag().rules[0]->declarations->declarations[0].val;
    std::string url = html::value_to_url(v).c_str();
    EXPECT_EQ(url.find("URL"), std::string::npos) << url;
    // Compares only the last five characters, the length of "x.png", so the test does not depend
    // on what resolution puts in front.
    EXPECT_EQ(url.substr(url.size() - 5), "x.png");
}

// A string value gives its text; a number or an undefined value gives an empty string, so callers
// can test for emptiness instead of checking the type first.
TEST(style_parser, value_to_url_takes_only_strings) {
    EXPECT_EQ(html::value_to_url(tool::value(tool::ustring(u"a.css"), 3)), "a.css");
    EXPECT_EQ(html::value_to_url(tool::value(12)), "");
    EXPECT_EQ(html::value_to_url(tool::value()), "");
}

namespace {

// Plays the host application with a single resource. Empty bytes mean that the name is unknown,
// which load() then sees as a failure.
class resource_application : public test::fake_application {
public:
    tool::bytes get_resource(tool::wchars name) override {
        // The name arrives without its scheme: a request for "ostrel:master.css" asks for
        // "master.css". The length 3 leaves out the terminating zero of the literal.
        if (name == tool::wchars(u"master.css"))
            return tool::bytes(reinterpret_cast<const unsigned char*>("a{}"), 3);
        return tool::bytes();
    }
};

// Loads with a null view, so only the loaders that work without one can answer. Success needs both
// a true result and some data, which means an empty answer counts as not found.
bool load(const char* url) {
    tool::handle<html::request> rq(new html::request(tool::chars(url), html::RT_DATA_STYLE));
    return html::load_data_sync(rq.get(), nullptr, false) && rq->data.size() > 0;
}

} // namespace

TEST(style_loading, without_a_view_built_in_and_host_loaders_serve) {
    // The handle keeps the application alive for the whole test, since the "ostrel:" requests are
    // answered by its get_resource.
    tool::handle<resource_application> app(new resource_application());
    EXPECT_TRUE(load("ostrel:master.css"));
    EXPECT_FALSE(load("ostrel:none.css"));
    EXPECT_FALSE(load("file:///tmp/x.css")) << "no loader installed";
    // The hook is static and shared by the whole process. It gets the full URL, scheme included,
    // appends the bytes to out and returns false for what it does not know.
    html::view::bootstrap_loader = [](tool::chars url, tool::array<unsigned char>& out) {
        if (url != tool::chars("file:///tmp/x.css")) return false;
        out.push(reinterpret_cast<const unsigned char*>("b{}"), 3);
        return true;
    };
    EXPECT_TRUE(load("file:///tmp/x.css"));
    // Clears the hook again, because any later test that expects no loader, as the check above
    // does, would otherwise find this one.
    html::view::bootstrap_loader = nullptr;
}

TEST(style_loading, imports_arriving_at_once_are_parsed_in_place) {
    sheet_fixture f;
    f.view.files["file:///dir/b.css"] = "b { color: red }";
    html::style_parser p(tool::string("A"), tool::wchars(u""), f.doc.get(),
                         tool::string("file:///dir/a.css"), 1);
    EXPECT_TRUE(p.load_style_sheet(tool::string("AA"), tool::string("b.css"), {}));
    // The view has no such file, so the import reports failure and adds no rule; the bag still
    // holds just the one from b.css.
    EXPECT_FALSE(p.load_style_sheet(tool::string("AB"), tool::string("missing.css"), {}));
    ASSERT_EQ(f.bag().rules.size(), 1);
    EXPECT_STREQ(key_of(f.bag(), 0), "AAA");
    EXPECT_EQ(f.bag().rules[0]->url, "file:///dir/b.css");
}

TEST(style_parser, a_sheet_whose_media_does_not_hold_is_dropped) {
    sheet_fixture f;
    // The fake view answers each media query with this flag, so the text "screen" only has to
    // parse; the flag decides whether it holds.
    f.view.media_result = false;
    html::parse_style_sheet(tool::string("A"), tool::wchars(u"a { }"), f.doc.get(),
                            tool::string("URL"), tool::wchars(u"screen"));
    EXPECT_TRUE(f.bag().rules.is_empty());

    f.view.media_result = true;
    html::parse_style_sheet(tool::string("B"), tool::wchars(u"a { }"), f.doc.get(),
                            tool::string("URL"), tool::wchars(u"screen"));
    ASSERT_EQ(f.bag().rules.size(), 1);
    EXPECT_TRUE(f.bag().rules[0]->media) << "the rule keeps its condition for later media changes";

    // A media text that does not parse drops the sheet with a report.
    html::parse_style_sheet(tool::string("C"), tool::wchars(u"a { }"), f.doc.get(),
                            tool::string("URL"), tool::wchars(u"(screen"));
    // The one rule is still that of sheet B, so the failed sheet C neither adds a rule nor removes
    // one.
    EXPECT_EQ(f.bag().rules.size(), 1);
    ASSERT_EQ(f.view.messages.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(f.view.messages[0].text.rfind("error parsing media section at (URL(", 0), 0u);
}

TEST(style_parser, mixins_apply_with_their_arguments) {
    sheet_fixture f;
    // The mixin is put together by hand, with one parameter c and one declaration that gives color
    // the value c.
    tool::handle<html::mixin> m(new html::mixin());
    m->name = u"M";
    m->parameters.push(tool::ustring(u"c"));
    tool::value param(tool::ustring(u"c"), 0xFFFF); // an identifier naming the parameter
    m->declarations.push(html::mixin::declaration{tool::string("color"), {param}});
    // It must be registered before the parse below, since the names in "@M" are looked up while
    // the sheet is read.
    f.bag().mixins(tool::ustring(u"M")) = m;

    // Rule a replaces c with blue, and rule b passes nothing and keeps the identifier c as its
    // value. Rule c names an unknown mixin, which is reported and skipped without ending the
    // block, so its color is still read.
    f.parse(u"a { @M(blue); } b { @M } c { @N; color: red }");
    ASSERT_EQ(f.bag().rules.size(), 3);
    html::style_list l;
    l.push(f.bag().rules[0].get(), 127);
    EXPECT_EQ(apply(l, nullptr, false)->color.word, blue());
    // Without arguments the declarations stand as stored.
    EXPECT_EQ(f.bag().rules[1]->declarations->declarations[0].val, param);
    EXPECT_EQ(f.bag().rules[2]->declarations->declarations.size(), 1);
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"unknown mixin 'N' at (URL(1))\n"}));
}
