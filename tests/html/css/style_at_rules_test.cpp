// The at-rules of the style parser: conditions, imports, named sets,
// constants, mixins and includes.
#include <gtest/gtest.h>
#include "../../gool/fake_application.h"
#include "style_sheet_helpers.h"
#include "html/css/style_parser.h"
#include "html/css/style_records.h"
#include "tool/value.h"

namespace style_at_rules_test {

using namespace html_test;

namespace {

// One field of every rule, space-separated.
template <typename F> std::string join(const html::style_bag& b, F field) {
    // The separator goes in front of a field only once something has been written, so one rule
    // gives "a" and three give "a b c" with no trailing space. An empty bag gives an empty string.
    std::string out;
    for (const auto& r : b.rules) {
        if (!out.empty()) out += ' ';
        // The returned string may be a temporary. It lives to the end of the statement, so its
        // characters are copied into out in time.
        out += field(*r).c_str();
    }
    return out;
}
// Tags come in the bag's sorted order, not in reading order, so one comparison checks both which
// rules exist and how they sort.
std::string tags(const html::style_bag& b) {
    return join(b, [](const html::style_def& r) { return r.tag_name; });
}
std::string keys(const html::style_bag& b) {
    return join(b, [](const html::style_def& r) { return r.origin_key; });
}

// The colour the rules of the bag give an element they all apply to.
int64_t color_of(const html::style_bag& b, int rule) {
    // The list holds just the rule at the given index, so the colour comes from that rule's own
    // declarations and not from its neighbours in the bag. The index must be in range; callers
    // assert the bag's size first.
    html::style_list l;
    l.push(b.rules[rule].get(), 127);
    return apply(l, nullptr, false)->color.word;
}

} // namespace

// Rules and constants of a false @media block are treated differently. Rules stay with their
// condition attached, because the condition may hold later; constants are settled while the sheet
// is read. Each part uses a new fixture, since the bag and the message list keep growing within
// one.
TEST(style_at_rules, media_blocks_keep_their_condition) {
    sheet_fixture f;
    // The view's answer has to be set before parsing, because the fate of the constant is decided
    // during the parse.
    f.view.media_result = false;
    f.parse(u"@media screen { a { color: red } @const C: 1px; } b { color: blue }");
    EXPECT_EQ(tags(f.bag()), "a b");
    ASSERT_TRUE(f.bag().rules[0]->media) << "kept for a later media change";
    EXPECT_FALSE(f.bag().rules[1]->media);
    EXPECT_TRUE(f.bag().get_const("C").is_undefined()) << "constants of a false block are dropped";
    EXPECT_TRUE(f.messages().empty());

    // The same constant under a condition that holds. Only the view's answer differs from the case
    // above, so the condition alone decides whether C exists.
    sheet_fixture g;
    g.parse(u"@media screen { @const C: 1px; a { color: red } }");
    EXPECT_FALSE(g.bag().get_const("C").is_undefined());

    // An empty condition is made "false"; a broken one skips its block and
    // reading goes on.
    sheet_fixture h;
    // Rule a survives the empty condition and carries a media object, without a message. Rule b
    // goes away with the block of the broken condition, and c shows that the skip ended at the
    // right brace.
    h.parse(u"@media { a { } } @media (((( { b { } } c { }");
    EXPECT_EQ(tags(h.bag()), "a c");
    EXPECT_TRUE(h.bag().rules[0]->media);
    EXPECT_EQ(h.messages(), std::vector<std::string>{"error parsing media section at (URL(1))\n"});

    sheet_fixture i;
    // The text ends where the block should start, which is reported once as a bad declaration.
    i.parse(u"a { } @media screen");
    EXPECT_EQ(i.messages(), std::vector<std::string>{"invalid @media declaration at (URL(1))\n"});
}

// The first argument of parse is a media text for the sheet as a whole, and the flag after it
// selects what happens when that text does not hold: give up, or read the rules and keep them with
// the condition.
TEST(style_at_rules, top_level_media_text_that_does_not_hold) {
    sheet_fixture f;
    f.view.media_result = false;
    html::style_parser p(tool::string("A"), tool::wchars(u"@const K: 1px; a { }"), f.doc.get());
    // With the flag false, the parse returns false and leaves the bag without rules.
    EXPECT_FALSE(p.parse(tool::wchars(u"print"), false, nullptr));
    EXPECT_TRUE(f.bag().rules.is_empty());

    // With the flag true, the same text yields its rule with a condition attached, yet K is still
    // dropped, just as in a false @media block. The first parser added no rule, so the size of 1
    // counts this one alone.
    html::style_parser q(tool::string("B"), tool::wchars(u"@const K: 1px; a { }"), f.doc.get());
    EXPECT_TRUE(q.parse(tool::wchars(u"print"), true, nullptr));
    ASSERT_EQ(f.bag().rules.size(), 1);
    EXPECT_TRUE(f.bag().rules[0]->media);
    EXPECT_TRUE(f.bag().get_const("K").is_undefined());
}

// Each sheet ends or begins with a rule z outside the blocks where the syntax allows it, which
// shows that reading resumes after the branch that was skipped. The same sheet appears with both
// answers to prove that exactly one of the two blocks is read.
TEST(style_at_rules, if_else_reads_one_block_once) {
    static const struct {
        const char16_t* sheet;
        // The view gives this one answer to whatever condition it is asked about in the sheet.
        bool holds;
        const char* tags;
        // The one message expected, or null when the sheet must be read in silence.
        const char* message;
    } cases[] = {
        {u"@if (a) { x { } } @else { y { } } z { }", true, "x z", nullptr},
        {u"@if (a) { x { } } @else { y { } } z { }", false, "y z", nullptr},
        // The text after @else is not a condition.
        {u"@if (a) { x { } } @else @if (b) { y { } } z { }", false, "y z", nullptr},
        {u"@if (a) { x { } } z { }", false, "z", nullptr},
        // An empty condition reads its block and goes on after it.
        {u"@if { x { } } z { }", false, "x z", nullptr},
        // A broken condition is false; reading goes on.
        {u"@if ((( { x { } } @else { y { } } z { }", true, "y z",
         "error parsing if expression at (URL(1))\n"},
        {u"@else { y { } } z { }", true, "z", "unrecognized css selector at (URL(1))\n"},
        {u"z { } @if (a)", true, "z", "invalid @if declaration at (URL(1))\n"},
        {u"@if (a) { x { } } @else", true, "x", "invalid @else declaration at (URL(1))\n"},
    };
    // A new fixture for each case keeps rules and messages of one sheet out of the next.
    for (const auto& c : cases) {
        sheet_fixture f;
        f.view.media_result = c.holds;
        f.parse(c.sheet);
        // The sheet text is turned into a narrow string so that a failure names the case it came
        // from.
        std::string name = tool::string(tool::wchars(c.sheet)).c_str();
        EXPECT_EQ(tags(f.bag()), c.tags) << name;
        // The whole message list is compared, so a second, unexpected message fails the case too.
        if (c.message)
            EXPECT_EQ(f.messages(), std::vector<std::string>{c.message}) << name;
        else
            EXPECT_TRUE(f.messages().empty()) << name;
        // Under @media a false block leaves rules with a condition. Here the choice is made while
        // reading: the branch not taken leaves no rule, and the branch taken leaves plain ones.
        for (const auto& r : f.bag().rules)
            EXPECT_FALSE(r->media) << "rules read under @if carry no condition";
    }
}

// The answer comes from the declarations in the condition, so the view's media answer is left
// alone. "not" binds to the next parenthesis only: in "not (display: block) or (color: red)" the
// left side is false and the right side true, so the block is read. Were "not" to cover the whole
// "or", the block would be skipped.
TEST(style_at_rules, supports_tries_the_values) {
    static const struct {
        const char16_t* condition;
        // Whether the block's rule a ends up in the bag. A malformed condition counts as false.
        bool read;
        const char* error; // the @supports message, or null
    } cases[] = {
        {u"(display: block)", true, nullptr},
        {u"(no-such-property: 1)", false, nullptr},
        {u"not (no-such-property: 1)", true, nullptr},
        {u"not (display: block) or (color: red)", true, nullptr},
        {u"(display: block) and (no-such-property: 1)", false, nullptr},
        {u"((display: block))", true, nullptr},
        {u"display: block", false, "expecting ("},
        {u"((display: block) and (color: red))", false, "expecting ')'"},
        {u"(12)", false, "bad paren expression"},
        {u"(display block)", false, "expecting ':'"},
    };
    for (const auto& c : cases) {
        sheet_fixture f;
        // Rule b stands after the block and is expected in each case, including the malformed
        // ones, so an error must not swallow the rest of the sheet.
        std::u16string sheet = u"@supports " + std::u16string(c.condition) + u" { a { } } b { }";
        f.parse(sheet.c_str());
        std::string name = tool::string(tool::wchars(c.condition)).c_str();
        EXPECT_EQ(tags(f.bag()), c.read ? "a b" : "b") << name;
        // A condition that is well formed but false is no error and stays silent. Only bad syntax
        // produces a message, built here from the prefix, the case's text and the position.
        if (c.error)
            EXPECT_EQ(f.messages(), std::vector<std::string>{std::string("@supports: ") + c.error +
                                                             " at (URL(1))\n"})
                << name;
        else
            EXPECT_TRUE(f.messages().empty()) << name;
    }
}

// Origin keys put imported rules where their import stood. Sheet A starts at AA; the first import
// takes AA and its rule gets AAA, the second takes AB and gives ABA, and the sheet's own rule c is
// left with AC. Compared as text, AAA, ABA and AC are already in cascade order.
TEST(style_at_rules, imports_keep_the_cascade_order) {
    sheet_fixture f;
    f.view.files["file:///d/a.css"] = "a { }";
    f.view.files["file:///d/b.css"] = "b { }";
    html::parse_style_sheet(tool::string("A"),
                            tool::wchars(u"@import url(a.css) screen; @import \"b.css\"; c { }"),
                            f.doc.get(), tool::string("file:///d/main.css"), {});
    EXPECT_EQ(tags(f.bag()), "a b c");
    EXPECT_EQ(keys(f.bag()), "AAA ABA AC");
    EXPECT_TRUE(f.bag().rules[0]->media) << "a.css is read under its media text";
    EXPECT_FALSE(f.bag().rules[1]->media);
    EXPECT_TRUE(f.messages().empty());

    // A last import without ';' still loads; a bad one is reported with the
    // sheet's URL.
    sheet_fixture g;
    g.view.files["file:///d/a.css"] = "a { }";
    // "@import 12" is reported and skipped, and b is still read. The second import stands after b,
    // so its rule sorts after b, although imports usually come first in a sheet.
    html::parse_style_sheet(tool::string("A"), tool::wchars(u"@import 12; b { } @import 'a.css'"),
                            g.doc.get(), tool::string("file:///d/main.css"), {});
    EXPECT_EQ(tags(g.bag()), "b a");
    EXPECT_EQ(g.messages(),
              std::vector<std::string>{"in @import statement at (file:///d/main.css(1))\n"});
}

// Late data must not change the cascade. Keys are handed out when an import is read, so a file can
// arrive in any order and still sort by the place of its import.
TEST(style_at_rules, imports_arriving_later_keep_their_place) {
    sheet_fixture f;
    // The fake view now holds files back until deliver is called with their URL.
    f.view.delay_data = true;
    f.view.files["file:///d/a.css"] = "a { } @import url(n.css);";
    f.view.files["file:///d/b.css"] = "b { } @import url(main.css);";
    f.view.files["file:///d/n.css"] = "n { color: red } @import url(a.css);";
    html::parse_style_sheet(tool::string("A"),
                            tool::wchars(u"@import url(a.css) screen; @import 'b.css'; c { }"),
                            f.doc.get(), tool::string("file:///d/main.css"), {});
    // Only the sheet's own rule is there so far. Its key AC, checked further down, already leaves
    // room for the two imports before it.
    EXPECT_EQ(tags(f.bag()), "c");
    // b.css first, a.css later, then what a.css imports: each sorts where
    // its import stood; b.css importing main.css and n.css importing a.css
    // are cycles.
    ASSERT_TRUE(f.view.deliver("file:///d/b.css"));
    // The order matters from here on: n.css is requested only when a.css has been read, so it
    // cannot be delivered earlier.
    ASSERT_TRUE(f.view.deliver("file:///d/a.css"));
    ASSERT_TRUE(f.view.deliver("file:///d/n.css"));
    // An import refused as a cycle requests nothing. Otherwise main.css or a.css would still be
    // waiting.
    EXPECT_TRUE(f.view.waiting.empty());
    EXPECT_EQ(tags(f.bag()), "a n b c");
    // Rule a has key AAA, and the import that follows it in a.css passes that key on, so the rule
    // of n.css gets AAAA. A prefix sorts first, which puts n after a and still before b at ABA.
    EXPECT_EQ(keys(f.bag()), "AAA AAAA ABA AC");
    EXPECT_TRUE(f.bag().rules[0]->media) << "a.css keeps its media text";
    // Index 2 is b.css's rule, as n now sits between a and b. It was imported without a media
    // text.
    EXPECT_FALSE(f.bag().rules[2]->media);
    // The messages follow the order of delivery: b.css was read first and n.css last.
    EXPECT_EQ(f.messages(), (std::vector<std::string>{
                                "in @import statement at (file:///d/b.css(1))\n",
                                "in @import statement at (file:///d/n.css(1))\n"}));

    // A document gone before the data arrived drops it.
    sheet_fixture g;
    g.view.delay_data = true;
    g.view.files["file:///d/a.css"] = "a { }";
    html::parse_style_sheet(tool::string("A"), tool::wchars(u"@import url(a.css);"), g.doc.get(),
                            tool::string("file:///d/main.css"), {});
    // Dropping the fixture's handle lets the document go while the request is still open. There is
    // no bag left to look at, so the test asks only that the delivery goes through without one.
    g.doc = nullptr;
    EXPECT_TRUE(g.view.deliver("file:///d/a.css"));
}

// b.css tries to import a.css, which is being read further up the chain, and itself. Each attempt
// is refused with a message at b.css's line, and the rest of b.css is still read. Rule b sorts
// before a because the import stands in front of rule a.
TEST(style_at_rules, import_cycles_are_refused) {
    sheet_fixture f;
    f.view.files["file:///d/a.css"] = "@import url(b.css); a { }";
    f.view.files["file:///d/b.css"] = "@import url(a.css); @import url(b.css); b { }";
    html::parse_style_sheet(tool::string("A"), tool::wchars(u"@import url(a.css);"), f.doc.get(),
                            tool::string("file:///d/main.css"), {});
    EXPECT_EQ(tags(f.bag()), "b a");
    EXPECT_EQ(f.messages(), (std::vector<std::string>{
                                "in @import statement at (file:///d/b.css(1))\n",
                                "in @import statement at (file:///d/b.css(1))\n"}));
}

// Stepping a key raises its last character until "~", the last one used alone. After that comes
// 0x7F followed by a ten-digit counter. 0x7F sorts after "~", and the leading zeros make text
// order equal to number order, so ...09 is followed by ...10.
TEST(style_at_rules, import_keys_never_prefix_one_another) {
    EXPECT_EQ(html::step_origin_key(tool::string("AA")), "AB");
    // The literal is split after \x7F because a hex escape takes in as many hex digits as follow
    // it, and the zeros would become part of it.
    EXPECT_EQ(html::step_origin_key(tool::string("A~")), "A\x7F" "0000000000");
    EXPECT_EQ(html::step_origin_key(tool::string("A\x7F" "0000000009")), "A\x7F" "0000000010");
    // 70 imports: every rule sorts in the order the sheet names them.
    sheet_fixture f;
    // Naming one file again and again is no cycle, as each import is finished before the next
    // begins.
    std::u16string sheet;
    // From "A" to "~" there are 62 single characters. Imports 1 to 62 therefore take AA to A~,
    // imports 63 to 70 take counters 0 to 7 behind 0x7F, and y gets counter 8, so both key forms
    // and the change between them are covered.
    for (int i = 0; i < 70; ++i)
        sheet += u"@import url(x.css);";
    f.view.files["file:///d/x.css"] = "x { }";
    sheet += u"y { }";
    html::parse_style_sheet(tool::string("A"), tool::wchars(sheet.c_str()), f.doc.get(),
                            tool::string("file:///d/main.css"), {});
    ASSERT_EQ(f.bag().rules.size(), 71);
    // Checking neighbours is enough for the prefix rule. In sorted text, whatever lies between a
    // key and a longer key that starts with it also starts with it, so a prefix would show up at
    // the very next rule.
    for (int i = 1; i < 71; ++i) {
        std::string a = f.bag().rules[i - 1]->origin_key.c_str();
        std::string b = f.bag().rules[i]->origin_key.c_str();
        EXPECT_LT(a, b);
        EXPECT_NE(b.compare(0, a.size(), a), 0) << "a key is no prefix of a later one";
    }
    EXPECT_EQ(f.bag().rules[70]->tag_name, "y");
}

// A set is a bag of its own, with the document's bag as parent. A derived set starts with its
// parent set's rules and adds its own one level higher.
TEST(style_at_rules, named_sets) {
    sheet_fixture f;
    f.parse(u"@set S { :root { color: red } }\n"
            u"@set D < S { p { color: blue } }\n"
            u"@set E < Missing { }\n"
            u"@set F { @page { } p { color: red } @const K: 2px; }");
    html::style_bag* s = f.bag().get_named_set("S");
    html::style_bag* d = f.bag().get_named_set("D");
    ASSERT_TRUE(s && d);
    ASSERT_EQ(s->rules.size(), 1);
    EXPECT_STREQ(s->rules[0]->origin_key.c_str(), "AA");
    EXPECT_EQ(s->parent, &f.bag());
    ASSERT_EQ(d->rules.size(), 2);
    // p sorts first: it has fewer conditions than :root.
    EXPECT_EQ(d->rules[1].get(), s->rules[0].get()) << "the same rule object";
    EXPECT_EQ(d->rules[0]->tag_name, "p");
    // The level decides only between rules of equal specificity. Here :root outranks p although p
    // has the higher level.
    EXPECT_EQ(d->rules[0]->level, s->rules[0]->level + 1);
    EXPECT_EQ(d->rules[0]->sequence_no, 2u);
    EXPECT_TRUE(f.bag().get_named_set("E")) << "registered without a parent";
    html::style_bag* set_f = f.bag().get_named_set("F");
    ASSERT_TRUE(set_f);
    // The refused @page block is skipped alone; the rule and the constant after it still reach the
    // set.
    EXPECT_EQ(tags(*set_f), "p");
    EXPECT_FALSE(set_f->get_const("K").is_undefined());
    // Rules inside a set stay out of the document's own list.
    EXPECT_TRUE(f.bag().rules.is_empty());
    EXPECT_EQ(f.messages(), (std::vector<std::string>{
                                "in @set statement, parent set Missing not found at (URL(3)) \n",
                                "AT-rule is not acceptable in this context, at (URL(4))\n"}));

    sheet_fixture g;
    // A set without a name is reported and its block skipped, so a is lost and b is read. T lacks
    // its closing brace, and a set cut off by the end of the text is not registered.
    g.parse(u"@set { a { } } b { } @set T { a { }");
    EXPECT_EQ(tags(g.bag()), "b");
    EXPECT_FALSE(g.bag().get_named_set("T"));
    EXPECT_EQ(g.messages(), (std::vector<std::string>{"in @set statement at (URL(1))\n",
                                                      "premature end of style block at (URL(1))\n"}));
}

// The first definition of a constant stands, and a second one is ignored without a message. A set
// may define a name that exists outside it, but a derived set cannot replace what it inherits.
TEST(style_at_rules, constants) {
    sheet_fixture f;
    f.parse(u"@const A: 1; @const A: 2; @const B: 1px solid red;\n"
            u"@set S { @const A: 5; @const Z: 1; } @set D < S { @const Z: 2; }\n"
            u"@const 12; a { width: @A }");
    EXPECT_EQ(f.bag().get_const("A").get_int(), 1);
    tool::value b = f.bag().get_const("B");
    ASSERT_TRUE(b.is_array());
    // A value of several parts becomes an array with one item for each part: 1px, solid and red.
    EXPECT_EQ(b.get_array()->items.size(), 3);
    html::style_bag* d = f.bag().get_named_set("D");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->get_const("Z").get_int(), 1) << "an inherited constant keeps its value";
    // S has its own A of 5 beside the document's A of 1, so "first stays" applies within one bag
    // and not across parent and set.
    EXPECT_EQ(f.bag().get_named_set("S")->get_const("A").get_int(), 5);
    EXPECT_EQ(tags(f.bag()), "a");
    EXPECT_EQ(f.messages(), std::vector<std::string>{"wrong @const declaration at (URL(3))\n"});
}

// Covers a repeated definition, a mixin used inside another, parameters and an unknown name.
TEST(style_at_rules, mixins) {
    sheet_fixture f;
    f.parse(u"@mixin M { color: red }\n"
            u"@mixin M { color: blue }\n"
            u"@mixin P(c) { color: c }\n"
            u"@mixin N { @M; width: 1px }\n"
            u"a { @M; } b { @M } e { @X; color: blue }");
    ASSERT_EQ(f.bag().rules.size(), 3);
    // Both rules are red, so the first M stands. Rule b also shows that the include needs no
    // semicolon before the closing brace.
    EXPECT_EQ(color_of(f.bag(), 0), red());
    EXPECT_EQ(color_of(f.bag(), 1), red());
    // The unknown @X is reported and left out, while the declaration after it still applies.
    EXPECT_EQ(color_of(f.bag(), 2), blue());
    tool::handle<html::mixin> n = html::find_mixin(&f.bag(), tool::wchars(u"N", 1));
    ASSERT_TRUE(n);
    // @M is replaced by its declarations when N is read, so N holds M's color followed by its own
    // width and no reference to M.
    ASSERT_EQ(n->declarations.size(), 2);
    EXPECT_EQ(n->declarations[0].name, "color");
    EXPECT_EQ(n->declarations[1].name, "width");
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"unknown mixin 'X' at (URL(5))\n"}));

    sheet_fixture g;
    // Parameters in a definition are separated by spaces. The comma in A(a, b) breaks the
    // definition and A is not registered, while B(a b) gets two parameters.
    g.parse(u"@mixin A(a, b) { color: a }\n@mixin B(a b) { color: a }\n@mixin { }");
    EXPECT_FALSE(html::find_mixin(&g.bag(), tool::wchars(u"A", 1)));
    tool::handle<html::mixin> b = html::find_mixin(&g.bag(), tool::wchars(u"B", 1));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->parameters.size(), 2);
    EXPECT_EQ(g.messages(), (std::vector<std::string>{
                                "wrong @mixin declaration: '{' expected at (URL(1))\n",
                                "wrong @mixin declaration: name expected at (URL(3))\n"}));

    // Arguments: one per parameter; a surplus one is reported and dropped.
    sheet_fixture p;
    // Arguments, unlike parameters, are separated by commas. In @P(blue, red) the single parameter
    // c takes blue and red is the surplus one.
    p.parse(u"@mixin P(c) { color: c }\n"
            u"a { @P(blue); } b { @P(blue, red) } c { @P(red) }");
    ASSERT_EQ(p.bag().rules.size(), 3);
    EXPECT_EQ(color_of(p.bag(), 0), blue());
    EXPECT_EQ(color_of(p.bag(), 1), blue());
    EXPECT_EQ(color_of(p.bag(), 2), red());
    EXPECT_EQ(p.messages(), (std::vector<std::string>{"too many mixin parameters at (URL(2))\n"}));

    // A mixin under a media condition that does not hold is not defined.
    sheet_fixture h;
    // A mixin behaves like a constant here: it is dropped while reading, not kept for a later
    // media change.
    h.view.media_result = false;
    h.parse(u"@media print { @mixin M { color: red } }");
    EXPECT_FALSE(html::find_mixin(&h.bag(), tool::wchars(u"M", 1)));
}

TEST(style_at_rules, includes_load_nothing) {
    sheet_fixture f;
    f.parse(u"@include \"text/javascript\" url(a.js) defer; a { } @include url(b.js); b { }");
    EXPECT_EQ(tags(f.bag()), "a b");
    // The view records what it is asked to load, so an empty list proves that neither include
    // caused a request. The rules around them are read as usual.
    EXPECT_TRUE(f.view.fetched.empty());
    EXPECT_EQ(f.messages(), std::vector<std::string>{"in @include statement at (URL(1)):\n"});
}

namespace {

// "position:declarations" of each frame, e.g. "0:1 0.5:1 1:1".
std::string frames_of(const html::style_bag& b, const char16_t* name) {
    // A negative index means the name is unknown. "none" keeps that apart from key frames that
    // exist without a single frame, which would give an empty string.
    int i = b.key_frames.get_index(tool::ustring(name));
    if (i < 0) return "none";
    std::string out;
    for (const auto& f : b.key_frames[i]->frames) {
        if (!out.empty()) out += ' ';
        char text[32];
        // %g drops trailing zeros, so positions appear as 0, 0.5 and 1. snprintf cuts the text at
        // the buffer's size instead of writing past it.
        snprintf(text, sizeof text, "%g:%d", f.position, int(f.declarations.size()));
        out += text;
    }
    return out;
}

} // namespace

// Positions are fractions: from is 0, to is 1 and 50% is 0.5. Values outside the range are
// clamped, so 150% gives 1 and -10% gives 0. Frames keep their source order, which is why "to"
// before "from" reads "1:1 0:1".
TEST(style_at_rules, keyframes) {
    static const struct {
        const char16_t* sheet;
        // The frames expected under the name k. With a syntax error the whole definition is
        // dropped, hence "none".
        const char* frames;
        const char* message;
    } cases[] = {
        {u"@keyframes k { from { opacity: 0 } to { opacity: 1; color: red } }", "0:1 1:2", nullptr},
        {u"@keyframes k { 0%, 50% { opacity: 0 } 100% { opacity: 1 } }", "0:1 0.5:1 1:1", nullptr},
        {u"@keyframes k { to { opacity: 1 } from { opacity: 0 } }", "1:1 0:1", nullptr},
        {u"@keyframes k { 150% { opacity: 1 } -10% { opacity: 0 } }", "1:1 0:1", nullptr},
        {u"@keyframes k { 50 { opacity: 1 } }", "none",
         "keyframes: unrecognized position value at (URL(1))\n"},
        {u"@keyframes k { from { opacity 1 } }", "none", "keyframes: ':' expected at (URL(1))\n"},
        {u"@keyframes k { from opacity: 1 } }", "none", "keyframes: expecting '{' at (URL(1))\n"},
        {u"@keyframes { from { opacity: 1 } }", "none", "keyframes: name expected at (URL(1))\n"},
        // A redefinition replaces the first.
        {u"@keyframes k { from { opacity: 0 } } @keyframes k { to { opacity: 1 } }", "1:1",
         nullptr},
    };
    for (const auto& c : cases) {
        sheet_fixture f;
        f.parse(c.sheet);
        std::string name = tool::string(tool::wchars(c.sheet)).c_str();
        EXPECT_EQ(frames_of(f.bag(), u"k"), c.frames) << name;
        if (c.message)
            EXPECT_EQ(f.messages(), std::vector<std::string>{c.message}) << name;
        else
            EXPECT_TRUE(f.messages().empty()) << name;
    }
    sheet_fixture f;
    f.parse(u"@keyframes k { 0%, 50% { opacity: 0 } } @set S { @keyframes j { to { x: 1 } } }");
    const auto& frames = f.bag().key_frames[f.bag().key_frames.get_index(tool::ustring(u"k"))]->frames;
    EXPECT_EQ(frames[0].declarations[0].id, prop("opacity"));
    // A list such as "0%, 50%" makes one frame for each position, and both get the declarations of
    // the shared block.
    EXPECT_EQ(frames[0].declarations[0].id, frames[1].declarations[0].id);
    EXPECT_EQ(frames_of(*f.bag().get_named_set("S"), u"j"), "1:1") << "key frames of a set";
}

namespace {

// Base classes are built in the order written, so the application exists before the sheet fixture
// with its document and view, and is destroyed after it.
struct font_faces : test::with_application, sheet_fixture {
    // Gives the sheet a full URL, against which font names are resolved and which then appears in
    // the messages.
    void parse_at(const char16_t* text) {
        html::parse_style_sheet(tool::string("A"), tool::wchars(text), doc.get(),
                                tool::string("file:///d/main.css"), {});
    }
};

} // namespace

TEST_F(font_faces, install_what_the_view_serves) {
    // The fake application must accept fonts before the sheet is parsed, since fonts are installed
    // during the parse.
    application->install_answer = true;
    // The contents differ in length, 4 and 8 bytes, so the byte count at the end of each installed
    // entry shows which file was used.
    view.files["file:///d/x.ttf"] = "font";
    view.files["file:///d/y.ttf"] = "fontdata";
    view.files["file:///d/empty.ttf"] = "";
    parse_at(u"@font-face { font-family: \"X\"; src: url(x.ttf); }\n"
             u"@font-face { font-family: 'Y'; src: 'y.ttf'; font-style: italic; font-weight: 700 }\n"
             u"@font-face { src: url(x.ttf); }\n"
             u"@font-face { font-family: 'Z'; src: url(empty.ttf); }\n"
             u"@font-face { font-family: 12; src: url(x.ttf); } a { }");
    // An entry reads family, weight, style and byte count. X names neither weight nor style and
    // gets 400 and normal.
    EXPECT_EQ(application->installed_fonts,
              (std::vector<std::string>{"X 400 normal 4", "Y 700 italic 8"}));
    // x.ttf is fetched once, for the first block. The blocks without a family or with a bad one
    // are rejected before a request is made, while the empty file is requested and only then found
    // unusable.
    EXPECT_EQ(view.fetched, (std::vector<std::string>{"file:///d/x.ttf", "file:///d/y.ttf",
                                                      "file:///d/empty.ttf"}));
    EXPECT_EQ(tags(bag()), "a");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "in @font-face statement, declaration is not complete at "
                  "(file:///d/main.css(3))\n",
                  "in @font-face statement font resource, file:///d/empty.ttf is not available at "
                  "(file:///d/main.css(4))\n",
                  "in @font-face statement at (file:///d/main.css(5))\n"}));
}

TEST_F(font_faces, a_document_without_a_view_installs_at_once) {
    // Without a view the font data comes from the static bootstrap loader, called during the
    // parse.
    doc->pview(nullptr);
    html::view::bootstrap_loader = [](tool::chars url, tool::array<unsigned char>& out) {
        out.push(reinterpret_cast<const unsigned char*>("abc"), 3);
        return true;
    };
    parse_at(u"@font-face { font-family: 'X'; src: url(x.ttf); }");
    // The loader is shared by the whole program, so it is cleared before the next test can run
    // into it.
    html::view::bootstrap_loader = nullptr;
    EXPECT_EQ(application->installed_fonts, std::vector<std::string>{"X 400 normal 3"});
}

namespace {

// Records each image map as one line of text instead of registering it, so a test can compare what
// the parser passed on.
class map_document : public html::document {
public:
    using html::document::document;
    bool register_image_map(const tool::ustring& name, tool::slice<image_map_source> sources,
                            gool::geom::size_t<int> grid, tool::slice<tool::value> items) override {
        // The line reads name, then url@resolution for each source, the grid as columns x rows,
        // and the items.
        std::string s = tool::string(name.chars()).c_str();
        for (const auto& src : sources)
            s += " " + std::string(src.url.c_str()) + "@" + std::to_string(src.resolution);
        s += " " + std::to_string(grid.x) + "x" + std::to_string(grid.y);
        for (const auto& i : items)
            s += " " + std::string(tool::string(i.get_chars()).c_str());
        maps.push_back(s);
        return true;
    }
    std::vector<std::string> maps;
};

} // namespace

TEST(style_at_rules, image_maps) {
    // The view is declared before the document, so it is destroyed after it; the document holds a
    // plain pointer to it.
    fake_view view;
    tool::handle<map_document> doc(new map_document(tool::string("file:///d/main.css")));
    doc->pview(&view);
    html::parse_style_sheet(
        tool::string("A"),
        tool::wchars(u"@image-map m { src: url(a.png) 100dpi, url(b.png); cells: 2 1; "
                     u"items: plus, minus; }\n"
                     u"@image-map n { cells: 2 1; }\n"
                     u"@image-map o { cells: 2; src: url(a.png); }\n"
                     u"@image-map p { src: 100dpi url(a.png); } a { }"),
        doc.get(), tool::string("file:///d/main.css"), {});
    // m and p get through. A source without a resolution is passed as 0 and missing cells as 0x0,
    // and the resolution may stand before or after the url.
    EXPECT_EQ(doc->maps, (std::vector<std::string>{
                             "m file:///d/a.png@100 file:///d/b.png@0 2x1 plus minus",
                             "p file:///d/a.png@100 0x0"}));
    // Only the texts are compared here; the other fields of a message are left aside.
    std::vector<std::string> texts;
    for (const auto& m : view.messages)
        texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "in @image-map statement, declaration is not complete at "
                         "(file:///d/main.css(2))\n",
                         "in @image-map statement at (file:///d/main.css(3))\n"}));
    // The rule after the four maps is read, so the rejected ones did not disturb the sheet.
    EXPECT_EQ(doc->get_style_bag()->rules.size(), 1);
}

} // namespace style_at_rules_test
