// Finding elements by selector, downward and upward.
#include <gtest/gtest.h>
#include "parse_helpers.h"
#include "html/dom/selector_context.h"

using namespace html_test;

namespace {

html::element* by_id(html::element* root, const char16_t* id) { return root->find_by_id(tool::wchars(id), true, false); }

// Joins the ids with spaces in the order found, so one string comparison checks both which
// elements matched and their order. An element without an id still adds its space once something
// precedes it.
std::string ids(const tool::array<tool::handle<html::element>>& els) {
    std::string s;
    for (const auto& e : els) s += std::string(s.empty() ? "" : " ") + tool::string(e->atts.get(html::ATTR_ID).chars()).c_str();
    return s;
}

// Turns a null result into the word "null", so a miss can be compared like any id. No element in
// these tests may therefore use that id.
std::string id_of(const html::element* e) { return e ? tool::string(e->atts.get(html::ATTR_ID).chars()).c_str() : "null"; }

// An element whose visibility a test sets.
struct shown : html::element {
    explicit shown(unsigned t, bool v) : html::element(t), visible(v) {}
    // Ignores the view, which lets the tests ask for visible elements while passing a null view.
    bool is_it_visible(html::view*) const override { return visible; }
    bool visible;
};

} // namespace

TEST(find_elements, downward) {
    auto d = parse("<div id=top><section id=s><p id=p1></p><div id=root><p id=p2></p><p id=p3></p></div></section></div>");
    html::element* root = by_id(d, u"root");
    // An empty selector matches nothing, rather than everything.
    EXPECT_EQ(html::find_first(nullptr, root, u"", false, false), nullptr);
    EXPECT_EQ(html::find_first(nullptr, root, u"#root", false, false), nullptr) << "the root is no candidate";
    EXPECT_EQ(id_of(html::find_first(nullptr, root, u"p", false, false)), "p2");
    // A leading '<' moves the start of the search one parent up, here from root to the section.
    // There p1 precedes p2 in document order, so the answer changes from p2 to p1.
    EXPECT_EQ(id_of(html::find_first(nullptr, root, u"< p", false, false)), "p1") << "from the root's parent";
    // Two steps are needed to find the section: after one step it would itself be the start of the
    // search, which is no candidate.
    EXPECT_EQ(id_of(html::find_first(nullptr, root, u"<< section", false, false)), "s") << "from the grandparent";
    EXPECT_EQ(id_of(html::find_first(nullptr, root, u"<<<<<<<< #p3", false, false)), "null")
        << "more '<' than ancestors: no root, and no view to search";
    // An unknown pseudo-class makes the selector match nothing. It is not dropped, or p2 would be
    // found.
    EXPECT_EQ(id_of(html::find_first(nullptr, root, u"p:bogus", false, false)), "null");

    tool::array<tool::handle<html::element>> all;
    html::find_all(nullptr, all, d, u"p, section", false);
    EXPECT_EQ(ids(all), "s p1 p2 p3") << "document order, any selector of the list";
    int seen = 0;
    // Returning true from the callback ends the search. The document has three p elements, so
    // without the stop the count would reach 3.
    html::find_all(nullptr, d, u"p", [&](html::element*) { return ++seen == 2; }, false);
    EXPECT_EQ(seen, 2) << "the callback stops the search";
}

TEST(find_elements, visibility_and_frames) {
    // Built by hand because parsing would not create the elements with settable visibility. The
    // tree is root, then hidden, then inner, and the id on inner is only a label.
    tool::handle<html::element> root(new html::element(html::tag::DIV));
    tool::handle<html::element> hidden(new shown(html::tag::DIV, false)), inner(new shown(html::tag::DIV, true));
    inner->atts.set(html::ATTR_ID, u"inner");
    hidden->append(inner, nullptr);
    root->append(hidden, nullptr);
    EXPECT_EQ(html::find_first(nullptr, root, u"div", true, false), inner.get())
        << "a hidden element is passed over, not its visible descendants";
    EXPECT_EQ(html::find_first(nullptr, root, u"div", false, false), hidden.get());

    tool::handle<html::element> frame(new html::element(html::tag::DIV));
    tool::handle<html::document> sub(new html::document());
    tool::handle<html::element> deep(new html::element(html::tag::P));
    sub->append(deep, nullptr);
    frame->append(sub.get(), nullptr);
    // The last argument decides whether the search enters a nested document. The sole p lies
    // inside one, so the same call misses with false and finds it with true.
    EXPECT_EQ(html::find_first(nullptr, frame, u"p", false, false), nullptr);
    EXPECT_EQ(html::find_first(nullptr, frame, u"p", false, true), deep.get());
}

// Every match in document order, the same when a selector comes again (its
// parsed form is kept: more selectors than are kept come round in turn) and
// after the tree changed; a nested document is passed over.
TEST(find_elements, all_matches_of_selectors_asked_again) {
    auto d = parse("<div id=r><p id=a class=x></p><em id=b class=x></em><div id=c><p id=d></p></div></div>");
    tool::handle<html::document> sub(new html::document());
    tool::handle<html::element> deep(new html::element(html::tag::P));
    sub->append(deep, nullptr);
    // The nested p has no id. If a search for p entered the nested document, the list would read
    // "a d " with a trailing space and differ from "a d".
    by_id(d, u"c")->append(sub.get(), nullptr);
    static const struct {
        const char16_t* selector;
        const char* before;
        const char* after; // once <p id=e> is added under #c
    } cases[] = {
        {u"p", "a d", "a d e"},         {u"em", "b", "b"},        {u"p.x", "a", "a"},
        {u".x", "a b", "a b"},          {u"div p", "a d", "a d e"}, {u"div > p", "a d", "a d e"},
        {u"p, em", "a b d", "a b d e"}, {u"#d", "d", "d"},        {u"*", "r a b c d", "r a b c d e"},
        {u"em + div", "c", "c"},        {u"p:not(.x)", "d", "d e"}, {u"[class~=x]", "a b", "a b"},
        {u".x.y", "", ""},
    };
    // Round 0 compares with the first column and then adds e under c; round 1 asks the same
    // thirteen selectors again and compares with the second. A result remembered from round 0
    // would lack e. The p added at the end of round 1 is not examined.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            tool::array<tool::handle<html::element>> found;
            html::find_all(nullptr, found, d, c.selector, false);
            EXPECT_EQ(ids(found), round ? c.after : c.before) << tool::string(tool::wchars(c.selector)).c_str();
        }
        tool::handle<html::element> e(new html::element(html::tag::P));
        e->atts.set(html::ATTR_ID, u"e");
        by_id(d, u"c")->append(e, nullptr);
    }
}

TEST(find_elements, upward) {
    auto d = parse("<div id=a class=x><div id=b class=x><span id=c class=x></span></div></div>");
    html::element *a = by_id(d, u"a"), *b = by_id(d, u"b"), *c = by_id(d, u"c");
    // The last argument limits how many elements are tested, counting the starting one; 0 sets no
    // limit. From c, 1 covers c alone, 2 covers c and b, and 3 reaches a.
    EXPECT_EQ(id_of(html::find_first_parent(nullptr, d, c, u"div", 1)), "null") << "depth 1 tests only the element";
    EXPECT_EQ(id_of(html::find_first_parent(nullptr, d, c, u"span", 1)), "c");
    EXPECT_EQ(id_of(html::find_first_parent(nullptr, d, c, u"div", 0)), "b");
    // Here b is passed as the root and is the nearest div, but the walk ends before testing it and
    // does not go on to a.
    EXPECT_EQ(id_of(html::find_first_parent(nullptr, b, c, u"div", 0)), "null") << "the root is not tested";
    EXPECT_EQ(id_of(html::find_first_parent(nullptr, c, u"#a", 0)), "a");
    EXPECT_EQ(id_of(html::find_first_parent_or_root(nullptr, b, c, u"#b")), "b") << "the root included";
    EXPECT_EQ(id_of(html::find_first_parent_or_root(nullptr, b, c, u"#a")), "null");
    // The starting element is a candidate here too, so c answers for itself although b and a also
    // carry the class.
    EXPECT_EQ(id_of(html::find_first_ui_parent(nullptr, d, c, u".x", 0)), "c");
    EXPECT_EQ(id_of(html::find_first_ui_parent(nullptr, d, c, u"#a", 2)), "null");
    EXPECT_EQ(id_of(html::find_first_ui_parent(nullptr, d, c, u"#a", 3)), "a");

    tool::array<tool::handle<html::element>> parents;
    html::find_all_parents(nullptr, parents, c, u".x");
    EXPECT_EQ(ids(parents), "c b a") << "the element first";

    // The second selector is looked for upward and the first downward from there: #a leads from c
    // to a, and span leads back to c. With the first empty the upward match is the answer; with
    // the second empty the search goes down from the given element; with both empty there is no
    // result.
    EXPECT_EQ(id_of(html::find_first_ex(nullptr, c, u"span", u"#a", false)), "c");
    EXPECT_EQ(id_of(html::find_first_ex(nullptr, c, u"", u"#a", false)), "a");
    EXPECT_EQ(id_of(html::find_first_ex(nullptr, c, u"", u"", false)), "null");
    EXPECT_EQ(id_of(html::find_first_ex(nullptr, a, u"span", u"", false)), "c");
}
