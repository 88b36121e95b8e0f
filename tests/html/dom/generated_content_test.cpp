/*
 * Checks the nodes an element shows once style rules with content, ::before, ::after and ::marker
 * apply. The tests load markup with a style sheet, call get_style on an element and then read its
 * generated parts or its node list. A part is an element with a style of its own, so get_style has
 * to run on the owner first and then on the part before the part's text can be read. The last test
 * skips style sheets and evaluates content values directly against a small hand-built tree.
 */
#include <gtest/gtest.h>
#include "html/dom/generated_content.h"
#include "element_style_fixture.h"

using namespace html_test;

namespace {

// Lets a test compare a whole node list with one string: for example, a ::before part followed by
// the text T gives "::before 'T'".
struct generated_content : element_style {
    // The node list as text: tag names, text in quotes.
    std::string nodes(html::element* e) {
        tool::array<tool::handle<html::node>> out;
        std::string s;
        for (const tool::handle<html::node>& n : e->get_nodes(v, out)) {
            if (!s.empty()) s += ' ';
            if (n->is_text())
                s += "'" + utf8(n->chars()) + "'";
            else
                s += static_cast<html::element&>(*n).node_name().c_str();
        }
        return s;
    }
};

// Both divs get the parts, but the .c rule matches just the first one: its span gives way to the
// text T, while the second keeps its span.
TEST_F(generated_content, content_replaces_the_children_between_before_and_after) {
    load("<div id=d class=c><span>x</span></div><div id=e><span>y</span></div>",
         "div::before { content: 'B' } div::after { content: 'A' } .c { content: 'T' }");
    html::element* d = by_id(u"d");
    d->get_style(v, doc.get());
    ASSERT_TRUE(d->generated);
    EXPECT_EQ(nodes(d), "::before 'T' ::after");
    // The address is kept so that it can be compared after the styles are reset. A rebuilt text
    // node would normally show up as a different address.
    html::text* t = d->generated->content_text.get();
    d->reset_styles(v);
    EXPECT_EQ(d->generated->content_text.get(), t) << "the same text keeps its node";
    // The parts have their own styles from the pseudo-element rules.
    html::element* before = d->generated->before.get();
    // The owner's get_style made this part, but the part's own content text depends on its own
    // style, which is worked out here.
    before->get_style(v, doc.get());
    EXPECT_EQ(nodes(before), "'B'");

    html::element* e = by_id(u"e");
    e->get_style(v, doc.get());
    EXPECT_EQ(nodes(e), "::before span ::after");
}

// A list item's marker part is a text block: it lays its text out as lines
// and takes the ::marker rules.
TEST_F(generated_content, the_marker_part_is_a_text_block_with_its_own_rules) {
    load("<ul><li id=i>x</li></ul>", "li::marker { content: 'one two'; color: red }");
    html::element* li = by_id(u"i");
    li->get_style(v, doc.get());
    ASSERT_TRUE(li->generated && li->generated->marker);
    html::element* m = li->generated->marker.get();
    EXPECT_TRUE(m->is_text_block());
    m->get_style(v, doc.get());
    EXPECT_EQ(m->style->color, gool::color_v::literal(255, 0, 0));
    EXPECT_EQ(nodes(m), "'one two'");
}

TEST_F(generated_content, anonymous_elements_get_no_parts) {
    load("<div id=p></div>", "div::before { content: 'B' }");
    tool::handle<html::element> a(new html::element(tag::DIV));
    // The flag has to be set before get_style, which is where parts are made. The check accepts
    // either no generated content at all or one without a before part.
    a->flags |= html::element::ANONYMOUS;
    by_id(u"p")->append(a.get(), nullptr);
    a->get_style(v, doc.get());
    EXPECT_TRUE(!a->generated || !a->generated->before);
}

TEST_F(generated_content, editable_blocks_start_with_a_text_and_contents_flatten) {
    load("<div id=a><p>x</p></div><div id=b></div><div id=c><span class=k><b>1</b>2</span></div>",
         "#a, #b { content-editable: true } .k { display: contents }");
    for (const char16_t* id : {u"a", u"b"}) by_id(id)->state |= html::element::STATE_CONTENT_EDITABLE;
    // A text node is put ahead of the block child, so the list does not begin with the p. The
    // empty div gets a text node too.
    EXPECT_EQ(nodes(by_id(u"a")), "' ' p");
    EXPECT_EQ(nodes(by_id(u"b")), "''");
    html::element* c = by_id(u"c");
    c->get_style(v, doc.get());
    // The span's display value comes from its own style, so that style must exist before the list
    // of its parent is read. The span then drops out and its children, b and the text 2, take its
    // place.
    by_id(u"c")->first_element()->get_style(v, doc.get());
    EXPECT_EQ(nodes(c), "b '2'");
}

TEST_F(generated_content, attr_read_by_a_descendant_counts) {
    load("<div id=o><p id=p><span id=s title=t>x</span></p></div>",
         "span::before { content: attr(title) } p { content: parent-attr(lang) }");
    html::element* s = by_id(u"s");
    s->get_style(v, doc.get());
    s->generated->before->get_style(v, doc.get());
    // The text belongs to the before part's own generated content, not to that of the span, and
    // its value comes from the span's title.
    EXPECT_EQ(utf8(s->generated->before->generated->content_text->chars()), "t");
    by_id(u"p")->get_style(v, doc.get());
    // The title is read two levels below this div, yet the div reports it as used. No content rule
    // here names alt, so the last check is false.
    EXPECT_TRUE(html::is_used_by_style_content(by_id(u"o"), "title"));
    EXPECT_TRUE(html::is_used_by_style_content(by_id(u"p"), "lang"));
    EXPECT_FALSE(html::is_used_by_style_content(by_id(u"o"), "alt"));
}

// A generated part reads its owner's attributes, and its owner's parent's
// for parent-attr(); attr() with more arguments is its own text.
TEST(content_value_text, generated_parts_read_through_their_owner) {
    eh outer = el(tag::DIV);
    outer->atts.set(html::ATTR_ID, u"outer");
    eh owner = el(tag::SPAN);
    owner->atts.set(html::ATTR_ID, u"owner");
    outer->append(owner.get(), nullptr);
    eh before(new html::element(34));
    // The part is linked by hand through parent and owner, and is not added to the owner's
    // children. The chain is outer, owner, before, and the ids tell which element was read.
    before->parent = owner.get();
    before->set_owner(owner.get());

    // Builds the function value that a style sheet would give, such as attr(id), with each
    // argument pushed as a string.
    auto call = [](const char16_t* name, std::initializer_list<const char16_t*> args) {
        tool::value f = tool::value::make_function(tool::ustring(name));
        for (const char16_t* a : args) f.get_function()->push(tool::value(tool::ustring(a)));
        return f;
    };
    EXPECT_EQ(utf8(html::content_value_text(call(u"attr", {u"id"}), owner.get()).chars()), "owner");
    EXPECT_EQ(utf8(html::content_value_text(call(u"attr", {u"id"}), before.get()).chars()), "owner");
    // The part counts as its owner, so the parent meant here is the owner's parent, outer, and not
    // the owner.
    EXPECT_EQ(utf8(html::content_value_text(call(u"parent-attr", {u"id"}), before.get()).chars()), "outer");
    EXPECT_EQ(utf8(html::content_value_text(call(u"parent-attr", {u"id"}), outer.get()).chars()), "");
    EXPECT_EQ(utf8(html::content_value_text(call(u"parent-attr", {u"id", u"x"}), owner.get()).chars()), "");
    tool::value two = call(u"attr", {u"id", u"x"});
    EXPECT_EQ(utf8(html::content_value_text(two, owner.get()).chars()), utf8(two.get(u"").chars()));
    // Without this check the comparison above would also pass if both sides were empty.
    EXPECT_FALSE(html::content_value_text(two, owner.get()).is_empty());
    EXPECT_EQ(utf8(html::content_value_text(call(u"counter", {u"id"}), owner.get()).chars()), "");
    // A plain string is not a function call and is returned as it is.
    EXPECT_EQ(utf8(html::content_value_text(tool::value(u"text"), owner.get()).chars()), "text");
}

} // namespace
