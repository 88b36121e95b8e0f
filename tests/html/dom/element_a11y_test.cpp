/*
 * Checks what elements report for accessibility: names, descriptions, live regions, children,
 * visibility, state and moves between neighbours. Most tests parse a small document with load(),
 * which also gives it the fixture's view, then find elements by id and attach a typed_ctl where
 * the answer depends on a control type. Label text is read through a layout class, so a test that
 * needs it must set kind on the labels before asking for a name. The last two tests build elements
 * by hand, because they need no more than tree links and state bits.
 */
#include <gtest/gtest.h>
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/layout/block.h"
#include "html/view/event.h"
#include "element_style_fixture.h"

using namespace html_test;

namespace {

// A behavior that reports a control type and, when asked, its children.
class typed_ctl : public html::ctl {
public:
    explicit typed_ctl(int type, bool own_children = false) : type(type), own_children(own_children) {}
    int get_type() const override { return type; }
    // The return value tells the element whether the behavior answered. With own_children false,
    // out stays untouched, so one class serves both as a plain typed control and as one with
    // children of its own.
    bool a11y_get_children(element*, tool::array<tool::handle<html::node>>& out) override {
        if (own_children) out.push(nh(txt(u"own")));
        return own_children;
    }
    int type;
    bool own_children;
};

// Presents the element's text as its UI text, as a text block would.
class text_kind : public html::layout_class {
public:
    bool get_ui_text(html::view&, const element& el, tool::array<char16_t>& out) const override {
        el.emit_text(out, false);
        return true;
    }
};
const text_kind shows_text;

class a11y_view : public fake_view {
public:
    a11y_view() { add_ref(); } // behaviors hold the view while attached
    bool send_behavior_event(html::event_behavior& e) override {
        sent.push_back(e.cmd);
        return true;
    }
    std::vector<int> sent;
};

// The string in name is shared by every name_of call of a test, so text() has a meaning only right
// after a name_of that returned true.
struct a11y : element_style {
    a11y_view av;
    tool::ustring name;

    void load(const std::string& markup) {
        doc = parse(markup);
        doc->pview(&av);
        html::application::set_stock_styles(tool::chars("div,p,span,label,input { display: block }"), false);
    }
    bool name_of(const char16_t* id) { return by_id(id)->a11y_get_name(av, name); }
    // The returned std::string copies the characters before the temporary behind c_str() is
    // destroyed at the end of the statement.
    std::string text() const { return tool::string(name.chars()).c_str(); }
};

} // namespace

TEST_F(a11y, names_from_labelledby_ids) {
    load("<div #a> First  </div><div #b>Second</div>"
         "<p #two aria-labelledby='a b'/><p #lead aria-labelledby=' a b'/><p #gone aria-labelledby='x y'/>"
         "<p #own aria-label='Own' aria-labelledby='a'/><p #half aria-labelledby='a  b'/>");
    // The text of a ends in two spaces, yet the name is "First Second": each text is trimmed and
    // the parts are joined by a single space.
    EXPECT_TRUE(name_of(u"two"));
    EXPECT_EQ(text(), "First Second");
    EXPECT_FALSE(name_of(u"lead")); // a leading space ends the list at once
    EXPECT_FALSE(name_of(u"gone")); // ids that name nothing
    // Both attributes are present here, and aria-label wins over the text of the element that
    // aria-labelledby points to.
    EXPECT_TRUE(name_of(u"own"));
    EXPECT_EQ(text(), "Own");
    EXPECT_TRUE(name_of(u"half")); // two spaces end the list after the first
    EXPECT_EQ(text(), "First");
}

TEST_F(a11y, names_of_controls) {
    load("<label for=in1> Name </label><input #in1><input #bare><div #plain>text</div>"
         "<label #lab>Outer<span #inner/></label>");
    // Label text is read through the layout kind, so the labels get one that yields their text.
    // This has to come before the first name_of, and it also serves the nested case at the end.
    html::subtree_walker walk(&av, doc);
    for (eh e; walk.next(e);)
        if (e->tag_id() == tag::LABEL) e->kind = &shows_text;
    by_id(u"in1")->attach_behavior(av, new typed_ctl(12));
    EXPECT_TRUE(name_of(u"in1"));
    EXPECT_EQ(text(), "Name");
    by_id(u"bare")->attach_behavior(av, new typed_ctl(12));
    EXPECT_FALSE(name_of(u"bare")); // an id that no label names
    EXPECT_FALSE(name_of(u"plain")); // no control: no name of its own

    // Without an id of its own, a control takes the text of a label parent.
    element* inner = by_id(u"inner");
    // The pointer was fetched while the id still existed; once the attribute is gone, the test
    // keeps using the pointer instead of by_id.
    inner->atts.remove(html::ATTR_ID);
    inner->attach_behavior(av, new typed_ctl(12));
    by_id(u"lab")->attach_behavior(av, new typed_ctl(38));
    EXPECT_TRUE(inner->a11y_get_name(av, name));
    EXPECT_EQ(text(), "Outer");
}

TEST_F(a11y, live_regions_and_descriptions) {
    load("<p #a aria-live=polite/><p #b aria-live=Polite/><p #c aria-live=assertive/><p #d/>"
         "<div #t>Text</div><p #e aria-describedby=t/><p #f aria-description=Said aria-describedby=t/>");
    EXPECT_EQ(by_id(u"a")->get_a11y_live(av), 1);
    EXPECT_EQ(by_id(u"b")->get_a11y_live(av), 0); // compared exactly
    EXPECT_EQ(by_id(u"c")->get_a11y_live(av), 2);
    EXPECT_EQ(by_id(u"d")->get_a11y_live(av), 0);
    tool::ustring desc;
    EXPECT_TRUE(by_id(u"e")->a11y_get_desc(av, desc));
    EXPECT_EQ(desc.chars(), tool::wchars(u"Text"));
    // With both attributes present, aria-description is taken before the text that
    // aria-describedby names.
    EXPECT_TRUE(by_id(u"f")->a11y_get_desc(av, desc));
    EXPECT_EQ(desc.chars(), tool::wchars(u"Said"));
    EXPECT_FALSE(by_id(u"d")->a11y_get_desc(av, desc));
}

TEST_F(a11y, children_visibility_and_default_action) {
    load("<div #box> <!--c--><span #s>x</span><span #h style='display:none'>y</span></div>");
    element* box = by_id(u"box");
    tool::array<tool::handle<html::node>> kids;
    EXPECT_TRUE(box->a11y_get_children(kids));
    // Of the box's content, the blank text, the comment and the display:none span are left out,
    // which leaves just the visible span.
    ASSERT_EQ(kids.size(), 1);
    EXPECT_EQ(kids[0].get(), by_id(u"s"));

    // Emptied so that the count of one below can come only from the node that the behavior pushes.
    kids.clear();
    box->attach_behavior(av, new typed_ctl(0, true));
    EXPECT_FALSE(box->a11y_get_children(kids)); // the behavior answered
    EXPECT_EQ(kids.size(), 1);

    for (unsigned t : {unsigned(tag::POPUP), unsigned(tag::DIV)}) {
        eh hidden = styled_el(t);
        hidden->style = html::style::create();
        hidden->style->display = html::code_v(0);
        // Both elements get the same display code of 0: the DIV counts as hidden because of it,
        // while the POPUP is still reported visible.
        EXPECT_EQ(hidden->a11y_is_visible(av), t == tag::POPUP);
    }

    EXPECT_TRUE(box->a11y_do_default_action(av));
    EXPECT_EQ(av.sent, std::vector<int>{146});
}

TEST(a11y_navigate, siblings_by_the_parents_flow) {
    fake_view v;
    eh a = el(tag::SPAN), b = el(tag::SPAN), c = el(tag::SPAN);
    eh parent = el(tag::DIV, {a, b, c});
    parent->kind = &html::block::instance(); // a vertical block container
    // In a vertical flow the siblings lie above and below one another, so left and right lead
    // nowhere; next and previous give the same neighbours as down and up.
    EXPECT_EQ(b->a11y_navigate(element::NAVDIR_LEFT).get(), nullptr);
    EXPECT_EQ(b->a11y_navigate(element::NAVDIR_RIGHT).get(), nullptr);
    EXPECT_EQ(b->a11y_navigate(element::NAVDIR_UP).get(), a.get());
    EXPECT_EQ(b->a11y_navigate(element::NAVDIR_DOWN).get(), c.get());
    EXPECT_EQ(b->a11y_navigate(element::NAVDIR_NEXT).get(), c.get());
    EXPECT_EQ(b->a11y_navigate(element::NAVDIR_PREVIOUS).get(), a.get());
    EXPECT_EQ(parent->a11y_navigate(element::NAVDIR_FIRSTCHILD).get(), a.get());
    EXPECT_EQ(parent->a11y_navigate(element::NAVDIR_LASTCHILD).get(), c.get());
    EXPECT_EQ(parent->a11y_navigate(element::NAVDIR_UP).get(), nullptr); // no parent
    // A direction outside those tested above gives null and not some neighbour.
    EXPECT_EQ(b->a11y_navigate(element::NAVDIR(9)).get(), nullptr);
}

TEST(a11y_state, behaviors_adjust_and_focus_falls_back_to_the_state) {
    fake_view v;
    eh e = el(tag::DIV);
    e->state |= element::STATE_CHECKED;
    html::ui_state st;
    EXPECT_TRUE(e->a11y_get_state(v, st));
    EXPECT_TRUE(st.bits & element::STATE_CHECKED);
    // No behavior is attached, so the answer rests on the element's own state bit: null before
    // STATE_FOCUS is set, the element itself afterwards.
    EXPECT_EQ(e->a11y_get_focus(v).get(), nullptr);
    e->state |= element::STATE_FOCUS;
    EXPECT_EQ(e->a11y_get_focus(v).get(), e.get());
    EXPECT_FALSE(e->a11y_is_atomic(v));
    tool::ustring value;
    EXPECT_FALSE(e->a11y_get_value(v, value));
}
