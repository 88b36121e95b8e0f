#include <gtest/gtest.h>
#include "html/dom/document.h"
#include "html/dom/insert_html.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "parse_helpers.h"

using namespace html_test;
using html::SE_TYPE;

namespace {
// Inserts the fragment relative to child `at` of the div in
// "<div><i>1</i><i>2</i></div>" (-1: the div itself); answers the div's
// tree and what the handle designates afterwards.
std::pair<std::string, std::string> insert(const std::string& fragment, SE_TYPE where, int at,
                                           int index = 0, fake_view* v = nullptr) {
    auto d = parse("<div><i>1</i><i>2</i></div>");
    eh div(static_cast<element*>(d->children[0].get()));
    eh target = at < 0 ? div : eh(div->child(at));
    html::istream in(d->url, bytes_of(fragment));
    EXPECT_TRUE(html::insert_html(v, in, d, target, where, index));
    std::string handle = !target ? "null" : target == div ? "div" : target->node_name().c_str();
    if (target && target != div) handle += "(" + tree(target) + ")";
    return {tree(div), handle};
}
} // namespace

TEST(insert_html, placements) {
    using result = std::pair<std::string, std::string>;
    const std::string frag = "<b>x</b><u>y</u>";
    EXPECT_EQ(insert(frag, html::SE_REPLACE_CONTENT, -1), result(R"(b("x") u("y"))", "div"));
    EXPECT_EQ(insert(frag, html::SE_INSERT_AT, -1, 0),
              result(R"(b("x") u("y") i("1") i("2"))", R"(b("x"))"));
    EXPECT_EQ(insert(frag, html::SE_INSERT_AT, -1, 2),
              result(R"(i("1") i("2") b("x") u("y"))", R"(i("1"))"));
    EXPECT_EQ(insert(frag, html::SE_APPEND, -1),
              result(R"(i("1") i("2") b("x") u("y"))", R"(u("y"))"));
    EXPECT_EQ(insert(frag, html::SE_REPLACE, 1), result(R"(i("1") b("x") u("y"))", R"(u("y"))"));
    EXPECT_EQ(insert(frag, html::SE_INSERT_BEFORE, 0),
              result(R"(b("x") u("y") i("1") i("2"))", R"(u("y"))"));
    EXPECT_EQ(insert(frag, html::SE_INSERT_AFTER, 1),
              result(R"(i("1") i("2") b("x") u("y"))", R"(b("x"))"));
    // Without an element in the fragment the handle may end up null.
    EXPECT_EQ(insert("text", html::SE_INSERT_AFTER, 1), result(R"(i("1") i("2") "text")", "null"));
    EXPECT_EQ(insert("", html::SE_REPLACE_CONTENT, -1), result("", "div"));
}

TEST(insert_html, top_level_nodes_keep_their_order) {
    // Leading comments and white space stay, <html> is an ordinary element,
    // and nodes placed after an implied close still go in at the index.
    EXPECT_EQ(insert("<!--c--> <html>", html::SE_INSERT_AT, -1, 1).first,
              R"(i("1") !"c" " " html i("2"))");
    EXPECT_EQ(insert("<p>a<p>b", html::SE_INSERT_AT, -1, 0).first,
              R"(p("a") p("b") i("1") i("2"))");
    EXPECT_EQ(insert("<td>x", html::SE_INSERT_AT, -1, 1).first,
              R"(i("1") table(tr(td("x"))) i("2"))");
    EXPECT_EQ(insert("<table>t<tr></table>z", html::SE_INSERT_AT, -1, 0).first,
              R"("t" table(tbody*(tr)) "z" i("1") i("2"))");
}

TEST(insert_html, tells_the_view) {
    fake_view v;
    insert("<b>x</b>", html::SE_APPEND, -1, 0, &v);
    ASSERT_EQ(v.of("on_content_change").size(), 1u);
    EXPECT_EQ(v.of("on_content_change")[0].kind, int(html::MUTATION_ADDED));
    EXPECT_EQ(v.of("add_to_update").back().kind, int(html::CHANGE_CHILDREN));
    v.calls.clear();
    insert("<b>x</b>", html::SE_REPLACE, 0, 0, &v);
    EXPECT_EQ(v.of("on_content_change")[0].kind,
              int(html::MUTATION_ADDED | html::MUTATION_REMOVED));
}

TEST(insert_html, refuses_what_it_cannot_place) {
    auto d = parse("");
    eh lone = el(tag::DIV);
    std::string frag = "<b>x</b>";
    html::istream in(d->url, bytes_of(frag));
    EXPECT_FALSE(html::insert_html(nullptr, in, d, lone, SE_TYPE(6), 0));
    EXPECT_FALSE(html::insert_html(nullptr, in, d, lone, html::SE_INSERT_BEFORE, 0));
    eh none;
    EXPECT_FALSE(html::insert_html(nullptr, in, d, none, html::SE_APPEND, 0));
    EXPECT_TRUE(lone->children.is_empty());
}

TEST(insert_html, trees_built_by_code_obey_the_nesting_cap) {
    // Code could nest elements without bound, and serialising or destroying
    // 100000 levels overflowed the stack.
    auto d = parse("<div></div>");
    eh deepest(static_cast<element*>(d->children[0].get()));
    int levels = 2; // the document and the div
    for (;; ++levels) {
        eh e(new element(html::tag::DIV));
        if (!deepest->append(e.get(), nullptr)) break;
        deepest = e;
        ASSERT_LT(levels, 100000);
    }
    EXPECT_EQ(levels, element::max_depth);
    eh leaf(new element(html::tag::SPAN));
    EXPECT_FALSE(deepest->insert(0, leaf.get(), nullptr));
    EXPECT_TRUE(deepest->append(tool::handle<html::node>(new html::text(tool::wchars(u"t"))), nullptr)); // text fits
    // A subtree that would reach too far is refused whole; a shallow one fits.
    eh parent(deepest->parent.ptr());
    eh two(new element(html::tag::DIV));
    two->append(leaf.get(), nullptr);
    EXPECT_FALSE(parent->append(two.get(), nullptr));
    EXPECT_EQ(two->parent.ptr(), nullptr);
    EXPECT_TRUE(parent->append(leaf.get(), nullptr));

    // Inserted markup stops at the cap as parsed markup does; its text stays.
    eh at = deepest;
    std::string markup = "<i><b>x</b></i>y";
    html::istream in(d->url, bytes_of(markup));
    EXPECT_TRUE(html::insert_html(nullptr, in, d, at, html::SE_APPEND, 0));
    EXPECT_EQ(tree(deepest), R"("t" "x" "y")");
    std::string out = html_of(d);
    EXPECT_GT(out.size(), 0u);
}
