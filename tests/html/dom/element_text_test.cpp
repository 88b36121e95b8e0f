/*
 * Checks how an element's text is read and replaced, and which child elements and generated parts
 * it lists. Trees come from parsed markup or are built by hand, and tree() prints the result for
 * comparison. Reads and writes go to the behavior chain first and reach the element's own children
 * when no behavior takes them. The fake view records calls, so a test can tell whether a change
 * asked for an update.
 */
#include <gtest/gtest.h>
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/generated_content.h"
#include "parse_helpers.h"

using namespace html_test;

namespace {
// The pointer is borrowed, so the document must outlive its use. A handle returned by parse inside
// an expression lives until that whole expression ends, long enough for the get_text call below.
element* first(const tool::handle<html::document>& d) {
    return static_cast<element*>(d->children[0].get());
}

// An input-like element: its content is not laid out as children.
class atomic : public element {
public:
    using element::element;
    bool is_atomic_box() const override { return true; }
};

// Takes every text request and records it.
class text_behavior : public html::ctl {
public:
    bool get_text(html::view&, element&, tool::ustring& out) override {
        out = u"from behavior";
        return true;
    }
    bool set_text(html::view&, element&, tool::wchars t) override {
        got = t;
        return true;
    }
    // Nothing is stored here: the answer alone decides whether the element goes on to parse the
    // bytes into its own children.
    bool set_html(html::view&, element&, tool::bytes) override { return html_taken; }
    tool::ustring got;
    bool html_taken = true;
};
} // namespace

TEST(element_text, document_text) {
    fake_view v;
    static const struct {
        const char* markup;
        const char16_t* text;
    } cases[] = {
        {"<p></p>", u""},
        {"<p>a<br>b</p>", u"a\r\nb"},
        {"<span>x<!--c-->y</span>", u"xy"},
        {"<div><p alt=A>child</p>!</div>", u"A!"},
        {"<div><p>a</p><p>b</p></div>", u"ab"},
        {"<p>&lt;x&gt;</p>", u"<x>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first(parse(c.markup))->get_text(v), c.text) << c.markup;
}

TEST(element_text, atomic_boxes_give_their_value_unless_asked_whole) {
    fake_view v;
    tool::handle<atomic> input(new atomic(tag::INPUT));
    input->atts.set(html::ATTR_VALUE, u"typed");
    eh p = el(tag::P, {txt(u"a"), input, txt(u"b")});
    // The atomic child adds nothing to its parent's text, not even its value, so "a" and "b" meet
    // directly.
    EXPECT_EQ(p->get_text(v), u"ab");
    tool::array<char16_t> out;
    input->emit_text(out, false);
    EXPECT_EQ(tool::ustring(out.items()), u"typed");
    // One that holds only text gives that text.
    input->append(txt(u"inner"), nullptr);
    out.clear();
    input->emit_text(out, false);
    EXPECT_EQ(tool::ustring(out.items()), u"inner");
}

TEST(element_text, behaviors_answer_first) {
    fake_view v;
    eh p = el(tag::P, {txt(u"own")});
    tool::handle<text_behavior> b(new text_behavior());
    p->behavior = new html::ctl(); // answers nothing: the next one is asked
    p->behavior->next = b.get();
    EXPECT_EQ(p->get_text(v), u"from behavior");
    p->set_text_value(v, u"new");
    EXPECT_EQ(b->got, u"new");
    EXPECT_EQ(tree(p), R"("own")");
    EXPECT_TRUE(v.calls.empty()); // no refresh either

    std::string html = "<b>x</b>";
    p->set_html_value(v, bytes_of(html));
    EXPECT_EQ(tree(p), R"("own")");
    // Once the behavior declines, the call falls through to the element, and the parsed b element
    // replaces its text child.
    b->html_taken = false;
    p->set_html_value(v, bytes_of(html));
    EXPECT_EQ(tree(p), R"(b("x"))");
}

TEST(element_text, set_text_and_value) {
    fake_view v;
    eh p = el(tag::P, {el(tag::DIV, {txt(u"x")}), txt(u"y")});
    p->set_text(nullptr, u"");
    EXPECT_EQ(tree(p), R"("")");
    p->set_text_value(v, u"z");
    EXPECT_EQ(tree(p), R"("z")");
    // The first set_text had no view to report to, so the first recorded call comes from
    // set_text_value.
    EXPECT_EQ(v.calls.front(), (call{"add_to_update", p, html::CHANGE_DIMENSION}));
}

TEST(element_text, ui_children_put_generated_parts_around_the_content) {
    eh li = el(tag::LI, {el(tag::SPAN), txt(u"t"), el(tag::DIV)});
    tool::array<eh> out;
    li->collect_ui_children(out);
    // The text child is left out: span and div make two.
    ASSERT_EQ(out.size(), 2);
    li->generated = new html::css_content();
    // The parts are assigned as after, marker, before, so the order expected below has to come
    // from collect_ui_children.
    li->generated->after = el(tag::AFTER);
    li->generated->marker = el(tag::MARKER);
    li->generated->before = el(tag::BEFORE);
    out.clear();
    li->collect_ui_children(out);
    std::string names;
    for (const eh& e : out)
        names += std::string(e->node_name().c_str()) + " ";
    EXPECT_EQ(names, "::before span div ::after ::marker ");
    EXPECT_EQ(li->marker_element(), li->generated->marker.get());
    EXPECT_EQ(li->shade_element(), nullptr);
}
