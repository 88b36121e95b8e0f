// Selector parsing, specificity and matching.
#include <gtest/gtest.h>
#include "../dom/parse_helpers.h"
#include "gool/name.h"
#include "html/css/css_istream.h"
#include "html/css/style_def.h"
#include "tool/eval/conduit.h"

namespace selector_test {

using html::css_istream;
using html::style_def;
using namespace html_test;

namespace {

using selector_list = tool::array<tool::handle<style_def>>;

// Selector parsing only checks that a bag is given: any address stands for one.
html::style_bag* a_bag() {
    // The static gives a non-null address that lasts for the whole run. Only one char lies behind
    // it, so the pointer must never be dereferenced as a style_bag.
    static char marker;
    return reinterpret_cast<html::style_bag*>(&marker);
}

struct parsed {
    selector_list list;
    bool result = false;
    char16_t next = 0; // the character the stream stands at afterwards
};

// The stream is local to this call, so the character it stopped at is copied into the result
// before the stream goes away. Passing false for with_bag hands parse_list a null bag.
parsed parse(const char16_t* text, bool with_bag = true) {
    parsed p;
    css_istream in(tool::wchars(text), tool::string("t.css"), 1);
    p.result = style_def::parse_list(with_bag ? a_bag() : nullptr, in, p.list);
    p.next = in.current();
    return p;
}

// Looks at the list size and not at the result flag, because a selector that simply runs to the
// end of the input reports false and still fills the list. A failed parse, or a list of two, comes
// back as a null handle, so callers test it before use.
tool::handle<style_def> one(const char16_t* text, bool with_bag = true) {
    parsed p = parse(text, with_bag);
    return p.list.size() == 1 ? p.list[0] : tool::handle<style_def>();
}

// The temporary tool::string dies at the end of the statement; by then its characters have been
// copied into the std::string.
std::string utf8(const tool::ustring& s) { return tool::string(s.chars()).c_str(); }

} // namespace

TEST(selector_parse, lists) {
    parsed p = parse(u"h1, h2 {");
    EXPECT_TRUE(p.result);
    ASSERT_EQ(p.list.size(), 2);
    EXPECT_EQ(p.next, u'{');
    EXPECT_EQ(utf8(p.list[0]->selector_text), "h1");
    EXPECT_EQ(utf8(p.list[1]->selector_text), " h2 ") << "from after the comma up to the brace, untrimmed";
    EXPECT_EQ(p.list[1]->url, "t.css");

    p = parse(u"h1, h2");
    EXPECT_FALSE(p.result);
    EXPECT_EQ(p.list.size(), 2) << "at the end of the input the list stands";

    // An unknown pseudo-class fails the whole list and leaves the stream at the next ','.
    p = parse(u"a:bogus, b {");
    EXPECT_FALSE(p.result);
    EXPECT_TRUE(p.list.is_empty());
    EXPECT_EQ(p.next, u',');

    // Each text breaks one rule: a space after '[', a pseudo-class in capitals, an unknown name,
    // :lang without its argument, two pseudo-elements, a stray ')', a '*' after a tag, and a
    // string after a compound.
    for (const char16_t* bad : {u"[ title]", u":HOVER", u":readonly", u"a:lang", u"p::before::after", u"a)", u"a*", u"a \"s\""})
        EXPECT_TRUE(parse(bad).list.is_empty()) << tool::string(tool::wchars(bad)).c_str();
}

TEST(selector_parse, compounds) {
    // Classes add up as conditions with the '~' operator, kept in written order, while a second id
    // replaces the first: #x#y leaves "y".
    tool::handle<style_def> s = one(u".a.b#x#y");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->attr_conditions.size(), 2);
    EXPECT_EQ(s->attr_conditions[1].op, unsigned('~'));
    EXPECT_EQ(utf8(s->attr_conditions[1].value), "b");
    EXPECT_EQ(utf8(s->id), "y");

    // Opposite states do not combine. The later one takes the place of the earlier, so the mask
    // holds a single bit: bit 31 for :unchecked, bit 6 for :checked.
    EXPECT_EQ(one(u"div:checked:unchecked")->state_mask, 1ull << 31);
    EXPECT_EQ(one(u"div:unchecked:checked")->state_mask, 1ull << 6);

    s = one(u"[title = 'x y']");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->attr_conditions[0].attr, gool::name::symbol("title"));
    EXPECT_EQ(utf8(s->attr_conditions[0].value), "x y");
    EXPECT_EQ(s->attr_conditions[0].op, unsigned('='));

    // The short forms in parentheses and after '|' turn into ordinary attribute conditions, on
    // name and on type, in the order they are written.
    s = one(u"input(email)|text");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->attr_conditions[0].attr, unsigned(html::ATTR_NAME));
    EXPECT_EQ(s->attr_conditions[1].attr, gool::name::symbol("type"));
    EXPECT_EQ(utf8(s->attr_conditions[1].value), "text");

    EXPECT_EQ(one(u":has-child-of-type")->has_child_of_type, 0u) << "accepted without argument, tests nothing";
    EXPECT_EQ(one(u"a:link")->attr_conditions[0].attr, unsigned(html::ATTR_HREF));
}

TEST(selector_parse, nth_pairs) {
    // These are the stored pairs, which can differ from the written ones: "n" is held as 1, 1,
    // "even" as 2, 2 and 2n-1 as 2, -2. Code that reads nth_child_b must not take it for the
    // written offset.
    static const struct {
        const char16_t* in;
        int a, b;
    } cases[] = {
        {u"li:nth-child(2n-1)", 2, -2}, {u"li:nth-child(odd)", 2, 1}, {u"li:nth-child(even)", 2, 2},
        {u"li:nth-child(n)", 1, 1},     {u"li:nth-child(3)", 0, 3},   {u"li:nth-child( -n + 2 )", -1, 2},
        {u"li:nth-child(2n+1)", 2, 1},  {u"li:nth-child(-0)", 0, 0},  {u"li:first-child", 0, 1},
    };
    for (const auto& c : cases) {
        tool::handle<style_def> s = one(c.in);
        ASSERT_TRUE(s) << tool::string(tool::wchars(c.in)).c_str();
        EXPECT_EQ(s->nth_child_a, c.a) << tool::string(tool::wchars(c.in)).c_str();
        EXPECT_EQ(s->nth_child_b, c.b) << tool::string(tool::wchars(c.in)).c_str();
        // Must hold for -0 too, where both numbers are 0: the selector still carries a position
        // condition, one that no child meets.
        EXPECT_TRUE(s->nth_child_set);
    }
    // A sign with no number after it fails, and so does a space between the name and its
    // parenthesis.
    EXPECT_TRUE(parse(u"li:nth-child(2n+)").list.is_empty());
    EXPECT_TRUE(parse(u"li:nth-child (2)").list.is_empty());
}

TEST(selector_parse, pseudo_elements_and_chains) {
    tool::handle<style_def> s = one(u"p::before");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pseudo_element, style_def::PSEUDO_BEFORE);
    EXPECT_TRUE(parse(u"p::before", false).list.is_empty()) << "no bag, no pseudo-elements";
    tool::handle<style_def> single = one(u"p:before");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->pseudo_element, s->pseudo_element);
    EXPECT_EQ(single->tag, s->tag);

    // A mark is no pseudo-element: its names go into the mark field as span classes and
    // pseudo_element stays at none.
    s = one(u"p::mark(x, y)");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pseudo_element, style_def::PSEUDO_NONE);
    EXPECT_EQ(html::span_class_count(s->mark), 2);

    // The handle in the list is the rightmost compound, and prev leads to the left. A combinator
    // is stored on the compound to its left, and repeated '>' add up in child_levels.
    s = one(u"a > > b");
    ASSERT_TRUE(s && s->prev);
    EXPECT_EQ(s->prev->child_levels, 2);
    // Read from the right: c is the entry, b before it carries 2 for '~', and a before that
    // carries 1 for '+'.
    s = one(u"a + b ~ c");
    ASSERT_TRUE(s && s->prev && s->prev->prev);
    EXPECT_EQ(s->prev->sibling_combinator, 2u);
    EXPECT_EQ(s->prev->prev->sibling_combinator, 1u);

    s = one(u"> p");
    ASSERT_TRUE(s && s->prev);
    EXPECT_EQ(s->prev->state_mask, style_def::ROOT_FLAG) << "an empty compound that only the root matches";
    EXPECT_EQ(s->prev->child_levels, 1);

    // Negations form a chain through prev with the last written first, so the head is :hover, bit
    // 1, and .x comes behind it.
    s = one(u"a:not(.x):not(:hover)");
    ASSERT_TRUE(s && s->negations && s->negations->prev);
    EXPECT_EQ(s->negations->state_mask, 1ull << 1);
    EXPECT_TRUE(parse(u"a:not(p::before)").list.is_empty());
}

TEST(selector_support, specificity_and_dash_match) {
    unsigned ids = 0, conditions = 0, types = 0;
    // The counts cover the whole chain, not just the rightmost compound: #x gives one id, .a and
    // :hover two conditions, span one type. The temporary handle lives until the call ends, which
    // keeps the raw pointer valid.
    style_def::specificity(one(u"#x.a:hover span").get(), ids, conditions, types);
    EXPECT_EQ(ids, 1u);
    EXPECT_EQ(conditions, 2u);
    EXPECT_EQ(types, 1u);

    // A mark of eight classes counts eight conditions; :nth-child(0) counts one.
    ids = conditions = types = 0;
    style_def::specificity(one(u"::mark(s1,s2,s3,s4,s5,s6,s7,s8)").get(), ids, conditions, types);
    EXPECT_EQ(conditions, 8u);
    ids = conditions = types = 0;
    // The .q inside :not() and the ::before add nothing to the conditions, so the 1 comes from the
    // position alone.
    style_def::specificity(one(u":nth-child(0):not(.q)::before").get(), ids, conditions, types);
    EXPECT_EQ(conditions, 1u);

    // The text up to the first dash has to equal the token: "en-US" gives "en", but "eng" has no
    // dash and is compared whole. In "-x" that first part is empty, so an empty token matches.
    EXPECT_TRUE(html::match_first_token(u"en", u"en-US", '-'));
    EXPECT_FALSE(html::match_first_token(u"en", u"eng", '-'));
    EXPECT_FALSE(html::match_first_token(u"en", u"", '-'));
    EXPECT_TRUE(html::match_first_token(u"", u"-x", '-'));
}

namespace {

html::element* by_id(html::element* root, const char16_t* id) { return root->find_by_id(tool::wchars(id), true, false); }

// A selector that does not parse is recorded as a failure here, so a check that expects no match
// cannot pass merely because the parse failed. A null scope sets no limit on the ancestors looked
// at.
bool matches(const char16_t* selector, html::element* e, html::element* scope = nullptr) {
    tool::handle<style_def> s = one(selector);
    EXPECT_TRUE(s) << tool::string(tool::wchars(selector)).c_str();
    return s && s->match(e, scope);
}

// The 1-based positions of the children of `parent` that the selector matches.
std::string positions(const char16_t* selector, html::element* parent) {
    // Positions are joined without a separator, so the result is clear only for parents with fewer
    // than ten children. The text for a failed parse can never equal a row of digits.
    std::string out;
    tool::handle<style_def> s = one(selector);
    if (!s) return "parse failed";
    for (int i = 0; i < parent->n_children(); ++i)
        if (s->match(parent->child(i), nullptr)) out += std::to_string(i + 1);
    return out;
}

} // namespace

TEST(selector_match, descendants_and_scope) {
    auto d = html_test::parse("<div id=r><p id=p></p></div><div><section id=r2><p id=p2></p></section></div>"
                              "<section><div id=lone></div></section><div><div id=inner></div></div>");
    html::element *r = by_id(d, u"r"), *p = by_id(d, u"p"), *r2 = by_id(d, u"r2"), *p2 = by_id(d, u"p2");
    EXPECT_TRUE(matches(u"div p", p, r)) << "the scope itself can match a compound";
    EXPECT_FALSE(matches(u"div p", p2, r2)) << "the scope's parent cannot";
    EXPECT_TRUE(matches(u"div p", p2));
    // The parent of lone is a section, so the one div at hand is the element itself, and an
    // element does not count as its own ancestor.
    EXPECT_FALSE(matches(u"div div", by_id(d, u"lone")));
    EXPECT_TRUE(matches(u"div div", by_id(d, u"inner")));
    // Here the div is the direct parent of p, and two '>' still match, so child_levels must not be
    // read as an exact distance.
    EXPECT_TRUE(matches(u"div > > p", p));
    EXPECT_FALSE(matches(u"section > p", p));
    EXPECT_TRUE(matches(u"> p", p, r)) << "a leading '>' is relative to the scope";
    EXPECT_FALSE(matches(u"> p", p2, r));
}

TEST(selector_match, positions) {
    auto d = html_test::parse("<ul id=u><li></li><li></li><li></li><li></li><li></li></ul>");
    html::element* ul = by_id(d, u"u");
    // Worked from the formula over five items: -n+2 gives 2 and 1 for n = 0 and 1 and then drops
    // below the first position, hence "12". The sibling rules leave out item 1, which has no li
    // before it.
    static const struct {
        const char16_t* selector;
        const char* positions;
    } cases[] = {
        {u"li:nth-child(2n-1)", "135"}, {u"li:nth-child(odd)", "135"},   {u"li:nth-child(2n+1)", "135"},
        {u"li:nth-child(2n)", "24"},     {u"li:nth-child(-n+2)", "12"},   {u"li:nth-child(n)", "12345"},
        {u"li:nth-child(3)", "3"},       {u"li:nth-last-child(1)", "5"},  {u"li:last-child", "5"},
        {u"li:first-of-type", "1"},      {u"li:only-child", ""},          {u"li + li", "2345"},
        {u"li:first-child ~ li", "2345"},
        // Written zero positions select nothing; 2n+0 is 2n.
        {u"li:nth-child(0)", ""},        {u"li:nth-child(0n+0)", ""},     {u"li:nth-child(-0)", ""},
        {u"li:nth-last-child(0)", ""},   {u"li:nth-child(2n+0)", "24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positions(c.selector, ul), c.positions) << tool::string(tool::wchars(c.selector)).c_str();

    // An element without a parent has no siblings to count. Both numeric forms tried here match
    // whatever their number, while the only-child and of-type forms do not.
    tool::handle<html::element> lone(new html::element(html::tag::LI));
    for (const char16_t* s : {u"li:nth-child(2)", u"li:nth-last-child(3)"}) EXPECT_TRUE(matches(s, lone));
    for (const char16_t* s : {u"li:only-child", u"li:first-of-type", u"li:last-of-type", u"li:only-of-type"})
        EXPECT_FALSE(matches(s, lone)) << tool::string(tool::wchars(s)).c_str();
    EXPECT_TRUE(matches(u":has(li)", ul));
    EXPECT_FALSE(matches(u":has-child-of-type(li)", ul)) << "five li, not exactly one";
}

TEST(selector_match, attributes) {
    auto d = html_test::parse("<p id=a lang=en-GB class='b a'></p><p id=b lang=english class=A></p>");
    html::element *a = by_id(d, u"a"), *b = by_id(d, u"b");
    // Neither element has an attribute x, yet ^= and $= with an empty value match and *= does not.
    // %= finds a word in any case and == compares the whole value in any case, while ~= and the
    // class form heed case.
    static const struct {
        const char16_t* selector;
        bool a, b;
    } cases[] = {
        {u"[x^='']", true, true},     {u"[x$='']", true, true},     {u"[x*='']", false, false},
        {u"[lang|=en]", true, false}, {u".a", true, false},          {u"[class%=A]", true, true},
        {u"[class~=a]", true, false}, {u"[lang==EN-gb]", true, false}, {u"[lang*=gl]", false, true},
        {u"[lang^=en]", true, true},  {u"#a", true, false},          {u"p:not(.a)", false, true},
        {u"[lang]", true, true},      {u"[lang=en]", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matches(c.selector, a), c.a) << tool::string(tool::wchars(c.selector)).c_str();
        EXPECT_EQ(matches(c.selector, b), c.b) << tool::string(tool::wchars(c.selector)).c_str();
    }
}

TEST(selector_match, pseudo_elements) {
    tool::handle<html::element> p(new html::element(html::tag::P));
    tool::handle<html::element> before(new html::element(html::tag::BEFORE)), after(new html::element(html::tag::AFTER));
    // Neither box is put into a tree, so the owner is the one link through which the p part of the
    // selector can be checked.
    before->set_owner(p);
    after->set_owner(p);
    tool::handle<style_def> rule = one(u"p::before");
    ASSERT_TRUE(rule);
    // The rule answers true for the element as well as for its before box, so the result alone
    // does not tell which of the two it is meant for.
    EXPECT_TRUE(rule->match(p, nullptr));
    EXPECT_TRUE(rule->match(before, nullptr));
    EXPECT_FALSE(rule->match(after, nullptr));
    EXPECT_FALSE(matches(u"*", before)) << "the universal selector skips pseudo-elements";
}

TEST(selector_match, media_conditions) {
    auto d = html_test::parse("<p id=p></p>");
    tool::handle<style_def> rule = one(u"p");
    // Setting media makes the rule conditional. The conduit stays empty because the fake view
    // supplies the answer through media_result.
    rule->media = new tool::eval::conduit();
    html::element* p = by_id(d, u"p");
    EXPECT_FALSE(rule->match(p, nullptr)) << "no view: no media rule matches";
    html_test::fake_view v;
    d->pview(&v);
    v.media_result = false;
    EXPECT_FALSE(rule->match(p, nullptr));
    v.media_result = true;
    EXPECT_TRUE(rule->match(p, nullptr));
    // The view is declared after the document and so is destroyed first; without this the document
    // would be left holding a dangling pointer.
    d->pview(nullptr);
}

TEST(selector_match, marks_on_elements) {
    auto d = html_test::parse("<div><a id=a></a><b id=b></b></div>");
    html::element *a = by_id(d, u"a"), *b = by_id(d, u"b");
    // Matching also writes to the element: the failed :hover test still records bit 1 in
    // state_dependencies, which the next check reads. The later checks build on the marks left by
    // earlier calls, so their order matters.
    EXPECT_FALSE(matches(u"b:hover", b));
    EXPECT_EQ(b->state_dependencies, 1ull << 1);
    b->state |= 1ull << 1;
    EXPECT_TRUE(matches(u"b:hover", b));
    EXPECT_TRUE(matches(u"a + b", b));
    EXPECT_TRUE(b->flags & html::element::FAST_MATCH_DISABLED);
    // The mark goes on the earlier sibling, a, since it is a that the match of b depended on.
    EXPECT_TRUE(a->flags & html::element::SIBLING_DEPENDENT);
    EXPECT_FALSE(b->flags & html::element::SIBLING_DEPENDENT);

    // A hover change matters to b:hover, not to a plain rule.
    EXPECT_TRUE(one(u"b:hover")->depends_single(b, 1ull << 1, nullptr));
    EXPECT_FALSE(one(u"b")->depends_single(b, 1ull << 1, nullptr));
    // The rule does depend on a state, but on another bit than the one asked about.
    EXPECT_FALSE(one(u"b:focus")->depends_single(b, 1ull << 1, nullptr));

    html::disable_fast_css_match(b, false);
    EXPECT_FALSE(b->flags & html::element::FAST_MATCH_DISABLED);
    EXPECT_TRUE(matches(u":root", d));
    EXPECT_FALSE(matches(u":root", a));
}

} // namespace selector_test
