// Nodes through the host functions: walking with text and comments, node
// kinds and text, insertion and removal, nodes the host makes.
#include "element_fixture.h"
#include "html/dom/text.h"

using namespace api_test;

namespace {

// Drives the host's node functions over one small page, loaded afresh by SetUp for each test: a p
// holding a text, a comment and a b, followed by an empty div. The tests take handles from the
// fixture, from child() or from the create functions, make a call, and compare its return code,
// its out value and the tree it leaves. Nodes made by a create function carry a pin for the host,
// which the test gives back with OstrelNodeRelease_api.
class node_api : public element_fixture {
protected:
    void SetUp() override {
        element_fixture::SetUp();
        // There is no white space between the tags, so the indexes used with child() hold: in p
        // the text is 0, the comment 1 and b 2.
        load("<html><body><p id=p>a<!--c--><b id=b>x</b></p><div id=d></div></body></html>");
    }
    // Indexes children directly, so n counts text and comment nodes too. The id must be in the
    // loaded page and n below the child count; neither is checked.
    HNODE child(const char16_t* id, int n) { return ostrel::api::node_handle(by_id(id)->children[n].get()); }
    // The length is passed without the terminator. A failed create is only recorded, so the test
    // goes on with a null handle.
    HNODE text_node(const char16_t* text) {
        HNODE hn = nullptr;
        EXPECT_EQ(OstrelCreateTextNode_api(text, UINT(std::char_traits<char16_t>::length(text)), &hn), 0);
        return hn;
    }
};

TEST_F(node_api, walking_sees_text_and_comments) {
    HNODE p = handle(u"p"), first = nullptr, last = nullptr, next = nullptr, prev = nullptr, parent = nullptr;
    // 9 is none of the kinds compared below, so a call that answers 0 without writing type fails
    // the comparison.
    UINT count = 0, type = 9;
    EXPECT_EQ(OstrelNodeChildrenCount_api(p, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(OstrelNodeFirstChild_api(p, &first), 0);
    EXPECT_EQ(first, child(u"p", 0));
    EXPECT_EQ(OstrelNodeLastChild_api(p, &last), 0);
    EXPECT_EQ(last, handle(u"b")); // an element's node handle is its element handle
    EXPECT_EQ(OstrelNodeNextSibling_api(first, &next), 0);
    EXPECT_EQ(next, child(u"p", 1));
    EXPECT_EQ(OstrelNodePrevSibling_api(last, &prev), 0);
    EXPECT_EQ(prev, next);
    EXPECT_EQ(OstrelNodeParent_api(next, &parent), 0);
    EXPECT_EQ(parent, p);

    const struct {
        HNODE node;
        UINT type;
    } kinds[] = {{p, 0}, {first, 1}, {next, 2}};
    for (const auto& k : kinds) {
        EXPECT_EQ(OstrelNodeType_api(k.node, &type), 0);
        EXPECT_EQ(type, k.type);
    }

    // One marker serves all the refused calls below and is compared once after them, so a write by
    // any of them shows.
    HNODE untouched = reinterpret_cast<HNODE>(7);
    const UINT none = 0xFFFFFFFFu;
    // The three children have indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(OstrelNodeNthChild_api(p, 3, &untouched), 4u); // n = count
    EXPECT_EQ(OstrelNodeNthChild_api(handle(u"d"), 0, &untouched), 4u); // no children
    // A text node answers none even for index 0, while the empty div above answers 4: having no
    // children now differs from being unable to hold them.
    EXPECT_EQ(OstrelNodeNthChild_api(first, 0, &untouched), none);
    EXPECT_EQ(OstrelNodeFirstChild_api(first, &untouched), none);
    EXPECT_EQ(OstrelNodeNextSibling_api(last, &untouched), none);
    EXPECT_EQ(OstrelNodePrevSibling_api(first, &untouched), none);
    EXPECT_EQ(OstrelNodeParent_api(root(), &untouched), none);
    EXPECT_EQ(OstrelNodeCastToElement_api(next, &untouched), none); // a comment
    EXPECT_EQ(untouched, reinterpret_cast<HNODE>(7));
    HNODE nth = nullptr;
    EXPECT_EQ(OstrelNodeNthChild_api(p, 1, &nth), 0u);
    EXPECT_EQ(nth, next);

    EXPECT_EQ(OstrelNodeType_api(nullptr, &type), 4u);
    EXPECT_EQ(OstrelNodeType_api(p, nullptr), 4u);
    // 8 is not null, so it gets past the null check that answers 4 and fails as an unknown handle
    // with 2.
    EXPECT_EQ(OstrelNodeType_api(reinterpret_cast<HNODE>(8), &type), 2u);
}

TEST_F(node_api, casts_between_node_and_element_handles) {
    HELEMENT he = nullptr;
    HNODE hn = nullptr;
    EXPECT_EQ(OstrelNodeCastToElement_api(handle(u"b"), &he), 0u);
    EXPECT_EQ(he, handle(u"b"));
    EXPECT_EQ(OstrelNodeCastFromElement_api(he, &hn), 0u);
    EXPECT_EQ(hn, he);

    HELEMENT stale;
    {
        // e holds the only reference and element_handle() adds no pin, so the element goes at the
        // end of this block and stale names nothing.
        tool::handle<html::element> e = new html::element(0);
        stale = ostrel::api::element_handle(e.get());
    }
    // Set to a marker so that the null below must have been written. This cast answers 0 with a
    // null out where OstrelNodeCastToElement_api answers 0xFFFFFFFF and leaves the out alone.
    hn = reinterpret_cast<HNODE>(7);
    EXPECT_EQ(OstrelNodeCastFromElement_api(stale, &hn), 0u);
    EXPECT_EQ(hn, nullptr);
    EXPECT_EQ(OstrelNodeCastFromElement_api(child(u"p", 0), &hn), 0u); // a text node is no element
    EXPECT_EQ(hn, nullptr);
}

TEST_F(node_api, text_of_text_and_comment_nodes) {
    received r;
    EXPECT_EQ(OstrelNodeGetText_api(child(u"p", 1), &received::utf16, &r), 0u);
    EXPECT_EQ(r.text, "c");
    EXPECT_EQ(OstrelNodeGetText_api(handle(u"p"), &received::utf16, &r), 0xFFFFFFFFu);
    // Still 1 from the comment's text: the refused call on the element did not reach the callback.
    EXPECT_EQ(r.calls, 1);

    // An empty text node: a null text and length 0.
    by_id(u"d")->append(html_test::txt(u""), nullptr);
    EXPECT_EQ(OstrelNodeGetText_api(child(u"d", 0), &received::utf16, &r), 0u);
    EXPECT_EQ(r.calls, 2);
    EXPECT_TRUE(r.null_text);

    // In a view the parent is queued for an update; the length counts.
    view->calls.clear();
    // From here the calls count as coming from another thread, so the edit and its update are
    // checked when carried over.
    mode = view_thread::other;
    // The length 3 cuts "new!" to "new".
    EXPECT_EQ(OstrelNodeSetText_api(child(u"p", 0), u"new!", 3), 0u);
    EXPECT_EQ(tree(handle(u"p")), "\"new\" !\"c\" b(\"x\")");
    // The whole list is compared: one update, for the parent p and not for the text node, and a
    // second one would fail too.
    EXPECT_EQ(view->of("add_to_update"), (std::vector<html_test::call>{{"add_to_update", by_id(u"p"), 5}}));
    EXPECT_EQ(OstrelNodeSetText_api(handle(u"p"), u"x", 1), 0xFFFFFFFFu);
}

// note: the Part lets a node go into its own subtree; the host gets 2.
TEST_F(node_api, insert_places_and_refusals) {
    // Places are relative to b: 0 is before it, 1 after it, 2 its last child and 3 its first. An
    // unknown place such as 7 still answers 0 but leaves the tree as it was.
    const struct {
        UINT where;
        const char* content; // of the p afterwards
    } cases[] = {
        {0, "\"a\" !\"c\" \"N\" b(\"x\")"},
        {1, "\"a\" !\"c\" b(\"x\") \"N\""},
        {2, "\"a\" !\"c\" b(\"x\" \"N\")"},
        {3, "\"a\" !\"c\" b(\"N\" \"x\")"},
        {7, "\"a\" !\"c\" b(\"x\")"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new page, or the "N" of the case before would still be there.
        // The handle of b is looked up again for the same reason.
        load("<html><body><p id=p>a<!--c--><b id=b>x</b></p><div id=d></div></body></html>");
        HNODE n = text_node(u"N");
        EXPECT_EQ(OstrelNodeInsert_api(handle(u"b"), c.where, n), 0u) << c.where;
        EXPECT_EQ(tree(handle(u"p")), c.content) << c.where;
        EXPECT_EQ(OstrelNodeRelease_api(n), 0u);
    }

    // A snapshot of the whole page; the refusals below must leave it unchanged, whichever node
    // they name.
    const std::string before = outer_html(root());
    HNODE n = text_node(u"N");
    EXPECT_EQ(OstrelNodeInsert_api(handle(u"d"), 2, child(u"p", 0)), 2u); // has a parent
    EXPECT_EQ(OstrelNodeInsert_api(root(), 0, n), 3u);                     // the root has none
    // The target n is a text node, which alone would answer 4 as two lines below. The answer 2
    // shows that the content's parent is looked at first.
    EXPECT_EQ(OstrelNodeInsert_api(n, 2, handle(u"d")), 2u);               // d has a parent
    EXPECT_EQ(OstrelNodeInsert_api(nullptr, 2, n), 4u);
    EXPECT_EQ(OstrelNodeInsert_api(child(u"p", 0), 2, n), 4u); // a text node holds no children
    EXPECT_EQ(outer_html(root()), before);

    // A detached subtree never goes into itself.
    HELEMENT outer = nullptr, inner = nullptr;
    ASSERT_EQ(OstrelCreateElement_api("div", nullptr, &outer), 0);
    ASSERT_EQ(OstrelCreateElement_api("span", nullptr, &inner), 0);
    EXPECT_EQ(OstrelNodeInsert_api(outer, 2, inner), 0u);
    // outer has no parent, so the check used on the page's nodes does not catch this. It is
    // refused because inner already lies within outer; the next line does the same for a node put
    // into itself.
    EXPECT_EQ(OstrelNodeInsert_api(inner, 2, outer), 2u);
    EXPECT_EQ(OstrelNodeInsert_api(outer, 3, outer), 2u);
    EXPECT_EQ(outer_html(outer), "<div><span></span></div>");
    for (HNODE h : {n, inner, outer}) EXPECT_EQ(OstrelNodeRelease_api(h), 0u);
}

TEST_F(node_api, removal_and_made_nodes) {
    view->calls.clear();
    HNODE comment = child(u"p", 1);
    // The page holds the comment until it is removed. This pin keeps the node alive in between, so
    // that its handle still works for the insertion below.
    ASSERT_EQ(OstrelNodeAddRef_api(comment), 0u);
    EXPECT_EQ(OstrelNodeRemove_api(comment, 1), 0u);
    EXPECT_EQ(tree(handle(u"p")), "\"a\" b(\"x\")");
    EXPECT_EQ(view->of("add_to_update"), (std::vector<html_test::call>{{"add_to_update", by_id(u"p"), 5}}));
    // Removing a node that has no parent is no error and changes nothing.
    EXPECT_EQ(OstrelNodeRemove_api(comment, 1), 0u); // no parent any more
    // Works only because the node was removed first; with a parent it would be refused with 2.
    EXPECT_EQ(OstrelNodeInsert_api(handle(u"d"), 2, comment), 0u);
    EXPECT_EQ(tree(handle(u"d")), "!\"c\"");
    EXPECT_EQ(OstrelNodeRelease_api(comment), 0u);
    // A null node answers 2 here, not the 4 that the insert and type calls give.
    EXPECT_EQ(OstrelNodeRemove_api(nullptr, 0), 2u);

    HNODE out = reinterpret_cast<HNODE>(7);
    // Length 0 is refused even with a valid pointer, so an empty text node cannot be made this
    // way.
    EXPECT_EQ(OstrelCreateTextNode_api(u"x", 0, &out), 4u);
    EXPECT_EQ(OstrelCreateTextNode_api(nullptr, 1, &out), 4u);
    EXPECT_EQ(OstrelCreateCommentNode_api(u"x", 1, nullptr), 4u);
    EXPECT_EQ(out, reinterpret_cast<HNODE>(7));
    ASSERT_EQ(OstrelCreateCommentNode_api(u"note", 2, &out), 0u);
    UINT type = 9;
    EXPECT_EQ(OstrelNodeType_api(out, &type), 0u);
    EXPECT_EQ(type, 2u);
    // The host's pin holds the node until it is given back.
    EXPECT_EQ(OstrelNodeRelease_api(out), 0u);
    // The released handle is now unknown and answers 2, like a value that was no handle at all.
    EXPECT_EQ(OstrelNodeType_api(out, &type), 2u);
}

} // namespace
