// Elements the host makes and copies, and changes of the element tree:
// insert, detach and insert again, delete.
#include "api/ext_ctl.h"
#include "element_fixture.h"
#include "gool/name.h"
#include "html/dom/tag.h"

using namespace api_test;

namespace {

// The tests change a small document through the host functions and then compare its markup or a
// text dump of its children with the expected result. A made or cloned element starts outside the
// tree, held by the host's pin, until an insert gives it a parent that holds it too. Setting
// `mode` to `other` places the host off the view's thread, and `calls` shows whether a function
// went over to that thread. The view's own call log shows which updates a change asked for.
INT quiet_proc(void*, HELEMENT, UINT, void*) { return 0; }

class element_tree : public element_fixture {
protected:
    void SetUp() override {
        element_fixture::SetUp();
        // Text and elements alternate in `d`, so a node's position and its element index differ:
        // the span is the fourth child node but element 1.
        load("<html><body id=body><div id=d>t<p id=p>a</p>u<span id=s>x</span></div></body></html>");
    }
    // The caller gets the pin along with the handle and gives it back with
    // Ostrel_UnuseElement_api. If creation fails, the expectation is reported and null is
    // returned.
    HELEMENT made(const char* tag, const char16_t* text = nullptr) {
        HELEMENT he = nullptr;
        EXPECT_EQ(OstrelCreateElement_api(tag, text, &he), 0);
        return he;
    }
};

TEST_F(element_tree, created_elements) {
    HELEMENT div = made("div");
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(outer_html(div), "<div></div>");
    HELEMENT empty_text = made("div", u"");
    // Empty text adds no text node, so the result is the same as with null text.
    EXPECT_EQ(tree(empty_text), "");
    HELEMENT with_text = made("p", u"hi");
    EXPECT_EQ(outer_html(with_text), "<p>hi</p>");

    // A tag the table does not know gets a new id of its own.
    HELEMENT unknown = made("x-h120-widget");
    const char* name = nullptr;
    EXPECT_EQ(OstrelGetElementType_api(unknown, &name), 0);
    EXPECT_STREQ(name, "x-h120-widget");
    // Ids below STATIC_COUNT belong to the built-in tags, so a new tag's id must start at or above
    // it.
    EXPECT_GE(ostrel::api::element_of_handle(unknown)->tag_id(), unsigned(html::tag::STATIC_COUNT));

    // 7 is a marker that no call should write over: a refused creation leaves the out parameter as
    // it was.
    HELEMENT untouched = reinterpret_cast<HELEMENT>(7);
    EXPECT_EQ(OstrelCreateElement_api(nullptr, u"x", &untouched), 4);
    EXPECT_EQ(untouched, reinterpret_cast<HELEMENT>(7));
    EXPECT_EQ(OstrelCreateElement_api("div", nullptr, nullptr), 4);

    // The host's pin holds a made element; giving it back lets it go.
    for (HELEMENT he : {div, empty_text, with_text, unknown}) {
        EXPECT_EQ(Ostrel_UnuseElement_api(he), 0);
        // The first call dropped the last hold on the element, so the same handle now names
        // nothing and gets 2.
        EXPECT_EQ(Ostrel_UnuseElement_api(he), 2);
    }
}

TEST_F(element_tree, a_clone_is_deep_with_attributes) {
    // The attribute is set on the element after loading, so the clone must copy the current state
    // and not the source markup.
    by_id(u"d")->atts.set(gool::name::symbol("title"), u"T");
    HELEMENT copy = nullptr;
    ASSERT_EQ(OstrelCloneElement_api(handle(u"d"), &copy), 0);
    ASSERT_NE(copy, handle(u"d"));
    EXPECT_EQ(outer_html(copy), outer_html(handle(u"d")));
    HELEMENT parent = reinterpret_cast<HELEMENT>(7);
    // Having no parent is a success: the call returns 0 and writes null over the marker.
    EXPECT_EQ(OstrelGetParentElement_api(copy, &parent), 0);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(Ostrel_UnuseElement_api(copy), 0);

    EXPECT_EQ(OstrelCloneElement_api(nullptr, nullptr), 2); // the handle first
    EXPECT_EQ(OstrelCloneElement_api(handle(u"d"), nullptr), 4);
}

TEST_F(element_tree, insert_counts_element_children_only) {
    // With the children "t", p, "u", span, index 0 means before p, so the new element lands after
    // "t". Index 1 means before the span, after "u". Index 2 equals the element count and appends,
    // as does any larger index.
    const struct {
        UINT index;
        const char* content; // of the div afterwards
    } cases[] = {
        {0, "\"t\" i p(\"a\") \"u\" span(\"x\")"},
        {1, "\"t\" p(\"a\") \"u\" i span(\"x\")"},
        {2, "\"t\" p(\"a\") \"u\" span(\"x\") i"},
        {0xFFFFFFFFu, "\"t\" p(\"a\") \"u\" span(\"x\") i"},
    };
    for (const auto& c : cases) {
        // Loading again gives each case an unchanged div, so no insert shifts the next one's
        // indexes.
        load("<html><body><div id=d>t<p>a</p>u<span>x</span></div></body></html>");
        HELEMENT i = made("i");
        // Only the insert runs with the host on another thread. The mode is set back before the
        // tree is read directly.
        mode = view_thread::other;
        EXPECT_EQ(OstrelInsertElement_api(i, handle(u"d"), c.index), 0);
        mode = view_thread::same;
        EXPECT_EQ(tree(handle(u"d")), c.content) << c.index;
        EXPECT_EQ(Ostrel_UnuseElement_api(i), 0); // the tree holds it now
        // The handle still resolves after the pin is returned, because the parent now holds the
        // element.
        EXPECT_EQ(ostrel::api::element_of_handle(i)->parent.ptr(), by_id(u"d"));
    }
}

// note: the Part lets an element go into its own subtree; the host gets 2.
TEST_F(element_tree, insert_refusals_change_nothing) {
    const std::string before = outer_html(root());
    HELEMENT free_parent = made("div");
    EXPECT_EQ(OstrelInsertElement_api(handle(u"p"), free_parent, 0), 2); // parent in no view
    EXPECT_EQ(OstrelInsertElement_api(handle(u"d"), handle(u"p"), 0), 2); // into its own child
    EXPECT_EQ(OstrelInsertElement_api(handle(u"d"), handle(u"d"), 0), 2); // into itself
    // The root contains `p`, so this would also make a cycle.
    EXPECT_EQ(OstrelInsertElement_api(root(), handle(u"p"), 0), 2);
    EXPECT_EQ(OstrelInsertElement_api(nullptr, handle(u"p"), 0), 2);
    EXPECT_EQ(OstrelInsertElement_api(handle(u"p"), nullptr, 0), 2);
    // Both sides are compared, since a refusal must neither take the element from its old place
    // nor add it to the new one.
    EXPECT_EQ(outer_html(root()), before);
    EXPECT_EQ(tree(free_parent), "");
    EXPECT_EQ(Ostrel_UnuseElement_api(free_parent), 0);
}

TEST_F(element_tree, detach_keeps_the_behaviors_for_a_later_insert) {
    tool::handle<html::element> p = by_id(u"p");
    tool::handle<ostrel::api::ext_ctl> probe = new ostrel::api::ext_ctl(tool::chars("probe"), &quiet_proc, nullptr);
    ASSERT_TRUE(p->attach_behavior(*view, probe.get()));
    HELEMENT hp = handle(u"p");
    // Detaching takes away the tree's hold, so the host pins the element first to keep its handle
    // usable until the insert.
    ASSERT_EQ(Ostrel_UseElement_api(hp), 0);

    // Clearing the log leaves just the calls made by the detach, which is compared as a complete
    // list: one update, on the old parent.
    view->calls.clear();
    EXPECT_EQ(OstrelDetachElement_api(hp), 0);
    EXPECT_EQ(tree(handle(u"d")), "\"t\" \"u\" span(\"x\")");
    EXPECT_EQ(view->of("add_to_update"), (std::vector<html_test::call>{{"add_to_update", by_id(u"d"), 5}}));
    EXPECT_EQ(p->behavior_count(), 1u);
    EXPECT_EQ(OstrelDetachElement_api(hp), 0); // no parent: nothing happens

    // The span has text but no element children, so index 0 equals its element count and `p` goes
    // after "x".
    EXPECT_EQ(OstrelInsertElement_api(hp, handle(u"s"), 0), 0);
    // It is the same behavior object as before, not a new one attached by the insert.
    EXPECT_EQ(p->behavior_no(0), probe.get());
    EXPECT_EQ(tree(handle(u"s")), "\"x\" p(\"a\")");
    EXPECT_EQ(Ostrel_UnuseElement_api(hp), 0);
    p->detach_behaviors(view.get());
}

TEST_F(element_tree, delete_in_a_view_removes_the_subtree_and_its_behaviors) {
    // This reference keeps the element alive after the delete, so its behaviors and parent can
    // still be examined.
    tool::handle<html::element> p = by_id(u"p");
    tool::handle<ostrel::api::ext_ctl> probe = new ostrel::api::ext_ctl(tool::chars("probe"), &quiet_proc, nullptr);
    ASSERT_TRUE(p->attach_behavior(*view, probe.get()));
    view->calls.clear();
    mode = view_thread::other;
    EXPECT_EQ(OstrelDeleteElement_api(handle(u"p")), 0);
    EXPECT_EQ(tree(handle(u"d")), "\"t\" \"u\" span(\"x\")");
    // Only the first update is checked here, so further ones may follow it.
    EXPECT_EQ(view->of("add_to_update").at(0), (html_test::call{"add_to_update", by_id(u"d"), 5}));
    // Unlike a detach, a delete takes the behaviors off.
    EXPECT_EQ(p->behavior_count(), 0u);
    EXPECT_EQ(p->parent.ptr(), nullptr);

    // The root of the view stays; an element in no view goes on the caller's thread.
    EXPECT_EQ(OstrelDeleteElement_api(root()), 5);
    HELEMENT outer = made("div"), inner = made("b");
    ASSERT_EQ(OstrelInsertElement_api(inner, outer, 0), 2); // outer is in no view
    // The host function refuses a parent outside a view, so the pair is joined directly on the
    // elements.
    ostrel::api::element_of_handle(outer)->append(ostrel::api::element_of_handle(inner), nullptr);
    // `mode` is still `other`, so an unchanged count proves that this delete did not go through
    // the view's thread.
    const int before = calls;
    EXPECT_EQ(OstrelDeleteElement_api(inner), 0);
    EXPECT_EQ(tree(outer), "");
    EXPECT_EQ(calls, before);
    EXPECT_EQ(OstrelDeleteElement_api(nullptr), 2);
    (void)Ostrel_UnuseElement_api(inner);
    (void)Ostrel_UnuseElement_api(outer);
}

} // namespace
