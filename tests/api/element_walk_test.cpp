// Walking the element tree from the host: one handle per element, element
// children only, UIDs, the highlight and the focus of a window.
#include "element_fixture.h"

using namespace api_test;

namespace {

// The tests read one loaded document through the host functions and compare each answer with the
// handle, node or view state the fixture reaches directly. The paragraph mixes text, a comment and
// two elements, so counting nodes instead of elements would give wrong numbers. Out parameters are
// often preset to a marker value, which shows whether a call wrote to them. Return codes tell a
// bad handle (2), a bad argument (4), a missing view (1) and an element not found (5) apart.
class element_walk : public element_fixture {
protected:
    void SetUp() override {
        element_fixture::SetUp();
        // `i` is the fifth child node of `p` but its second element, so its element index is 1.
        load("<html><body id=body><p id=p>a<b id=b>1</b>b<!--c--><i id=i>2</i>c</p></body></html>");
    }
};

TEST_F(element_walk, one_element_gives_one_handle_through_every_function) {
    HELEMENT r = nullptr, body = nullptr, p = nullptr, parent = nullptr, i = nullptr;
    ASSERT_EQ(OstrelGetRootElement_api(window(), &r), 0);
    EXPECT_EQ(r, root());
    UINT count = 0, index = 9;
    // The count is used to compute the next index, so a failure stops the test here.
    ASSERT_EQ(OstrelGetChildrenCount_api(r, &count), 0);
    ASSERT_EQ(OstrelGetNthChild_api(r, count - 1, &body), 0); // the last child
    EXPECT_EQ(body, handle(u"body"));
    ASSERT_EQ(OstrelGetNthChild_api(body, 0, &p), 0);
    EXPECT_EQ(p, handle(u"p"));

    // Text and comment nodes never count.
    EXPECT_EQ(OstrelGetChildrenCount_api(p, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(OstrelGetNthChild_api(p, 1, &i), 0);
    EXPECT_EQ(i, handle(u"i"));
    EXPECT_EQ(OstrelGetElementIndex_api(i, &index), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(OstrelGetParentElement_api(i, &parent), 0);
    EXPECT_EQ(parent, p);

    // n = count answers 4 and leaves out alone.
    HELEMENT untouched = reinterpret_cast<HELEMENT>(7);
    // `p` has two element children, so 1 is the last valid index and 2 is already refused.
    // 0xFFFFFFFF must not be taken as "the last one", although the insert function accepts it as
    // the end.
    EXPECT_EQ(OstrelGetNthChild_api(p, count, &untouched), 4);
    EXPECT_EQ(OstrelGetNthChild_api(p, 0xFFFFFFFFu, &untouched), 4);
    EXPECT_EQ(untouched, reinterpret_cast<HELEMENT>(7));

    // The root: no parent, index 0.
    parent = reinterpret_cast<HELEMENT>(7);
    EXPECT_EQ(OstrelGetParentElement_api(r, &parent), 0);
    EXPECT_EQ(parent, nullptr);
    // `index` still holds 1 from `i`, so reading 0 proves that the call wrote it.
    EXPECT_EQ(OstrelGetElementIndex_api(r, &index), 0);
    EXPECT_EQ(index, 0u);

    const char* name = nullptr;
    EXPECT_EQ(OstrelGetElementType_api(i, &name), 0);
    EXPECT_STREQ(name, "i");
    received tag;
    EXPECT_EQ(OstrelGetElementTypeCB_api(p, &received::utf8, &tag), 0);
    EXPECT_EQ(tag.text, "p");
    EXPECT_TRUE(tag.nul_after);

    // The same handles come from the view's thread when the host is elsewhere.
    mode = view_thread::other;
    HELEMENT again = nullptr;
    EXPECT_EQ(OstrelGetRootElement_api(window(), &again), 0);
    // Handles can be compared as plain values, whichever thread the host is on.
    EXPECT_EQ(again, r);
}

TEST_F(element_walk, checks_come_in_order) {
    // A text node has a handle too, which lets the cases below pass a real node that is not an
    // element.
    HELEMENT text = ostrel::api::node_handle(by_id(u"p")->children[0].get());
    UINT n = 0;
    HELEMENT out = nullptr;
    const char* name = nullptr;
    // The calls run while the table is being filled, and the loop only compares their results. A
    // case with two bad arguments shows which check comes first. A text node with a null out gives
    // 4, so the out parameter is tested before the handle. GetElementByUID with neither view nor
    // out also gives 4, but GetFocusElement with the same lack gives 1, because it tests the view
    // first. Changing the order of checks in a function changes these codes.
    const struct {
        const char* what;
        INT got, expected;
    } cases[] = {
        {"count, null out", OstrelGetChildrenCount_api(text, nullptr), 4},
        {"count, text node", OstrelGetChildrenCount_api(text, &n), 2},
        {"nth, text node", OstrelGetNthChild_api(text, 0, &out), 2},
        {"parent, null handle", OstrelGetParentElement_api(nullptr, &out), 2},
        {"index, null out", OstrelGetElementIndex_api(nullptr, nullptr), 4},
        {"type, text node", OstrelGetElementType_api(text, &name), 2},
        {"type cb, null cb", OstrelGetElementTypeCB_api(text, nullptr, nullptr), 4},
        {"uid, null out and bad handle", OstrelGetElementUID_api(text, nullptr), 4},
        {"uid, text node", OstrelGetElementUID_api(text, &n), 2},
        {"by uid, null out and no view", OstrelGetElementByUID_api(nullptr, 1, nullptr), 4},
        {"by uid, no view", OstrelGetElementByUID_api(nullptr, 1, &out), 1},
        {"focus, no view", OstrelGetFocusElement_api(nullptr, nullptr), 1},
        {"focus, null out", OstrelGetFocusElement_api(window(), nullptr), 4},
        {"find, no view", OstrelFindElement_api(nullptr, {1, 1}, &out), 1},
        {"highlight, no view", OstrelSetHighlightedElement_api(nullptr, nullptr), 1},
        {"highlighted, no view", OstrelGetHighlightedElement_api(nullptr, &out), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The mode is the default one here, and even the calls with a valid window were refused before
    // any work was handed on.
    EXPECT_EQ(calls, 0); // nothing reached the view's thread
}

TEST_F(element_walk, a_uid_finds_its_element_again) {
    UINT uid = 0;
    HELEMENT b = handle(u"b"), found = nullptr;
    EXPECT_EQ(OstrelGetElementUID_api(b, &uid), 0);
    // The host's UID is the low 32 bits of the element's 64-bit uid.
    EXPECT_EQ(uid, UINT(uint64_t(by_id(u"b")->uid())));
    EXPECT_EQ(OstrelGetElementByUID_api(window(), uid, &found), 0);
    EXPECT_EQ(found, b);

    // No element has this uid, and a text node's is no element's: 5, out untouched.
    HELEMENT untouched = reinterpret_cast<HELEMENT>(7);
    // The text node's uid is cut to 32 bits in the same way, so it does match a node in the
    // document and is refused for the node's kind.
    UINT text_uid = UINT(uint64_t(by_id(u"p")->children[0]->uid()));
    EXPECT_EQ(OstrelGetElementByUID_api(window(), 12345, &untouched), 5);
    EXPECT_EQ(OstrelGetElementByUID_api(window(), text_uid, &untouched), 5);
    EXPECT_EQ(untouched, reinterpret_cast<HELEMENT>(7));
}

TEST_F(element_walk, the_highlight_follows_the_handle_and_anything_else_clears_it) {
    HELEMENT b = handle(u"b"), got = nullptr;
    EXPECT_EQ(OstrelSetHighlightedElement_api(window(), b), 0);
    EXPECT_EQ(OstrelGetHighlightedElement_api(window(), &got), 0);
    EXPECT_EQ(got, b);
    // The view is asked directly as well, so a matching mistake in the setter and getter would not
    // go unnoticed.
    EXPECT_EQ(view->get_highlighted(), by_id(u"b"));

    // Null is a valid request to clear the highlight, not a bad handle, so the code is 0.
    EXPECT_EQ(OstrelSetHighlightedElement_api(window(), nullptr), 0);
    EXPECT_EQ(view->get_highlighted(), nullptr);
    EXPECT_EQ(OstrelGetHighlightedElement_api(window(), &got), 0);
    EXPECT_EQ(got, nullptr);

    // A text node's handle clears it too, and so does a stale handle.
    HELEMENT text = ostrel::api::node_handle(by_id(u"p")->children[0].get());
    // The highlight is set again before each clearing call. Otherwise it would already be null and
    // the check would prove nothing.
    EXPECT_EQ(OstrelSetHighlightedElement_api(window(), b), 0);
    EXPECT_EQ(OstrelSetHighlightedElement_api(window(), text), 0);
    EXPECT_EQ(view->get_highlighted(), nullptr);
    HELEMENT gone;
    {
        // The block ends the element's only reference. Taking its handle adds no pin, so `gone`
        // outlives the element it named.
        tool::handle<html::element> e = new html::element(html::tag::DIV);
        gone = ostrel::api::element_handle(e.get());
    }
    EXPECT_EQ(OstrelSetHighlightedElement_api(window(), b), 0);
    // A stale handle is no error here: the call returns 0 and clears the highlight.
    EXPECT_EQ(OstrelSetHighlightedElement_api(window(), gone), 0);
    EXPECT_EQ(view->get_highlighted(), nullptr);
}

TEST_F(element_walk, focus_element_of_the_window) {
    HELEMENT got = reinterpret_cast<HELEMENT>(7);
    EXPECT_EQ(OstrelGetFocusElement_api(window(), &got), 0);
    // No focus is a success too: null replaces the marker.
    EXPECT_EQ(got, nullptr);
    // The field is set directly, so this tests the lookup alone and not how focus moves.
    view->focus_element = by_id(u"i");
    EXPECT_EQ(OstrelGetFocusElement_api(window(), &got), 0);
    EXPECT_EQ(got, handle(u"i"));
}

} // namespace
